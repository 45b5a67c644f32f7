// The main window's status displays under a settable clock: the clock line,
// the status line's 5 s clear, the scheduler and auto-randomize status, the
// carriers that copy names onto the displays, and the one-shot timers.
#include "app/Formtips.h"
#include "mainwindow_fixture.h"
#include "media/frmremote2.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/frmrandommain.h"
#include "scheduler/Timers.h"

#include <QTime>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Joins the test framework's fixture to the program's, so t, main(), f() and v() are at hand in
// each test. The framework builds a new object for each TEST_F, so no display text carries over
// from one test to the next.
struct StatusDisplays : ::testing::Test, test::MainWindowFixture {};

} // namespace

TEST_F(StatusDisplays, TheClockShowsTheTimeOfDayOnTheTwentyFourHourClock) {
    frmmain& m = main();
    EXPECT_TRUE(m.Timer2.Enabled());
    // The period is only checked, and the handler is called by hand below, so the test never waits
    // for a real second to pass.
    EXPECT_EQ(m.Timer2.Interval(), 1000);
    // 07:05:09 needs its leading zeros, 23:59:59 would differ on a twelve-hour clock, and midnight
    // must read 00:00:00.
    for (const QTime& time : {QTime(7, 5, 9), QTime(23, 59, 59), QTime(0, 0, 0)}) {
        t.clock().setNow(QDateTime(QDate(2026, 12, 14), time));
        m.Timer2_Timer();
        EXPECT_EQ(m.LCD2.rowText(3), time.toString(QStringLiteral("HH:mm:ss")));
    }
}

TEST_F(StatusDisplays, TheStatusLineIsEmptiedAtTheNextFiveSecondTick) {
    frmmain& m = main();
    EXPECT_TRUE(m.Timer1001.Enabled());
    EXPECT_EQ(m.Timer1001.Interval(), 5000);
    m.loadlcd3();
    EXPECT_TRUE(m.LCD1.rowText(4).startsWith("Auto Change In Pro"));
    // The tick empties row 4 alone; row 3, checked below, belongs to the scenario and must survive
    // it.
    m.Timer1001_Timer();
    EXPECT_EQ(m.LCD1.rowText(4), "");
    EXPECT_EQ(m.LCD1.rowText(3), "Not Specified") << "the scenario line stays";
}

TEST_F(StatusDisplays, TheIntervalSchedulerCountsDownOnTheDisplayAndTheRemote) {
    frmmain& m = main();
    const Label& remote = f().frmremote2().Label16;
    struct Case {
        qint16 interval, counted;
        const char* line4;
        const char* remote;
    };
    // The minutes left are interval less counted: 10 - 3 = 7, 60 - 15 = 45, 120 - 70 = 50. 120 -
    // 30 = 90 is over an hour and shows as "> 1Hr" instead. The remote words it separately, with
    // "Next:" in two of the cases and without it in the others.
    const Case cases[] = {
        {10, 3, "7 mins", "Scheduler: On - Next: 7mins"},
        {60, 15, "45 mins", "Scheduler: On - 45mins"},
        {120, 30, "> 1Hr", "Scheduler: On - Next: > 1Hr"},
        {120, 70, "50 mins", "Scheduler: On - 50mins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.interval << " / " << c.counted);
        v().SchedulerIntervalMinutes = c.interval;
        v().SchedulerMinuteCount = c.counted;
        // Row 3 is set to the opposite first, so the "Enabled" checked below has to come from this
        // click and not from the case before.
        m.LCD3.write(QStringLiteral("Disabled"), 3);
        m.Command4_Click();
        EXPECT_EQ(m.LCD3.rowText(3), "Enabled");
        EXPECT_EQ(m.LCD3.rowText(4), c.line4);
        EXPECT_EQ(remote.Caption(), c.remote);
    }
}

TEST_F(StatusDisplays, TheSchedulersModeShowsItsStatusAndInterval) {
    frmmain& m = main();
    Timers& scheduler = f().Timers();
    scheduler.Combo1.setText(QStringLiteral("10 Min"));
    struct Case {
        OptionButton& option;
        const char* line3;
        const char* line4;
    };
    // Only Optionex3 shows the interval chosen in Combo1. It stands between the other two so that
    // its "10 Min" must replace an "N/A" and be replaced by one in turn.
    const Case cases[] = {{scheduler.Optionex2, "Enabled", "N/A"},
                          {scheduler.Optionex3, "Enabled", "10 Min"},
                          {scheduler.Optionex1, "Disabled", "N/A"}};
    for (const Case& c : cases) {
        c.option.setValue(true);
        m.Command3_Click();
        EXPECT_EQ(m.LCD3.rowText(3), c.line3);
        EXPECT_EQ(m.LCD3.rowText(4), c.line4);
    }
    // The last case left "N/A" on row 4, so the "10 Min" has to be put there by loadlcd1, which
    // shows the box's text even after Optionex1 was chosen.
    m.loadlcd1();
    EXPECT_EQ(m.LCD3.rowText(4), "10 Min");
}

TEST_F(StatusDisplays, AutoRandomStatusAndItsOneShotRefreshes) {
    frmmain& m = main();
    Forms forms = f();
    // The two periods differ, 5 and 15, so that a display reading the wrong form's box would show.
    forms.Form3().Combo1.setText(QStringLiteral("5"));
    forms.Form33().Combo1.setText(QStringLiteral("15"));

    // One refresh per arming; the status follows bank one's Auto. (The random
    // banks' own buttons no longer arm it; the main window's delay stays.)
    EXPECT_EQ(m.timerautorandomlcdupdate.Interval(), 3000);
    m.timerautorandomlcdupdate.setEnabled(true);
    forms.frmrandommain().chameleonButton31.setValue(true);
    m.timerautorandomlcdupdate_Timer();
    EXPECT_FALSE(m.timerautorandomlcdupdate.Enabled()) << "one refresh per arming";
    EXPECT_EQ(m.LCD4.rowText(4), "Enabled - 5mins");
    EXPECT_EQ(m.LCD4.rowText(3), "Disabled");

    // The custom page's randomize arms the other one.
    forms.frmcustom().chameleonButton1_Click();
    EXPECT_TRUE(m.Timercustomlcdupdate.Enabled());
    // Both Auto buttons are now the reverse of the first half, so one refresh has to change both
    // rows: row 3 follows the custom page and row 4 the random banks.
    forms.frmcustom().chameleonButton60.setValue(true);
    forms.frmrandommain().chameleonButton31.setValue(false);
    m.Timercustomlcdupdate_Timer();
    EXPECT_FALSE(m.Timercustomlcdupdate.Enabled());
    EXPECT_EQ(m.LCD4.rowText(3), "Enabled - 15mins");
    EXPECT_EQ(m.LCD4.rowText(4), "Disabled");

    // An emptied minute box leaves the period in force.
    forms.Form33().Combo1.setText(QString());
    // With the box empty there is no number to read from it, so the 15 shown must come from the
    // period kept since the last valid entry.
    m.checklcd();
    EXPECT_EQ(m.LCD4.rowText(3), "Enabled - 15mins");
}

TEST_F(StatusDisplays, CarriersCopyNamesOntoTheDisplaysAndTheRemote) {
    frmmain& m = main();
    frmremote2& remote = f().frmremote2();
    // No handler is called here: setting the text is itself what must carry the name to the
    // display.
    m.Text4.setText(QStringLiteral("Thunder"));
    m.Text5.setText(QStringLiteral("Random 2 - column 1"));
    EXPECT_EQ(m.LCD7.rowText(3), "Thunder");
    EXPECT_EQ(m.LCD7.rowText(4), "Random 2 - column 1");

    m.Label23.setCaption(QStringLiteral("Forest"));
    EXPECT_EQ(m.LCD8.rowText(3), "Forest");
    // The remote's label puts a space before the name, which the display row does not have.
    EXPECT_EQ(remote.Label18.Caption(), " Forest");

    struct Case {
        const char* caption;
        const char* shown;
    };
    // The endings .jpg, .jpeg and .bmp are cut off for display, but only in lower case: Odd.JPG
    // stays whole. The empty caption must stay last, because the check after the loop reads what
    // it leaves behind.
    const Case cases[] = {{"Lake.jpg", "Lake"},
                          {"Dunes.jpeg", "Dunes"},
                          {"Bay.bmp", "Bay"},
                          {"Odd.JPG", "Odd.JPG"},
                          {"", "Default"}};
    for (const Case& c : cases) {
        // Another caption goes in first, so that each case is a real change even if the label
        // already held that text.
        m.Label24.setCaption(QStringLiteral("something else"));
        m.Label24.setCaption(QString::fromLatin1(c.caption));
        EXPECT_EQ(m.LCD8.rowText(4), c.shown) << c.caption;
        EXPECT_EQ(remote.Label19.Caption(), u' ' + QString::fromLatin1(c.shown)) << c.caption;
    }
    EXPECT_EQ(m.Label24.Caption(), "Default.jpg") << "an empty name becomes the default picture";
}

TEST_F(StatusDisplays, TheFirstRunTipsShowOnceAfterAFirstStart) {
    frmmain& m = main();
    ASSERT_TRUE(m.Timer4.Enabled());
    EXPECT_EQ(m.Timer4.Interval(), 2000);
    // The handler must switch its own timer off; left running, it would bring the tips up again
    // every two seconds.
    m.Timer4_Timer();
    EXPECT_TRUE(f().Formtips().isVisible());
    EXPECT_FALSE(m.Timer4.Enabled());
}
