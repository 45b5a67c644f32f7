// Auto-randomize: "Randomize", the Auto switch shared by the four banks, the
// sixty-tick count and the dialog.
#include "randomfixture.h"

#include "app/programvalues.h"
#include "app/statefiles.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace ovalis;
using namespace ovalis::test;

// Adds to the bank fixture the two things these tests repeat: clicking an Auto button and reading
// the main window's status line for the banks.
class AutoRandomize : public RandomBanks {
protected:
    // A click on a bank's Auto button: the button flips, then its handler runs.
    void clickAuto(int n) {
        // The handler is called directly, so nothing else would flip the button; it acts on the
        // value it finds, which therefore has to change first.
        chameleonButton& b = bank(n).chameleonButton31;
        b.setValue(!b.Value());
        bank(n).chameleonButton31_Click();
    }
    // Row 4 speaks for the four banks together; the custom page has its own status in row 3.
    QString autoStatus() { return main().LCD4.rowText(4).trimmed(); }
};

TEST_F(AutoRandomize, RandomizeRedrawsTheFrequenciesAboveTenUnderTheThreshold) {
    struct Case {
        int threshold;
        std::initializer_list<int> before;
        std::initializer_list<float> draws;
        std::initializer_list<int> after;
    };
    // A slot above 10 becomes 10 plus the whole part of draw times threshold. With 245, a draw of
    // 0.9999 gives 244.98, so 254, and 0.5 gives 122.5, so 132. With 0 such a slot falls to 10,
    // whatever the draw. A slot that lands on 10 takes no part in later draws.
    const Case cases[] = {
        {245, {0, 10, 11, 255, 100}, {0.0f, 0.9999f, 0.5f}, {0, 10, 10, 254, 132}},
        {0, {0, 5, 10, 11, 200}, {0.7f, 0.3f}, {0, 5, 10, 10, 10}},
        {100, {50, 9, 60}, {0.25f, 0.125f}, {35, 9, 22}},
    };
    frmrandommain& page = bank(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        f().Form3().ucSlider1.setValue(c.threshold);
        page.chameleonButton6_Click();
        int k = 1;
        for (int v : c.before)
            page.frequencySlider(k++).setValue(v);
        // The draws go to the slots above 10 in slot order, so in the first case 0.0 belongs to
        // the slot holding 11. Slots the case does not list must stand at 10 or lower here, or
        // they would ask for draws the script does not hold.
        t.random().script(c.draws);
        page.chameleonButton1_Click();
        EXPECT_EQ(t.random().scriptedLeft(), 0u); // one draw per slot above 10, none for the others
        // k has already moved on when a failure text is built, hence the k - 1 in it.
        k = 1;
        for (int v : c.after)
            EXPECT_EQ(page.frequencySlider(k++).value(), v) << "slot " << k - 1;
    }
}

TEST_F(AutoRandomize, TheAutoSwitchOfAnyBankSwitchesAllFourAndTheStatusShowsIt) {
    EXPECT_EQ(autoStatus(), "Disabled");
    clickAuto(3);
    const ProgramValues& v = values(t.program());
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(bank(n).chameleonButton31.Value());
        EXPECT_EQ(bank(n).chameleonButton31.BackColor(), v.schemeColour(11));
        EXPECT_TRUE(bank(n).timerautorandom.running());
        // The interval is a sixtieth of the period, because sixty ticks make one randomize: 5
        // minutes are 300000 ms, and 300000 / 60 = 5000.
        EXPECT_EQ(bank(n).timerautorandom.Interval(), 5000);
    }
    EXPECT_EQ(autoStatus(), "Enabled - 5mins");

    // Bank 2 was never clicked before. Its button flips to off only because the click on bank 3
    // had set the value of its button too.
    clickAuto(2);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(bank(n).chameleonButton31.Value());
        EXPECT_EQ(bank(n).chameleonButton31.BackColor(), v.schemeColour(5));
        EXPECT_FALSE(bank(n).timerautorandom.running());
    }
    EXPECT_EQ(autoStatus(), "Disabled");
}

TEST_F(AutoRandomize, SwitchesOffAlsoWhenTheActiveAndButtonColoursAreOne) {
    ProgramValues& v = values(t.program());
    // With both colours the same, the background can't tell on from off, so the switch has to go
    // by the button's value. A test of the colour would fail at the second click.
    v.SchemeColours[11] = v.SchemeColours[5];
    for (int n = 1; n <= 4; ++n)
        bank(n).docolors();
    clickAuto(1);
    EXPECT_TRUE(bank(4).timerautorandom.running());
    clickAuto(4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(bank(n).timerautorandom.running());
    EXPECT_EQ(autoStatus(), "Disabled");
}

TEST_F(AutoRandomize, ARepaintKeepsTheActiveColourAndTheNextClickTurnsItOff) {
    clickAuto(1);
    // The scheme changes while Auto is on. The repaint must choose the new active colour for a lit
    // button, and the next click must still see it as on although its colour is no longer the one
    // it was lit with.
    values(t.program()).SchemeColours[11] = QStringLiteral("255");
    for (int n = 1; n <= 4; ++n)
        bank(n).docolors();
    EXPECT_EQ(bank(3).chameleonButton31.BackColor(), 255);
    clickAuto(3);
    EXPECT_FALSE(bank(1).chameleonButton31.Value());
    EXPECT_EQ(bank(1).chameleonButton31.BackColor(), values(t.program()).schemeColour(5));
}

TEST_F(AutoRandomize, EverySixtiethTickRandomizesAndTheCountOutlivesASwitchOff) {
    frmrandommain& page = bank(1);
    page.frequencySlider(1).setValue(200);
    f().Form3().ucSlider1.setValue(100);
    // The tick handler is called by hand, so no time passes and Auto need not be on. Ticks 1 to 59
    // leave the slider alone; the sixtieth gives 10 + 0.5 * 100 = 60 and sets the count back to 0.
    for (int i = 0; i < 59; ++i)
        page.timerautorandom_Timer();
    EXPECT_EQ(page.frequencySlider(1).value(), 200);
    t.random().script({0.5f});
    page.timerautorandom_Timer();
    EXPECT_EQ(page.frequencySlider(1).value(), 60);
    EXPECT_EQ(page.autoTicks(), 0);

    for (int i = 0; i < 30; ++i)
        page.timerautorandom_Timer();
    // Off and on again between ticks 30 and 31. The count is kept, so 29 more ticks reach 59
    // without a draw and the next one randomizes: 10 + 0.25 * 100 = 35.
    clickAuto(1);
    clickAuto(1);
    EXPECT_EQ(page.autoTicks(), 30);
    for (int i = 0; i < 29; ++i)
        page.timerautorandom_Timer();
    EXPECT_EQ(page.frequencySlider(1).value(), 60);
    t.random().script({0.25f});
    page.timerautorandom_Timer();
    EXPECT_EQ(page.frequencySlider(1).value(), 35);
    EXPECT_EQ(bank(2).autoTicks(), 0); // each bank counts for itself
}

TEST_F(AutoRandomize, CloseGivesTheRunningTimersTheNewPeriod) {
    Form3& dialog = f().Form3();
    EXPECT_EQ(dialog.Combo1.Text(), "5");
    ASSERT_EQ(dialog.Combo1.ListCount(), 9);
    EXPECT_EQ(dialog.Combo1.List(8), "60");
    // Since a draw stays below 1, a top threshold of 245 keeps the highest result at 10 + 244 =
    // 254.
    EXPECT_EQ(dialog.ucSlider1.max(), 245);

    // Off: nothing starts.
    dialog.Combo1.setText(QStringLiteral("10"));
    // Closing with Auto off must not start a timer, yet the 10 stays in the box and is what the
    // next switch-on uses: 10 * 1000 = 10000 ms.
    dialog.chameleonButton6_Click();
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(bank(n).timerautorandom.running());
    EXPECT_EQ(autoStatus(), "Disabled");

    clickAuto(2);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(bank(n).timerautorandom.Interval(), 10000);
    // Shown first, so that the check for a hidden dialog below proves that the button closed it.
    dialog.Show();
    dialog.Combo1.setText(QStringLiteral("2"));
    dialog.chameleonButton6_Click();
    EXPECT_FALSE(dialog.isVisible());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(bank(n).timerautorandom.Interval(), 2000);
        EXPECT_TRUE(bank(n).timerautorandom.running());
    }
    EXPECT_EQ(autoStatus(), "Enabled - 2mins");

    // A period that is no number keeps the period in force, and the box shows it again.
    dialog.Combo1.setText(QStringLiteral("soon"));
    dialog.chameleonButton6_Click();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(bank(n).timerautorandom.Interval(), 2000);
    EXPECT_EQ(dialog.Combo1.Text(), "2");
    EXPECT_EQ(autoStatus(), "Enabled - 2mins");
}

// Keys typed into the period box over its whole text, as a user replaces it.
void typeOver(ComboBox& box, const QString& text) {
    // The keys go to the line edit as events, so what the box refuses while typing is refused here
    // too; setText would not show that. With the whole text selected, the first accepted character
    // replaces it, and Backspace alone empties the box.
    QLineEdit* edit = box.lineEdit();
    edit->selectAll();
    const auto key = [edit](int code, const QString& character) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, character);
        QCoreApplication::sendEvent(edit, &press);
    };
    if (text.isEmpty()) key(Qt::Key_Backspace, QString());
    for (const QChar c : text)
        key(c.toUpper().unicode(), QString(c));
}

TEST_F(AutoRandomize, BothPeriodBoxesTakeZeroTo65Point535MinutesAsNumbersAndElseKeepTheLastPeriod) {
    struct Case {
        const char* typed;
        const char* period;
        int interval;
    };
    // The interval is the minutes times 1000, with 65535 as its top. In "70" the 7 is taken and
    // the 0 refused, since 70000 would be too much. Text that makes no number falls back to the 5
    // set before each case.
    const Case cases[] = {
        {"abc", "5", 5000},
        {"70", "7", 7000}, // the 0 would pass the top
        {"65.535", "65.535", 65535},
        {"2.5", "2.5", 2500},
        {"0", "0", 0},
        {"", "5", 5000},
        {".", "5", 5000}, // left unfinished
        // Taken as the number they are, and so read back in the box and on the main window.
        {"12.", "12", 12000},
        {" 5 ", "5", 5000},
        {".5", "0.5", 500},
        {"12", "12", 12000},
    };
    // One click serves bank 3's timer as well, as the banks share the switch. The custom page has
    // a switch of its own, flipped before its handler for the same reason as in clickAuto.
    clickAuto(1);
    frmcustom& custom = f().frmcustom();
    custom.chameleonButton60.setValue(true);
    custom.chameleonButton60_Click();
    struct Dialog {
        AutoRandomDialog& dialog;
        Timer& timer;
        int row;
    };
    for (const Dialog d :
         {Dialog{f().Form3(), bank(3).timerautorandom, 4}, Dialog{f().Form33(), custom.timerautorandom, 3}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.dialog.metaObject()->className()) + " \"" + c.typed + '"');
            // Puts a known period in force before each case. Without it the empty text, which
            // follows the case "0", would fall back to 0 instead of 5.
            d.dialog.Combo1.setText(QStringLiteral("5"));
            d.dialog.Show();
            typeOver(d.dialog.Combo1, QString::fromLatin1(c.typed));
            d.dialog.chameleonButton6_Click();
            EXPECT_EQ(d.dialog.Combo1.Text(), c.period);
            EXPECT_EQ(d.timer.Interval(), c.interval);
            EXPECT_EQ(main().LCD4.rowText(d.row).trimmed(), QStringLiteral("Enabled - %1mins").arg(c.period));
        }
        // Leaving the box, rather than closing, shows the period the same way.
        typeOver(d.dialog.Combo1, QStringLiteral("12."));
        // Only the focus event is sent and the close button is not pressed, so the tidied text
        // must come from leaving the box.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(d.dialog.Combo1.lineEdit(), &out);
        EXPECT_EQ(d.dialog.Combo1.Text(), "12");
    }
}

TEST(PeriodInterval, MinutesToMillisecondsOrNothing) {
    struct Case {
        const char* text;
        bool ok;
        int interval;
    };
    // 65.535 is the last value accepted and 65.536 the first refused. Blanks around a number do no
    // harm, and 0.0025 minutes, 2.5 ms by the same sum, come out as 2.
    const Case cases[] = {{"5", true, 5000},   {"0", true, 0},        {"65.535", true, 65535},
                          {"0.0025", true, 2}, {"65.536", false, -1}, {"", false, -1},
                          {"five", false, -1}, {"-1", false, -1},     {" 45 ", true, 45000}};
    for (const Case& c : cases) {
        // Starts at -1, which no accepted text yields, to show that a refused text leaves the
        // caller's interval untouched.
        int interval = -1;
        EXPECT_EQ(periodInterval(QString::fromLatin1(c.text), interval), c.ok) << c.text;
        EXPECT_EQ(interval, c.interval) << c.text;
    }
}

TEST_F(AutoRandomize, BanksWhoseAutoWasRestoredResumeWithThePeriod) {
    // Only the values are set, as a restore does, without the click handler; starting the timers
    // is left to resumeAutoRandomize, which takes the period from the dialog's box.
    for (int n = 1; n <= 4; ++n)
        bank(n).chameleonButton31.setValue(true);
    f().Form3().Combo1.setText(QStringLiteral("15"));
    for (int n = 1; n <= 4; ++n)
        bank(n).resumeAutoRandomize();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(bank(n).timerautorandom.running());
        EXPECT_EQ(bank(n).timerautorandom.Interval(), 15000);
    }
}

TEST_F(AutoRandomize, TheDialogOpensWhereItWasClosed) {
    // Both numbers are whole pixels at 15 units to the pixel (160 and 120), so the place comes
    // back exactly, without rounding.
    f().Form3().Move(2400, 1800);
    ASSERT_TRUE(f().Form3().Unload());
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings4", "MainLeft"), "2400");
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings4", "Maintop"), "1800");
    EXPECT_EQ(f().Form3().Left(), 2400);
    EXPECT_EQ(f().Form3().Top(), 1800);
}

TEST_F(AutoRandomize, TheDialogTakesTheMainWindowsColoursWhenActivated) {
    // Three different colours, so that a mix-up between slider, button and label would show. The
    // picture's background comes from the colour scheme instead.
    main().ucSlider1.setHighlightcolor(RGB(1, 2, 3));
    main().chameleonbutton1.setBackOver(RGB(4, 5, 6));
    main().Label1.setForeColor(RGB(7, 8, 9));
    Form3& dialog = f().Form3();
    dialog.Form_Activate();
    EXPECT_EQ(dialog.ucSlider1.highlightcolor(), RGB(1, 2, 3));
    EXPECT_EQ(dialog.chameleonButton6.BackOver(), RGB(4, 5, 6));
    EXPECT_EQ(dialog.Label2.ForeColor(), RGB(7, 8, 9));
    EXPECT_EQ(dialog.Picture1.BackColor(), values(t.program()).schemeColour(8));
}

TEST(AutoRandomizeRestart, EveryBankResumesWhenTheLastRunEndedWithAutoOn) {
    TestProgram t;
    Main2StateFile state;
    state.randomAuto = true;
    // The file has to be on disk before the main window is first asked for below, as that is when
    // the banks resume. Its single flag stands for all four.
    state.write(t.folder() + QStringLiteral("/main2.tmp"));
    Forms f = forms(t.program());
    f.frmmain();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(f.randomBank(n).chameleonButton31.Value());
        EXPECT_TRUE(f.randomBank(n).timerautorandom.running());
        EXPECT_EQ(f.randomBank(n).timerautorandom.Interval(), 5000);
        EXPECT_EQ(f.randomBank(n).chameleonButton31.BackColor(), values(t.program()).schemeColour(11));
    }
    EXPECT_EQ(f.frmmain().LCD4.rowText(4).trimmed(), "Enabled - 5mins");
}
