// The scenario scheduler's engine: the time-of-day rows under the settable
// clock, the interval playlist in order and at random, and what it shows.
#include "media/Form1.h"
#include "media/form999.h"
#include "media/frmremote2.h"
#include "platform/disk/answerpatience.h"
#include "schedulerfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace ovalis;

namespace {

// Runs each test with the time-of-day mode on. The tests move the clock and call the timer's
// handler themselves through tickAt, so no real second has to pass.
struct TimeOfDay : test::SchedulerTest {
    void SetUp() override {
        // The base writes the scenario files, and without them no row would have anything to load.
        SchedulerTest::SetUp();
        timers.Optionex2.setValue(true);
    }
};

} // namespace

TEST_F(TimeOfDay, ARowFiresOnlyAtItsExactTimeWhileEnabled) {
    struct Case {
        const char* typed;
        bool enabled;
        bool fires;
    };
    // The typed text must equal the clock's time written as hh:mm:ss. "8:00:00" and "08:00" mean
    // the same moment but never match.
    const Case cases[] = {
        {"08:00:00", true, true},
        {"8:00:00", true, false},
        {"08:00", true, false},
        {"08:00:00", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts a known text on the display, so that a name left by the case before cannot pass for
        // a load.
        main.LCD1.write(QStringLiteral("Not Specified"), 3);
        setRow(1, QString::fromLatin1(c.typed), QStringLiteral("Dawn"));
        // setRow has just ticked the row, so the case's own choice has to come after it.
        timers.rowCheck(1).setValue(c.enabled ? 1 : 0);
        // A tick one second early makes the next one cover only 08:00:00, and shows that the row
        // does not fire too soon.
        tickAt(QTime(7, 59, 59));
        EXPECT_EQ(scenarioShown(), "Not Specified");
        tickAt(QTime(8, 0, 0));
        EXPECT_EQ(scenarioShown(), c.fires ? "Dawn" : "Not Specified");
        if (c.fires) {
            // Checked only after a load. The status text stays on the display, so in the later
            // cases it would still be the first one's.
            EXPECT_EQ(statusShown(), "Scenario Autochanged");
        }
        tickAt(QTime(8, 0, 1));
    }
}

TEST_F(TimeOfDay, ARowWhoseTimeWasNeverEditedNeverFires) {
    // Set by hand because setRow would type a time, and a typed time is exactly what this row must
    // lack.
    timers.rowCheck(3).setValue(1);
    timers.ScheduledScenarioName[3] = QStringLiteral("Dawn");
    EXPECT_EQ(timers.timeBox(3).Text(), "00:00:00");
    tickAt(QTime(23, 59, 59));
    tickAt(QTime(0, 0, 0));
    EXPECT_EQ(scenarioShown(), "Not Specified");
}

TEST_F(TimeOfDay, RowsOfOneTimeFireInRowOrder) {
    // Each load of this scenario raises one message box. That makes row 2's load visible even
    // though row 5 replaces its name on the display in the same tick.
    writeCountedScenario(QStringLiteral("Counted"));
    setRow(2, QStringLiteral("21:30:00"), QStringLiteral("Counted"));
    setRow(5, QStringLiteral("21:30:00"), QStringLiteral("Dawn"));
    tickAt(QTime(21, 29, 59));
    t.dialogs().answerMsgBox(vbOK);
    tickAt(QTime(21, 30, 0));
    EXPECT_EQ(t.dialogs().calls().size(), 1u) << "row 2 loaded";
    EXPECT_EQ(scenarioShown(), "Dawn") << "row 5 loaded last";
    EXPECT_EQ(main.LCD6.rowText(3), "Auto Changing....");
}

TEST_F(TimeOfDay, EverySecondSinceTheLastTickIsCheckedExactlyOnce) {
    writeCountedScenario(QStringLiteral("Counted"));
    setRow(1, QStringLiteral("06:00:00"), QStringLiteral("Counted"));
    struct Case {
        const char* what;
        std::vector<QTime> ticks;
        std::size_t loads;
    };
    // A tick covers the seconds after the last one up to its own. From 05:59:59 to 06:00:01 that
    // includes 06:00:00, and a repeated tick covers nothing. From 05:58:00 to 06:00:01 the gap is
    // 121 seconds, so only 06:00:01 is looked at and the row is missed.
    const Case cases[] = {
        {"a late tick makes up the skipped second", {QTime(5, 59, 59), QTime(6, 0, 1)}, 1},
        {"two ticks in one second", {QTime(5, 59, 59), QTime(6, 0, 0), QTime(6, 0, 0)}, 1},
        {"ticks on every second", {QTime(5, 59, 58), QTime(5, 59, 59), QTime(6, 0, 0), QTime(6, 0, 1)}, 1},
        {"after a gap over a minute only the present second counts", {QTime(5, 58, 0), QTime(6, 0, 1)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves the last tick hours away from the row's time, so that no case inherits the seconds
        // of the one before.
        tickAt(QTime(3, 0, 0));
        t.dialogs().clearCalls();
        // One answer is queued for each load expected, since each load raises one box.
        for (std::size_t i = 0; i < c.loads; ++i)
            t.dialogs().answerMsgBox(vbOK);
        for (const QTime& time : c.ticks)
            tickAt(time);
        EXPECT_EQ(t.dialogs().calls().size(), c.loads);
    }
}

TEST_F(TimeOfDay, SwitchingModesStartsAndStopsTheTimers) {
    EXPECT_TRUE(timers.Timer1.Enabled());
    EXPECT_FALSE(timers.Timerinterval.Enabled());
    // The window itself is hidden, so isVisible would be false for every frame. isVisibleTo asks
    // whether the frame would show together with its window.
    EXPECT_TRUE(timers.Frame6.isVisibleTo(&timers));
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler Enabled");
    EXPECT_EQ(main.LCD3.rowText(3), "Enabled");
    EXPECT_EQ(main.LCD3.rowText(4), "N/A");

    timers.Optionex3.setValue(true);
    EXPECT_FALSE(timers.Timer1.Enabled());
    EXPECT_TRUE(timers.Timerinterval.Enabled());
    EXPECT_TRUE(timers.Frame11.isVisibleTo(&timers));
    EXPECT_FALSE(timers.Frame6.isVisibleTo(&timers));
    // Until the first minute has passed, the display repeats the interval's text instead of a
    // countdown.
    EXPECT_EQ(main.LCD3.rowText(4), "5 min");

    timers.Optionex1.setValue(true);
    EXPECT_FALSE(timers.Timer1.Enabled());
    EXPECT_FALSE(timers.Timerinterval.Enabled());
    EXPECT_TRUE(timers.Frame12.isVisibleTo(&timers));
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler Off");
    EXPECT_EQ(main.LCD3.rowText(3), "Disabled");
    // Going back to off shows "N/A" here, while a first start, which is off as well, shows "5
    // min".
    EXPECT_EQ(main.LCD3.rowText(4), "N/A");
}

// ---- Interval ---------------------------------------------------------------------

using Interval = test::SchedulerTest;

TEST_F(Interval, TheIntervalTextGivesTheMinutes) {
    timers.Optionex3.setValue(true);
    // `target` is the number as written and `minutes` the interval it stands for, so the two
    // differ only where hours are recognised: "6 Hr" gives 6 and 360.
    struct Case {
        const char* text;
        int item; // -1: typed
        qint16 target, minutes;
    };
    // The order matters. "2 hr" with a small h is not taken as hours and gives 2, and the texts
    // after it cannot be used, so they leave that 2 in place. "600 Hr" would be 36000 minutes,
    // more than a qint16 holds.
    const Case cases[] = {
        {"5 Min", 0, 5, 5},   {"10 Min", 1, 10, 10}, {"30 Min", 2, 30, 30},  {"60 Min", 3, 60, 60},
        {"6 Hr", 4, 6, 360},  {"12 Hr", 5, 12, 720}, {"24 Hr", 6, 24, 1440}, {"15 min", -1, 15, 15},
        {"2 hr", -1, 2, 2},   {"soon", -1, 2, 2},    {"", -1, 2, 2},         {"600 Hr", -1, 2, 2},
        {"1.5 Hr", -1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Choosing an item works out the interval by itself, while a typed text needs the explicit
        // call.
        if (c.item >= 0) {
            timers.Combo1.setListIndex(c.item);
        } else {
            timers.Combo1.setText(QString::fromLatin1(c.text));
            timers.ParseInterval();
        }
        EXPECT_EQ(timers.Combo1.Text(), c.text);
        EXPECT_EQ(v().SchedulerTargetMinutes, c.target);
        EXPECT_EQ(v().SchedulerIntervalMinutes, c.minutes);
    }
}

TEST_F(Interval, TheChangesGoThroughThePlaylistInOrder) {
    loadPlaylist("A.snl\r\nB.snl\r\nC.snl\r\n");
    // With nothing selected the first change goes to entry 0, which is why the expected order
    // begins with A.
    EXPECT_EQ(timers.list1.ListIndex(), -1);
    timers.Optionex3.setValue(true);
    timers.Combo1.setListIndex(0);
    // The fourth change shows the wrap from the last entry back to the first.
    for (const char* expected : {"A", "B", "C", "A"}) {
        minutes(4);
        EXPECT_NE(scenarioShown(), expected);
        minutes(1);
        EXPECT_EQ(scenarioShown(), expected);
        EXPECT_EQ(statusShown(), "Scenario Autochanged");
        // The two lists are separate controls, so their selections have to move together.
        EXPECT_EQ(timers.List2.ListIndex(), timers.list1.ListIndex());
        EXPECT_EQ(v().SchedulerMinuteCount, 0);
    }
}

TEST_F(Interval, OneEntryIsLoadedAtEveryChange) {
    loadPlaylist("Dawn.snl\r\n");
    timers.Optionex3.setValue(true);
    for (int change = 0; change < 3; ++change) {
        // Empties the display first. The same name comes each time, so without this a change that
        // loaded nothing would look the same.
        main.LCD1.write(QString(), 3);
        minutes(5);
        EXPECT_EQ(scenarioShown(), "Dawn");
    }
}

TEST_F(Interval, RandomOrderCanReachEveryEntry) {
    loadPlaylist("A.snl\r\nB.snl\r\nC.snl\r\n");
    timers.Check[9].setValue(1);
    timers.Optionex3.setValue(true);
    // The whole part of r x 3: the last entry comes up too.
    const std::pair<float, const char*> draws[] = {{0.9f, "C"}, {0.1f, "A"}, {0.5f, "B"}, {0.99f, "C"}};
    // The draws give 0.9 x 3 = 2.7, entry 2; 0.1 x 3 = 0.3, entry 0; 0.5 x 3 = 1.5, entry 1; and
    // 0.99 x 3 = 2.97, entry 2 again.
    for (const auto& [r, expected] : draws) {
        t.random().script({r});
        minutes(5);
        EXPECT_EQ(scenarioShown(), expected);
    }
}

TEST_F(Interval, AnEmptyPlaylistRestartsTheCountAndLoadsNothing) {
    timers.Optionex3.setValue(true);
    minutes(4);
    EXPECT_EQ(v().SchedulerMinuteCount, 4);
    EXPECT_EQ(main.LCD3.rowText(4), "1 mins");
    minutes(1);
    // The count starts again even though nothing was loaded, so the next attempt comes a full
    // interval later.
    EXPECT_EQ(v().SchedulerMinuteCount, 0);
    EXPECT_EQ(scenarioShown(), "Not Specified");
}

TEST_F(Interval, TheNameIsCutAtItsFirstDot) {
    writeScenario(QStringLiteral("Rain"));
    const QString path = t.writeFile(QStringLiteral("config/scenarios/Rain.night.snl"), "\"Rain.night\"\r\n");
    t.dialogs().answerFileDialog(path);
    timers.xpbs3_Click();
    // The list keeps the whole file name, and the cut is made only when the scenario is loaded.
    // Both files exist, so the result tells which of the two was chosen.
    EXPECT_EQ(names(), QStringList{"Rain.night.snl"});
    timers.Optionex3.setValue(true);
    minutes(5);
    EXPECT_EQ(scenarioShown(), "Rain");
}

TEST_F(Interval, ALongIntervalShowsAnHourUntilItsLastSixtyMinutes) {
    timers.Optionex3.setValue(true);
    EXPECT_EQ(main.LCD3.rowText(4), "5 min");
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler Enabled");
    timers.Combo1.setListIndex(4); // "6 Hr"
    // After one of 360 minutes 359 are left, which is shown only as more than an hour.
    minutes(1);
    EXPECT_EQ(main.LCD3.rowText(4), "> 1Hr");
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler: On - Next: > 1Hr");
    // Now 300 minutes are gone and exactly 60 are left, the highest number the display counts down
    // from.
    minutes(299);
    EXPECT_EQ(main.LCD3.rowText(4), "60 mins");
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler: On - 60mins");
    // Choosing an interval starts the count afresh.
    timers.Combo1.setListIndex(0);
    // The count stood at 300, far past the new interval of five minutes, so keeping it would make
    // a change due at once.
    EXPECT_EQ(v().SchedulerMinuteCount, 0);
}

TEST_F(Interval, ANewUserSetsUpAPlaylistAndItChangesFiveMinutesLater) {
    main.xpbs10.onClick(); // the main window's scheduler button
    EXPECT_TRUE(timers.isVisible());
    timers.Optionex3.setValue(true);
    timers.Combo1.setListIndex(0);
    for (const char* name : {"A", "B"}) {
        t.dialogs().answerFileDialog(t.folder() + QStringLiteral("/config/scenarios/") + name + ".snl");
        timers.xpbs3_Click();
    }
    const test::DialogCall& dialog = t.dialogs().calls().back();
    EXPECT_EQ(dialog.file.filter, "Scenario Files (*.snl)|*.snl");
    EXPECT_EQ(dialog.file.initDir, t.folder() + "/config/scenarios");
    EXPECT_EQ(names(), (QStringList{"A.snl", "B.snl"}));
    EXPECT_EQ(timers.list1.ListIndex(), 0) << "the first entry added is selected";
    // The playlist has entries now, so the button closes the window without a warning.
    timers.xpbs1_Click();
    EXPECT_FALSE(timers.isVisible());

    minutes(4);
    EXPECT_EQ(main.LCD3.rowText(4), "1 mins");
    // The fifth minute. Adding A selected it, and a change moves on to the entry after the
    // selected one, so B comes first here.
    timers.Timerinterval_Timer();
    // "Auto Change In Progress..." stands on the status line until the load writes its result.
    EXPECT_EQ(scenarioShown(), "B");
    EXPECT_EQ(statusShown(), "Scenario Autochanged");
}

// ---- A box behind the timers ------------------------------------------------------------

namespace {

// Runs the event loop, timers and all, until `done` holds or a slow machine's patience has run out; `then`
// runs the moment it holds, before any further event.
template <class Done> bool runUntil(Done done, const std::function<void()>& then = {}) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer look;
    bool held = false;
    look.callOnTimeout([&] {
        // Once the condition has held, a further timeout must not test it again or run `then` a
        // second time.
        if (held) return;
        held = done();
        if (held && then) then();
        // Twenty seconds end the wait even if the condition never holds, and the caller then gets
        // false.
        if (held || waited.elapsed() > 20000) loop.quit();
    });
    look.start(5);
    loop.exec();
    return held;
}

} // namespace

// The panoramic viewer, loaded but hidden, says inside a scheduled load that the scenario's picture is gone.
// While its box waits for the user the next changes fall due: they come on time (the scheduler's own timer
// runs) and the slideshow goes on with them. The same box, raised again by each of those loads, joins the
// one up: it does not come again once that is answered.
TEST_F(Interval, ABoxFromAScheduledLoadStopsNoLaterChange) {
    setAnswerPatience(std::chrono::seconds(30)); // a healthy disk answers inside the load
    QImage panorama(8, 8, QImage::Format_RGB32);
    panorama.fill(Qt::blue);
    // A readable picture, so the viewer can open before the scheduled loads ask for one that is
    // missing.
    ASSERT_TRUE(panorama.save(t.folder() + QStringLiteral("/visual/panoramics/Here.bmp"), "BMP"));
    main.Label24.setCaption(QStringLiteral("Here.bmp"));
    // Asking for the form loads it, and hiding it leaves the panorama active, as the next line
    // makes sure.
    f.form999().Hide();
    ASSERT_TRUE(v().PanoramicActive);
    // More pictures than changes can come while the box is up.
    const QString slides = t.folder() + QStringLiteral("/visual/slideshow/Forest");
    QDir().mkpath(slides);
    for (int i = 0; i < 7; ++i) {
        QImage picture(8, 8, QImage::Format_RGB32);
        // Each picture has a different shade of red, from 0 up to 180.
        picture.fill(qRgb(30 * i, 0, 0));
        ASSERT_TRUE(picture.save(slides + QStringLiteral("/%1.jpg").arg(i), "JPG"));
    }
    // Both scenarios show the panoramic picture Dawn.jpg, which is not there, and the slideshow Forest.
    loadPlaylist("A.snl\r\nB.snl\r\n");
    timers.Optionex3.setValue(true);
    timers.Combo1.setText(QStringLiteral("1 min"));
    timers.ParseInterval();
    timers.Timerinterval.setInterval(50); // a minute is 50 ms here

    struct FirstBox {
        QString scenario, status;
        QStringList changes; // the scenarios loaded while it was up
        int slideBefore = 0, slideAfter = 0;
    } first;
    int boxes = 0;
    bool inFirstBox = false, stacked = false;
    // Answers however many boxes come, so a second one is counted below instead of failing for
    // want of an answer.
    t.dialogs().answerEveryMsgBox(vbOK);
    // Called while a box is open. It works on this test's local variables by reference, so it has
    // to be removed before they go out of scope.
    t.dialogs().whileMsgBoxOpen([&](const test::DialogCall&) {
        // A box that opens while the first is still being held would be stacked on top of it.
        stacked = stacked || inFirstBox;
        if (++boxes > 1) return;
        // The first box stays up over three changes.
        inFirstBox = true;
        first.scenario = scenarioShown();
        first.status = statusShown();
        first.slideBefore = f.Form1().SlidePictureIndex;
        runUntil(
            [&] {
                // Looks every 5 ms while a change comes every 50 ms, and notes a name only when it
                // differs from the last one seen. With A and B taking turns, each change shows.
                if (scenarioShown() != (first.changes.isEmpty() ? first.scenario : first.changes.back()))
                    first.changes << scenarioShown();
                return first.changes.size() == 3;
            },
            [&] {
                // Runs at the very moment the third change is seen. Stopping the timer here keeps
                // a fourth from slipping in before the loop ends.
                first.slideAfter = f.Form1().SlidePictureIndex;
                timers.Timerinterval.setEnabled(false);
            });
        // Stops the timer as well when the wait ran out before three changes came.
        timers.Timerinterval.setEnabled(false);
        inFirstBox = false;
    });
    EXPECT_TRUE(runUntil([&] { return boxes >= 1 && !inFirstBox; }));
    // Gives a box still waiting behind the first its chance to open, so that the count of boxes
    // below would include it.
    QCoreApplication::processEvents();
    t.dialogs().whileMsgBoxOpen({});
    // The patience is shared beyond this test, so its usual value is put back.
    setAnswerPatience(kAnswerPatience);

    EXPECT_EQ(first.scenario, "A");
    EXPECT_EQ(first.status, "Scenario Autochanged");
    EXPECT_EQ(first.changes, (QStringList{"B", "A", "B"}))
        << "the changes due while the box was up did not come";
    EXPECT_NE(first.slideAfter, first.slideBefore) << "the slideshow's picture did not change";
    EXPECT_FALSE(stacked) << "a box came up over the first before it was answered";
    EXPECT_EQ(boxes, 1) << "the loads behind the first box raised it again";
    for (const test::DialogCall& call : t.dialogs().calls())
        if (call.kind == test::DialogCall::Kind::MsgBox)
            EXPECT_TRUE(call.prompt.startsWith("There was a problem opening the image."))
                << call.prompt.toStdString();
    EXPECT_TRUE(f.frmremote2().isVisible()) << "the remote comes once the box is answered";
}
