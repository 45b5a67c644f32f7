// The smaller rules that keep a disk's questions to that disk, each seen from outside: what a listing holds
// open it closes; a question that waits holds nothing open; a link's name that is another disk's mount point,
// and a link to a folder of the root, are asked where they lie; a mount point listed with details has them;
// a mount made meanwhile is seen by the next walk; each name is asked on its own disk, and one written
// exactly wins over its variants in another case. Mount tables are scripted, and the shares that hang are the
// tests' own FUSE mounts (HangingMount), seen by this test program alone.
#include "platform/disk/answerpatience.h"
#include "platform/disk/folderlisting.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "support/afterthewalk.h"
#include "support/descriptors.h"
#include "support/gate.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/scriptedmounttable.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ovalis {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::HangingMount;
using testing::openDescriptors;
using testing::ScriptedMountTable;

// A table whose root disk is a local one, with `more` lines after it.
QByteArray rootAnd(const QByteArray& more = {}) {
    return "/dev/ovalis-test1 / ext4 rw 0 0\n" + more;
}

// The line of a table that mounts a disk of `type` at `point`.
QByteArray mountLine(const QString& point, const char* type) {
    return "disk " + QFile::encodeName(point) + ' ' + type + " rw 0 0\n";
}

// A file at `path` holding `bytes`, its folders made.
void writeFile(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// What a listing shows: names, a folder's with a '/' after it.
QStringList shownIn(const FolderListing& listing) {
    QStringList names;
    for (qsizetype i = 0; i < listing.size(); ++i)
        names << listing.name(i) + (listing.isFolder(i) ? "/" : "");
    return names;
}

// A healthy disk's answers given far more than they take, whatever an earlier test set; back after.
struct PatientAnswers {
    explicit PatientAnswers(std::chrono::milliseconds patience = 10s) { setAnswerPatience(patience); }
    ~PatientAnswers() { setAnswerPatience(kAnswerPatience); }
};

// A folder of links into folders of its own disk, looked up from the folder they lead into held open once
// the second is, and into a folder of another disk, looked up there from that folder held open: a file box
// lists such a folder again and again, and none of those folders is left open once a listing is done.
TEST(DiskRules, ListingsOfLinksIntoFoldersLeaveNoDescriptorOpen) {
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    const ScriptedMountTable table(rootAnd(mountLine(share, "nfs4")));
    const QString links = dir.path() + QStringLiteral("/links");
    QDir().mkpath(links);
    for (const QString& folder : {dir.path() + QStringLiteral("/one"), dir.path() + QStringLiteral("/two"),
                                  share + QStringLiteral("/set")})
        for (int i = 0; i < 4; ++i) {
            const QString picture = folder + QStringLiteral("/%1.jpg").arg(i);
            writeFile(picture);
            ASSERT_TRUE(QFile::link(picture, links + u'/' + QFileInfo(folder).fileName() +
                                                 QFileInfo(picture).fileName()));
        }
    const PatientAnswers patient;
    // A first listing before the count: what it sets up for good (the looks' threads) is no leak.
    ASSERT_EQ(readFolderListing(links).size(), 12);
    glanceClient().waitIdle();
    const int before = openDescriptors();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(readFolderListing(links).size(), 12);
    glanceClient().waitIdle(); // the looks close their folders after they have answered
    EXPECT_EQ(openDescriptors(), before);
}

// A question waiting on the pool holds no descriptor, whatever it waits for: a walk that went on to another
// disk waits for that disk's turn, a listing for its disk's lane for listings, a read behind the other reads
// of its file. On a disk asked each look-up anew the walk holds its folders open as it goes; each lets go of
// them before it waits, so questions queued for a share that died do not use up the process's descriptors.
TEST(DiskRules, AQuestionWaitingOnThePoolHoldsNoDescriptor) {
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share"); // asked each look-up anew
    const QString other = share + QStringLiteral("/deep/other"); // another disk, mounted in it
    const ScriptedMountTable table(rootAnd(mountLine(share, "fuse.share") + mountLine(other, "ext4")));
    writeFile(share + QStringLiteral("/set/pic.jpg"), "picture");
    writeFile(other + QStringLiteral("/pic.jpg"), "picture");
    QDir().mkpath(share + QStringLiteral("/held"));
    // The root folder, which every walk starts from, is held open for the process once a walk has run: not a
    // question's to let go of.
    for (PathWalk warm(dir.path()); warm.step();) {
    }

    enum class Waits { ForAnotherDisk, ForTheListingsLane, BehindTheFilesReads };
    const struct {
        const char* what;
        Waits waits;
        QString path;   // asked
        QString passes; // the path whose walk goes through the disks the question leaves before it waits
    } cases[] = {
        {"a walk gone on to another disk", Waits::ForAnotherDisk, other + QStringLiteral("/pic.jpg"),
         share + QStringLiteral("/deep")},
        {"a listing", Waits::ForTheListingsLane, share + QStringLiteral("/set"),
         share + QStringLiteral("/set")},
        {"a read", Waits::BehindTheFilesReads, share + QStringLiteral("/set/pic.jpg"),
         share + QStringLiteral("/set/pic.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedPool pool(3);
        WatchedPool::Client client(1h, pool); // nothing written off: the held job holds its thread
        PoolLookups<bool> looks(client, Poster{});
        PoolLookups<FolderListing> listings(client, Poster{});
        // What the question will wait for, held on a gate (a disk, a lane or a read that does not answer).
        const auto gate = std::make_shared<Gate>();
        const auto holding = std::make_shared<std::atomic<bool>>(false);
        const auto hold = [gate, holding] {
            *holding = true;
            gate->pass();
        };
        const std::shared_ptr<void> letGo(nullptr, [gate](void*) { gate->open(); }); // on a failure too
        const std::string fileKey = "the reads of pic.jpg";
        std::shared_ptr<PoolLookups<FolderListing>::Pending> held;
        if (c.waits == Waits::ForAnotherDisk)
            client.run(mountKey(other), hold);
        else if (c.waits == Waits::BehindTheFilesReads)
            client.run(fileKey, hold);
        else
            held = listings.startAt(share + QStringLiteral("/held"), [hold](const QString& reached) {
                hold();
                return readReachedFolder(reached);
            });
        ASSERT_TRUE(testing::eventually([&] { return holding->load(); }));
        const int before = openDescriptors();

        const auto there = [](const QString& reached) { return QFileInfo::exists(reached); };
        std::shared_ptr<PoolLookups<bool>::Pending> look;
        std::shared_ptr<PoolLookups<FolderListing>::Pending> listed;
        if (c.waits == Waits::ForTheListingsLane)
            listed =
                listings.startAt(c.path, [](const QString& reached) { return readReachedFolder(reached); });
        else if (c.waits == Waits::BehindTheFilesReads)
            look = looks.startReadAt(
                c.path, fileKey, [there](const QString& reached) { return std::optional(there(reached)); });
        else
            look = looks.startAt(c.path, there);
        const auto waiting = std::make_shared<std::atomic<bool>>(false);
        testing::afterTheWalk(client, c.passes, [waiting] { *waiting = true; });
        ASSERT_TRUE(testing::eventually([&] { return waiting->load(); }));
        EXPECT_EQ(openDescriptors(), before) << "the waiting question holds a folder or its file open";

        gate->open();
        if (listed) {
            ASSERT_TRUE(listings.wait({listed, held}, 10s));
            EXPECT_EQ(shownIn(listed->found()), QStringList{"pic.jpg"});
        } else {
            ASSERT_TRUE(looks.wait({look}, 10s));
            EXPECT_TRUE(look->found());
        }
        client.waitIdle();
    }
}

// Links into one folder of another disk, one of them to a name there at which a third disk is mounted
// (`~/pics/usb -> /mnt/nas/set/usb`, a share's stick): that name is asked on the third disk, never looked
// at from the folder on the second. The third is a share that stopped answering; the second answers the next
// listing's link into that folder at once.
TEST(DiskRules, ALinksNameThatIsAnotherDisksMountPointIsAskedOnThatDisk) {
    HangingMount third;
    if (!third.unavailable().empty()) GTEST_SKIP() << third.unavailable();
    if (!HangingMount::namespaceOfItsOwn()) GTEST_SKIP() << "no mount namespace of the test's own";
    std::filesystem::create_directories(third.source("stick"));
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    const QString set = share + QStringLiteral("/set");
    const QString stick = set + QStringLiteral("/usb");
    const ScriptedMountTable table(rootAnd(mountLine(share, "nfs4") + mountLine(stick, "fuse.hangfs")));
    writeFile(set + QStringLiteral("/song.wav"));
    QDir().mkpath(stick);
    QDir().mkpath(dir.path() + QStringLiteral("/first"));
    QDir().mkpath(dir.path() + QStringLiteral("/next"));
    ASSERT_TRUE(QFile::link(stick, dir.path() + QStringLiteral("/first/usb")));
    ASSERT_TRUE(
        QFile::link(set + QStringLiteral("/song.wav"), dir.path() + QStringLiteral("/next/song.wav")));
    // Not the share's top folder, which answers while it is frozen, so that its mount can be seen.
    const QByteArray point = QFile::encodeName(stick);
    ASSERT_EQ(::mount(third.path("stick").c_str(), point.constData(), nullptr, MS_BIND, nullptr), 0);
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        third.release();
        ::umount2(point.constData(), MNT_DETACH);
    });
    third.releaseAfter(60s); // should anything here wait for the share, the test fails instead of hanging
    third.freezeLookups();

    const PatientAnswers patient(2s);
    EXPECT_EQ(shownIn(readFolderListing(dir.path() + QStringLiteral("/first"))), QStringList{"usb/"});
    EXPECT_EQ(shownIn(readFolderListing(dir.path() + QStringLiteral("/next"))), QStringList{"song.wav"})
        << "the look at the second disk waited for the third";
}

// A link to a folder of the root (`~/data -> /data`) beside a file of the same name: the link leads to the
// root's folder, whether the link's own folder is on the root's disk or on one of its own.
TEST(DiskRules, ALinkToAFolderOfTheRootIsWalkedFromTheRoot) {
    QTemporaryDir dir;
    const QString top = dir.path().section(u'/', 1, 1); // a folder of the root, as `/data` is
    for (const bool ownDisk : {false, true}) {
        SCOPED_TRACE(ownDisk ? "on a disk of its own" : "on the root's disk");
        const QString home = dir.path() + (ownDisk ? QStringLiteral("/disk") : QStringLiteral("/home"));
        const ScriptedMountTable table(rootAnd(ownDisk ? mountLine(home, "nfs4") : QByteArray()));
        writeFile(home + u'/' + top);
        ASSERT_TRUE(QFile::link(u'/' + top, home + QStringLiteral("/data")));
        const PatientAnswers patient;
        QStringList expected{QStringLiteral("data/"), top};
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(shownIn(readFolderListing(home)), expected);
    }
}

// A folder holding mount points, a folder's and a file's (an image mounted in place), listed with sizes and
// dates as a file box lists it: each mount point has its own, as its disk gives them.
TEST(DiskRules, AListedMountPointCarriesItsDetailsWhereDetailsAreAsked) {
    QTemporaryDir dir;
    const QString usb = dir.path() + QStringLiteral("/usb");
    const QString image = dir.path() + QStringLiteral("/disk.img");
    const ScriptedMountTable table(rootAnd(mountLine(usb, "vfat") + mountLine(image, "ext4")));
    QDir().mkpath(usb);
    writeFile(image, "12345");
    const timespec folderTime{1600000000, 0}, fileTime{1500000000, 0};
    for (const auto& [path, time] : {std::pair{usb, folderTime}, {image, fileTime}}) {
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    const PatientAnswers patient;
    const FolderListing listing = readFolderListing(dir.path(), {.details = true});
    ASSERT_EQ(shownIn(listing), (QStringList{"disk.img", "usb/"}));
    EXPECT_EQ(listing.bytes(0), 5);
    EXPECT_EQ(listing.modifiedMs(0), fileTime.tv_sec * 1000);
    EXPECT_EQ(listing.modifiedMs(1), folderTime.tv_sec * 1000);
}

// Where a walk asks each name, and which name it takes. A link among plain folders of the local disk
// (`~/Music/sub/x.wav`, `sub` a link into a share), at the end of their run or inside it, sends the walk onto
// the share's key before anything behind the link is looked at; a share's mount point typed in another case
// (`~/NAS` for `~/nas`) is looked at on the share's key, not from the folder holding it; and a name as
// written wins over its variants in another case in the same folder (`rain.wav` beside `Rain.wav`).
TEST(DiskRules, AWalkAsksEachNameOnItsOwnDiskAndTakesTheNameAsWrittenFirst) {
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString share = dir.path() + QStringLiteral("/share");
    const QString nas = home + QStringLiteral("/nas");
    const ScriptedMountTable table(rootAnd(mountLine(share, "nfs4") + mountLine(nas, "nfs4")));
    writeFile(share + QStringLiteral("/set/x.wav"));
    writeFile(share + QStringLiteral("/set/deeper/x.wav"));
    QDir().mkpath(home + QStringLiteral("/Music"));
    ASSERT_TRUE(QFile::link(share + QStringLiteral("/set"), home + QStringLiteral("/Music/sub")));
    QDir().mkpath(nas);
    writeFile(home + QStringLiteral("/sounds/rain.wav"));
    writeFile(home + QStringLiteral("/sounds/Rain.wav"));

    const struct {
        const char* what;
        QString path;
        PathWalk::Names names;
        QString reached;
        QStringList disks; // the disks the walk is on, in turn
    } cases[] = {
        {"a link ending a run of folders",
         home + QStringLiteral("/Music/sub/x.wav"),
         PathWalk::Names::AsWritten,
         share + QStringLiteral("/set/x.wav"),
         {"/", share}},
        {"a link inside a run of folders",
         home + QStringLiteral("/Music/sub/deeper/x.wav"),
         PathWalk::Names::AsWritten,
         share + QStringLiteral("/set/deeper/x.wav"),
         {"/", share}},
        {"a mount point typed in another case",
         home + QStringLiteral("/NAS"),
         PathWalk::Names::AnyCase,
         nas,
         {"/", nas}},
        {"a name written in small letters",
         home + QStringLiteral("/sounds/rain.wav"),
         PathWalk::Names::AnyCase,
         home + QStringLiteral("/sounds/rain.wav"),
         {"/"}},
        {"a name written with a capital",
         home + QStringLiteral("/sounds/Rain.wav"),
         PathWalk::Names::AnyCase,
         home + QStringLiteral("/sounds/Rain.wav"),
         {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PathWalk walk(c.path, c.names);
        QStringList disks{walk.mount()};
        while (walk.step()) // a step may hand the walk on to the disk it is on: no other disk
            if (walk.mount() != disks.back()) disks << walk.mount();
        EXPECT_EQ(walk.reached(), c.reached);
        EXPECT_EQ(disks, c.disks);
    }
}

// A disk mounted in a folder after a walk through it (a stick plugged in, a share mounted), and taken away
// again: the walk after each knows which disk the path is on, from the process's own table.
TEST(DiskRules, AMountThatComesBetweenTwoWalksIsKnownToTheSecond) {
    if (!HangingMount::namespaceOfItsOwn()) GTEST_SKIP() << "no mount namespace of the test's own";
    QTemporaryDir dir;
    const QString point = dir.path() + QStringLiteral("/stick");
    QDir().mkpath(point);
    QDir().mkpath(dir.path() + QStringLiteral("/plugged"));
    const QString path = point + QStringLiteral("/song.wav");
    const auto walkedTo = [&path] {
        PathWalk walk(path);
        while (walk.step()) {
        }
        return walk.mount();
    };
    const QString first = walkedTo();
    ASSERT_NE(first, point);
    const QByteArray at = QFile::encodeName(point);
    ASSERT_EQ(::mount(QFile::encodeName(dir.path() + QStringLiteral("/plugged")).constData(), at.constData(),
                      nullptr, MS_BIND, nullptr),
              0);
    const std::shared_ptr<void> unmount(nullptr, [&](void*) { ::umount2(at.constData(), MNT_DETACH); });
    EXPECT_EQ(walkedTo(), point) << "the mount was not seen";
    ASSERT_EQ(::umount2(at.constData(), MNT_DETACH), 0);
    EXPECT_EQ(walkedTo(), first) << "the mount was seen after it had gone";
}

} // namespace
} // namespace ovalis
