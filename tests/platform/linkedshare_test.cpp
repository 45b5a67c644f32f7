// A home folder on the local disk with a link into a network share (`~/Music -> /mnt/nas/music`), and the
// share's server gone quiet. What is asked through the link waits for the share; what is asked of the local
// disk, the folder holding the link included, answers as if there were no share at all.
#include "platform/disk/answerpatience.h"
#include "platform/disk/filelookups.h"
#include "platform/disk/folderlisting.h"
#include "platform/paths.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "platform/testing/testprogram.h"
#include "sound/soundfixtures.h"
#include "support/hangingmount.h"
#include "support/polling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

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
};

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

// Sounds loaded through the link wait for the share, one thread there between them, however many; a sound of
// the local disk loads and plays beside them, and those through the link join it once the share answers.
TEST(LinkedShare, SoundsThroughTheLinkHoldOneThreadAndALocalSoundPlaysBesideThem) {
    LinkedHome at;
    if (!at.share.unavailable().empty()) GTEST_SKIP() << at.share.unavailable();
    constexpr int kRate = 44100;
    constexpr float kAmplitude = 0.05f;
    const auto writeTone = [](const std::filesystem::path& file, double hz) {
        testing::writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate, [hz](int i, int) {
            return kAmplitude * float(std::sin(2 * std::numbers::pi * hz * i / kRate));
        });
    };
    const QStringList linked{"tone1.wav", "tone2.wav", "tone3.wav"};
    for (qsizetype k = 0; k < linked.size(); ++k)
        writeTone(at.share.source("music/" + linked[k].toStdString()), 330.0 + 110.0 * double(k));
    const QString local = at.home.path() + QStringLiteral("/local.wav");
    writeTone(local.toStdString(), 220.0);

    test::TestProgram t; // the program's library, which walks the paths of the sounds it loads
    SoundLibrary& lib = t.sound();
    lib.Init(kRate, 32, 0);
    ASSERT_GT(lib.mixRate(), 0);
    setAnswerPatience(kAnswerPatience);
    for (const QString& name : linked + QStringList{local}) {
        const QString path = name == local ? local : at.music + u'/' + name;
        const int sample = lib.Sample_Load(FSOUND_FREE, path.toStdString(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(sample, 0) << path.toStdString();
        ASSERT_GT(lib.PlaySound(FSOUND_FREE, sample), 0);
    }
    const auto playing = [&](int tones) {
        return testing::eventually([&] {
            std::vector<float> out(2 * kRate / 10);
            lib.renderOffline(out.data(), kRate / 10);
            return std::abs(testing::rms(out, 0, 0, kRate / 10) - std::sqrt(tones / 2.0) * kAmplitude) <
                   0.005;
        });
    };
    EXPECT_TRUE(playing(1)) << "the local sound waited for the share";
    // The first look-up there is written off; any other that had taken a thread of its own would be by the
    // time a second write-off is past.
    ASSERT_TRUE(testing::eventually([&] { return lib.stuckDecoding() >= 1; }));
    std::this_thread::sleep_for(2 * kLookupStuckAfter);
    EXPECT_EQ(lib.stuckDecoding(), 1) << "the sounds through the link took a thread each";

    at.share.answerLookups();
    EXPECT_TRUE(playing(4)) << "the sounds through the link stayed silent after the share answered";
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
        QFile::link(QString::fromStdString(share.path(name).string()), links + QStringLiteral("/%1.jpg").arg(i));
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
