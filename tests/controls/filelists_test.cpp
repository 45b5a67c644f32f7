#include "controls/filelists.h"

#include "events.h"
#include "hangingmount.h"
#include "platform/answerpatience.h"
#include "polling.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace ovalis;

namespace {

// Lists on the test's own disk fill inside the call, however loaded the machine.
struct HealthyDisk : ::testing::Test {
    HealthyDisk() { setAnswerPatience(std::chrono::seconds(30)); }
    ~HealthyDisk() override { setAnswerPatience(kAnswerPatience); }
};

// A slideshow folder with two sets of pictures and a stray file.
struct Pictures {
    Pictures() {
        QDir root(dir.path());
        root.mkpath("slideshow/default");
        root.mkpath("slideshow/Autumn");
        for (const char* name : {"b.JPG", "a.jpg", "c.bmp", "notes.txt", "10.jpg", "9.jpg"}) {
            QFile file(root.filePath(QString("slideshow/default/") + name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(HealthyDisk, FileListBoxListsTheMatchingFilesByNameWithoutRegardToCase) {
    Pictures pictures;
    FileListBox files;
    files.setPattern("*.jpg;*.bmp");
    files.setPath(QString(pictures.path("slideshow/default")).replace('/', '\\'));
    QStringList names;
    for (int i = 0; i < files.ListCount(); ++i)
        names << files.List(i);
    EXPECT_EQ(names, (QStringList{"10.jpg", "9.jpg", "a.jpg", "b.JPG", "c.bmp"}));
    int clicks = 0;
    files.onClick = [&] { ++clicks; };
    files.setListIndex(3);
    EXPECT_EQ(files.FileName(), "b.JPG");
    EXPECT_EQ(clicks, 1);
}

TEST_F(HealthyDisk, FileListBoxRefusesAFolderThatIsNotThere) {
    Pictures pictures;
    FileListBox files;
    files.setPath(pictures.path("slideshow/default"));
    try {
        files.setPath(pictures.path("slideshow/missing"));
        ADD_FAILURE();
    } catch (const ControlError& e) {
        EXPECT_EQ(e.number(), 76);
        EXPECT_STREQ(e.what(), "Path not found");
    }
    EXPECT_EQ(files.Path(), pictures.path("slideshow/default"));
    EXPECT_EQ(files.ListCount(), 6);
}

TEST_F(HealthyDisk, DirListBoxChangeOnEveryNewPathAndTheFoldersAroundIt) {
    Pictures pictures;
    DirListBox folders;
    int changes = 0;
    bool inside = false, wasInside = false;
    folders.onChange = [&] {
        ++changes;
        wasInside = inside;
    };
    inside = true;
    folders.setPath(pictures.path("slideshow") + "/");
    folders.setPath(pictures.path("slideshow"));
    inside = false;
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(wasInside);

    EXPECT_EQ(folders.ListCount(), 2);
    EXPECT_EQ(folders.List(0), pictures.path("slideshow/Autumn"));
    EXPECT_EQ(folders.List(1), pictures.path("slideshow/default"));
    EXPECT_EQ(folders.List(-1), pictures.path("slideshow"));
    EXPECT_EQ(folders.List(-2), pictures.dir.path());
    EXPECT_EQ(folders.ListIndex(), -1);
    EXPECT_THROW(folders.setPath(pictures.path("nowhere")), ControlError);
    EXPECT_EQ(folders.Path(), pictures.path("slideshow"));
}

TEST_F(HealthyDisk, DriveListBoxStartsAtTheRootAndReportsEachNewPlace) {
    Pictures pictures;
    DriveListBox drives;
    EXPECT_EQ(drives.Drive(), QDir::rootPath());
    EXPECT_EQ(drives.List(1), QDir::homePath());
    int changes = 0;
    drives.onChange = [&] { ++changes; };
    drives.setDrive(QDir::homePath());
    drives.setDrive(QDir::homePath());
    drives.setDrive(pictures.dir.path()); // not a place of its own yet: added
    EXPECT_EQ(drives.Drive(), pictures.dir.path());
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(drives.setDrive(pictures.path("nowhere")), ControlError);
}

TEST(DriveListBox, TakesTheVolumesFromTheMountTableAlone) {
    const QByteArray table = "sysfs /sys sysfs rw 0 0\n"
                             "/dev/sdb1 /media/ann/My\\040Disk vfat rw 0 0\n"
                             "server:/music /mnt/music nfs4 rw 0 0\n"
                             "/dev/sdb1 /media/ann/My\\040Disk vfat rw 0 0\n" // mounted twice: listed once
                             "/dev/sdc1 /media2/x ext4 rw 0 0\n"
                             "/dev/sdd1 /run/media/ann/stick ext4 rw 0 0\n"
                             "broken\n";
    EXPECT_EQ(volumeMountPoints(parseMountTable(table)),
              (QStringList{"/media/ann/My Disk", "/mnt/music", "/run/media/ann/stick"}));
}

// A share whose server died answers no look-up, listing or free-space query. The lists pointed at it answer
// at once, show they are reading, and fill in when it answers; a newer folder drops the older late listing.
TEST(FolderListsOnADeadShare, AnswerAtOnceAndFillInWhenItAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    std::filesystem::create_directories(share.source("music/Live"));
    for (const char* name : {"b.mp3", "a.mp3", "notes.txt"})
        QFile(QString::fromStdString(share.source("music/").string()) + name).open(QIODevice::WriteOnly);
    const QString music = QString::fromStdString(share.path("music").string());
    QTemporaryDir local;
    QDir(local.path()).mkpath("here");
    QFile(local.filePath("c.mp3")).open(QIODevice::WriteOnly);
    setAnswerPatience(kAnswerPatience);

    DirListBox folders, newerFolders;
    FileListBox files, newerFiles;
    files.setPattern("*.mp3");
    newerFiles.setPattern("*.mp3");
    int changes = 0;
    folders.onChange = [&] { ++changes; };
    share.freezeLookups();
    share.hangStatfs();
    share.releaseAfter(std::chrono::seconds(60)); // a list that waits for it fails instead of hanging

    QElapsedTimer clock;
    clock.start();
    folders.setPath(music);
    newerFolders.setPath(music);
    files.setPath(music);
    newerFiles.setPath(music);
    DriveListBox drives;
    drives.setDrive(music);
    std::printf("four lists pointed at a dead share and a drive list made in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    // Five lists under a sanitizer on a loaded machine take up to a second or so; one that waited for the
    // share would take its full minute.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(folders.Path(), music);
    EXPECT_EQ(files.Path(), music);
    EXPECT_EQ(drives.Drive(), music);
    EXPECT_TRUE(folders.reading());
    EXPECT_TRUE(files.reading());
    EXPECT_EQ(folders.ListCount(), 0);
    EXPECT_EQ(folders.List(-1), music); // the folders above come from the path itself
    EXPECT_EQ(files.ListCount(), 0);
    bool read = false;
    files.whenRead([&](bool found) { read = found; });
    // A list closed while its folder is read hears nothing of it.
    auto closed = std::make_unique<FileListBox>();
    bool closedHeard = false;
    closed->setPath(music);
    closed->whenRead([&](bool) { closedHeard = true; });
    closed.reset();
    QApplication::processEvents();
    EXPECT_FALSE(read);

    // Meanwhile the second pair moves on to a folder that answers: its late listing is not taken.
    setAnswerPatience(std::chrono::seconds(30));
    newerFolders.setPath(local.path());
    newerFiles.setPath(local.path());
    EXPECT_EQ(newerFiles.ListCount(), 1);

    share.answerLookups();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QApplication::processEvents();
        return read && !folders.reading();
    }));
    EXPECT_EQ(folders.ListCount(), 1);
    EXPECT_EQ(folders.List(0), music + "/Live");
    EXPECT_EQ(files.ListCount(), 2);
    EXPECT_EQ(files.List(0), "a.mp3");
    EXPECT_EQ(changes, 1);     // the folder had changed already
    lookupClient().waitIdle(); // every read has come back, the closed list's too
    QApplication::processEvents();
    EXPECT_FALSE(closedHeard);
    QApplication::processEvents();
    EXPECT_EQ(newerFolders.Path(), local.path());
    EXPECT_EQ(newerFolders.List(0), local.filePath("here"));
    EXPECT_EQ(newerFiles.ListCount(), 1);
    EXPECT_EQ(newerFiles.List(0), "c.mp3");
    setAnswerPatience(kAnswerPatience);
}
