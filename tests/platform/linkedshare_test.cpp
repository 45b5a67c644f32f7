// A home folder on the local disk with a link into a network share (`~/Music -> /mnt/nas/music`), and the
// share's server gone quiet. What is asked through the link waits for the share; what is asked of the local
// disk, the folder holding the link included, answers as if there were no share at all.
#include "platform/disk/answerpatience.h"
#include "platform/disk/filelookups.h"
#include "platform/disk/folderlisting.h"
#include "platform/disk/nolinkopen.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "platform/mediaplayer.h"
#include "platform/paths.h"
#include "platform/testing/testprogram.h"
#include "sound/soundfixtures.h"
#include "support/afterthewalk.h"
#include "support/gate.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/scriptedmounttable.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace ovalis {
namespace {

using namespace std::chrono_literals;
using testing::HangingMount;

// The share, with a music folder, frozen; and a home folder on the local disk with presets of its own and
// links into the share, one written absolute and one relative to a local link.
struct LinkedHome {
    HangingMount share;
    QTemporaryDir home;
    QString music = home.path() + QStringLiteral("/Music");
    QString presets = home.path() + QStringLiteral("/presets");
    LinkedHome() {
        // A user's moment for the links onto the share, whatever an earlier test in this process set.
        setAnswerPatience(kAnswerPatience);
        if (!share.unavailable().empty()) return;
        std::filesystem::create_directories(share.source("music"));
        QFile(QString::fromStdString(share.source("music/rain.wav").string())).open(QIODevice::WriteOnly);
        QDir(home.path()).mkpath(QStringLiteral("presets"));
        QFile(presets + QStringLiteral("/walk.pst")).open(QIODevice::WriteOnly);
        QFile::link(QString::fromStdString(share.path("music").string()), music);
        QFile::link(QStringLiteral("Music/."), home.path() + QStringLiteral("/Tunes"));
        QFile::link(QStringLiteral("presets"), home.path() + QStringLiteral("/Mine"));
        // Should anything here wait for the share, the test fails instead of hanging.
        share.releaseAfter(60s);
        share.freezeLookups();
    }
    // The share answers before the home folder, whose links lead into it, is removed.
    ~LinkedHome() { share.release(); }
    QString sharePoint() const { return QDir::cleanPath(QString::fromStdString(share.path("").string())); }
    // The link `name` in the home folder, made to lead to `target`, or re-pointed there in one step, as a
    // sync tool or a script re-points one: a new link renamed over the old.
    QString pointLink(const QString& name, const QString& target) const {
        const QString link = home.path() + u'/' + name;
        QFile::remove(link + QStringLiteral(".new"));
        QFile::link(target, link + QStringLiteral(".new"));
        std::filesystem::rename((link + QStringLiteral(".new")).toStdString(), link.toStdString());
        return link;
    }
};

constexpr int kToneRate = 44100;
constexpr float kToneAmplitude = 0.05f;

void writeTone(const std::filesystem::path& file, double hz, double seconds = 1.0, int channels = 1) {
    testing::writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, kToneRate, int(seconds * kToneRate),
                        [hz](int i, int) {
                            return kToneAmplitude *
                                   float(std::sin(2 * std::numbers::pi * hz * i / kToneRate));
                        });
}

// Whether the offline mix comes to `tones` of the tones above playing at once (within a slow machine's 10 s).
bool mixHolds(SoundLibrary& lib, int tones) {
    return testing::eventually([&] {
        std::vector<float> out(2 * kToneRate / 10);
        lib.renderOffline(out.data(), kToneRate / 10);
        return std::abs(testing::rms(out, 0, 0, kToneRate / 10) - std::sqrt(tones / 2.0) * kToneAmplitude) <
               0.005;
    });
}

// The walk stops where a path leaves the local disk, without asking the share, and names the share; a path
// that stays on the local disk, its links included, is walked to its end there.
TEST(LinkedShare, APathIsWalkedOnTheLocalDiskUpToTheShareItLeadsTo) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    const QString local = PathWalk(at.home.path()).mount();
    const struct {
        QString path;
        bool leads; // into the share
    } cases[] = {
        {at.music + QStringLiteral("/rain.wav"), true},
        {at.home.path() + QStringLiteral("/Tunes/rain.wav"), true},
        {at.music, true},
        {at.presets + QStringLiteral("/walk.pst"), false},
        {at.home.path() + QStringLiteral("/Mine/walk.pst"), false},
        {at.home.path() + QStringLiteral("/missing/x.pst"), false},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        PathWalk walk(c.path);
        bool left = false;
        while (walk.step())
            if (walk.mount() != local) {
                left = true;
                break;
            }
        EXPECT_EQ(left, c.leads);
        EXPECT_EQ(walk.mount(), c.leads ? at.sharePoint() : local);
    }
    // The share is let go after a minute: a walk that asked it would have waited that long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// The link itself, named in either case (a slideshow set that is a link into the share), is resolved on the
// local disk: the share it leads to is not asked.
TEST(LinkedShare, ALinkIsResolvedWithoutAskingTheShareItLeadsTo) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(resolvePath(at.music), at.music);
    EXPECT_EQ(resolvePath(at.home.path() + QStringLiteral("/MUSIC")), at.music);
    EXPECT_EQ(resolvePath(at.home.path() + QStringLiteral("/mine/walk.pst")),
              at.home.path() + "/Mine/walk.pst");
    // The share is let go after a minute: a resolution that asked it would have waited that long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// A look-up of a file through the link waits for the share; the local disk's look-ups and listings answer
// beside it, the listing of the folder that holds the link included, which shows the link as a folder.
TEST(LinkedShare, TheLocalDiskAnswersWhileAQuestionThroughALinkWaitsOnTheShare) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    FileLookups files;
    const auto look = [](const QString& path) {
        return [path](const QString& reached) { return FoundFile{path, QFileInfo(reached).isFile()}; };
    };
    const auto stuck = files.start(at.music + QStringLiteral("/rain.wav"), look(at.music + "/rain.wav"));

    PoolLookups<FoundFile> local(lookupClient(), Poster{});
    const auto preset = local.startAt(at.presets + "/walk.pst", look(at.presets + "/walk.pst"));
    PoolLookups<FolderListing> listings(lookupClient(), Poster{});
    const auto home =
        listings.startAt(at.home.path(), [](const QString& reached) { return readReachedFolder(reached); });
    const auto presets =
        listings.startAt(at.presets, [](const QString& reached) { return readReachedFolder(reached); });
    // Far longer than a local disk takes; the share stays frozen for a minute.
    ASSERT_TRUE(local.wait({preset}, 10s)) << "a local file's look-up waited for the share";
    EXPECT_TRUE(preset->found().exists);
    ASSERT_TRUE(listings.wait({home, presets}, 10s)) << "a local folder's listing waited for the share";
    QStringList shown;
    for (qsizetype i = 0; i < home->found().size(); ++i)
        shown << home->found().name(i) + (home->found().isFolder(i) ? "/" : "");
    EXPECT_EQ(shown, (QStringList{"Mine/", "Music/", "presets/", "Tunes/"}));
    ASSERT_EQ(presets->found().size(), 1);
    EXPECT_EQ(presets->found().name(0), QStringLiteral("walk.pst"));

    EXPECT_FALSE(stuck->answered());
    at.share.answerLookups();
    files.waitIdle();
    files.wait({stuck});
    ASSERT_TRUE(stuck->answered());
    EXPECT_TRUE(stuck->found().exists);
}

// A stored name in another case than the disk's (`MUSIC/rain.wav` for the link `Music`) is matched by the
// walk on the local disk and asked on the share's key: a local look-up asked after it answers at once while
// the share is frozen, and the name through the link is found, as the disk spells it, once the share answers.
TEST(LinkedShare, ANameInAnotherCaseThroughTheLinkIsAskedOnTheShareAndTheLocalDiskAnswersBeside) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    test::TestProgram t;
    Program& program = t.program();
    const auto any = [](const auto&) { return true; };
    const auto stuck = program.lookUpStoredPath(at.home.path() + QStringLiteral("/MUSIC/rain.wav"), any);
    const auto local = program.lookUpStoredPath(at.home.path() + QStringLiteral("/PRESETS/walk.pst"), any);
    const auto answered = [&](const std::shared_ptr<FileLookups::Pending>& pending) {
        program.lookups().wait({pending});
        return pending->answered();
    };
    // Far longer than a local disk takes; the share stays frozen for a minute.
    ASSERT_TRUE(testing::within(10s, [&] { return answered(local); }))
        << "a local look-up waited for the share";
    EXPECT_EQ(local->found().path, at.presets + QStringLiteral("/walk.pst"));
    EXPECT_FALSE(stuck->answered());
    at.share.answerLookups();
    ASSERT_TRUE(testing::within(30s, [&] { return answered(stuck); }));
    EXPECT_EQ(stuck->found().path, at.music + QStringLiteral("/rain.wav"));
}

// Sounds loaded through the link wait for the share, one thread there between them, however many; a sound of
// the local disk loads and plays beside them, and those through the link join it once the share answers.
TEST(LinkedShare, SoundsThroughTheLinkHoldOneThreadAndALocalSoundPlaysBesideThem) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    const QStringList linked{"tone1.wav", "tone2.wav", "tone3.wav"};
    for (qsizetype k = 0; k < linked.size(); ++k)
        writeTone(at.share.source("music/" + linked[k].toStdString()), 330.0 + 110.0 * double(k));
    const QString local = at.home.path() + QStringLiteral("/local.wav");
    writeTone(local.toStdString(), 220.0);

    test::TestProgram t; // the program's library, which walks the paths of the sounds it loads
    SoundLibrary& lib = t.sound();
    lib.Init(kToneRate, 32, 0);
    ASSERT_GT(lib.mixRate(), 0);
    setAnswerPatience(kAnswerPatience);
    for (const QString& name : linked + QStringList{local}) {
        const QString path = name == local ? local : at.music + u'/' + name;
        const int sample = lib.Sample_Load(FSOUND_FREE, path.toStdString(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(sample, 0) << path.toStdString();
        ASSERT_GT(lib.PlaySound(FSOUND_FREE, sample), 0);
    }
    const auto playing = [&](int tones) { return mixHolds(lib, tones); };
    EXPECT_TRUE(playing(1)) << "the local sound waited for the share";
    // The first look-up there is written off; any other that had taken a thread of its own would be by the
    // time a second write-off is past.
    ASSERT_TRUE(testing::eventually([&] { return lib.stuckDecoding() >= 1; }));
    std::this_thread::sleep_for(2 * kLookupStuckAfter);
    EXPECT_EQ(lib.stuckDecoding(), 1) << "the sounds through the link took a thread each";

    at.share.answerLookups();
    EXPECT_TRUE(playing(4)) << "the sounds through the link stayed silent after the share answered";
}

// Long sounds streamed through links into the local disk, and the links then re-pointed into the share while
// they play: each play reads on from the file it opened and asks the share nothing, pass after pass. Loaded
// again by those names, they wait there, one thread between them, as any sounds through a link do.
TEST(LinkedShare, StreamedSoundsWhoseLinksAreRePointedIntoTheSharePlayOnHoldingNoThread) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    test::TestProgram t;
    SoundLibrary& lib = t.sound();
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND); // in real time: the fill workers keep the plays' rings filled
    lib.Init(kToneRate, 32, 0);
    lib.setStreamThreshold(std::size_t(256) << 10);
    setAnswerPatience(std::chrono::seconds(2)); // the local headers answer; a loaded machine is not late
    QDir(at.home.path()).mkpath(QStringLiteral("sounds"));
    constexpr int kSounds = 6;
    QStringList links;
    std::vector<int> plays;
    for (int k = 0; k < kSounds; ++k) {
        const QString name = QStringLiteral("loop%1.wav").arg(k);
        const QString file = at.home.path() + QStringLiteral("/sounds/") + name;
        writeTone(file.toStdString(), 220.0 + 55.0 * k, 4.0, 2); // 700 KB: streamed
        writeTone(at.share.source("music/" + name.toStdString()), 220.0 + 55.0 * k, 4.0, 2);
        links << at.pointLink(name, file);
        const int sample = lib.Sample_Load(FSOUND_FREE, QFile::encodeName(links.back()).toStdString(),
                                           FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(sample, 0);
        plays.push_back(lib.PlaySound(FSOUND_FREE, sample));
        ASSERT_GT(plays.back(), 0);
    }
    setAnswerPatience(kAnswerPatience);
    for (int k = 0; k < kSounds; ++k)
        at.pointLink(QStringLiteral("loop%1.wav").arg(k), at.music + QStringLiteral("/loop%1.wav").arg(k));
    // Each play looks at its file every few tenths of a second of sound, and at the end of each pass.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(lib.stuckFilling(), 0) << "the plays looked their files up again through the re-pointed links";
    for (const int play : plays)
        EXPECT_TRUE(lib.IsPlaying(play));

    for (const QString& link : links)
        EXPECT_NE(
            lib.Sample_Load(FSOUND_FREE, QFile::encodeName(link).toStdString(), FSOUND_LOOP_NORMAL, 0, 0), 0);
    ASSERT_TRUE(testing::eventually([&] { return lib.stuckDecoding() >= 1; }));
    std::this_thread::sleep_for(2 * kLookupStuckAfter);
    EXPECT_EQ(lib.stuckDecoding(), 1) << "the sounds loaded through the re-pointed links took a thread each";
}

// A sound's link re-pointed into the share after its walk reached the local file, while its read waited its
// turn behind the file's other reads (a decoding that a slow disk held): the read opens the file the walk
// reached, and the share is not asked.
TEST(LinkedShare, ASoundIsReadWhereItsWalkReachedThoughItsLinkWasRePointedSince) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    testing::HangingMount slow; // reads of its "hang" files past their first moments wait until released
    if (!slow.unavailable().empty()) GTEST_SKIP() << slow.unavailable();
    slow.releaseAfter(60s);
    test::TestProgram t;
    SoundLibrary& lib = t.sound();
    lib.Init(kToneRate, 32, 0);
    writeTone(slow.source("hang.wav"), 330.0, 2.0, 2); // decoded whole, in slices past the first moments
    const QString local = at.home.path() + QStringLiteral("/rain.wav");
    writeTone(local.toStdString(), 220.0);
    const QString link =
        at.pointLink(QStringLiteral("sound.wav"), QString::fromStdString(slow.path("hang.wav")));
    const std::string name = QFile::encodeName(link).toStdString();

    setAnswerPatience(std::chrono::seconds(2)); // its header answers; a loaded machine is not late
    ASSERT_NE(lib.Sample_Load(FSOUND_FREE, name, FSOUND_NORMAL, 0, 0), 0);
    // Its decoding now waits for the slow disk, holding the reads of the file.
    ASSERT_TRUE(testing::eventually([&] { return lib.stuckDecoding() >= 1; }));
    at.pointLink(QStringLiteral("sound.wav"), local);
    // Its walk, a moment's work on the local disk, is over well within the load's wait; its read is not.
    setAnswerPatience(std::chrono::seconds(2));
    const int sample = lib.Sample_Load(FSOUND_FREE, name, FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(sample, 0);
    ASSERT_GT(lib.PlaySound(FSOUND_FREE, sample), 0);
    at.pointLink(QStringLiteral("sound.wav"), at.music + QStringLiteral("/rain.wav"));
    slow.release();
    EXPECT_TRUE(mixHolds(lib, 1)) << "the read followed the link again, into the share";
}

// The pages load their sounds again at every scenario: a sound decoded already is taken as the walk of its
// path found it, and its file is not opened again, so loading the same sounds needs no descriptor for them.
TEST(LinkedShare, ASoundDecodedAlreadyIsNotOpenedAgainWhenItsPathIsLoadedAgain) {
    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/rain.wav");
    writeTone(file.toStdString(), 220.0);
    test::TestProgram t;
    SoundLibrary& lib = t.sound();
    lib.Init(kToneRate, 32, 0);
    setAnswerPatience(std::chrono::seconds(2)); // a loaded machine is not late
    ASSERT_NE(lib.Sample_Load(FSOUND_FREE, file.toStdString(), FSOUND_NORMAL, 0, 0), 0);
    lib.waitForDecoding();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN), 0);
    for (int load = 0; load < 3; ++load) {
        const int sample = lib.Sample_Load(FSOUND_FREE, file.toStdString(), FSOUND_NORMAL, 0, 0);
        ASSERT_NE(sample, 0);
        ASSERT_GT(lib.PlaySound(FSOUND_FREE, sample), 0);
    }
    lib.waitForDecoding();
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the file was opened again";
    ::close(watch);
}

// openat2 taken as refused for a test's while (a sandbox's filter, an older kernel), as it was otherwise.
struct Openat2Refused {
    explicit Openat2Refused(int error) { refuseOpenat2(error); }
    ~Openat2Refused() { refuseOpenat2(0); }
};

// What a user's sound path turns into after the walk reached it: its folder, or the file itself, swapped for
// a link into the frozen share, where the same names are.
enum class Swapped { Folder, File };

void swapIntoTheShare(const LinkedHome& at, Swapped swapped, const QString& name) {
    if (swapped == Swapped::Folder) {
        std::filesystem::rename((at.home.path() + "/sounds").toStdString(),
                                (at.home.path() + "/sounds.old").toStdString());
        QFile::link(at.music, at.home.path() + QStringLiteral("/sounds"));
    } else {
        at.pointLink(QStringLiteral("sounds/") + name, at.music + u'/' + name);
    }
}

// A sound's path swapped, after its walk reached the local file, for a way into the share that stopped
// answering: a folder of it turned into a link, or the file itself. The library's look-up opens what the walk
// reached, a streamed sound's play opens it again, and the media player opens its file, following no link in
// any name: none goes into the share (which would hold a thread there for each sound), whether the system
// takes openat2 or refuses it.
TEST(LinkedShare, OpensOfSoundsAfterTheirWalksFollowNoLinkPutOnTheWay) {
    for (const int refused : {0, EPERM, ENOSYS})
        for (const Swapped swapped : {Swapped::Folder, Swapped::File}) {
            SCOPED_TRACE(::testing::Message()
                         << "openat2 refused with " << refused << ", the "
                         << (swapped == Swapped::Folder ? "folder" : "file") << " swapped");
            LinkedHome at;
            if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
            const Openat2Refused openat2(refused);
            QDir(at.home.path()).mkpath(QStringLiteral("sounds"));
            for (const char* name : {"held.wav", "streamed.wav", "played.wav"}) {
                writeTone(at.share.source(std::string("music/") + name), 330.0, 2.0, 2);
                writeTone((at.home.path() + "/sounds/" + name).toStdString(), 220.0, 2.0, 2);
            }
            const std::string held = (at.home.path() + "/sounds/held.wav").toStdString();
            const std::string streamed = (at.home.path() + "/sounds/streamed.wav").toStdString();
            const QString played = at.home.path() + QStringLiteral("/sounds/played.wav");
            test::TestProgram t;
            SoundLibrary& lib = t.sound();
            lib.SetOutput(FSOUND_OUTPUT_NOSOUND); // in real time: the fill workers open the streamed plays
            lib.Init(kToneRate, 32, 0);
            lib.setStreamThreshold(std::size_t(256) << 10);
            setAnswerPatience(
                std::chrono::seconds(2)); // the local header answers; a loaded machine is not late
            const int stream = lib.Sample_Load(FSOUND_FREE, streamed, FSOUND_LOOP_NORMAL, 0, 0);
            ASSERT_NE(stream, 0);

            // The look-up's read, and the player's open, wait their turn behind the file's other reads, held
            // by the test, while the walk, a moment's work on the local disk, reaches the file; the path is
            // swapped after the walk.
            WatchedPool::Client reads(kLookupStuckAfter);
            auto gate = std::make_shared<testing::Gate>();
            const std::vector<std::string> files{held, played.toStdString()};
            for (const std::string& file : files)
                reads.run(file, [gate] { gate->pass(); });
            ASSERT_TRUE(testing::eventually([&] { return reads.running() == 2; }));
            setAnswerPatience(kAnswerPatience);
            lib.Sample_Load(FSOUND_FREE, held, FSOUND_NORMAL, 0, 0);
            MediaPlayer player(lib);
            player.setFileName(played);
            auto walked = std::make_shared<std::atomic<int>>(0);
            for (const std::string& file : files)
                testing::afterTheWalk(lookupClient(), QString::fromStdString(file), [walked] { ++*walked; });
            ASSERT_TRUE(testing::eventually([&] { return walked->load() == 2; }));
            for (const char* name : {"held.wav", "streamed.wav", "played.wav"})
                if (swapped == Swapped::File || name == std::string("held.wav"))
                    swapIntoTheShare(at, swapped, QString::fromLatin1(name));
            gate->open();
            auto read = std::make_shared<std::atomic<int>>(0);
            for (const std::string& file : files)
                reads.run(file, [read] { ++*read; }); // behind the look-up's read and the player's open
            EXPECT_TRUE(testing::within(5s, [&] { return read->load() == 2; }))
                << "an open went into the share";

            const int play = lib.PlaySound(FSOUND_FREE, stream);
            ASSERT_GT(play, 0);
            // What is there now is no longer the file loaded: the play ends, and holds no thread.
            EXPECT_TRUE(testing::within(5s, [&] { return !lib.IsPlaying(play); }))
                << "the play's open went into the share";
            EXPECT_EQ(lib.stuckFilling(), 0);
            EXPECT_EQ(lib.stuckDecoding(), 0);
        }
}

// A link in a listed folder re-pointed into the share while the listing walks it (to a name not there on a
// disk slow to answer): what the walk reached is looked at, not the link's name again, so the listing, which
// holds the local disk's key, never waits for the share.
TEST(LinkedShare, ALinkRePointedIntoTheShareWhileAListingWalksItIsNotFollowedThere) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    HangingMount slow;
    if (!slow.unavailable().empty()) GTEST_SKIP() << slow.unavailable();
    slow.releaseAfter(60s);
    // The slow disk is left out of the table: its names are walked as the local disk's, on the listing's
    // own thread, and each of its look-ups takes a while.
    const testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\nshare " +
                                            QFile::encodeName(at.sharePoint()) + " fuse.hangfs rw 0 0\n");
    slow.slowLookups(1500ms);
    QDir(at.home.path()).mkpath(QStringLiteral("listed"));
    at.pointLink(QStringLiteral("listed/late.jpg"), QString::fromStdString(slow.path("gone.jpg").string()));
    std::thread rePoint([&] {
        std::this_thread::sleep_for(500ms); // while the listing's walk of the link waits for the slow disk
        at.pointLink(QStringLiteral("listed/late.jpg"), at.music + QStringLiteral("/rain.wav"));
    });
    const auto start = std::chrono::steady_clock::now();
    const FolderListing listing =
        readFolderListing(at.home.path() + QStringLiteral("/listed"), {.details = true});
    rePoint.join();
    // The share is let go after a minute: a listing that asked it would have waited that long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s)
        << "the listing followed the link into the share";
    EXPECT_EQ(listing.size(), 0);
}

// A folder of links into a share that answers each look-up late: its listing is shown after a moment, the
// links the share had not answered for by then as what they most likely are, and the looks still to be made
// for them are made for nobody. They are not made: the share is left alone, and a box opened on the folder
// again and again leaves no queue of them, each holding its walks, behind it.
TEST(LinkedShare, TheLooksAListingGaveUpOnAreNotMade) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    std::filesystem::create_directories(share.source("photos"));
    QTemporaryDir home;
    const QString links = home.path() + QStringLiteral("/shared");
    QDir().mkpath(links);
    // Three looks' worth of links: asked one by one, 200 of them would keep the share busy for a minute.
    constexpr int kLinksHere = 200;
    for (int i = 0; i < kLinksHere; ++i) {
        const std::string name = "photos/" + std::to_string(i) + ".jpg";
        QFile(QString::fromStdString(share.source(name).string())).open(QIODevice::WriteOnly);
        QFile::link(QString::fromStdString(share.path(name).string()),
                    links + QStringLiteral("/%1.jpg").arg(i));
    }
    share.releaseAfter(120s);
    share.slowLookups(300ms);
    const FolderListing listing = readFolderListing(links, {.details = true});
    EXPECT_EQ(listing.size(), kLinksHere);
    std::atomic<bool> idle = false;
    std::thread waiting([&] {
        glanceClient().waitIdle();
        idle = true;
    });
    // The look under way ends after the name it is asking; the others do not begin.
    EXPECT_TRUE(testing::within(10s, [&] { return idle.load(); }));
    share.release();
    waiting.join();
}

} // namespace
} // namespace ovalis
