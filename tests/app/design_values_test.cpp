// Values the windows start with, as their designs give them, and what the
// state files then keep of them.
#include "app/statefiles.h"
#include "appearance/FRMOPTIONS.h"
#include "mainwindow_fixture.h"
#include "media/frmmainmp3.h"
#include "panels/customrandom/Form33.h"
#include "scheduler/Alarm.h"

#include <gtest/gtest.h>

using namespace ovalis;

TEST(DesignValues, AFirstStartKeepsTheMp3VolumeAtItsDesignValue) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    EXPECT_EQ(main.hscroll2.value(), 2500);
    EXPECT_EQ(run.f().frmmainmp3().hscroll1.value(), 2500);
    // The exit button writes the state files, so the value read back next has gone from the slider
    // to disk.
    main.xpbs25_Click();
    const Main2StateFile stored = Main2StateFile::read(run.t.program().path(QStringLiteral("main2.tmp")));
    EXPECT_EQ(stored.hscroll2, 2500);
}

TEST(DesignValues, TheOptionsStartWithScenarioColoursAndVolumesOn) {
    test::MainWindowFixture run;
    FRMOPTIONS& options = run.f().FRMOPTIONS();
    EXPECT_EQ(options.Check1.Value(), 1);
    EXPECT_EQ(options.Check20.Value(), 1);
    EXPECT_EQ(options.Check3.Value(), 1);
}

TEST(DesignValues, TheCustomAutoRandomizeThresholdKeepsItsWholeRange) {
    // A new fixture for each value gives each run its own start. 150 and 245 lie above the other
    // dialog's 100, so a limit or a mix-up there would show.
    for (const int threshold : {0, 150, 245}) {
        SCOPED_TRACE(threshold);
        test::MainWindowFixture run;
        MainStateFile state;
        state.AlarmEnabled = QStringLiteral("False");
        state.LastScenarioName = QString();
        state.Form3Threshold = 100;
        // The field is 16 bits wide, which holds 245; a signed byte would not.
        state.Form33Threshold = qint16(threshold);
        state.Label23 = state.Label24 = state.SchemeName = QString();
        state.SoundDriverIndex = 0;
        // The file must be written before run.main(), since the window takes its starting values
        // from it. The exit further down writes it again, which completes the round trip.
        state.write(run.t.program().path(QStringLiteral("main.tmp")));
        frmmain& main = run.main();
        Form33& dialog = run.f().Form33();
        EXPECT_EQ(dialog.ucSlider1.value(), threshold);
        EXPECT_EQ(dialog.Combo1.Text(), "5");
        main.xpbs25_Click();
        EXPECT_EQ(MainStateFile::read(run.t.program().path(QStringLiteral("main.tmp"))).Form33Threshold,
                  threshold);
    }
}

TEST(DesignValues, TheAlarmTimeStartsAtMidnight) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    // The alarm is marked on directly, without its switch, because the row shows the time only
    // while it is on. No hour or minute was entered, so the zeros are the starting values.
    run.v().AlarmEnabled = QStringLiteral("True");
    ShowAlarmStatus(run.t.program());
    EXPECT_EQ(main.LCD2.rowText(4), "00:00:00");
}
