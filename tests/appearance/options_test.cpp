// The options window: its stored options, the launch at login, the updater
// and support buttons, the inactivity time and its panels.
#include "app/scenariofixture.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/schemefixture.h"
#include "controls/events.h"

#include <gtest/gtest.h>

#include <QDir>

namespace ovalis::test {
namespace {

// Works the options window through its controls and handlers, then checks the files, the settings
// store, the autostart entry and the recorded dialogs and shell calls. The window reads opt.tmp as
// it loads and writes it as it unloads, so a test that needs stored options writes the file first
// and then calls options(), which gives a newly loaded window after an Unload. Answers for message
// boxes are queued before the action that raises them. The last test uses the scenario fixture
// instead and shows that two of the check boxes decide what loading a scenario may change.
struct Options : ::testing::Test, SchemeWindows {
    FRMOPTIONS& options() { return f().FRMOPTIONS(); }
    // The whole file as raw bytes, so an equality check also covers the CRLF line ends, the order
    // of the entries and the spelling of the section names.
    std::string ini() { return t.readFile(QStringLiteral("settings.ini")).toStdString(); }
};

TEST_F(Options, AFirstRunShowsAndStoresTheFirstRunValues) {
    FRMOPTIONS& o = options();
    for (CheckBox* box : {&o.Check1, &o.Check2, &o.Check20, &o.Check4, &o.Check3})
        EXPECT_EQ(box->Value(), 1);
    EXPECT_EQ(o.Check5.Value(), 0);
    EXPECT_EQ(o.chkstartup.Value(), 0);
    EXPECT_EQ(o.Text1.Text(), "20");
    EXPECT_TRUE(o.Text1.isEnabled());
    EXPECT_FALSE(o.optdisplay[0].isEnabled());
    ASSERT_TRUE(o.Unload());
    // The fields are Check1, Check2, Check20, Check4, Text1 in quotes and Check5. Check3 is 1 as
    // well but has no field here.
    EXPECT_EQ(t.readFile(QStringLiteral("opt.tmp")), "1,1,1,1,\"20\",0\r\n");
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), QStringLiteral("Settings22"),
                                      QStringLiteral("remoteonstart")),
              "0");
}

// Each row is one complete load: the file is written, options() loads the window from it, and the
// Unload at the end makes the next options() read the next row's file.
TEST_F(Options, StoredOptionsAreTakenFieldByField) {
    struct Case {
        const char* file;
        int check1, check2, check20, check4;
        const char* text;
        int check5;
    };
    // In the third row x is no number, and 7 and -1 are out of range, so three boxes keep their
    // first-run 1, while 0.4 is taken as 0 and the missing sixth field leaves Check5 at 0. In the
    // last row the stored 3 is raised to 5, the lower limit of the inactivity time, and Check5
    // accepts 2.
    const Case cases[] = {
        {"0,1,0,1,\"20\",0\r\n", 0, 1, 0, 1, "20", 0},
        {"1,0,1,0,\"45\",1\r\n", 1, 0, 1, 0, "45", 1},
        // Not a number, out of range, missing: the first-run value.
        {"x,7,-1,0.4,\"30\"\r\n", 1, 1, 1, 0, "30", 0},
        {"0\r\n", 0, 1, 1, 1, "20", 0},
        {"1,1,1,1,\"3\",2\r\n", 1, 1, 1, 1, "5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // This replaces what the previous row's Unload has just written to the same file, so it
        // has to come after that Unload and before options().
        t.writeFile(QStringLiteral("opt.tmp"), c.file);
        FRMOPTIONS& o = options();
        EXPECT_EQ(o.Check1.Value(), c.check1);
        EXPECT_EQ(o.Check2.Value(), c.check2);
        EXPECT_EQ(o.Check20.Value(), c.check20);
        EXPECT_EQ(o.Check4.Value(), c.check4);
        EXPECT_EQ(o.Text1.Text(), c.text);
        EXPECT_EQ(o.Check5.Value(), c.check5);
        // The time field and the labels beside it are enabled only while Check4 is on.
        for (QWidget* w : std::initializer_list<QWidget*>{&o.Label6, &o.Text1, &o.Label7})
            EXPECT_EQ(w->isEnabled(), c.check4 == 1);
        ASSERT_TRUE(o.Unload());
    }
    // An opt.tmp that cannot be written is reported once.
    QFile::remove(t.folder() + QStringLiteral("/opt.tmp"));
    // A folder with the file's name makes the write fail. The file has to be removed first,
    // because a folder cannot be made where a file of that name exists.
    QDir().mkpath(t.folder() + QStringLiteral("/opt.tmp"));
    FRMOPTIONS& o = options();
    t.dialogs().answerMsgBox(vbOK);
    // Unload still returns true: a failed save is reported but does not keep the window open. The
    // single recorded call also shows that loading with the folder in place raised no message.
    ASSERT_TRUE(o.Unload());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().at(0).prompt.startsWith("The program options could not be saved."));
}

TEST_F(Options, TheInactivityTimeStaysBetweenFiveAndSixty) {
    FRMOPTIONS& o = options();
    // The number at the start of the text decides. 5abc counts as 5, is within the limits and
    // stays as typed; 61x counts as 61 and becomes 60. Text without a leading number, empty or
    // abc, ends at the lower limit.
    const std::pair<const char*, const char*> cases[] = {
        {"3", "5"}, {"75", "60"}, {"", "5"}, {"5abc", "5abc"}, {"60", "60"}, {"abc", "5"}, {"61x", "60"}};
    for (const auto& [typed, shown] : cases) {
        // Going back to a valid 20 keeps each row independent of what the row before left in the
        // field.
        o.Text1.setText(QStringLiteral("20"));
        o.Text1.setText(QString::fromLatin1(typed));
        EXPECT_EQ(o.Text1.Text(), shown) << typed;
    }
}

TEST_F(Options, LaunchAtLoginAndTheDisplayChoice) {
    // The section is spelled in lower case, and another section has an entry of the same name. The
    // window has to find [startup] regardless of case, keep that spelling and leave AutoLaunch=9
    // alone.
    t.writeFile(QStringLiteral("settings.ini"),
                "[Other]\r\nAutoLaunch=9\r\n[startup]\r\nAutoLaunch=0\r\nKeep=yes\r\n");
    FRMOPTIONS& o = options();
    const QString title = t.program().title();
    // Setting the box does all the work at once, without an unload: it adds the run entry, enables
    // the display choices and writes AutoLaunch=1.
    o.chkstartup.setValue(1);
    EXPECT_TRUE(t.autostart().hasRunValue(title));
    for (OptionButton& option : o.optdisplay)
        EXPECT_TRUE(option.isEnabled());
    EXPECT_EQ(ini(), "[Other]\r\nAutoLaunch=9\r\n[startup]\r\nAutoLaunch=1\r\nKeep=yes\r\n");
    // Display does not exist yet, so it is added at the end of its section, after Keep=yes.
    o.optdisplay_Click(1);
    EXPECT_EQ(ini(), "[Other]\r\nAutoLaunch=9\r\n[startup]\r\nAutoLaunch=1\r\nKeep=yes\r\nDisplay=1\r\n");

    // The next start shows the entry that is there.
    ASSERT_TRUE(o.Unload());
    // options() is called afresh from here on, because o was bound to the window that has been
    // unloaded.
    EXPECT_EQ(options().chkstartup.Value(), 1);
    EXPECT_TRUE(options().optdisplay[2].isEnabled());
    options().chkstartup.setValue(0);
    EXPECT_FALSE(t.autostart().hasRunValue(title));
    EXPECT_FALSE(options().optdisplay[2].isEnabled());
    // Only the startup section can supply this text, as the entry under [Other] is 9.
    EXPECT_NE(ini().find("AutoLaunch=0\r\n"), std::string::npos);

    // No settings.ini yet: file and section are made.
    QFile::remove(t.folder() + QStringLiteral("/settings.ini"));
    options().optdisplay_Click(2);
    EXPECT_EQ(ini(), "[Startup]\r\nDisplay=2\r\n");
}

TEST_F(Options, SettingAnEntryKeepsEveryOtherLineByteForByte) {
    // A file in the system's code page (é as one byte), an odd line and
    // blank lines: only the entry's line changes.
    const QByteArray others = "[Paths]\r\nMusic=C:\\M\xe9sica\r\nnot an entry \xff\r\n\r\n";
    // The bytes E9 and FF, as they stand here, are not valid UTF-8. Decoding the file and encoding
    // it again as UTF-8 would change them, so the comparison below fails unless the other lines
    // pass through as bytes.
    t.writeFile(QStringLiteral("settings.ini"), others + "[Startup]\r\nAutoLaunch=0\r\n");
    WritePrivateProfileString(QStringLiteral("Startup"), QStringLiteral("AutoLaunch"), QStringLiteral("1"),
                              t.folder() + QStringLiteral("/settings.ini"));
    EXPECT_EQ(t.readFile(QStringLiteral("settings.ini")), others + "[Startup]\r\nAutoLaunch=1\r\n");
}

TEST_F(Options, UpdaterAndSupportButtons) {
    FRMOPTIONS& o = options();
    // No updater: the message, nothing started.
    t.dialogs().answerMsgBox(vbOK);
    o.xpbs2_Click();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(
        t.dialogs().calls().at(0).prompt,
        "There was a problem starting the updater. Please check that the file 'updater' is in the root of "
        "your application folder.");
    EXPECT_EQ(t.dialogs().calls().at(0).style, vbInformation);
    EXPECT_TRUE(t.shell().started.empty());
    // The presence of the file decides whether the updater is started; the shell here only records
    // the program and its arguments.
    t.writeFile(QStringLiteral("updater"), "#!");
    o.xpbs2_Click();
    ASSERT_EQ(t.shell().started.size(), 1u);
    EXPECT_EQ(t.shell().started.at(0).program, t.folder() + QStringLiteral("/updater"));
    EXPECT_TRUE(t.shell().started.at(0).arguments.isEmpty());

    // Unset addresses: a message each; set ones are opened.
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    t.dialogs().answerMsgBox(vbOK);
    o.chameleonbutton1_Click();
    o.chameleonButton4_Click();
    EXPECT_EQ(t.dialogs().calls().size(), 2u);
    EXPECT_TRUE(t.shell().opened.isEmpty());
    const QString app = t.program().exeName();
    // The addresses are stored under the program's exe name, not its title. The same open window
    // picks them up, so they are read at the click and not when the window loads.
    t.settings().SaveSetting(app, QStringLiteral("Options"), QStringLiteral("Support Address"),
                             QStringLiteral("help@example.org"));
    t.settings().SaveSetting(app, QStringLiteral("Options"), QStringLiteral("FAQ Address"),
                             QStringLiteral("https://example.org/faq"));
    o.chameleonbutton1_Click();
    o.chameleonButton4_Click();
    // The first button puts mailto: in front of its address, the second passes its address on
    // unchanged.
    EXPECT_EQ(t.shell().opened, (QStringList{"mailto:help@example.org", "https://example.org/faq"}));
    // An address that is not a web page is not opened.
    t.settings().SaveSetting(app, QStringLiteral("Options"), QStringLiteral("FAQ Address"),
                             QStringLiteral("/usr/bin/xterm"));
    t.dialogs().answerMsgBox(vbOK);
    o.chameleonButton4_Click();
    EXPECT_EQ(t.shell().opened.size(), 2);
}

TEST_F(Options, ColoursAndPanels) {
    frmmain& m = main();
    FRMOPTIONS& o = options();
    v().SchemeColours[5] = QStringLiteral("5005");
    v().SchemeColours[11] = QStringLiteral("1111");
    // Applying the scheme repaints the options window too, so the two roles set above reach it
    // without a call to its own colour routine.
    demo().chameleonButton4_Click();
    EXPECT_EQ(o.Text1.BackColor(), m.Shape5.BackColor());
    EXPECT_EQ(o.Picture5.BackColor(), fromQColor(m.Picture1.palette().color(QPalette::Window)));
    o.chameleonButton10_Click();
    EXPECT_TRUE(o.Piccolor.isVisibleTo(&o));
    EXPECT_FALSE(o.picgeneral.isVisibleTo(&o));
    // The tab of the open panel takes role 11 and the other tabs role 5. After the return to
    // General below, button 8 has role 11 instead.
    EXPECT_EQ(o.chameleonButton10.BackColor(), 1111);
    EXPECT_EQ(o.chameleonButton8.BackColor(), 5005);
    // "Hotkeys" opens its window and leaves the panel; activation goes back
    // to General.
    o.chameleonButton12_Click();
    EXPECT_TRUE(f().Frmhotkeys().isVisible());
    EXPECT_TRUE(o.Piccolor.isVisibleTo(&o));
    o.Form_Activate();
    EXPECT_TRUE(o.picgeneral.isVisibleTo(&o));
    EXPECT_EQ(o.chameleonButton8.BackColor(), 1111);
}

// Coming back from another window with a click on a panel's tab: the activation, whether the desktop
// reports it before or after the click, goes to General, and the click still chooses its panel.
TEST_F(Options, TheClickThatActivatesTheWindowStillChoosesItsPanel) {
    main();
    FRMOPTIONS& o = options();
    o.show();
    // The events are sent directly and handled before the call returns, so the test and not the
    // desktop fixes the order of click and activation.
    const auto send = [&](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(&o, &event);
    };
    const auto clickOn = [](chameleonButton& tab) { click(&tab, QPointF(10, 10)); };
    send(QEvent::WindowActivate);
    ASSERT_TRUE(o.picgeneral.isVisibleTo(&o));

    // The click first, then the activation it brings.
    send(QEvent::WindowDeactivate);
    clickOn(o.chameleonButton10);
    send(QEvent::WindowActivate);
    EXPECT_TRUE(o.Piccolor.isVisibleTo(&o));
    EXPECT_FALSE(o.picgeneral.isVisibleTo(&o));

    // The activation first, then the click.
    send(QEvent::WindowDeactivate);
    send(QEvent::WindowActivate);
    EXPECT_TRUE(o.picgeneral.isVisibleTo(&o));
    clickOn(o.chameleonButton11);
    EXPECT_TRUE(o.Picsoundcard.isVisibleTo(&o));

    // Coming back without a click, and a later activation after a click in the active window: General.
    send(QEvent::WindowDeactivate);
    send(QEvent::WindowActivate);
    EXPECT_TRUE(o.picgeneral.isVisibleTo(&o));
    // This click belongs to a window that is already active. It must not be remembered and then
    // keep the next activation from going to General.
    clickOn(o.chameleonButton10);
    send(QEvent::WindowDeactivate);
    send(QEvent::WindowActivate);
    EXPECT_TRUE(o.picgeneral.isVisibleTo(&o));
}

TEST_F(Options, Screenshots) {
    main();
    FRMOPTIONS& o = options();
    o.Form_Activate();
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(o.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/FRMOPTIONS-general.png")));
    o.chameleonButton10_Click();
    EXPECT_TRUE(o.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/FRMOPTIONS-program.png")));
    o.chameleonButton11_Click();
    EXPECT_TRUE(o.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/FRMOPTIONS-soundcard.png")));
}

TEST_F(ScenarioTest, BothScenarioOptionsOffKeepColoursAndVolumes) {
    writeScenario(QStringLiteral("S"));
    // Part 9 holds the colours. Its roles are all 1, its name is Other and its preset is 0, so
    // taking it would show in role 5 and in Combo1 below.
    t.writeFile(
        rel(QStringLiteral("S9.scs")),
        "\"1\",\"1\",\"1\",\"1\",0,1,1,1,1,\"1\",\"1\",\"1\",\"1\",\"1\",\"1\",\"1\",\"1\",\"Other\",0\r\n");
    // The window has to be unloaded before opt.tmp is written. An Unload afterwards would
    // overwrite the file, and a window still loaded would not read it.
    ASSERT_TRUE(f.FRMOPTIONS().Unload());
    t.writeFile(QStringLiteral("opt.tmp"), "0,1,0,1,\"20\",0\r\n");
    ASSERT_EQ(f.FRMOPTIONS().Check1.Value(), 0);
    ASSERT_EQ(f.FRMOPTIONS().Check20.Value(), 0);
    const int random = main.ucSlider1.value();
    const QString role5 = v().SchemeColours[5];
    main.doload(QStringLiteral("S"));
    EXPECT_EQ(main.ucSlider1.value(), random);
    EXPECT_EQ(v().SchemeColours[5], role5);
    EXPECT_EQ(f.frmDemo().Combo1.Text(), "");
    EXPECT_EQ(main.Text7.Text(), "Rain on the roof, at night") << "the scenario did load";
}

} // namespace
} // namespace ovalis::test
