// The colour scheme: its files, the scenario parts, the window's own state
// between runs and the apply that gives the scheme to every window.
#include "app/mainwindow_fixture.h"
#include "app/scenariofixture.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "appearance/schemefiles.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "panels/background/frmback.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <functional>

namespace ovalis::test {
namespace {

// The start values of roles 5 to 15 and the LCD swatches' design face.
const char* const kStartRoles[] = {"16777215", "5592405",  "16777215", "16744576", "333333", "0",
                                   "33023",    "16777215", "0",        "16761024", "4194304"};
// The same number stands four times in kStartSchemeLine, as its LCD colours, so the two have to be
// changed together.
constexpr qint32 kSwatchFace = 13160660;

// A scheme file in the stored spelling: the start values, preset 0.
const QByteArray kStartSchemeLine =
    "\"16761024\",\"4194304\",\"33023\",\"16744576\",0,13160660,13160660,13160660,"
    "13160660,\"16777215\",\"5592405\",\"0\",\"16777215\",\"0\",\"16777215\","
    "\"333333\"\r\n";

// Holds the program as a member and starts nothing by itself. Files that a test writes before
// w.main() are therefore what the start reads. take() puts a scheme into the live controls and
// scramble() replaces it with a different one, so that a following load has to bring back each
// value. demo() gives the current colour window, newly loaded after an Unload.
struct Schemes : ::testing::Test {
    MainWindowFixture w;
    // An alias into w, so it has to stay declared after w: members are initialised in the order of
    // their declaration.
    TestProgram& t = w.t;

    Forms f() { return w.f(); }
    frmDemo& demo() { return f().frmDemo(); }
    ProgramValues& v() { return w.v(); }

    // A scheme no window starts with: role r is r * 1000 + 1, the LCD
    // colours 111 (backlight), 222 (lit), 333 (blend), 444 (unlit), CUSTOM.
    SchemeRecord distinct() {
        SchemeRecord s;
        // 10 is CUSTOM, the last preset, and the one under which the LCD swatches are shown and
        // used.
        s.preset = 10;
        // Index 0 is a filler, so that the index equals the role. The files store these colours in
        // the order 1, 2, 4, 3, which is why 444 comes before 333 in the expected lines.
        s.lcd = {0, 111, 222, 333, 444};
        for (int role = 5; role <= 15; ++role)
            s.roles[std::size_t(role)] = QString::number(role * 1000 + 1);
        return s;
    }
    void take(const SchemeRecord& s) {
        frmDemo& d = demo();
        for (int role = 1; role <= 4; ++role)
            d.swatch(role).setBackColor(s.lcd[std::size_t(role)]);
        for (int role = 5; role <= 15; ++role)
            v().SchemeColours[std::size_t(role)] = s.roles[std::size_t(role)];
        // The preset is selected last, when the swatches already hold the colours that CUSTOM
        // displays.
        d.scombobox1.setListIndex(s.preset);
    }
    // Differs from distinct() in the preset, the LCD colours, the roles and the name. A field that
    // a load leaves out then shows up as a difference instead of passing with its old value.
    void scramble() {
        SchemeRecord other;
        other.preset = 3;
        other.lcd = {0, 1, 2, 3, 4};
        for (int role = 5; role <= 15; ++role)
            other.roles[std::size_t(role)] = QStringLiteral("7");
        take(other);
        demo().Combo1.setText(QStringLiteral("other"));
    }
    QString colors(const QString& file) { return t.folder() + QStringLiteral("/config/colors/") + file; }
};

// Takes one scheme through its three stored forms. The scheme file and the scenario part hold all
// roles, while colors.tmp holds only the preset, the LCD colours, roles 9 and 11 and the name.
TEST_F(Schemes, EachFileGivesBackWhatWasWritten) {
    w.main();
    const SchemeRecord s = distinct();

    // Scheme file: 16 fields, roles quoted, LCD colours and preset bare.
    take(s);
    demo().WriteSchemeRecord(colors(QStringLiteral("Mine.clr")));
    // The fields are not in role order: roles 14, 15, 11 and 8, the preset, the LCD roles 1, 2, 4
    // and 3, then roles 5, 6, 10, 12, 13, 7 and 9. As each role r is written as r * 1000 + 1, two
    // exchanged fields would be seen at once.
    EXPECT_EQ(
        t.readFile(QStringLiteral("config/colors/Mine.clr")),
        "\"14001\",\"15001\",\"11001\",\"8001\",10,111,222,444,333,\"5001\",\"6001\",\"10001\",\"12001\","
        "\"13001\",\"7001\",\"9001\"\r\n");
    scramble();
    demo().LoadSchemeRecord(colors(QStringLiteral("Mine.clr")));
    EXPECT_EQ(demo().currentScheme(), s);
    EXPECT_EQ(demo().LCD1.colorbacklight(), 111) << "the sample display shows the swatches";

    // Scenario part: 19 fields, with role 11 again, the name and the preset.
    take(s);
    demo().Combo1.setText(QStringLiteral("Sea"));
    demo().dosave(t.folder() + QStringLiteral("/config/scenarios/S9.scs"));
    EXPECT_TRUE(
        t.readFile(QStringLiteral("config/scenarios/S9.scs")).endsWith(",\"9001\",\"11001\",\"Sea\",10\r\n"));
    scramble();
    demo().doload(t.folder() + QStringLiteral("/config/scenarios/S9.scs"));
    EXPECT_EQ(demo().currentScheme(), s);
    EXPECT_EQ(demo().Combo1.Text(), "Sea");
    // The swatches are buttons, so the colour must also be set for the state under the mouse
    // pointer, not only for the normal face.
    EXPECT_EQ(demo().chameleonButton5.BackOver(), 111);

    // colors.tmp: 8 fields, written as the window unloads, read as it loads.
    take(s);
    demo().Combo1.setText(QStringLiteral("Night"));
    ASSERT_TRUE(demo().Unload());
    EXPECT_EQ(t.readFile(QStringLiteral("colors.tmp")),
              "10,111,222,444,333,\"9001\",\"11001\",\"Night\"\r\n");
    // Only roles 9 and 11 are overwritten, as they are the only ones of roles 5 to 15 that
    // colors.tmp can give back.
    v().SchemeColours[9] = QStringLiteral("1");
    v().SchemeColours[11] = QStringLiteral("2");
    // The window was unloaded above, so this call loads it anew and reads the state file just
    // written.
    frmDemo& again = demo();
    EXPECT_EQ(again.scombobox1.Text(), "CUSTOM");
    for (int role = 1; role <= 4; ++role)
        EXPECT_EQ(again.swatch(role).BackColor(), s.lcd[std::size_t(role)]);
    EXPECT_EQ(v().SchemeColours[9], "9001");
    EXPECT_EQ(v().SchemeColours[11], "11001");
    EXPECT_EQ(again.Combo1.Text(), "Night");
    EXPECT_TRUE(v().SchemeApplied) << "a restored state is applied at once";
}

TEST_F(Schemes, FilesInTheStoredSpellingRead) {
    t.writeFile(QStringLiteral("config/colors/Default.clr"), kStartSchemeLine);
    t.writeFile(QStringLiteral("config/colors/previous.tmp"), kStartSchemeLine);
    t.writeFile(QStringLiteral("config/colors/notes.txt"), "x\r\n");
    w.main();
    frmDemo& d = demo();
    ASSERT_EQ(d.Combo1.ListCount(), 1) << "only scheme files are listed";
    EXPECT_EQ(d.Combo1.List(0), "Default");

    // The start already has the values of Default.clr. Without a different scheme in between, a
    // load that did nothing would pass.
    scramble();
    // Selecting the list entry is enough to load the scheme file; no apply is needed for the roles
    // and swatches to change.
    d.Combo1.setListIndex(0);
    EXPECT_EQ(d.scombobox1.Text(), "No backlight");
    for (int role = 5; role <= 15; ++role)
        EXPECT_EQ(v().SchemeColours[std::size_t(role)], kStartRoles[role - 5]);
    for (int role = 1; role <= 4; ++role)
        EXPECT_EQ(d.swatch(role).BackColor(), kSwatchFace);
    EXPECT_EQ(d.Combo1.Text(), "Default") << "the name comes from the file name";

    // A part whose fields 5 and 17 disagree with 19 and 3: they do nothing.
    t.writeFile(QStringLiteral("p.scs"),
                "\"14\",\"15\",\"11\",\"8\",3,1,2,4,3,\"5\",\"6\",\"10\",\"12\",\"13\","
                "\"7\",\"9\",\"999\",\"Default\",10\r\n");
    // Field 19 gives the preset, 10, and field 3 gives role 11. Field 5 with its 3 and field 17
    // with its 999 are ignored.
    d.doload(t.folder() + QStringLiteral("/p.scs"));
    EXPECT_EQ(d.scombobox1.Text(), "CUSTOM");
    EXPECT_EQ(v().SchemeColours[11], "11");
    EXPECT_EQ(v().SchemeColours[5], "5") << "naming a scheme file does not load it";
    // The LCD fields are 1, 2, 4, 3, and the last two belong to roles 4 and 3 in that order. Each
    // swatch therefore ends with its own role number.
    EXPECT_EQ(d.swatch(3).BackColor(), 3);
    EXPECT_EQ(d.swatch(4).BackColor(), 4);
}

TEST_F(Schemes, AFirstStartHasTheStartValues) {
    w.main();
    frmDemo& d = demo();
    for (int role = 5; role <= 15; ++role)
        EXPECT_EQ(v().SchemeColours[std::size_t(role)], kStartRoles[role - 5]);
    EXPECT_EQ(d.scombobox1.Text(), "No backlight");
    // Ten built-in presets, 0 to 9, and CUSTOM at index 10.
    EXPECT_EQ(d.scombobox1.ListCount(), 11);
    EXPECT_EQ(d.Combo1.Text(), "");
    EXPECT_EQ(d.LCD1.rowText(2), " Sample Display");
    for (int role = 1; role <= 4; ++role) {
        EXPECT_EQ(d.swatch(role).BackColor(), kSwatchFace);
        EXPECT_FALSE(d.swatch(role).isVisibleTo(&d)) << "LCD swatches show only under CUSTOM";
    }
    EXPECT_EQ(w.main().LCD1.colorpresetpalette(), 0);
    // The start applies the scheme by itself and does so without showing the colour window.
    EXPECT_TRUE(v().SchemeApplied);
    EXPECT_FALSE(d.isVisible());
}

// Scheme files and scenario parts are taken as a whole or not at all: one bad field leaves preset,
// swatches, roles and name as they were. The two differ in the notice, which only a file chosen in
// the list gives.
TEST_F(Schemes, DamagedFilesChangeNothing) {
    w.main();
    frmDemo& d = demo();
    const SchemeRecord s = distinct();
    take(s);
    d.Combo1.setText(QStringLiteral("Kept"));
    struct Case {
        const char* why;
        QByteArray line;
    };
    const QByteArray good =
        "\"14\",\"15\",\"11\",\"8\",2,1,2,4,3,\"5\",\"6\",\"10\",\"12\",\"13\",\"7\",\"9\"";
    // The preset and the LCD colour are replaced through the text ,2,1, because it occurs once in
    // the line, whereas a single 2 stands there twice.
    const Case cases[] = {
        {"too few fields", "\"14\",\"15\",\"11\",\"8\",2,1,2,4,3,\"5\",\"6\",\"10\",\"12\",\"13\",\"7\"\r\n"},
        {"a role that is not a number", QByteArray(good).replace("\"6\"", "\"grey\"") + "\r\n"},
        {"an LCD colour that is not a number", QByteArray(good).replace(",2,1,", ",2,x,") + "\r\n"},
        {"a preset beyond CUSTOM", QByteArray(good).replace(",2,1,", ",11,1,") + "\r\n"},
        {"a negative preset", QByteArray(good).replace(",2,1,", ",-1,1,") + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // As a scheme file chosen in the list: a notice, nothing taken.
        t.writeFile(QStringLiteral("config/colors/Bad.clr"), c.line);
        d.Combo1.setText(QStringLiteral("Bad"));
        t.dialogs().answerMsgBox(vbOK);
        // The handler loads the file named by the text in Combo1, so Bad is set there first; the
        // file need not be in the list.
        d.Combo1_Click();
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        EXPECT_EQ(t.dialogs().calls().at(0).prompt, "This color profile could not be loaded.");
        EXPECT_EQ(t.dialogs().calls().at(0).style, vbInformation);
        t.dialogs().clearCalls();
        // The test itself changed the name to Bad, so it is put back before the scenario part is
        // tried. The check for Kept below then speaks only for doload.
        d.Combo1.setText(QStringLiteral("Kept"));
        // As a scenario part (19 fields): silently nothing.
        QByteArray part = c.line;
        // Cuts off the CRLF so that fields 17 to 19 can follow on the same line. The row with 15
        // fields comes to 18 this way, one short of a complete part.
        part.chop(2);
        t.writeFile(QStringLiteral("bad.scs"), part + ",\"11\",\"Bad\",2\r\n");
        // Field 5 of a part is ignored, so a bad preset there would not count as damage. The bad
        // value is moved to field 19 of an otherwise good line. The search for ,11, finds only the
        // bare preset, because role 11's field is in quotes.
        if (QByteArray(c.why).contains("preset")) // the part's preset is its field 19
            t.writeFile(QStringLiteral("bad.scs"),
                        good + ",\"11\",\"Bad\"," + (c.line.contains(",11,") ? "11" : "-1") + "\r\n");
        d.doload(t.folder() + QStringLiteral("/bad.scs"));
        EXPECT_EQ(d.currentScheme(), s);
        EXPECT_EQ(d.Combo1.Text(), "Kept");
    }
    // A part that does not exist is passed over silently, just like a damaged one.
    d.doload(t.folder() + QStringLiteral("/missing.scs"));
    EXPECT_EQ(d.currentScheme(), s);
    EXPECT_TRUE(t.dialogs().calls().empty());
}

// Unlike a scheme file, the state file is taken field by field: an unreadable field keeps its
// start value and the others still count.
TEST_F(Schemes, ADamagedStateFileKeepsWhatItCannotGive) {
    // Preset unreadable, role 9 not a number: both stay at their start.
    t.writeFile(QStringLiteral("colors.tmp"), "abc,255,,7,8,\"nine\",\"77\"\r\n");
    w.main();
    frmDemo& d = demo();
    EXPECT_EQ(d.scombobox1.Text(), "No backlight");
    EXPECT_EQ(d.swatch(1).BackColor(), 255);
    EXPECT_EQ(d.swatch(2).BackColor(), 0) << "an empty field is a value";
    // The fields after the preset are 255, empty, 7 and 8 for the LCD roles 1, 2, 4 and 3. That is
    // why swatch 4 has 7 and swatch 3 has 8.
    EXPECT_EQ(d.swatch(4).BackColor(), 7);
    EXPECT_EQ(d.swatch(3).BackColor(), 8);
    EXPECT_EQ(v().SchemeColours[9], "333333");
    EXPECT_EQ(v().SchemeColours[11], "77");
    EXPECT_EQ(d.Combo1.Text(), "") << "a missing name leaves the list empty";

    // A state file that cannot be written is reported once; the old one stays.
    QDir().mkpath(t.folder() + QStringLiteral("/colors.tmp.d"));
    // The file has to go before the folder can take its name. With a folder in its place,
    // colors.tmp cannot be written.
    QFile::remove(t.folder() + QStringLiteral("/colors.tmp"));
    QDir().rename(t.folder() + QStringLiteral("/colors.tmp.d"), t.folder() + QStringLiteral("/colors.tmp"));
    t.dialogs().answerMsgBox(vbOK);
    // The failed save is reported, but the window still unloads.
    EXPECT_TRUE(d.Unload());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().at(0).prompt.startsWith("The color scheme settings could not be saved."));
}

TEST_F(Schemes, ApplyRepaintsEveryWindowInItsOrderLoadingThoseNotLoaded) {
    w.main();
    frmDemo& d = demo();
    FormRegistry& registry = t.program().registry();
    // These four are unloaded so that the apply has to load them itself.
    for (const char* name : {"frmeffects", "Timers", "Frmhotkeys", "frmcustom"})
        ASSERT_TRUE(registry.unload(QString::fromLatin1(name)));
    // Lets the events left over from unloading run before the apply starts loading the same
    // windows again.
    QCoreApplication::processEvents();
    QStringList order;
    d.onRepaint = [&](const QString& name) { order << name; };
    // Cleared by hand because the start has already set it; finding it true below is then the work
    // of the click.
    v().SchemeApplied = false;
    d.chameleonButton4_Click();
    EXPECT_TRUE(v().SchemeApplied);
    // The order is part of the behaviour. The playlist, for one, copies its colour from the MP3
    // player's display, so frmmainmp3 has to be repainted before frmList.
    EXPECT_EQ(order, (QStringList{"frmmain",        "frmcd",         "frmmainmp3",     "frmremote2",
                                  "frmList",        "frmeffects",    "frmback",        "frmback2",
                                  "frmbackbw",      "frmrandommain", "frmrandommain2", "frmrandommain3",
                                  "frmrandommain4", "Alarm",         "Timers",         "Form2",
                                  "FRMOPTIONS",     "frmDemo",       "Frmsoundindent", "frmcustom",
                                  "frmbackcustom",  "Frmhotkeys"}));
    for (const char* name : {"frmeffects", "Timers", "Frmhotkeys", "frmcustom"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(registry.isLoaded(QString::fromLatin1(name)));
        // A window that was loaded only to be repainted must not appear on the screen.
        EXPECT_FALSE(registry.find(QString::fromLatin1(name))->isVisible());
    }
}

TEST_F(Schemes, TheDisplaysShowWhatWasWrittenLast) {
    frmmain& m = w.main();
    frmDemo& d = demo();
    Forms g = f();
    const std::vector<LCD*> mainDisplays = {&m.LCD1, &m.LCD2, &m.LCD3, &m.LCD4,
                                            &m.LCD5, &m.LCD6, &m.LCD7, &m.LCD8};
    struct Case {
        const char* what;
        int shownBefore; // the preset the sample display showed last
        int preset;      // the one selected when Apply is pressed
    };
    const Case cases[] = {
        {"a built-in preset", 2, 4}, {"CUSTOM", 2, 10}, {"CUSTOM after a first start", 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // take() leaves CUSTOM selected. The two selections after it move the sample display to
        // shownBefore and then to the preset to be applied, so colours left from the earlier
        // preset would be noticed.
        take(distinct());
        d.scombobox1.setListIndex(c.shownBefore);
        d.scombobox1.setListIndex(c.preset);
        d.chameleonButton4_Click();
        // With a built-in preset the displays follow its palette and not the swatches, so the
        // checks for 111 to 444 do not apply.
        if (c.preset != 10) {
            for (LCD* lcd : mainDisplays) {
                EXPECT_EQ(lcd->colorpresetpalette(), c.preset);
                EXPECT_EQ(lcd->colorbacklight(), LCD::presetPalette(c.preset).backlight);
            }
            continue;
        }
        for (LCD* lcd : mainDisplays) {
            EXPECT_EQ(lcd->colorbacklight(), 111);
            EXPECT_EQ(lcd->colorlcdon(), 222);
            EXPECT_EQ(lcd->colorblend(), 333);
            EXPECT_EQ(lcd->colorlcdoff(), 444);
        }
        // Shape5 and Picture8 take the backlight colour of the displays, so they can be right only
        // if the displays were written before the main window was repainted.
        EXPECT_EQ(m.Shape5.BackColor(), 111);
        EXPECT_EQ(m.Picture8.palette().color(QPalette::Window), controlColor(111))
            << "the main window repainted after";
        // The players keep the colours too, whatever the sample display
        // showed before, and their own repaint keeps them.
        g.frmcd().docolors();
        g.frmmainmp3().docolors();
        for (LCD* lcd : {&g.frmcd().LCD1, &g.frmmainmp3().LCD1}) {
            EXPECT_EQ(lcd->colorbacklight(), 111);
            EXPECT_EQ(lcd->colorlcdon(), 222);
            EXPECT_EQ(lcd->colorblend(), 333);
            EXPECT_EQ(lcd->colorlcdoff(), 444);
        }
        EXPECT_EQ(g.frmList().list1.BackColor(), 111) << "the playlist copies the MP3 display";
    }
}

// The next start restores CUSTOM from colors.tmp and applies it: the players
// come up with the custom colours, not a preset.
TEST_F(Schemes, CustomColoursComeBackOnThePlayersAtTheNextStart) {
    // Written before main() because the start reads it. No apply is pressed before the first
    // checks, so the colours there come from the start alone.
    t.writeFile(QStringLiteral("colors.tmp"), "10,111,222,444,333,\"9001\",\"11001\",\"Night\"\r\n");
    w.main();
    Forms g = f();
    ASSERT_EQ(demo().scombobox1.Text(), "CUSTOM");
    for (LCD* lcd : {&g.frmcd().LCD1, &g.frmmainmp3().LCD1, &w.main().LCD1}) {
        EXPECT_EQ(lcd->colorbacklight(), 111);
        EXPECT_EQ(lcd->colorlcdon(), 222);
        EXPECT_EQ(lcd->colorblend(), 333);
        EXPECT_EQ(lcd->colorlcdoff(), 444);
    }
    // How the players look under a custom night-blue set.
    frmDemo& d = demo();
    // CUSTOM is still selected, so changing the swatches and applying is enough to bring the new
    // colours to the players.
    d.swatch(1).setBackColor(RGB(20, 30, 70));
    d.swatch(2).setBackColor(RGB(120, 200, 255));
    d.swatch(3).setBackColor(RGB(30, 45, 90));
    d.swatch(4).setBackColor(RGB(35, 50, 95));
    d.chameleonButton4_Click();
    g.frmmainmp3().LCD1.write(QStringLiteral("Night Rain.mp3"), 1);
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(g.frmcd().grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/frmcd-custom-lcd.png")));
    EXPECT_TRUE(
        g.frmmainmp3().grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/frmmainmp3-custom-lcd.png")));
}

// Role text as the colour routines of the main window and the custom pages take it: a fraction to the
// nearest whole number, halves to even; text that is no number ends the routine at its first use, so what
// it painted before keeps the new colour and the rest the old one.
TEST_F(Schemes, RoleTextIsRoundedOrEndsTheRoutine) {
    frmmain& m = w.main();
    Forms g = f();
    frmbackcustom& back = g.frmbackcustom();
    frmcustom& random = g.frmcustom();
    // One row for each window under test: how to repaint it, and two places that its routine
    // reaches one after the other. The early one shows role 8, the late one role 5.
    struct Window {
        const char* name;
        std::function<void()> repaint;
        std::function<std::int64_t()> early; // painted from role 8 before any button
        std::function<std::int64_t()> late;  // a button's face, role 5
    };
    const Window windows[] = {
        {"main window", [&] { m.Command1_Click(); }, [&] { return m.ucSlider1.backcolor(); },
         [&] { return m.xpbs6.BackColor(); }},
        {"custom backgrounds", [&] { back.docolors(); }, [&] { return back.ucSlider[1].backcolor(); },
         [&] { return back.chameleonButton[10].BackColor(); }},
        {"custom random", [&] { random.docolors(); }, [&] { return random.volumeSlider(1).backcolor(); },
         [&] { return random.chameleonButton16.BackColor(); }},
    };
    struct Case {
        const char* role8;
        const char* role5;
        std::int64_t early, late; // -1: as before
    };
    // 12.5 goes to the even 12, 13.5 to 14 with the spaces around it ignored, 2.51 to 3 and -0.5
    // to 0. In the last three rows role 5 is unusable; 1e10 reads as a number but is too large and
    // ends the routine in the same way.
    const Case cases[] = {{"12.5", "5", 12, 5}, {" 13.5 ", "2.51", 14, 3}, {"-0.5", "6", 0, 6},
                          {"7", "abc", 7, -1},  {"9", "", 9, -1},          {"4", "1e10", 4, -1}};
    for (const Window& window : windows) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(window.name) + " / " + c.role8 + " / " + c.role5);
            // A first repaint with valid roles gives a known old colour. When the second one stops
            // early, the button must still show this 99.
            v().SchemeColours[8] = QStringLiteral("1");
            v().SchemeColours[5] = QStringLiteral("99");
            window.repaint();
            v().SchemeColours[8] = QString::fromLatin1(c.role8);
            v().SchemeColours[5] = QString::fromLatin1(c.role5);
            // The failure is caught here so that the colours painted before and after the stop can
            // be compared.
            try {
                window.repaint();
            } catch (const Error&) {
                // The failure goes back to the caller, past what it did not paint.
            }
            EXPECT_EQ(window.early(), c.early);
            EXPECT_EQ(window.late(), c.late < 0 ? 99 : c.late);
        }
    }
}

struct SchemeScenarios : ScenarioTest {
    // Builds a part whose field 5 and field 17 disagree with the fields that count, field 19 and
    // field 3. A reader that used the wrong ones would show preset 3 or role 11 as 999. The
    // presets are passed as text, so a test can also give one that is no number.
    QByteArray part9(const char* preset19, const char* preset5 = "3") {
        return QByteArray("\"14\",\"15\",\"11\",\"8\",") + preset5 +
               ",501,502,504,503,\"5\",\"6\",\"10\",\"12\",\"13\",\"7\",\"9\",\"999\",\"Harbour\"," +
               preset19 + "\r\n";
    }
};

TEST_F(SchemeScenarios, APartIsTakenOnlyWithItsOption) {
    writeScenario(QStringLiteral("Sea"));
    t.writeFile(rel(QStringLiteral("Sea9.scs")), part9("10"));
    frmDemo& d = f.frmDemo();
    const SchemeRecord before = d.currentScheme();

    // With Check1 off the part is left alone although the scenario itself loads.
    f.FRMOPTIONS().Check1.setValue(0);
    main.doload(QStringLiteral("Sea"));
    EXPECT_EQ(d.currentScheme(), before);
    EXPECT_EQ(d.Combo1.Text(), "");

    f.FRMOPTIONS().Check1.setValue(1);
    main.doload(QStringLiteral("Sea"));
    EXPECT_EQ(d.scombobox1.Text(), "CUSTOM");
    EXPECT_EQ(d.Combo1.Text(), "Harbour");
    // Each role in the part has its own number as its value, so a mix-up of fields would show
    // which role was hit.
    for (int role = 5; role <= 15; ++role)
        EXPECT_EQ(v().SchemeColours[std::size_t(role)], QString::number(role)) << role;
    for (LCD* lcd :
         {&main.LCD1, &main.LCD2, &main.LCD3, &main.LCD4, &main.LCD5, &main.LCD6, &main.LCD7, &main.LCD8}) {
        EXPECT_EQ(lcd->colorbacklight(), 501);
        EXPECT_EQ(lcd->colorlcdon(), 502);
        EXPECT_EQ(lcd->colorblend(), 503);
        EXPECT_EQ(lcd->colorlcdoff(), 504);
    }
    EXPECT_EQ(main.chameleonButton9.BackColor(), 5) << "and applied";

    // Damaged parts change nothing; the apply still runs.
    const SchemeRecord loaded = d.currentScheme();
    // A preset beyond 10, a preset that is no number, and a part with only two fields.
    for (const QByteArray& damaged : {part9("12"), part9("\"x\""), QByteArray("\"14\",\"15\"\r\n")}) {
        t.writeFile(rel(QStringLiteral("Sea9.scs")), damaged);
        // Set directly, without a repaint. The main window's button can show 55 only if loading
        // the scenario ran the apply in spite of the damaged part.
        v().SchemeColours[5] = QStringLiteral("55");
        main.doload(QStringLiteral("Sea"));
        EXPECT_EQ(main.chameleonButton9.BackColor(), 55);
        // Role 5 goes back to the value the scenario gave it, so that the comparison shows what
        // the damaged part did and not this change.
        v().SchemeColours[5] = QStringLiteral("5");
        EXPECT_EQ(d.currentScheme(), loaded);
    }
}

TEST(SchemeRuns, ASavedScenarioBringsItsColoursBackAfterARestart) {
    MainWindowFixture run1;
    frmmain& m1 = run1.main();
    frmDemo& d1 = run1.f().frmDemo();
    // Each role gets ten times its number, so role 9 is 90 and role 5 is 50 in the checks after
    // the restart.
    for (int role = 5; role <= 15; ++role)
        run1.v().SchemeColours[std::size_t(role)] = QString::number(role * 10);
    d1.scombobox1.setListIndex(6);
    d1.Combo1.setText(QStringLiteral("Moss"));
    d1.chameleonButton4_Click();
    // Saving the scenario asks for its name, so the answer is queued before the button is pressed.
    run1.t.dialogs().answerInputBox(QStringLiteral("Evening"));
    m1.chameleonButton3_Click();
    m1.xpbs25_Click();

    MainWindowFixture run2;
    // The second program has its own folder. The files are copied after the first run has ended
    // and before main() reads them.
    copyProgramFiles(run1.t.folder(), run2.t.folder());
    frmmain& m2 = run2.main();
    frmDemo& d2 = run2.f().frmDemo();
    // The program starts in the colours it was left in ...
    EXPECT_EQ(run2.v().SchemeColours[9], "90");
    EXPECT_EQ(d2.scombobox1.Text(), "Green");
    EXPECT_EQ(d2.Combo1.Text(), "Moss");
    EXPECT_EQ(m2.LCD3.colorpresetpalette(), 6);
    // ... and another scheme gives way to the scenario's when it loads.
    for (int role = 5; role <= 15; ++role)
        run2.v().SchemeColours[std::size_t(role)] = QStringLiteral("1");
    // Another preset is selected and applied first, so the Green found after the load comes from
    // the scenario and is not left over from the start.
    d2.scombobox1.setListIndex(1);
    d2.chameleonButton4_Click();
    // The scenario's colours are taken only while Check1 is on, so the test sets it instead of
    // relying on the stored option.
    run2.f().FRMOPTIONS().Check1.setValue(1);
    m2.doload(QStringLiteral("Evening"));
    for (int role = 5; role <= 15; ++role)
        EXPECT_EQ(run2.v().SchemeColours[std::size_t(role)], QString::number(role * 10));
    EXPECT_EQ(d2.Combo1.Text(), "Moss");
    EXPECT_EQ(m2.LCD3.colorpresetpalette(), 6);
    EXPECT_EQ(m2.chameleonButton9.BackColor(), 50);
    EXPECT_TRUE(run2.t.dialogs().calls().empty());
}

TEST_F(Schemes, ScreenshotsOfTheMainWindowAndABankInTwoSchemes) {
    frmmain& m = w.main();
    // The bank is fetched before the first picture and used again after the apply, so both
    // pictures show the same window repainted.
    frmback& bank = f().frmback();
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    m.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-main-start.png"));
    bank.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-bank-start.png"));
    // A dark scheme under the orange preset.
    const char* dark[] = {"4210752", "15790320", "6316128", "2105376", "8421504", "14737632",
                          "33023",   "1052688",  "65280",   "3158064", "65535"};
    for (int role = 5; role <= 15; ++role)
        v().SchemeColours[std::size_t(role)] = QString::fromLatin1(dark[role - 5]);
    // Only the preset is selected through the list; the roles were written straight into the
    // scheme colours and reach the windows with the apply that follows.
    demo().scombobox1.setListIndex(7);
    demo().chameleonButton4_Click();
    EXPECT_TRUE(m.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-main-dark.png")));
    EXPECT_TRUE(bank.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-bank-dark.png")));
    // The first entry of dark belongs to role 5, which is the face colour of the buttons.
    EXPECT_EQ(bank.chameleonButton9.BackColor(), 4210752);
}

} // namespace
} // namespace ovalis::test
