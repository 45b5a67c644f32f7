// The mount table: what it says, and that it is read again when, and only when, the kernel says it changed.
#include "platform/disk/mounttable.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovalis;

TEST(MountTable, OnlyLocalDisksAreFixedDrives) {
    const QByteArray table = "sysfs /sys sysfs rw,nosuid 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n"
                             "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
                             "/dev/sda1 /media/stick vfat rw 0 0\n"
                             "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                             "server:/home /net/home nfs4 rw 0 0\n"
                             "//nas/music /mnt/music cifs rw 0 0\n"
                             "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                             "/dev/sdb2 /mnt/My\\040Data ext4 rw 0 0\n";
    const QList<MountEntry> entries = parseMountTable(table);
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[10].mountPoint, "/mnt/My Data");
    QStringList fixed;
    for (const MountEntry& e : entries)
        if (isFixedDrive(e, e.device == "/dev/sda1")) fixed.append(e.mountPoint);
    EXPECT_EQ(fixed, (QStringList{"/", "/boot/efi", "/mnt/My Data"}));
}

// The drive a path seems to be on, from the mount table alone (what keys its
// look-up): the longest mount point that holds it as a folder, from the table or its index.
TEST(MountTable, TheMountTableNamesTheDriveOfAPath) {
    const QList<QString> table = {"/", "/mnt/data", "/mnt/data/inner", "/media/My Stick"};
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/home/me/take.wav", "/"},
        {"/mnt/data", "/mnt/data"},
        {"/mnt/data/take.wav", "/mnt/data"},
        {"/mnt/data2/take.wav", "/"}, // a name that only begins like a mount point
        {"/mnt/data/inner/x/take.wav", "/mnt/data/inner"},
        {"/mnt/data/inner/../take.wav", "/mnt/data"},
        {"/media/My Stick/take.wav", "/media/My Stick"},
    };
    // The index a walk asks gives the same, by the path's folders instead of the whole table.
    const MountIndex index(table);
    for (const auto& c : cases) {
        EXPECT_EQ(mountPointInTable(QString::fromUtf8(c.path), table), c.drive) << c.path;
        EXPECT_EQ(index.mountPointOf(QString::fromUtf8(c.path)), c.drive) << c.path;
    }
    EXPECT_EQ(mountPointInTable(QStringLiteral("/x"), {}), "");
    EXPECT_EQ(MountIndex(QList<QString>{}).mountPointOf(QStringLiteral("/x")), "");
}

// Where the kernel keeps no look-ups of names (each is asked of the disk anew), a walk holds its folders
// open; elsewhere it looks names up by their paths.
TEST(MountTable, SharesThatAnswerEachLookUpAnewAreKnownByTypeAndOptions) {
    const struct {
        const char* line;
        bool keeps;
    } cases[] = {
        {"/dev/sda1 /home ext4 rw 0 0", true},
        {"server:/home /net/home nfs4 rw,relatime 0 0", true},
        {"//nas/music /mnt/music cifs rw 0 0", true},
        {"sshfs#me@host: /mnt/host fuse.sshfs rw 0 0", false},
        {"share /mnt/share fuse rw 0 0", false},
        {"/dev/sdb1 /media/win fuseblk rw 0 0", false},
        {"host /mnt/host 9p rw 0 0", false},
        {"server:/home /net/live nfs4 rw,lookupcache=none 0 0", false},
        {"server:/home /net/live nfs rw,noac 0 0", false},
        {"//nas/live /mnt/live cifs rw,actimeo=0 0 0", false},
    };
    for (const auto& c : cases) {
        const QList<MountEntry> entries = parseMountTable(c.line);
        ASSERT_EQ(entries.size(), 1) << c.line;
        EXPECT_EQ(kernelKeepsLookUps(entries[0]), c.keeps) << c.line;
        EXPECT_EQ(MountIndex(entries).asksEachLookUp(entries[0].mountPoint), !c.keeps) << c.line;
    }
}

// A process in a mount namespace of its own mounts a folder while the test watches its table: the table is
// read once until that mount, which it then shows, and not again while nothing changes. Nothing is mounted
// where another process sees it.
TEST(MountTable, IsReadAgainOnlyWhenAMountChangesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess mounter;
    mounter.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo up; read a; mount -t tmpfs none \"$0\" && echo mounted; read b"),
                   dir.path()});
    if (!mounter.waitForReadyRead(10000) || !mounter.readAll().startsWith("up"))
        GTEST_SKIP() << "no mount namespace of the test's own here";
    MountTable table(QStringLiteral("/proc/%1/mounts").arg(mounter.processId()));

    ASSERT_FALSE(table.mountPoints().isEmpty());
    EXPECT_FALSE(table.mountPoints().contains(dir.path()));
    EXPECT_EQ(table.reads(), 1) << "read again though nothing changed";

    mounter.write("\n");
    ASSERT_TRUE(mounter.waitForReadyRead(10000));
    ASSERT_TRUE(mounter.readAll().startsWith("mounted"));
    EXPECT_TRUE(table.mountPoints().contains(dir.path())) << "a mount not seen";
    EXPECT_EQ(table.reads(), 2);
    EXPECT_TRUE(table.entries().last().type == QStringLiteral("tmpfs"));
    EXPECT_EQ(table.reads(), 2);

    mounter.write("\n");
    mounter.waitForFinished(10000);
}
