// The one rule of the disk questions: a question touches only the disk whose key it holds, acts on the path
// its walk reached, never queues behind a slow question of a healthy disk, and no pool job waits for another
// pool job's turn. Shares are the tests' own FUSE mounts (HangingMount), seen by this test program alone.
#include "platform/disk/answerpatience.h"
#include "platform/disk/folderlisting.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "support/afterthewalk.h"
#include "support/busypool.h"
#include "support/descriptors.h"
#include "support/gate.h"
#include "support/hangingmount.h"
#include "support/latin1folder.h"
#include "support/polling.h"
#include "support/scriptedmounttable.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

namespace ovalis {
namespace {

using namespace std::chrono_literals;
using testing::afterTheWalk;
using testing::Gate;
using testing::openDescriptors;
using testing::HangingMount;

QString cleanPathOf(const std::filesystem::path& path) {
    return QDir::cleanPath(QString::fromStdString(path.string()));
}

// What a listing shows: names, a folder's with a '/' after it.
QStringList shown(const FolderListing& listing) {
    QStringList names;
    for (qsizetype i = 0; i < listing.size(); ++i)
        names << listing.name(i) + (listing.isFolder(i) ? "/" : "");
    return names;
}

// What the file open at `fd` holds (a few bytes); closes it.
std::string readAndClose(int fd) {
    char bytes[64];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return got > 0 ? std::string(bytes, std::size_t(got)) : std::string();
}

FolderListing detailed(const QString& reached) {
    return readReachedFolder(reached, {.details = true});
}

// The folder that holds a share's mount point (`~/nas`, `/mnt/usb`) is listed as the file boxes list it,
// with sizes and dates, while the share is frozen: the mount point is shown as a folder after a moment,
// without the local disk looking into the share, and a local look-up then answers at once.
TEST(DiskQuestions, AFolderHoldingAFrozenSharesMountPointIsListedAndTheLocalDiskAnswersAfter) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    if (!HangingMount::namespaceOfItsOwn()) GTEST_SKIP() << "no mount namespace of the test's own";
    setAnswerPatience(kAnswerPatience);
    std::filesystem::create_directories(share.source("music"));
    // The share's music folder mounted in a local folder, as `~/nas` is (the share's own top folder answers
    // while it is frozen, so that its mount can be seen; a folder below it does not).
    QTemporaryDir home;
    const QString holder = home.path();
    QDir(holder).mkpath(QStringLiteral("nas"));
    QDir(holder).mkpath(QStringLiteral("source/music"));
    const QByteArray nas = QFile::encodeName(holder + QStringLiteral("/nas"));
    ASSERT_EQ(::mount(share.path("music").c_str(), nas.constData(), nullptr, MS_BIND, nullptr), 0);
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        share.release();
        ::umount2(nas.constData(), MNT_DETACH);
    });
    share.releaseAfter(60s); // should anything here wait for the share, the test fails instead of hanging
    share.freezeLookups();

    PoolLookups<FolderListing> listings(lookupClient(), Poster{});
    const auto listed = listings.startAt(holder, detailed);
    ASSERT_TRUE(listings.wait({listed}, 10s)) << "the listing looked into the frozen share";
    EXPECT_EQ(shown(listed->found()), (QStringList{"nas/", "source/"}));

    PoolLookups<bool> local(lookupClient(), Poster{});
    const auto look = local.startAt(holder + "/source/music",
                                    [](const QString& reached) { return QFileInfo(reached).isDir(); });
    ASSERT_TRUE(local.wait({look}, 10s)) << "a local look-up waited for the share";
    EXPECT_TRUE(look->found());
}

// A folder of 50,000 files listed again and again as a box lists it: look-ups on the same disk, and on
// another healthy disk reached through it, answer while it is being listed.
TEST(DiskQuestions, ALookUpOnAHealthyDiskAnswersBesideALongListing) {
    HangingMount other; // another disk, mounted in a folder of the listed folder's disk
    if (!other.unavailable().empty()) GTEST_SKIP() << other.unavailable();
    QFile(cleanPathOf(other.source("song.wav"))).open(QIODevice::WriteOnly);
    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/big");
    QDir(dir.path()).mkpath(QStringLiteral("big"));
    for (int i = 0; i < 50000; ++i)
        ::close(
            ::open(QFile::encodeName(big + "/f" + QString::number(i)).constData(), O_CREAT | O_WRONLY, 0644));
    QFile(dir.path() + QStringLiteral("/small.txt")).open(QIODevice::WriteOnly);

    struct Shared {
        std::atomic<bool> listing{false};
        std::atomic<bool> looked{false};
    };
    const auto state = std::make_shared<Shared>();
    PoolLookups<FolderListing> listings(lookupClient(), Poster{});
    const auto listed = listings.startAt(big, [state](const QString& reached) {
        state->listing = true;
        const auto until = std::chrono::steady_clock::now() + 30s;
        FolderListing listing;
        do
            listing = detailed(reached);
        while (!state->looked && std::chrono::steady_clock::now() < until);
        return listing;
    });
    ASSERT_TRUE(testing::eventually([&] { return state->listing.load(); }));

    PoolLookups<bool> looks(lookupClient(), Poster{});
    for (const QString& file :
         {dir.path() + QStringLiteral("/small.txt"), cleanPathOf(other.path("song.wav"))}) {
        SCOPED_TRACE(file.toStdString());
        const auto start = std::chrono::steady_clock::now();
        const auto look =
            looks.startAt(file, [](const QString& reached) { return QFileInfo(reached).isFile(); });
        ASSERT_TRUE(looks.wait({look}, 10s)) << "the look-up waited for the listing";
        EXPECT_TRUE(look->found());
        std::printf(
            "look-up beside the listing: %.1f ms\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_FALSE(listed->answered());
    state->looked = true;
    ASSERT_TRUE(listings.wait({listed}, 60s));
    EXPECT_EQ(listed->found().size(), 50000);
}

// A link the question's walk followed to a local folder is turned onto a frozen share before the question
// runs (it waits for its disk's lane for listings): the folder the walk reached is listed, and the share is
// not asked under the local disk's key.
TEST(DiskQuestions, AQuestionActsOnThePathItsWalkReachedThoughTheLinkChangesMeanwhile) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("music"));
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("local"));
    QDir(dir.path()).mkpath(QStringLiteral("held"));
    QFile(dir.path() + QStringLiteral("/local/a.wav")).open(QIODevice::WriteOnly);
    const QString link = dir.path() + QStringLiteral("/Linked");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/local"), link));
    share.releaseAfter(60s);
    share.freezeLookups();

    WatchedPool pool(2);
    WatchedPool::Client client(1h, pool);
    PoolLookups<FolderListing> listings(client, Poster{});
    const auto gate = std::make_shared<Gate>();
    const auto held = listings.startAt(dir.path() + QStringLiteral("/held"), [gate](const QString& reached) {
        gate->pass();
        return readReachedFolder(reached);
    });
    ASSERT_TRUE(testing::eventually([&] { return client.running() == 1; }));
    const auto asked =
        listings.startAt(link, [](const QString& reached) { return readReachedFolder(reached); });
    const auto turned = std::make_shared<std::atomic<bool>>(false);
    afterTheWalk(client, link, [link, to = cleanPathOf(share.path("music")), turned] {
        QFile::remove(link);
        *turned = QFile::link(to, link);
    });
    ASSERT_TRUE(testing::eventually([&] { return turned->load(); }));
    gate->open();
    ASSERT_TRUE(listings.wait({asked, held}, 10s)) << "the question followed the link anew onto the share";
    EXPECT_EQ(shown(asked->found()), QStringList{"a.wav"});
    share.release();
}

// Every thread of the pool busy (decoding, refills): a link in a listed folder onto another, healthy disk is
// still asked there in time, and a link to a file is listed as a file.
TEST(DiskQuestions, WithThePoolBusyALinkOntoAnotherDiskIsListedAsWhatItIs) {
    HangingMount other;
    if (!other.unavailable().empty()) GTEST_SKIP() << other.unavailable();
    std::filesystem::create_directories(other.source("tunes"));
    QFile(cleanPathOf(other.source("song.wav"))).open(QIODevice::WriteOnly);
    QTemporaryDir dir;
    QFile::link(cleanPathOf(other.path("song.wav")), dir.path() + QStringLiteral("/song.wav"));
    QFile::link(cleanPathOf(other.path("tunes")), dir.path() + QStringLiteral("/tunes"));
    // Far longer than a healthy disk takes, on any machine.
    setAnswerPatience(5s);
    testing::BusyPool busy;
    ASSERT_TRUE(busy.busy());
    const FolderListing listing = readFolderListing(dir.path()); // as a job on the pool reads it
    busy.letGo();
    setAnswerPatience(kAnswerPatience);
    EXPECT_EQ(shown(listing), (QStringList{"song.wav", "tunes/"}));
}

// Twenty links onto a frozen share in one folder: they are waited for together, one moment for all of them,
// not a moment each.
TEST(DiskQuestions, LinksOntoAFrozenShareAreWaitedForTogether) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    constexpr int kLinks = 20;
    QTemporaryDir dir;
    for (int i = 0; i < kLinks; ++i) {
        std::filesystem::create_directories(share.source("set" + std::to_string(i)));
        QFile::link(cleanPathOf(share.path("set" + std::to_string(i))),
                    dir.path() + "/set" + QString::number(i));
    }
    share.releaseAfter(60s);
    share.freezeLookups();
    constexpr auto kMoment = 300ms;
    setAnswerPatience(kMoment);
    const auto start = std::chrono::steady_clock::now();
    const FolderListing listing = readFolderListing(dir.path());
    const auto took = std::chrono::steady_clock::now() - start;
    setAnswerPatience(kAnswerPatience);
    EXPECT_EQ(listing.size(), kLinks);
    EXPECT_LT(took, kLinks * kMoment / 2) << "the links were waited for one after another";
    share.release();
}

// A link loop (`a -> b`, `b -> a`) is walked a bounded number of links, as the kernel does, and the walk
// ends there: a question about a path through it is answered as not there.
TEST(DiskQuestions, ALinkLoopIsWalkedABoundedWay) {
    QTemporaryDir dir;
    QFile::link(dir.path() + QStringLiteral("/b"), dir.path() + QStringLiteral("/a"));
    QFile::link(dir.path() + QStringLiteral("/a"), dir.path() + QStringLiteral("/b"));
    // Walked on a thread of its own: a walk that never ends fails the test rather than hanging it.
    auto walked = std::make_shared<std::promise<QString>>();
    auto ended = walked->get_future();
    std::thread([walked, path = dir.path() + QStringLiteral("/a/x.wav")] {
        PathWalk walk(path);
        while (walk.step()) {
        }
        walked->set_value(walk.reached());
    }).detach();
    ASSERT_EQ(ended.wait_for(10s), std::future_status::ready) << "the walk of a link loop did not end";
    EXPECT_FALSE(QFileInfo::exists(ended.get()));
}

// The file a walk ended at is opened where the walk found it, though a folder on its way is turned into a
// link elsewhere before the open: the open does not look the path up anew on a disk asked each look-up anew,
// and follows no link where the walk found none on a disk that keeps its look-ups. Never the file elsewhere.
TEST(DiskQuestions, TheFileAWalkReachedIsOpenedThoughAFolderOnItsWayTurnsIntoALink) {
    for (const char* type : {"fuse.share", "ext4"}) {
        SCOPED_TRACE(type);
        QTemporaryDir dir;
        const testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\nshare " +
                                                QFile::encodeName(dir.path()) + ' ' + type + " rw 0 0\n");
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QDir(dir.path()).mkpath(QFileInfo(name).path());
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("set/pic.jpg"), "walked");
        write(QStringLiteral("other/pic.jpg"), "elsewhere");
        PathWalk walk(dir.filePath(QStringLiteral("set/pic.jpg")));
        while (walk.step()) {
        }
        ASSERT_NE(walk.looked(), nullptr);
        ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("set"), QStringLiteral("moved")));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("other")), dir.filePath(QStringLiteral("set"))));
        const int fd = walk.openReached(O_RDONLY);
        if (type == std::string_view("ext4")) {
            EXPECT_EQ(fd, -1);
            if (fd >= 0) ::close(fd);
        } else {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(readAndClose(fd), "walked");
        }
    }
}

// Walks of every kind of end, copied as the pool's jobs copy them, their files opened, and questions asked
// on them: none leaves a descriptor open once done, on a disk whose folders the walks hold open as on one
// whose look-ups the kernel keeps.
TEST(DiskQuestions, WalksAndTheQuestionsOnThemLeaveNoDescriptorOpen) {
    for (const char* type : {"fuse.share", "ext4"}) {
        SCOPED_TRACE(type);
        QTemporaryDir dir;
        const QString at = dir.path();
        const testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\nshare " +
                                                QFile::encodeName(at) + ' ' + type + " rw 0 0\n");
        QDir(at).mkpath(QStringLiteral("set/deeper"));
        QFile(at + QStringLiteral("/set/pic.jpg")).open(QIODevice::WriteOnly);
        QFile::link(QStringLiteral("set/deeper/../pic.jpg"), at + QStringLiteral("/relative"));
        QFile::link(at + QStringLiteral("/set"), at + QStringLiteral("/absolute"));
        QFile::link(at + QStringLiteral("/gone"), at + QStringLiteral("/dangling"));
        QFile::link(at + QStringLiteral("/loop2"), at + QStringLiteral("/loop1"));
        QFile::link(at + QStringLiteral("/loop1"), at + QStringLiteral("/loop2"));
        const QStringList paths{
            at + QStringLiteral("/set/pic.jpg"),     at + QStringLiteral("/set/deeper"),
            at + QStringLiteral("/relative"),        at + QStringLiteral("/absolute/pic.jpg"),
            at + QStringLiteral("/set/missing.jpg"), at + QStringLiteral("/set/pic.jpg/x"),
            at + QStringLiteral("/dangling"),        at + QStringLiteral("/loop1/x")};
        PoolLookups<bool> looks(lookupClient(), Poster{});
        // What the first walk and question open for good (the mount table, kept open), before the count.
        ASSERT_TRUE(looks.wait({looks.startAt(at, [](const QString&) { return true; })}, 30s));
        const int before = openDescriptors();
        std::vector<std::shared_ptr<PoolLookups<bool>::Pending>> asked;
        for (int round = 0; round < 20; ++round) {
            for (const QString& path : paths) {
                PathWalk walk(path);
                while (walk.step()) {
                }
                const PathWalk copy = walk; // holding what the walk holds
                if (const int fd = walk.openReached(O_RDONLY); fd >= 0) ::close(fd);
                asked.push_back(
                    looks.startAt(path, [](const QString& reached) { return QFileInfo::exists(reached); }));
            }
        }
        ASSERT_TRUE(looks.wait(asked, 30s));
        lookupClient().waitIdle();
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A folder named in Latin-1 behind a link with a plain name, written absolute or relative: a walk through the
// link reaches the file the kernel finds there, opens it, and the folder lists as any other. (Made text and
// back, the folder's name would lead nowhere.)
TEST(DiskQuestions, ALinkToAFolderNamedInLatin1LeadsWhereTheKernelFollowsIt) {
    QTemporaryDir home;
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        const QString link = home.path() + (absolute ? QStringLiteral("/Music") : QStringLiteral("/Tunes"));
        ASSERT_TRUE(
            testing::linkToLatin1Folder(home.path(), QFileInfo(link).fileName(), {"rain.wav"}, absolute));
        PathWalk walk(link + QStringLiteral("/rain.wav"));
        while (walk.step()) {
        }
        ASSERT_NE(walk.looked(), nullptr);
        EXPECT_TRUE(S_ISREG(walk.looked()->st_mode));
        EXPECT_EQ(readAndClose(walk.openReached(O_RDONLY)), "rain.wav");
        const FolderListing listing = readFolderListing(link);
        EXPECT_TRUE(listing.found);
        EXPECT_EQ(shown(listing), QStringList{"rain.wav"});
    }
}

// A folder the walk has passed is turned into a link into a frozen share while the walk waits between two
// steps (it stopped where another disk is mounted inside that folder). The next step looks its name up in
// the folder it walked, not by a path the link now turns: it does not wait in the share under the other
// disk's key, and the walk goes on where the link leads now, on the share's key.
TEST(DiskQuestions, AFolderSwappedForALinkBetweenTwoStepsSendsTheWalkToTheLinksDisk) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("music/inner"));
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("sounds/inner"));
    const QString inner = home.path() + QStringLiteral("/sounds/inner");
    const QString sharePoint = cleanPathOf(share.path(""));
    // `inner` a disk of its own as far as the walk knows, so that the walk stops before it.
    const testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\n/dev/ovalis-test2 " +
                                            QFile::encodeName(inner) + " ext4 rw 0 0\nhangfs " +
                                            QFile::encodeName(sharePoint) + " fuse.hangfs rw 0 0\n");
    auto walk = std::make_shared<PathWalk>(inner + QStringLiteral("/rain.wav"));
    ASSERT_TRUE(walk->step());
    ASSERT_EQ(walk->mount(), inner);

    ASSERT_TRUE(QDir(home.path()).rename(QStringLiteral("sounds"), QStringLiteral("moved")));
    ASSERT_TRUE(QFile::link(cleanPathOf(share.path("music")), home.path() + QStringLiteral("/sounds")));
    share.releaseAfter(60s); // a step that waits in the share fails the test instead of hanging it
    share.freezeLookups();
    // Stepped on a thread of its own, until the walk is on the share's key.
    auto stepped = std::make_shared<std::promise<QString>>();
    auto on = stepped->get_future();
    std::thread([walk, stepped, sharePoint] {
        while (walk->step() && walk->mount() != sharePoint) {
        }
        stepped->set_value(walk->mount());
    }).detach();
    ASSERT_EQ(on.wait_for(10s), std::future_status::ready) << "a step waited in the share";
    EXPECT_EQ(on.get(), sharePoint);
    share.release();
}

// A picture "pic.jpg" two folders down in `dir`, for the walks that run out of descriptors: its path, its
// name spelled `askedAs`.
QString deepPicture(const QTemporaryDir& dir, const QString& askedAs) {
    QDir(dir.path()).mkpath(QStringLiteral("set/deeper"));
    QFile(dir.filePath(QStringLiteral("set/deeper/pic.jpg"))).open(QIODevice::WriteOnly);
    return dir.filePath(QStringLiteral("set/deeper/") + askedAs);
}

// A walk whose look-ups fail for want of descriptors stops there and says so, and the question on what it
// reached meets the same error: a file that is there is never taken for one that is not.
TEST(DiskQuestions, AWalkOutOfDescriptorsSaysSoRatherThanFindNothing) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    QTemporaryDir dir;
    const QString path = deepPicture(dir, QStringLiteral("pic.jpg"));
    testing::NoFreeDescriptors full;
    PathWalk walk(path);
    while (walk.step()) {
    }
    const ReachedPath reached = walk.reachedPath();
    const int fd = reached.open(O_RDONLY);
    const int openError = errno;
    full.giveBack();
    EXPECT_EQ(walk.error(), EMFILE);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(openError, EMFILE);

    PathWalk again(path); // with descriptors to spare, the same walk finds the file
    while (again.step()) {
    }
    EXPECT_EQ(again.error(), 0);
    ASSERT_NE(again.looked(), nullptr);
}

// A name matched without regard to case whose folder cannot be opened to be read (the walk holds the folder,
// and no descriptor is left to list it) is not there as far as anyone knows: the walk says why it stopped,
// and the name is not taken for missing.
TEST(DiskQuestions, ACaseFreeMatchOutOfDescriptorsSaysSoRatherThanCallTheNameMissing) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    QTemporaryDir dir;
    const QString path = deepPicture(dir, QStringLiteral("PIC.jpg"));
    const auto walked = [&] {
        PathWalk walk(path, PathWalk::Names::AnyCase);
        while (walk.step()) {
        }
        return std::pair(walk.error(), walk.looked() != nullptr);
    };
    ASSERT_EQ(walked(), std::pair(0, true));
    testing::NoFreeDescriptors full(1); // the one the walk holds its folder by
    const auto [error, looked] = walked();
    full.giveBack();
    EXPECT_EQ(error, EMFILE);
    EXPECT_FALSE(looked);
}

} // namespace
} // namespace ovalis
