// The custom pages' sounds on a network share whose server died: it answers no look-up, not even a stat.
// "Previous" and a scenario load hold the window's thread for no more than a moment, the sounds are not taken
// for missing, and once the share answers again they play; a file chosen there in a box is neither read nor
// written on the window's thread.
#include "hangingmount.h"
#include "mainwindow_fixture.h"
#include "media/frmList.h"
#include "panels/background/frmback.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/disk/answerpatience.h"
#include "scheduler/Timers.h"
#include "sound/soundfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace ovalis;

namespace {

void writeTone(const std::string& path, double hz) {
    ovalis::testing::writeSound(
        path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, ovalis::testing::kRate, ovalis::testing::kRate,
        [hz](int i, int) { return 0.3f * float(std::sin(2 * M_PI * hz * i / ovalis::testing::kRate)); });
}

TEST(HangingShare, PreviousAndAScenarioLoadHoldNeitherTheWindowNorLoseTheSoundsAndTheyPlayOnceItAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << share.unavailable();
    test::MainWindowFixture run;
    frmmain& main = run.main();
    Forms f = run.f();
    SoundLibrary& sound = run.t.sound();
    setAnswerPatience(kAnswerPatience);
    frmbackcustom& back = f.frmbackcustom();
    frmcustom& random = f.frmcustom();
    writeTone(share.source("rain.wav").string(), 440);
    writeTone(share.source("birds.wav").string(), 660);
    const QString rain = QString::fromStdString(share.path("rain.wav").string());
    const QString birds = QString::fromStdString(share.path("birds.wav").string());
    const QString local = run.t.folder() + QStringLiteral("/soundbanks/local.wav");
    writeTone(local.toStdString(), 220);

    // What the last run left, and a scenario of the same: slot 1 of each page holds a sound on the share,
    // the background's switched on.
    run.v().PickedFiles = {rain};
    back.Command1_Click();
    back.Check[1].setValue(1);
    run.v().PickedFiles = {birds};
    random.Command1_Click();
    back.dosave(run.t.program().path(QStringLiteral("backc.ini")));
    random.dosave(run.t.program().path(QStringLiteral("randc.ini")));
    run.t.dialogs().answerInputBox(QStringLiteral("Share"));
    main.chameleonButton3_Click();
    // The other pages have no previous-run files: each says so.
    run.t.dialogs().answerEveryMsgBox(vbOK);
    // Meanwhile the slots took a sound of the local disk.
    run.v().PickedFiles = {local};
    back.Command1_Click();
    random.Command1_Click();

    share.freezeLookups();
    // Where a load waits for the share, it waits this long and fails, rather than for good.
    share.releaseAfter(std::chrono::seconds(5));
    struct Case {
        const char* what;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"Previous", [&] { main.chameleonButton2_Click(); }},
        {"a scenario load", [&] { main.doload(QStringLiteral("Share")); }},
    };
    qint64 longest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        c.load();
        QApplication::processEvents();
        const qint64 ms = clock.elapsed();
        std::printf("%-16s held the window's thread %4lld ms\n", c.what, static_cast<long long>(ms));
        longest = std::max(longest, ms);
        EXPECT_LT(ms, 2500); // a load that waited would take the share's 5 s
        // Not known yet, so not missing: named as the record names them, their paths kept.
        EXPECT_NE(back.Check[1].Caption(), "Not Found");
        EXPECT_EQ(back.SlotPath[1], rain);
        EXPECT_EQ(back.Check[1].Value(), 1);
        EXPECT_NE(random.slotLabel(1).Caption(), "Not Found");
        EXPECT_EQ(random.slotPath(1), birds);
    }
    std::printf("the window's thread was held at most %lld ms\n", static_cast<long long>(longest));
    // What is saved meanwhile keeps them.
    back.dosave(run.t.program().path(QStringLiteral("backc.ini")));
    QFile saved(run.t.program().path(QStringLiteral("backc.ini")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(rain.toUtf8()));

    share.answerLookups();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QApplication::processEvents();
        return back.SlotSample[1] != 0 && sound.IsPlaying(back.SlotChannel[1]) && random.slotSample(1) != 0;
    }));
    EXPECT_NE(back.Check[1].Caption(), "Not Found");
    EXPECT_NE(random.slotLabel(1).Caption(), "Not Found");
    double level = 0;
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        std::vector<float> out(std::size_t(2 * ovalis::testing::kRate / 10));
        sound.renderOffline(out.data(), ovalis::testing::kRate / 10);
        level = ovalis::testing::rms(out, 0, 0, ovalis::testing::kRate / 10);
        return level > 0.01;
    })) << "the sound on the share is not heard: level "
        << level;
}

// A slot's sound chosen in the box from a share that has since died: taken as chosen at once, not refused
// as missing, and heard once the share answers.
TEST(HangingShare, ASoundChosenOnADeadShareIsTakenAtOnceAndPlaysOnceItAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << share.unavailable();
    test::MainWindowFixture run;
    run.main(); // the sound library starts with the main window
    SoundLibrary& sound = run.t.sound();
    setAnswerPatience(kAnswerPatience);
    frmbackcustom& back = run.f().frmbackcustom();
    writeTone(share.source("rain.wav").string(), 440);
    const QString rain = QString::fromStdString(share.path("rain.wav").string());
    share.freezeLookups();
    share.releaseAfter(std::chrono::seconds(5));
    run.t.dialogs().clearCalls();
    run.t.dialogs().answerFileDialog(rain);
    QElapsedTimer clock;
    clock.start();
    back.chameleonButton_Click(22);
    const qint64 ms = clock.elapsed();
    std::printf("choosing a sound on the dead share held the window's thread %lld ms\n",
                static_cast<long long>(ms));
    EXPECT_LT(ms, 2500); // a choice that waited would take the share's 5 s
    EXPECT_EQ(back.SlotPath[1], rain);
    for (const auto& call : run.t.dialogs().calls())
        EXPECT_NE(call.kind, test::DialogCall::Kind::MsgBox) << call.prompt.toStdString();

    share.answerLookups();
    back.Check[1].setValue(1);
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QApplication::processEvents();
        return back.SlotSample[1] != 0 && sound.IsPlaying(back.SlotChannel[1]);
    }));
}

} // namespace

namespace {

// A file chosen in a box on a share that has died (a preset list, a page's configuration, a schedule, a
// playlist), to be read or saved: neither on the window's thread, which a write or a read there would hold
// for as long as the share stays dead; the user is told why.
TEST(HangingShare, AFileChosenOnADeadShareIsNeitherWrittenNorReadOnTheWindowsThread) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << share.unavailable();
    test::MainWindowFixture run;
    frmmain& main = run.main();
    Forms f = run.f();
    frmback& page = f.frmback();
    Timers& schedule = f.Timers();
    frmList& playlist = f.frmList();
    setAnswerPatience(kAnswerPatience);
    share.freezeLookups();
    share.releaseAfter(std::chrono::seconds(60)); // should the window wait for it, the test fails instead
    const QString before = main.Label300[0].Caption();
    const struct {
        const char* what;
        const char* file;
        std::function<void()> click;
    } cases[] = {
        {"Save Preset List", "evening.pst", [&] { main.chameleonButton14_Click(); }},
        {"Load Preset List", "evening.pst", [&] { main.chameleonButton24_Click(); }},
        {"a page's Save", "rain.bgc", [&] { page.chameleonButton33_Click(); }},
        {"a page's Load", "rain.bgc", [&] { page.chameleonButton34_Click(); }},
        {"Save Schedule", "week.sch", [&] { schedule.command3_Click(); }},
        {"Load Schedule", "week.sch", [&] { schedule.load_Click(); }},
        {"Save PlayList", "songs.plf", [&] { playlist.command8_Click(); }},
        {"Load PlayList", "songs.plf", [&] { playlist.command7_Click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run.t.dialogs().clearCalls();
        run.t.dialogs().answerFileDialog(QString::fromStdString(share.path(c.file).string()));
        run.t.dialogs().answerMsgBox(vbOK);
        QElapsedTimer clock;
        clock.start();
        c.click();
        const qint64 ms = clock.elapsed();
        std::printf("%s on the dead share held the window's thread %lld ms\n", c.what,
                    static_cast<long long>(ms));
        EXPECT_LT(ms, 5000);
        ASSERT_EQ(run.t.dialogs().calls().size(), 2u);
        EXPECT_TRUE(run.t.dialogs().calls().back().prompt.contains(QStringLiteral("does not answer")))
            << run.t.dialogs().calls().back().prompt.toStdString();
    }
    EXPECT_EQ(main.Label300[0].Caption(), before);
}

} // namespace
