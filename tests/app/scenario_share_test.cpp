// A scenario whose part files are links into a share whose server stopped answering. Its load holds no
// window: the call comes back at once, the display says the scenario loads, the event loop goes on (the
// scheduler's own timer ticks), and what the scheduler asks for meanwhile is made once the load ends, whether
// the share answers or the wait is given up; of two changes due meanwhile, the later one. An end request
// while it waits stores the run at once, and an exit drops it. A part the share fails to look at is not taken
// for a missing one. A share that answers, however slowly, has its scenario loaded, and the give-up's box
// stops no change that falls due while it is up.
#include "scheduler/schedulerfixture.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/runningprogram.h"

#include "app/scenariofiles.h"
#include "platform/disk/answerpatience.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cstdio>

using namespace ovalis;
using ovalis::test::ScenarioTest;
using ovalis::test::SchedulerTest;

namespace {

// Moves the part files of scenario `name` from the scenarios folder `folder` onto `share`, each linked from
// where it was: the parts up to `last`.
::testing::AssertionResult movePartsOnto(ovalis::testing::HangingMount& share, const QString& folder,
                                         const QString& name, int last = 12) {
    for (int part = 1; part <= last; ++part) {
        const std::string file = QStringLiteral("%1%2.scs").arg(name).arg(part).toStdString();
        const QString local = folder + u'/' + QString::fromStdString(file);
        if (!QFile::rename(local, QString::fromStdString(share.source(file).string())) ||
            !QFile::link(QString::fromStdString(share.path(file).string()), local))
            return ::testing::AssertionFailure() << "could not move " << file << " onto the share";
    }
    return ::testing::AssertionSuccess();
}

struct ScenarioReadLimitFor {
    explicit ScenarioReadLimitFor(std::chrono::milliseconds limit) { setScenarioReadLimit(limit); }
    ~ScenarioReadLimitFor() { setScenarioReadLimit(kScenarioReadLimit); }
};

TEST_F(SchedulerTest, AScenarioOnAShareThatStopsAnsweringHoldsNoWindowAndTheChangeDueMeanwhileFollows) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    // Each case's scenario lives on the share, linked part by part from the scenarios folder, and is looked
    // at there first while the share is frozen.
    const QString scenarios = t.folder() + QStringLiteral("/config/scenarios");
    for (const char* name : {"Given", "Answered", "Missing"}) {
        writeScenario(QString::fromLatin1(name));
        ASSERT_TRUE(movePartsOnto(share, scenarios, QString::fromLatin1(name)));
    }
    // Dawn says each of its loads (its bank one part is damaged); Late has no bank two part, so bank two
    // shows whether the scenario on the share was taken.
    writeCountedScenario(QStringLiteral("Dawn"));
    writeScenario(QStringLiteral("Late"), {1, 2, 3, 4, 5, 6, 10, 11, 12});
    t.dialogs().answerEveryMsgBox(vbOK);
    timers.Optionex2.setValue(true);
    // A load that waits for the share waits this long, and the test fails instead of hanging.
    share.releaseAfter(std::chrono::seconds(60));

    const struct {
        const char* scenario;
        bool answers;
        QTime due;
        bool partThreeMissing;
    } cases[] = {
        {"Given", false, QTime(21, 30, 0), false},
        {"Answered", true, QTime(22, 30, 0), false},
        // Known missing at once, while the others wait: the load fails once they answer, as it fails at once.
        {"Missing", true, QTime(23, 30, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const QString name = QString::fromLatin1(c.scenario);
        // Given up well after the scheduler's next tick, where the changes fall due while the load waits.
        const ScenarioReadLimitFor limit(c.answers ? std::chrono::minutes(2) : std::chrono::seconds(5));
        share.freezeLookups();
        if (c.partThreeMissing) ASSERT_TRUE(QFile::remove(scenarios + u'/' + name + QStringLiteral("3.scs")));
        f.frmback2().Check[3].setValue(0);
        v().CurrentScenario = QStringLiteral("Before");
        setRow(1, c.due.toString(QStringLiteral("HH:mm:ss")), QStringLiteral("Dawn"));
        setRow(2, c.due.addSecs(1).toString(QStringLiteral("HH:mm:ss")), QStringLiteral("Late"));
        tickAt(c.due.addSecs(-1));
        prompts();

        QElapsedTimer clock;
        clock.start();
        main.doload(name);
        const qint64 ms = clock.elapsed();
        std::printf("a load from the dead share held the window's thread %lld ms\n",
                    static_cast<long long>(ms));
        EXPECT_LT(ms, 2500);
        EXPECT_EQ(scenarioShown(), name);
        EXPECT_EQ(statusShown(), "Loading...");

        // Both rows fall due while it waits, and the scheduler's timer says so from the event loop.
        at(c.due.addSecs(1));
        main.LCD6.write(QString(), 3);
        EXPECT_TRUE(ovalis::testing::within(std::chrono::seconds(30), [&] {
            QApplication::processEvents();
            return main.LCD6.rowText(3) == "Auto Changing....";
        }));
        EXPECT_EQ(v().CurrentScenario, "Before") << "nothing is loaded while the load waits";

        if (c.answers) share.answerLookups();
        EXPECT_TRUE(ovalis::testing::within(std::chrono::seconds(30), [&] {
            QApplication::processEvents();
            return v().CurrentScenario == "Late";
        }));
        EXPECT_EQ(scenarioShown(), "Late");
        EXPECT_EQ(f.frmback2().Check[3].Value(), c.answers && !c.partThreeMissing ? 1 : 0) << "its bank two";
        QApplication::processEvents(); // the give-up's box comes once its load has ended
        const QStringList said = prompts();
        EXPECT_EQ(said.filter(QStringLiteral("does not answer")).size(), c.answers ? 0 : 1)
            << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.filter(QStringLiteral("bank one")).isEmpty()) << "Dawn gave way to Late";
    }
}

// A share over a slow link answers every request, each in its own time: its scenario loads however long its
// parts take together, and no box says that its disk does not answer. The wait is given up only once it has
// gone by with no part back (shortened here; the load takes longer than it, its parts not). The parts it
// cannot do without are on the share, each some look-ups there.
TEST_F(SchedulerTest, AScenarioOnAShareAnsweringEveryRequestSlowlyLoads) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    writeScenario(QStringLiteral("Slow"));
    ASSERT_TRUE(
        movePartsOnto(share, t.folder() + QStringLiteral("/config/scenarios"), QStringLiteral("Slow"), 5));
    t.dialogs().answerEveryMsgBox(vbOK);
    f.frmback().Check[3].setValue(0);
    share.releaseAfter(std::chrono::minutes(2)); // a load that never ends fails the test instead
    share.slowLookups(std::chrono::milliseconds(300));
    const auto limit = std::chrono::seconds(3);
    const ScenarioReadLimitFor patience(limit);

    QElapsedTimer clock;
    clock.start();
    main.doload(QStringLiteral("Slow"));
    QStringList said;
    EXPECT_TRUE(ovalis::testing::within(std::chrono::minutes(1), [&] {
        QApplication::processEvents();
        said << prompts();
        return v().CurrentScenario == "Slow" || !said.isEmpty();
    }));
    const qint64 ms = clock.elapsed();
    std::printf("a load from a share answering each request in 300 ms took %lld ms\n",
                static_cast<long long>(ms));
    QApplication::processEvents();
    said << prompts();

    EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_EQ(v().CurrentScenario, "Slow");
    EXPECT_EQ(scenarioShown(), "Slow");
    EXPECT_EQ(f.frmback().Check[3].Value(), 1) << "its bank one";
    EXPECT_GT(ms, std::chrono::milliseconds(limit).count()) << "the load was over before the wait could end";
}

// A load given up says so in a box raised once the load has ended, as a timer's box is: a change that falls
// due while nobody answers it is made on its minute by the scheduler's own timer, and meanwhile the display
// shows the scenario still in use.
TEST_F(SchedulerTest, AChangeDueWhileTheGiveUpBoxIsUpIsMadeOnItsMinute) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    writeScenario(QStringLiteral("Given"));
    ASSERT_TRUE(
        movePartsOnto(share, t.folder() + QStringLiteral("/config/scenarios"), QStringLiteral("Given")));
    share.releaseAfter(std::chrono::minutes(1));
    share.freezeLookups();
    const ScenarioReadLimitFor limit(std::chrono::seconds(1));
    timers.Optionex2.setValue(true);
    v().CurrentScenario = QStringLiteral("Before");
    const QTime due(21, 30, 0);
    setRow(1, due.toString(QStringLiteral("HH:mm:ss")), QStringLiteral("A"));
    tickAt(due.addSecs(-60));
    prompts();

    int boxes = 0;
    QString shownUnderTheBox, madeUnderTheBox;
    t.dialogs().answerEveryMsgBox(vbOK);
    t.dialogs().whileMsgBoxOpen([&](const test::DialogCall& call) {
        if (!call.prompt.contains(QStringLiteral("does not answer")) || ++boxes > 1) return;
        shownUnderTheBox = scenarioShown();
        at(due);
        ovalis::testing::within(std::chrono::seconds(10), [&] {
            QApplication::processEvents();
            return v().CurrentScenario == "A";
        });
        madeUnderTheBox = v().CurrentScenario;
    });
    main.doload(QStringLiteral("Given"));
    EXPECT_TRUE(ovalis::testing::within(std::chrono::seconds(30), [&] {
        QApplication::processEvents();
        return boxes > 0;
    }));
    t.dialogs().whileMsgBoxOpen({});

    EXPECT_EQ(shownUnderTheBox, "Before") << "the scenario in use";
    EXPECT_EQ(madeUnderTheBox, "A") << "the change due while the box was up waited for it";
    EXPECT_EQ(boxes, 1);
}

// An exit that begins while a load waits for its share drops the load: what the share answers after it
// applies nothing, and the wait given up raises no box inside the exit.
void exitWhileALoadWaits(ScenarioTest& test, bool answers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    setAnswerPatience(kAnswerPatience);
    test.writeScenario(QStringLiteral("Given"));
    ASSERT_TRUE(
        movePartsOnto(share, test.t.folder() + QStringLiteral("/config/scenarios"), QStringLiteral("Given")));
    share.releaseAfter(std::chrono::minutes(1));
    share.freezeLookups();
    const ScenarioReadLimitFor limit(std::chrono::seconds(1));
    test.t.dialogs().answerEveryMsgBox(vbOK);
    test.v().CurrentScenario = QStringLiteral("Before");
    test.main.doload(QStringLiteral("Given"));
    ASSERT_EQ(test.main.LCD1.rowText(4), "Loading...");

    test.main.xpbs25_Click();
    if (answers) share.answerLookups();
    // Past the wait's end, or the share's answers.
    ovalis::testing::within(std::chrono::seconds(3), [] {
        QApplication::processEvents();
        return false;
    });

    const QStringList said = test.prompts();
    EXPECT_TRUE(said.filter(QStringLiteral("does not answer")).isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_EQ(test.v().CurrentScenario, "Before");
}

TEST_F(ScenarioTest, AnExitDropsALoadStillWaitingForItsShareThatThenAnswers) {
    exitWhileALoadWaits(*this, true);
}

TEST_F(ScenarioTest, AnExitDropsALoadStillWaitingForItsShareThatItWouldGiveUp) {
    exitWhileALoadWaits(*this, false);
}

// A part the share fails to look at (EIO) may well be there: the load stops, as it does without one, and
// says the file could not be read, rather than taking it for missing.
TEST_F(ScenarioTest, APartWhoseLookTheShareFailsIsSaidToBeUnreadableNotMissing) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    writeScenario(QStringLiteral("Share"));
    ASSERT_TRUE(
        movePartsOnto(share, t.folder() + QStringLiteral("/config/scenarios"), QStringLiteral("Share")));
    share.failReads(true);
    t.dialogs().answerEveryMsgBox(vbOK);

    main.doload(QStringLiteral("Share"));

    EXPECT_EQ(main.LCD1.rowText(4), "Load error");
    EXPECT_EQ(f.frmback().Check[3].Value(), 0) << "no panel loads";
    const QStringList said = prompts();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("Share1.scs could not be read"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("Input/output error"))) << said[0].toStdString();
}

// The real program: a scenario load waiting for the dead share leaves the window answering, and an end
// request stores the run and ends it at once.
TEST(ScenarioShareProcess, AnEndRequestWhileALoadWaitsForADeadShareStoresTheRunAtOnce) {
    // Before the share, so the share goes first: the program folder's links into it are then removed without
    // asking it anything.
    ovalis::testing::RunningProgram run;
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60)); // should the program wait for it, the test fails instead
    run.leakCheckAtEnd = false;                   // it ends with the load's question out on the dead share
    ::testing::AssertionResult laid = ::testing::AssertionSuccess();
    run.prepare = [&](ovalis::testing::RunningProgram& program) {
        const QString folder = program.folder + QStringLiteral("/config/scenarios");
        QFile name(folder + QStringLiteral("/Share.snl"));
        if (!name.open(QIODevice::WriteOnly) || name.write("\"Share\"\r\n") < 0) return;
        name.close();
        for (int part = 1; part <= 12; ++part) {
            QFile file(folder + QStringLiteral("/Share%1.scs").arg(part));
            if (file.open(QIODevice::WriteOnly))
                file.write(test::numberedRecord(test::partFields(part), part));
        }
        laid = movePartsOnto(share, folder, QStringLiteral("Share"));
    };
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(laid);

    // The scenario was listed as the program started; from now on the share answers nothing. The one
    // scenario listed is the random choice.
    share.freezeLookups();
    run.process.write("frmmain.chameleonButton9\n");
    run.process.waitForBytesWritten(5000);
    EXPECT_TRUE(ovalis::testing::within(std::chrono::seconds(10), [&] {
        return ovalis::testing::waitsOnTheShare(run.process.processId());
    })) << run.out.toStdString();
    run.process.write("frmmain.xpbs200\n");
    EXPECT_TRUE(run.readUntil("window frmbackcustom ", 10000)) << run.out.toStdString();

    const auto end = ovalis::testing::endOnRequest(run);
    EXPECT_GE(end.storedMs, 0) << run.out.toStdString();
    EXPECT_LT(end.storedMs, 5000);
    ASSERT_GE(end.endedMs, 0) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
}

} // namespace
