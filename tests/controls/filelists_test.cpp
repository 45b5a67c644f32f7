#include "controls/filelists.h"

#include "busypool.h"
#include "descriptors.h"
#include "events.h"
#include "hangingmount.h"
#include "platform/disk/answerpatience.h"
#include "platform/disk/filelookups.h"
#include "polling.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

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

// The errors event handlers let escape while it lives, as they are logged.
struct EscapedErrors {
    EscapedErrors() { previous = qInstallMessageHandler(&EscapedErrors::take); }
    ~EscapedErrors() { qInstallMessageHandler(previous); }
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.contains(QStringLiteral("stopped on an error")))
            logged().append(text);
    }
    static QStringList& logged() {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous = nullptr;
};

// Runs the event loop until `done` holds (10 s at most).
template <class Done> bool served(Done done) {
    return ovalis::testing::eventually([&] {
        QApplication::processEvents();
        return done();
    });
}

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
    drives.setDrive(QDir::rootPath()); // a folder no name of which is looked at: the root is taken too
    EXPECT_EQ(drives.Drive(), QDir::rootPath());
    EXPECT_EQ(changes, 3);
}

// A folder the program could open no descriptor for is refused as one not there is, the list kept, but with
// the program's own error rather than "Path not found": the caller says why, and the folder is not gone.
TEST_F(HealthyDisk, AFolderReadOutOfDescriptorsIsRefusedAsSuchNotAsMissing) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    Pictures pictures;
    DirListBox folders;
    folders.setPath(pictures.path("slideshow"));
    int number = 0;
    {
        ovalis::testing::NoFreeDescriptors full;
        try {
            folders.setPath(pictures.path("slideshow/default"));
        } catch (const ControlError& error) {
            number = error.number();
        }
    }
    EXPECT_EQ(number, 67) << "Too many files";
    EXPECT_TRUE(folders.outOfFiles());
    EXPECT_EQ(folders.Path(), pictures.path("slideshow"));
    folders.setPath(pictures.path("slideshow/default"));
    EXPECT_FALSE(folders.outOfFiles());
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

// A folder that is not there is refused and the lists keep theirs, whether the disk says so at once or only
// after the moment a list waits (a machine too busy to run the look-up in time): no change is raised, and
// nothing reaches an event handler as an error. Only the way it is told differs: thrown at once, handed to
// whoever waits when late.
TEST_F(HealthyDisk, AMissingFolderIsRefusedAndTheListsKeptWhetherTheDiskAnswersAtOnceOrLate) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "at once");
        Pictures pictures;
        const QString own = pictures.path("slideshow/default"), gone = pictures.path("slideshow/gone");
        DirListBox folders;
        FileListBox files;
        DriveListBox drives;
        folders.setPath(own);
        files.setPath(own);
        drives.setDrive(own);
        int changes = 0;
        // As the windows have it: the file list follows the folder list.
        folders.onChange = [&] {
            ++changes;
            files.setPath(folders.Path());
        };
        drives.onChange = [&] { ++changes; };
        EscapedErrors escaped;
        std::optional<ovalis::testing::BusyPool> busy;
        if (late) {
            busy.emplace();
            ASSERT_TRUE(busy->busy());
            setAnswerPatience(kAnswerPatience);
        }

        std::optional<bool> folderTaken, filesTaken;
        setPathThen(folders, gone, [&](bool taken) { folderTaken = taken; });
        setPathThen(files, gone, [&](bool taken) { filesTaken = taken; });
        bool driveRefused = false;
        try {
            drives.setDrive(gone);
        } catch (const ControlError&) {
            driveRefused = true;
        }
        EXPECT_EQ(folderTaken.has_value(), !late);
        EXPECT_EQ(driveRefused, !late);
        if (busy) busy->letGo();
        setAnswerPatience(std::chrono::seconds(30));
        EXPECT_TRUE(served([&] { return folderTaken && filesTaken; }));
        lookupClient().waitIdle(); // the drive list's answer too
        QApplication::processEvents();

        EXPECT_EQ(folderTaken, false);
        EXPECT_EQ(filesTaken, false);
        EXPECT_EQ(folders.Path(), own);
        EXPECT_EQ(folders.List(-1), own);
        EXPECT_EQ(files.Path(), own);
        EXPECT_EQ(files.ListCount(), 6);
        EXPECT_EQ(drives.Drive(), own);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(EscapedErrors::logged(), QStringList());
        EscapedErrors::logged().clear();
    }
}

// What waits for a folder's listing is dropped once a newer folder is asked for, whether that one answers
// at once or late: it is never told of the newer folder as of its own, nor of the older one.
TEST_F(HealthyDisk, WhatWaitsForAnOlderFolderIsDroppedByANewerOne) {
    for (const bool newerLate : {false, true}) {
        SCOPED_TRACE(newerLate ? "the newer folder late" : "the newer folder at once");
        Pictures pictures;
        DirListBox folders;
        FileListBox files;
        QStringList heard;
        std::optional<ovalis::testing::BusyPool> busy(std::in_place);
        ASSERT_TRUE(busy->busy());
        setAnswerPatience(kAnswerPatience);
        folders.setPath(pictures.path("slideshow"));
        files.setPath(pictures.path("slideshow"));
        folders.whenRead([&](bool) { heard << "folders, older"; });
        files.whenRead([&](bool) { heard << "files, older"; });
        if (!newerLate) {
            busy.reset();
            setAnswerPatience(std::chrono::seconds(30));
        }
        folders.setPath(pictures.path("slideshow/default"));
        files.setPath(pictures.path("slideshow/default"));
        folders.whenRead([&](bool found) { heard << QString("folders, newer %1").arg(found); });
        files.whenRead([&](bool found) { heard << QString("files, newer %1").arg(found); });
        busy.reset();
        setAnswerPatience(std::chrono::seconds(30));
        EXPECT_TRUE(served([&] { return heard.size() >= 2; }));
        lookupClient().waitIdle(); // the older listings too
        QApplication::processEvents();
        EXPECT_EQ(heard, (QStringList{"folders, newer 1", "files, newer 1"}));
        EXPECT_EQ(files.Path(), pictures.path("slideshow/default"));
        EXPECT_EQ(files.ListCount(), 6);
    }
}

// Name after name tried on a share whose server died, by the file look-ups, the folder and file lists and
// the drive list: each waits behind the first one out there, and the share holds one thread, not one per
// name.
TEST(NamesTriedOnADeadShare, HoldOneThreadOfThePoolHoweverManyAreTried) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    const int stuckBefore = WatchedPool::shared().counts().stuck;
    FileLookups lookups(postToEventLoop);
    DirListBox folders;
    FileListBox files;
    DriveListBox drives;
    share.freezeLookups();
    share.releaseAfter(std::chrono::seconds(60));
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromStdString(share.path("name" + std::to_string(i)).string());
        const auto found = lookups.start(name, [name](const QString& reached) {
            return FoundFile{name, QFileInfo::exists(reached)};
        });
        lookups.wait({found});
        folders.setPath(name);
        files.setPath(name);
        drives.setDrive(name);
        // Past the write-off of a look-up stuck on the share: a name that took a thread of its own would
        // take one more each time.
        std::this_thread::sleep_for(2 * kLookupStuckAfter);
    }
    const auto stuck = [&] { return WatchedPool::shared().counts().stuck - stuckBefore; };
    std::printf("threads left to the dead share: %d\n", stuck());
    EXPECT_EQ(stuck(), 1);
    EXPECT_TRUE(folders.reading());

    share.answerLookups();
    EXPECT_TRUE(served([&] { return !folders.reading() && !files.reading() && stuck() == 0; }));
    setAnswerPatience(kAnswerPatience);
}

namespace {

// The share bound under /mnt, where the drive list looks for the volumes it lists, in this test's own mount
// namespace: a small memory file system is mounted over /mnt first, so the machine's /mnt stays as it is.
struct BoundUnderMnt {
    explicit BoundUnderMnt(const std::filesystem::path& share) {
        if (!ovalis::testing::HangingMount::namespaceOfItsOwn()) {
            unavailable = "no mount namespace of this test's own";
            return;
        }
        if (::mount("tmpfs", "/mnt", "tmpfs", 0, "size=64k") != 0) {
            unavailable = "no memory file system could be mounted over /mnt";
            return;
        }
        covered = true;
        if (::mkdir(kPoint, 0755) != 0 || ::mount(share.c_str(), kPoint, nullptr, MS_BIND, nullptr) != 0)
            unavailable = "the share could not be bound under /mnt";
    }
    ~BoundUnderMnt() {
        ::umount2(kPoint, MNT_DETACH);
        if (covered) ::umount2("/mnt", MNT_DETACH);
    }
    static constexpr const char* kPoint = "/mnt/share";
    std::string unavailable;
    bool covered = false;
};

} // namespace

// A share under /mnt whose server died answers no free-space query, which is how the drive list tells a
// volume that is ready: the list is made at once without it, and lists it once it answers.
TEST(DriveListBox, AVolumeOnADeadShareHoldsNoListAndIsListedOnceItAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    BoundUnderMnt volume(share.path(""));
    if (!volume.unavailable.empty()) GTEST_SKIP() << volume.unavailable;
    setAnswerPatience(kAnswerPatience);
    share.hangStatfs();
    share.releaseAfter(std::chrono::seconds(60)); // a list that waits for it fails instead of hanging

    QElapsedTimer clock;
    clock.start();
    DriveListBox drives;
    std::printf("a drive list made with a dead share under /mnt in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LT(drives.findData(QString(BoundUnderMnt::kPoint)), 0);

    share.answerStatfs();
    EXPECT_TRUE(served([&] { return drives.findData(QString(BoundUnderMnt::kPoint)) >= 0; }));
}

// A share whose server died answers no look-up, listing or free-space query. The lists pointed at it answer
// at once, keep their folders while they show they are reading, and go to it when it answers; a newer folder
// drops the older late listing.
TEST(FolderListsOnADeadShare, AnswerAtOnceAndGoThereWhenItAnswers) {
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
    DriveListBox drives;
    const QString foldersWere = folders.Path(), filesWere = files.Path(), driveWas = drives.Drive();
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
    drives.setDrive(music);
    std::printf("four lists and a drive list pointed at a dead share in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    // Five lists under a sanitizer on a loaded machine take up to a second or so; one that waited for the
    // share would take its full minute.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(folders.Path(), foldersWere);
    EXPECT_EQ(files.Path(), filesWere);
    EXPECT_EQ(drives.Drive(), driveWas);
    EXPECT_TRUE(folders.reading());
    EXPECT_TRUE(files.reading());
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
    share.answerStatfs();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QApplication::processEvents();
        return read && !folders.reading() && drives.Drive() == music;
    }));
    EXPECT_EQ(folders.Path(), music);
    EXPECT_EQ(folders.ListCount(), 1);
    EXPECT_EQ(folders.List(0), music + "/Live");
    EXPECT_EQ(files.Path(), music);
    EXPECT_EQ(files.ListCount(), 2);
    EXPECT_EQ(files.List(0), "a.mp3");
    EXPECT_EQ(changes, 1);     // raised once, as the folder was taken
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
