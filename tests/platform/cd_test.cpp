// CD audio: the libcdio backend on a disc image the test writes, and the command strings the CD player
// sends, answered from the stand-in disc.
#include "platform/disk/answerpatience.h"
#include "platform/cd/cdaudio.h"
#include "platform/cd/cddevice.h"
#include "platform/cdimage.h"
#include "platform/disk/poollookups.h"
#include "sound/soundfixtures.h"
#include "support/hangingmount.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ovalis;
using namespace ovalis::testing;

namespace {

struct CdImage : ::testing::Test {
    TempDir dir;
    OfflineLibrary mix;
};

TEST_F(CdImage, TheBackendPlaysATrackOfAnImageAndHoldsItsPlaceWhenPaused) {
    const std::string cue = test::writeCdImage(dir.path("").string(), "disc", {75, 150, 75});
    auto device = cd::openCdioDevice(cue, mix.lib);
    ASSERT_TRUE(device);
    // The table of contents is read in the background.
    ASSERT_TRUE(eventually([&] { return device->mediaPresent(); }));
    EXPECT_EQ(device->trackCount(), 3);
    EXPECT_EQ(device->trackStart(2), 75);
    EXPECT_EQ(device->trackStart(4), 300); // the end of the last track

    ASSERT_TRUE(device->play(device->trackStart(2)));
    EXPECT_EQ(device->mode(), cd::Mode::Playing);
    auto out = mix.renderFromNow(cd::kCdRate / 2);
    EXPECT_NEAR(test::toneOf(out, 2000, cd::kCdRate / 2), cd::ToneDisc::toneFrequency(2), 5);
    EXPECT_NEAR(rms(out, 0, 2000, cd::kCdRate / 2), cd::ToneDisc::kAmplitude / std::sqrt(2.0), 0.02);
    const std::int32_t played = device->position();
    EXPECT_GE(played, 75 + 30);
    EXPECT_LE(played, 75 + 40);
    EXPECT_EQ(device->trackAt(played), 2);

    device->pause();
    EXPECT_EQ(device->mode(), cd::Mode::Paused);
    const std::int32_t held = device->position();
    out = mix.renderFromNow(cd::kCdRate / 2);
    EXPECT_LT(rms(out, 0, cd::kCdRate / 4, cd::kCdRate / 2), 1e-4); // after the fade, silence
    EXPECT_EQ(device->position(), held);

    // Play goes on from there.
    ASSERT_TRUE(device->play(device->position()));
    mix.renderFromNow(cd::kCdRate / 5);
    EXPECT_GT(device->position(), held);
}

TEST_F(CdImage, PauseThenPlayGoesOnAtTheFrameThePauseLeftOff) {
    const std::string cue = test::writeCdImage(dir.path("").string(), "disc", {100, 100});
    // The same disc played through without a break, on a library of its own.
    OfflineLibrary through;
    auto reference = cd::openCdioDevice(cue, through.lib);
    ASSERT_TRUE(reference && eventually([&] { return reference->mediaPresent(); }));
    ASSERT_TRUE(reference->play(0));
    const auto whole = through.renderFromNow(cd::kCdRate);

    // Played, paused mid-sector, and played on with a bare "play cd", as the CD player's buttons do.
    CdAudio audio;
    audio.openDevice = [&](const QString& drive) { return cd::openCdioDevice(drive.toStdString(), mix.lib); };
    ASSERT_EQ(
        audio.mciSendString(QStringLiteral("open %1 type cdaudio alias cd").arg(QString::fromStdString(cue))),
        mci::Ok);
    ASSERT_EQ(audio.mciSendString(QStringLiteral("set cd time format tmsf")), mci::Ok);
    ASSERT_TRUE(eventually([&] {
        QString reply;
        audio.mciSendString(QStringLiteral("status cd media present"), &reply);
        return reply == QStringLiteral("true");
    }));
    ASSERT_EQ(audio.mciSendString(QStringLiteral("play cd from 1")), mci::Ok);
    constexpr int kBefore = 17 * cd::kSectorFrames + 300;
    mix.renderFromNow(kBefore);
    ASSERT_EQ(audio.mciSendString(QStringLiteral("pause cd wait")), mci::Ok);
    mix.renderFromNow(cd::kCdRate / 10);
    ASSERT_EQ(audio.mciSendString(QStringLiteral("play cd")), mci::Ok);
    const auto after = mix.renderFromNow(cd::kCdRate / 4);

    // The mix had read its look-ahead beyond what was heard when the pause came, and that is where the
    // disc goes on: past the play's short fade-in, every frame is the one the unbroken play has there.
    const int resumedAt = kBefore + mix.lib.outputLatency();
    for (int i = 200; i < cd::kCdRate / 4; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(after[std::size_t(2 * i + c)], whole[std::size_t(2 * (resumedAt + i) + c)])
                << "frame " << i;
}

TEST_F(CdImage, NothingOpensWhereThereIsNoDiscOrImage) {
    EXPECT_FALSE(cd::openCdioDevice("", mix.lib));
    EXPECT_FALSE(cd::openCdioDevice(dir.path("missing.cue").string(), mix.lib));
    // A file that is no cue sheet opens in the background as a drive without a disc: by the time an image
    // beside it shows its tracks, it has had as long, and still shows none.
    { std::ofstream(dir.path("notes.cue")) << "hello\n"; }
    auto notes = cd::openCdioDevice(dir.path("notes.cue").string(), mix.lib);
    auto disc = cd::openCdioDevice(test::writeCdImage(dir.path("").string(), "disc", {75}), mix.lib);
    ASSERT_TRUE(disc && eventually([&] { return disc->mediaPresent(); }));
    if (notes) {
        EXPECT_TRUE(eventually([&] { return notes->mode() == cd::Mode::NotReady; }));
        EXPECT_FALSE(notes->mediaPresent());
        EXPECT_EQ(notes->trackCount(), 0);
        EXPECT_FALSE(notes->play(0));
    }
}

// Images tried one after another through a link into a share that stopped answering: each opens a device
// without a disc, and their questions wait on one thread there between them; an image of the local disk
// shows its tracks beside them, and those through the link show theirs once the share answers.
TEST_F(CdImage, ImagesThroughALinkIntoADeadShareHoldOneThreadAndALocalImageShowsItsTracks) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60)); // a call that waits for it fails instead of hanging
    setAnswerPatience(kAnswerPatience);
    std::filesystem::create_directories(share.source("discs"));
    std::filesystem::create_directory_symlink(share.path("discs"), dir.path("Discs"));
    std::vector<std::unique_ptr<cd::CdDevice>> linked;
    share.freezeLookups();
    for (const char* name : {"one", "two", "three"}) {
        test::writeCdImage(share.source("discs").string(), name, {75});
        linked.push_back(cd::openCdioDevice(dir.path("Discs").string() + "/" + name + ".cue", mix.lib));
        ASSERT_TRUE(linked.back());
        EXPECT_FALSE(linked.back()->mediaPresent());
    }
    // Running, written off or not, whichever client asks.
    const auto asking = [] { return lookupClient().running() + cd::cdCalls().running(); };
    ASSERT_TRUE(eventually([&] { return asking() >= 1; }));
    std::this_thread::sleep_for(2 * kLookupStuckAfter); // past a write-off that would free a thread for more
    EXPECT_EQ(asking(), 1) << "the images through the link took a thread each";

    auto local = cd::openCdioDevice(test::writeCdImage(dir.path("").string(), "local", {75, 75}), mix.lib);
    ASSERT_TRUE(local);
    EXPECT_TRUE(eventually([&] { return local->mediaPresent(); })) << "the local image waited for the share";
    EXPECT_EQ(local->trackCount(), 2);

    share.answerLookups();
    for (auto& device : linked) {
        EXPECT_TRUE(eventually([&] { return device->mediaPresent(); }));
        EXPECT_EQ(device->trackCount(), 1);
    }
    linked.clear();
    cd::cdCalls().waitIdle();
    std::filesystem::remove(dir.path("Discs")); // before the share goes
}

struct Commands : ::testing::Test {
    Commands() {
        disc->trackSeconds = {2, 161.5, 3};
        audio.openDevice = [this](const QString& drive) {
            drives << drive;
            return cd::openToneDevice(disc, mix.lib);
        };
    }
    QString send(const QString& command, int expected = mci::Ok) {
        QString reply = QStringLiteral("untouched");
        EXPECT_EQ(audio.mciSendString(command, &reply), expected) << qPrintable(command);
        return reply;
    }
    OfflineLibrary mix;
    std::shared_ptr<cd::ToneDisc> disc = std::make_shared<cd::ToneDisc>();
    CdAudio audio;
    QStringList drives;
};

TEST_F(Commands, RepliesFollowTheDiscThroughPlaySeekPauseAndEject) {
    send(QStringLiteral("open  /media/My Music/disc.cue type cdaudio alias cd wait shareable"));
    EXPECT_EQ(drives, QStringList{QStringLiteral("/media/My Music/disc.cue")});
    send(QStringLiteral("set cd Time format tmsf"));

    struct Step {
        const char* command;
        const char* reply;
    };
    const Step steps[] = {
        {"status cd media present", "true"},
        {"status cd number of tracks wait", "3"},
        {"status cd position", "01:00:00:00"},
        {"status cd mode", "stopped"},
        {"play cd from 2", ""},
        {"status cd mode", "playing"},
        {"status cd current track", "2"},
        {"seek cd to 3 wait", ""},
        {"status cd mode", "stopped"},
        {"status cd position", "03:00:00:00"},
        {"seek cd to 2:02:41:10", ""},
        {"status cd position", "02:02:41:10"},
        {"status cd current track", "2"},
        {"play cd", ""},
        {"pause cd wait", ""},
        {"status cd mode", "paused"},
        {"STOP CD WAIT", ""},
        {"status cd mode", "stopped"},
        {"set cd time format msf", ""},
        {"status cd position", "02:45:10"}, // from the start of the disc, lead-in included
        {"set cd door open wait", ""},
        {"status cd media present", "false"},
        {"status cd mode", "open"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(send(QString::fromLatin1(s.command)), QString::fromLatin1(s.reply)) << s.command;
    EXPECT_EQ(audio.commandLog.size(), 2 + int(std::size(steps)));
    EXPECT_EQ(audio.commandLog.first(),
              "open  /media/My Music/disc.cue type cdaudio alias cd wait shareable");
}

TEST_F(Commands, FailuresAnswerAnErrorAndAnEmptyReply) {
    // No device yet; an open without a drive (no CD drive found).
    send(QStringLiteral("status cd media present"), mci::DeviceNotOpen);
    EXPECT_EQ(send(QStringLiteral("open   type cdaudio alias cd wait shareable"), mci::CannotOpen), "");
    EXPECT_TRUE(drives.isEmpty());

    send(QStringLiteral("open  /dev/sr0 type cdaudio alias cd wait shareable"));
    send(QStringLiteral("open  /dev/sr1 type cdaudio alias cd wait shareable"), mci::DuplicateAlias);
    send(QStringLiteral("set cd time format tmsf"));
    send(QStringLiteral("play cd from 4"), mci::OutOfRange);
    send(QStringLiteral("seek cd to x"), mci::OutOfRange);
    send(QStringLiteral("dance cd"), mci::UnrecognisedCommand);
    send(QStringLiteral("status cd colour"), mci::UnrecognisedKeyword);

    disc->inserted = false;
    EXPECT_EQ(send(QStringLiteral("status cd media present")), "false");
    for (const char* c : {"status cd current track", "status cd number of tracks wait", "status cd position",
                          "play cd", "seek cd to 1"})
        EXPECT_EQ(send(QString::fromLatin1(c), mci::DeviceNotReady), "") << c;
    EXPECT_EQ(send(QStringLiteral("status cd mode")), "not ready");

    send(QStringLiteral("close cd"));
    send(QStringLiteral("stop cd"), mci::DeviceNotOpen);
    send(QStringLiteral("close all"));
}

TEST_F(Commands, PlayingReachesTheEndOfTheDiscAndGoesBackToTheStart) {
    disc->trackSeconds = {0.2, 0.2};
    send(QStringLiteral("open  /dev/sr0 type cdaudio alias cd wait"));
    send(QStringLiteral("set cd time format tmsf"));
    send(QStringLiteral("play cd from 2"));
    auto out = mix.renderFromNow(cd::kCdRate / 10);
    EXPECT_NEAR(test::toneOf(out, 0, cd::kCdRate / 10), cd::ToneDisc::toneFrequency(2), 15);
    mix.renderFromNow(cd::kCdRate / 2);
    EXPECT_EQ(send(QStringLiteral("status cd mode")), "stopped");
    EXPECT_EQ(send(QStringLiteral("status cd position")), "01:00:00:00");
}

} // namespace
