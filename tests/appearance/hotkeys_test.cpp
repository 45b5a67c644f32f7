// The keyboard shortcuts: key names, the dispatcher and the assignments kept
// between runs.
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/schemefixture.h"
#include "media/Form1.h"
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

namespace ovalis::test {
namespace {

constexpr int kF5 = 116;

struct Hotkeys : ::testing::Test, SchemeWindows {
    Frmhotkeys& keys() { return f().Frmhotkeys(); }
    void assign(int action, const char* name) {
        keys().Txtcont[std::size_t(action - 1)].setText(QString::fromLatin1(name));
    }
    void press(int code, int shift = 0) { keys().Form_KeyDown(code, shift); }
};

TEST_F(Hotkeys, KeyNames) {
    const std::pair<const char*, int> cases[] = {{"None", 0},  {"A", 65},  {"Z", 90}, {"F1", 112},
                                                 {"F12", 123}, {"a", 0},   {"", 0},   {"F13", 0},
                                                 {"F0", 0},    {"F05", 0}, {"AB", 0}, {"f5", 0}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(Frmhotkeys::KeyNameToCode(QString::fromLatin1(name)), code) << name;
    EXPECT_EQ(Frmhotkeys::keyNames().size(), 39);
    EXPECT_EQ(Frmhotkeys::keyNames().front(), "None");
    EXPECT_EQ(Frmhotkeys::keyNames().back(), "F12");
}

TEST_F(Hotkeys, TheDispatcher) {
    frmmain& m = main();
    m.ucSlider3.setValue(50);
    m.ucSlider2.setValue(50);

    // Texts that name no key never match, whatever is pressed.
    const char* nothing[] = {"None", "", "a", "F13", "Space"};
    for (const char* name : nothing) {
        assign(8, name);
        for (int code : {0, 65, 124, 32})
            press(code);
        EXPECT_EQ(m.ucSlider3.value(), 50) << name;
    }

    // Blanks around a name are ignored; modifiers are not looked at.
    assign(8, " F5 ");
    press(kF5);
    press(kF5, vbShiftMask);
    press(kF5, vbCtrlMask);
    EXPECT_EQ(m.ucSlider3.value(), 95);

    // Two actions on one key run in table order: the master goes up, then
    // the mute remembers that value.
    m.ucSlider3.setValue(50);
    assign(10, "F5");
    press(kF5);
    EXPECT_EQ(m.ucSlider3.value(), 0);
    m.mute_Click();
    EXPECT_EQ(m.ucSlider3.value(), 65);
    assign(10, "None");

    // The steps are not clamped by the dispatcher: the slider keeps its end.
    assign(4, "B");
    assign(5, "C");
    m.ucSlider2.setValue(95);
    press('B');
    EXPECT_EQ(m.ucSlider2.value(), m.ucSlider2.max());
    m.ucSlider2.setValue(10);
    press('C');
    EXPECT_EQ(m.ucSlider2.value(), std::max(m.ucSlider2.min(), -5));

    // Nothing while the notes have the focus.
    v().HotkeysSuspended = true;
    press(kF5);
    EXPECT_EQ(m.ucSlider3.value(), 65);
    v().HotkeysSuspended = false;

    // An action that fails leaves the others running.
    assign(1, "F5");
    endRun(t.program()); // the slideshow window can no longer be loaded
    ASSERT_FALSE(f().isLoaded(QStringLiteral("Form1")));
    press(kF5);
    EXPECT_EQ(m.ucSlider3.value(), 80);
}

TEST_F(Hotkeys, TheFirstForwardedKeyLoadsTheAssignments) {
    frmmain& m = main();
    m.ucSlider1.setValue(50);
    t.settings().SaveSetting(QStringLiteral("HotKeys"), QString(), QStringLiteral("13"), QStringLiteral("Q"));
    ASSERT_TRUE(keys().Unload());
    QCoreApplication::processEvents();
    ASSERT_FALSE(f().isLoaded(QStringLiteral("Frmhotkeys")));
    // A key press in a window that forwards it.
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(&f().FRMOPTIONS(), &q);
    EXPECT_TRUE(f().isLoaded(QStringLiteral("Frmhotkeys")));
    EXPECT_EQ(keys().Txtcont[6].Text(), "Q");
    EXPECT_EQ(m.ucSlider1.value(), 35);
}

TEST(HotkeysAsAUser, F5ForMasterDownWorksAndStillDoesAfterARestart) {
    MainWindowFixture run1;
    frmmain& m = run1.main();
    Forms f = run1.f();
    fire(m.chameleonbutton1.onClick);               // "Options"
    fire(f.FRMOPTIONS().chameleonButton12.onClick); // "Hotkeys"
    Frmhotkeys& keys = f.Frmhotkeys();
    EXPECT_TRUE(keys.isVisible());
    EXPECT_EQ(keys.Label[9].Caption(), "Master Vol - ");
    keys.Txtcont_Click(8);
    EXPECT_FALSE(keys.Txtcont[8].isVisibleTo(&keys));
    EXPECT_TRUE(keys.Cmbcont[8].isVisibleTo(&keys));
    keys.Cmbcont[8].setListIndex(Frmhotkeys::keyNames().indexOf(QStringLiteral("F5")));
    keys.Cmbcont_Click(8);
    EXPECT_EQ(keys.Txtcont[8].Text(), "F5");
    EXPECT_TRUE(keys.Txtcont[8].isVisibleTo(&keys));
    fire(keys.cmdcont.onClick); // "Close"
    EXPECT_FALSE(keys.isVisible());

    m.ucSlider3.setValue(80);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&m, &f5);
    EXPECT_EQ(m.ucSlider3.value(), 65);
    m.xpbs25_Click();

    MainWindowFixture run2;
    copyProgramFiles(run1.t.folder(), run2.t.folder());
    copyProgramFiles(run1.t.settingsFolder(), run2.t.settingsFolder());
    frmmain& m2 = run2.main();
    m2.ucSlider3.setValue(80);
    QCoreApplication::sendEvent(&m2, &f5);
    EXPECT_EQ(m2.ucSlider3.value(), 65);

    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    Frmhotkeys& keys2 = run2.f().Frmhotkeys();
    keys2.docolors();
    EXPECT_TRUE(keys2.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/Frmhotkeys-assigned.png")));
}

} // namespace
} // namespace ovalis::test
