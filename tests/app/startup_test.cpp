// The main window's start-up on a temporary program folder: what a first
// start shows, what the state files of the last exit restore, and that a
// short or damaged state file loses nothing.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "panels/background/frmback.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "scheduler/Alarm.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/frmrandommain.h"
#include "platform/testing/testprogram.h"
#include "scheduler/Timers.h"

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

struct StartUp : ::testing::Test {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    frmmain& start() { return forms(t.program()).frmmain(); }
    ProgramValues& v() { return values(t.program()); }

    static QByteArray presetsRecord(const QString& assigned12) {
        QByteArray r = "100,40,60,3000,25";
        for (int i = 0; i < 12; ++i) r += i == 2 ? ",\"Rain\"" : ",\"Currently Unassigned\"";
        r += ",\"11\",\"12\",\"13\",\"14\",\"15\",\"16\",\"17\",\"18\",\"19\",\"20\"";
        r += ",\"t1\",\"t3\",\"t3\",\"t4\",\"/pics\",\"clip.avi\",\"Default.jpg\",#TRUE#,#TRUE#";
        r += ",\"" + assigned12.toUtf8() + "\",\"" + assigned12.toUtf8() + "\",\"Currently Unassigned\"\r\n";
        return r;
    }
};

TEST_F(StartUp, FirstStartShowsTheDesignAndArmsTheTips) {
    frmmain& main = start();
    Forms f(t.program());

    EXPECT_EQ(main.LCD1.rowText(3), "Not Specified");
    EXPECT_EQ(main.LCD3.rowText(3), "Disabled");
    EXPECT_EQ(main.LCD8.rowText(3), "Default");
    EXPECT_EQ(main.LCD8.rowText(4), "Default");
    EXPECT_EQ(main.LCD5.rowText(3), "No preset selected");
    EXPECT_EQ(main.LCD2.rowText(4), "Disabled ");
    EXPECT_EQ(main.LCD4.rowText(3), "Disabled");
    EXPECT_EQ(main.LCD4.rowText(4), "Disabled");
    EXPECT_EQ(f.frmremote2().Label15.Caption(), "Scn: Not Specified");
    EXPECT_EQ(f.frmremote2().Label5.Caption(), "Alarm:Off");
    EXPECT_TRUE(main.Timer4.Enabled());
    EXPECT_EQ(v().AlarmEnabled, "False");
    EXPECT_EQ(v().SoundDriverIndex, 0);
    EXPECT_TRUE(main.xpbs28.isVisibleTo(&main));
    EXPECT_FALSE(main.xpbs27.isVisibleTo(&main));

    for (const CarrierLabel& caption : main.Label300) EXPECT_EQ(caption.Caption(), "Currently Unassigned");
    EXPECT_EQ(main.ucSlider3.value(), 100);
    EXPECT_EQ(main.ucSlider2.value(), 100);
    EXPECT_EQ(main.ucSlider1.value(), 100);
    EXPECT_EQ(main.ucSlider5.value(), 100);
    EXPECT_EQ(main.ucSlider4.value(), 0);
    EXPECT_EQ(v().SchemeColours[11], "33023");
    EXPECT_EQ(v().SchemeColours[9], "333333");
    EXPECT_EQ(v().SchemeColours[15], "4194304");
    EXPECT_TRUE(v().MainFolderPath.endsWith(u'/'));

    // Every window that takes the scheme is loaded, hidden, and the
    // scheduler and effects are up.
    for (const char* name : {"frmcd", "frmmainmp3", "frmList", "frmremote2", "frmeffects", "frmback", "frmback2",
                             "frmbackbw", "frmrandommain", "frmrandommain2", "frmrandommain3", "frmrandommain4",
                             "Alarm", "Timers", "Form2", "FRMOPTIONS", "Frmsoundindent", "frmbackcustom",
                             "frmcustom", "Frmhotkeys", "frmDemo", "folderselect"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(f.isLoaded(QString::fromLatin1(name)));
        EXPECT_FALSE(t.program().registry().find(QString::fromLatin1(name))->isVisible());
    }
    EXPECT_FALSE(f.frmrandommain().timerautorandom.Enabled());
    EXPECT_FALSE(f.frmcustom().timerautorandom.Enabled());
    // The sound library runs.
    EXPECT_GT(t.sound().mixRate(), 0);
}

TEST_F(StartUp, StateFilesOfTheLastExitAreRestored) {
    t.writeFile("main.tmp", "\"True\",\"Night\",40,55,\"Forest\",\"Lake.jpg\",\"Mine\",1\r\n");
    t.writeFile("main2.tmp", presetsRecord("Dawn"));
    // Preset 9 (CUSTOM), four LCD colours, role 9, role 11, the scheme name.
    t.writeFile("colors.tmp", "10,255,65280,0,128,\"4210752\",\"255\",\"Mine\"\r\n");

    frmmain& main = start();
    Forms f(t.program());

    EXPECT_FALSE(main.Timer4.Enabled());
    EXPECT_EQ(v().SoundDriverIndex, 1);
    EXPECT_EQ(f.Form3().ucSlider1.value(), 40);
    EXPECT_EQ(f.Form33().ucSlider1.value(), 55);

    // Sliders: all but the master, which keeps its design value.
    EXPECT_EQ(main.ucSlider3.value(), 100);
    EXPECT_EQ(main.ucSlider2.value(), 40);
    EXPECT_EQ(main.ucSlider1.value(), 60);
    EXPECT_EQ(main.hscroll2.value(), 3000);
    EXPECT_EQ(main.ucSlider4.value(), 25);
    EXPECT_EQ(f.frmback().maxvol.value(), 40);
    EXPECT_EQ(f.frmrandommain4().maxvol.value(), 60);
    EXPECT_EQ(f.frmmainmp3().hscroll1.value(), 3000);

    // Presets: captions, and the assigned ones in the active colour.
    EXPECT_EQ(main.Label300[2].Caption(), "Rain");
    EXPECT_EQ(main.Label300[12].Caption(), "Dawn");
    EXPECT_EQ(main.Label300[13].Caption(), "Currently Unassigned");
    EXPECT_EQ(main.cmdpreset[2].BackColor(), 255); // role 11 as colors.tmp left it
    EXPECT_EQ(main.cmdpreset[12].BackColor(), 255);
    EXPECT_EQ(main.cmdpreset[0].BackColor(), v().schemeColour(5));

    // Colours: the ten of main2.tmp back to their roles, 9 and 11 and the LCD
    // colours from colors.tmp.
    const int roles[] = {14, 15, 11, 8, 5, 6, 10, 12, 13, 7};
    for (int i = 0; i < 10; ++i) {
        if (roles[i] == 11) continue;
        EXPECT_EQ(v().SchemeColours[std::size_t(roles[i])], QString::number(11 + i));
    }
    EXPECT_EQ(v().SchemeColours[11], "255");
    EXPECT_EQ(v().SchemeColours[9], "4210752");
    EXPECT_EQ(f.frmDemo().Combo1.Text(), "Mine");
    EXPECT_EQ(main.LCD4.colorbacklight(), 255);
    EXPECT_EQ(main.LCD4.colorlcdon(), 65280);

    // Auto-randomize: all four banks' toggles down, bank one's and the
    // custom page's timers running with their dialogs' periods.
    for (int bank = 1; bank <= 4; ++bank) EXPECT_TRUE(f.randomBank(bank).chameleonButton31.Value());
    EXPECT_TRUE(f.frmrandommain().timerautorandom.Enabled());
    EXPECT_EQ(f.frmrandommain().timerautorandom.Interval(), 5000); // Form3 opens on "5" minutes
    EXPECT_TRUE(f.frmcustom().timerautorandom.Enabled());
    EXPECT_EQ(main.LCD4.rowText(4), "Enabled - 5mins");
    EXPECT_EQ(main.PreviousRemoteFolder, "/pics");
    EXPECT_EQ(main.PreviousRemoteVideo, "clip.avi");

    // The alarm: off first, then on again as it was left.
    EXPECT_EQ(v().AlarmEnabled, "True");
    EXPECT_EQ(v().AlarmArmed, 1);
    const QString time = f.Alarm().Text1.Text() + ':' + f.Alarm().Text2.Text() + ":00";
    EXPECT_EQ(main.LCD2.rowText(4), time);
    EXPECT_EQ(f.frmremote2().Label5.Caption(), "Alarm:" + time);
    EXPECT_TRUE(main.xpbs27.isVisibleTo(&main));
    EXPECT_FALSE(main.xpbs28.isVisibleTo(&main));
}

TEST_F(StartUp, ShortOrDamagedStateFilesLoseNothing) {
    struct Case {
        const char* name;
        QByteArray main2;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut after the background slider", "100,40"},
        {"not numbers", "x,y,z,\"q\",\"Rain\""},
        {"binary", QByteArray("\x00\xff\xfe,\"", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgram p(mainProgramTitle(), mainProgramExeName());
        p.writeFile("main.tmp", "\"False\"");
        p.writeFile("main2.tmp", c.main2);
        frmmain& main = forms(p.program()).frmmain();
        EXPECT_EQ(main.ucSlider1.value(), 100);
        EXPECT_EQ(main.ucSlider4.value(), 0);
        for (const CarrierLabel& caption : main.Label300) EXPECT_EQ(caption.Caption(), "Currently Unassigned");
        EXPECT_EQ(values(p.program()).SchemeColours[14], "16761024");
        EXPECT_EQ(values(p.program()).SoundDriverIndex, 0);
        EXPECT_FALSE(main.Timer4.Enabled()); // main.tmp is there: not a first start
    }
}

} // namespace
