// The main window's command row: the master stop heard through the sound
// library, the visual-mode starts, the players, the alarm switch, the
// recorder, the tool windows, the notes, and the colour scheme applied to
// the window (with screenshots in two schemes).
#include "app/opticaldrives.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "mainwindow_fixture.h"
#include "media/Form1.h"
#include "media/Formfolderselect.h"
#include "media/form999.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Joins the gtest base with the main-window fixture, so the tests call main(), f(), v(), t and
// writeTone() unqualified. gtest builds a new fixture object for each test, so forms are fetched
// anew in each one.
struct Commands : ::testing::Test, test::MainWindowFixture {
    // Replaces the program's drive search with one that returns its own copy of the list, so the
    // result doesn't depend on the machine running the test. A test may call it again midway to
    // change the answer.
    void withDrives(QStringList drives) {
        t.program().shared<OpticalDrives>().find = [drives] { return drives; };
    }
};

// The 28 slider indices the random and custom panels are checked on: 21 to 34 and 47 to 60. The
// arrays are indexed by these numbers directly, so 35 to 46 must stay skipped rather than be
// closed up.
std::vector<int> frequencySlots() {
    std::vector<int> numbers;
    for (int i = 21; i <= 34; ++i)
        numbers.push_back(i);
    for (int i = 47; i <= 60; ++i)
        numbers.push_back(i);
    return numbers;
}

} // namespace

TEST_F(Commands, MasterStopSilencesEveryPanelAndKeepsItsSettings) {
    frmmain& m = main();
    Forms forms = f();
    writeTone(4);
    writeTone(9);
    writeTone(55);
    frmback& bank1 = forms.frmback();
    frmback& bank2 = forms.frmback2();
    bank1.Check[4].setValue(1);
    bank1.Check[9].setValue(1);
    bank1.ucSlider[4].setValue(200);
    bank2.Check[5].setValue(1);
    forms.frmbackbw().Check[3].setValue(1);
    forms.frmbackcustom().Check[2].setValue(1);
    // Each bank gets its own non-zero value, 41 for bank 1 up to 44 for bank 4, so the zeros
    // expected after the stop can only come from the stop.
    for (int bank = 1; bank <= 4; ++bank)
        for (int i : frequencySlots())
            forms.randomBank(bank).ucSlider[std::size_t(i)].setValue(40 + bank);
    for (int i : frequencySlots())
        forms.frmcustom().ucSlider[std::size_t(i)].setValue(90);
    forms.frmcustom().Show();
    m.ucSlider3.setValue(80);
    // Five switches are on, but only three tones were written, so three channels are expected.
    // This is an assertion because the count of 0 after the stop would prove nothing if no sound
    // had started.
    ASSERT_EQ(t.sound().GetChannelsPlaying(), 3);

    m.chameleonButton20_Click();

    EXPECT_EQ(t.sound().GetChannelsPlaying(), 0);
    // The loops cover the slots that were never switched on as well, so a stop that turned
    // something on would fail too. The bwaves panel has its own loop because it is checked to 16,
    // not 17.
    for (int k = 1; k <= 17; ++k) {
        EXPECT_EQ(bank1.Check[std::size_t(k)].Value(), 0);
        EXPECT_EQ(bank2.Check[std::size_t(k)].Value(), 0);
        EXPECT_EQ(forms.frmbackcustom().Check[std::size_t(k)].Value(), 0);
    }
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(forms.frmbackbw().Check[std::size_t(k)].Value(), 0);
    for (int i : frequencySlots()) {
        for (int bank = 1; bank <= 4; ++bank)
            EXPECT_EQ(forms.randomBank(bank).ucSlider[std::size_t(i)].value(), 0);
        EXPECT_EQ(forms.frmcustom().ucSlider[std::size_t(i)].value(), 0);
    }
    // The custom window was shown before the stop, so its being hidden here is the command's
    // doing.
    EXPECT_FALSE(forms.frmcustom().isVisible());
    EXPECT_EQ(bank1.ucSlider[4].value(), 200) << "volumes stay";
    EXPECT_EQ(m.ucSlider3.value(), 80) << "the master stays";

    // A slot switched on again plays again.
    bank1.Check[9].setValue(1);
    // The channel is looked up after the switch goes on again, since the one from before the stop
    // has ended and a new one may have been given.
    EXPECT_TRUE(t.sound().IsPlaying(bank1.slotChannel(9)));
}

TEST_F(Commands, VisualModeStartsSetTheMarksTheRemoteAndTheWindows) {
    frmmain& m = main();
    Forms forms = f();
    frmremote2& remote = forms.frmremote2();

    // Panoramic mode.
    v().SlideshowShowing = 2;
    // Both marks start at 2 and the remote is shown, so the zeros and the hidden remote below are
    // changes the command made and not the state it found.
    v().MainPageShowing = 2;
    remote.Show();
    m.XpBs23_Click();
    EXPECT_EQ(v().MainPageShowing, 0);
    EXPECT_EQ(v().SlideshowShowing, 0);
    EXPECT_FALSE(remote.isVisible());
    // isVisibleTo() tells whether the picture would show if the remote did. Plain isVisible()
    // would be false for all three pictures, because the remote itself has just been hidden.
    EXPECT_TRUE(remote.Picture3.isVisibleTo(&remote));
    EXPECT_FALSE(remote.Picture5.isVisibleTo(&remote));
    EXPECT_FALSE(remote.Picture2.isVisibleTo(&remote));
    EXPECT_EQ(remote.Width(), 5760);
    EXPECT_TRUE(forms.isLoaded(QStringLiteral("form999")));
    EXPECT_TRUE(v().PanoramicActive);
    EXPECT_FALSE(forms.Form1().isVisible());

    // The slideshow in the foreground closes the panoramic viewer.
    v().SlideshowShowing = 2;
    // The panoramic start zeroed the slideshow mark, so it was put back to 2 first. Only then does
    // finding 2 afterwards show that this command leaves it alone.
    m.XpBs15_Click();
    EXPECT_EQ(v().PanoramicShowing, 0);
    EXPECT_EQ(v().MainPageShowing, 0);
    EXPECT_EQ(v().SlideshowShowing, 2) << "left to the slideshow window";
    EXPECT_FALSE(forms.isLoaded(QStringLiteral("form999")));
    EXPECT_FALSE(v().PanoramicActive);
    EXPECT_TRUE(remote.Picture5.isVisibleTo(&remote));
    EXPECT_FALSE(remote.Picture3.isVisibleTo(&remote));
    EXPECT_TRUE(forms.Form1().isVisible());
    // windowState() is a set of flags, so the maximised bit is tested by itself and other bits may
    // be set beside it.
    EXPECT_TRUE(forms.Form1().windowState() & Qt::WindowMaximized);

    // In the background: the main window stands in front.
    v().PanoramicShowing = 2;
    // The previous command left the panoramic mark at 0. It was raised to 2 so that a command that
    // wrongly cleared it would be noticed.
    m.chameleonButton16_Click();
    EXPECT_EQ(v().MainPageShowing, 2);
    EXPECT_EQ(v().PanoramicShowing, 2) << "not this command's";
    EXPECT_TRUE(forms.Form1().isVisible());
    EXPECT_TRUE(m.isVisible());
}

TEST_F(Commands, TheCdPlayerOpensOnlyWithAnOpticalDrive) {
    frmmain& m = main();
    Forms forms = f();

    withDrives({});
    // The answer has to be queued before the click, because the message box is asked for while the
    // click handler runs.
    t.dialogs().answerMsgBox(vbOK);
    m.XpBs2_Click();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].title, "No CD Drive Detected.");
    EXPECT_EQ(t.dialogs().calls()[0].prompt,
              "No CD-Rom Drives were detected on your system. The CD player has been disabled.\r\n");
    EXPECT_EQ(t.dialogs().calls()[0].style, vbOKOnly);
    EXPECT_EQ(forms.frmremote2().Label4.Caption(), "No CD Drive");
    EXPECT_FALSE(forms.frmcd().isVisible());

    withDrives({QStringLiteral("/dev/sr0")});
    frmcd& cd = forms.frmcd();
    // Positions are in twips at 15 to the pixel, so this is 100 pixels across and 80 down, a place
    // that whole pixels hold exactly.
    cd.Move(1500, 1200);
    m.XpBs2_Click();
    frmmainmp3& mp3 = forms.frmmainmp3();
    EXPECT_TRUE(cd.isVisible());
    EXPECT_FALSE(mp3.isVisible()) << "placed, not shown";
    EXPECT_EQ(mp3.Left(), cd.Left());
    // The player goes 10 twips above the CD player's lower edge. That is less than a pixel, so the
    // position read back may be rounded, and the check allows one pixel either way.
    EXPECT_NEAR(mp3.Top(), cd.Top() + cd.Height() - 10, 15) << "one pixel is 15 twips";

    // "MP3" places it flush under the CD player and shows it.
    mp3.Move(0, 0);
    // The MP3 player was moved to the corner first, so the match below can't be left over from the
    // CD command. This placement has no 10-twip overlap and is compared exactly.
    m.XpBs8_Click();
    EXPECT_TRUE(mp3.isVisible());
    EXPECT_EQ(mp3.Left(), cd.Left());
    EXPECT_EQ(mp3.Top(), cd.Top() + cd.Height());

    // A maximised or minimised player is left where it is.
    mp3.Move(300, 300);
    mp3.setWindowState(Qt::WindowMaximized);
    // The position is read after maximising, since the change of state may itself move the window.
    // Both commands that place the player are then clicked, and neither may shift it.
    const int left = mp3.Left(), top = mp3.Top();
    m.XpBs8_Click();
    m.XpBs2_Click();
    EXPECT_EQ(mp3.Left(), left);
    EXPECT_EQ(mp3.Top(), top);
}

TEST_F(Commands, TheOpticalDriveSearchReadsTheKernelsDeviceTypes) {
    QTemporaryDir sys;
    // Lays out name/device/type under the temporary folder, as the search reads it. The file
    // closes when the lambda returns, so its text is on disk before the search. A failed ASSERT
    // leaves only the lambda, not the test.
    const auto device = [&](const char* name, const char* type) {
        QDir().mkpath(sys.path() + "/" + name + "/device");
        QFile file(sys.path() + "/" + name + "/device/type");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(type);
    };
    device("sda", "0\n");
    // sr1 is made before sr0, yet the result must list sr0 first. Type 5 is reported and type 0
    // isn't, and the line end after the number must not spoil the comparison.
    device("sr1", "5\n");
    device("sr0", "5\n");
    QDir().mkpath(sys.path() + "/sda1"); // a partition has no device type
    EXPECT_EQ(systemOpticalDrives(sys.path()), (QStringList{"/dev/sr0", "/dev/sr1"}));
    // A folder that doesn't exist gives an empty list, the same answer as a machine with no drive.
    EXPECT_TRUE(systemOpticalDrives(sys.path() + "/missing").isEmpty());
}

TEST_F(Commands, TheAlarmSwitchShowsItsStateAndOffStopsTheRinging) {
    frmmain& m = main();
    Forms forms = f();
    Alarm& alarm = forms.Alarm();
    alarm.Text1.setText(QStringLiteral("07"));
    alarm.Text2.setText(QStringLiteral("30"));

    m.xpbs28_Click();
    EXPECT_EQ(v().AlarmEnabled, "True");
    EXPECT_EQ(v().AlarmArmed, 1);
    EXPECT_EQ(m.LCD2.rowText(4), "07:30:00");
    EXPECT_EQ(forms.frmremote2().Label5.Caption(), "Alarm:07:30:00");
    // The two buttons take turns: xpbs27, which switches off, shows while the alarm is on, and
    // xpbs28, which switches on, shows while it is off.
    EXPECT_TRUE(m.xpbs27.isVisibleTo(&m));
    EXPECT_FALSE(m.xpbs28.isVisibleTo(&m));

    writeTone(4);
    const int sample = t.sound().Sample_Load(-1, (t.folder() + "/bin/4.isz").toStdString(), 0, 0, 0);
    // Gives the alarm a channel that is really playing, so that switching off has something to
    // stop. The button is enabled by hand for the same reason: its disabled state below must come
    // from the command.
    alarm.AlarmChannel = t.sound().PlaySound(-1, sample);
    ASSERT_TRUE(t.sound().IsPlaying(alarm.AlarmChannel));
    alarm.chameleonbutton1.setEnabled(true);

    m.xpbs27_Click();
    EXPECT_FALSE(t.sound().IsPlaying(alarm.AlarmChannel));
    EXPECT_EQ(v().AlarmEnabled, "False");
    EXPECT_EQ(v().AlarmArmed, 0);
    // The comparison is exact, so the trailing space belongs to the expected row.
    EXPECT_EQ(m.LCD2.rowText(4), "Disabled ");
    EXPECT_EQ(forms.frmremote2().Label5.Caption(), "Alarm:Off");
    EXPECT_FALSE(alarm.chameleonbutton1.isEnabled());
    EXPECT_TRUE(m.xpbs28.isVisibleTo(&m));
    EXPECT_FALSE(m.xpbs27.isVisibleTo(&m));
}

TEST_F(Commands, TheRecorderStartsFromTheProgramFolderOrTheUserIsTold) {
    frmmain& m = main();
    m.picturebutton3_Click();
    ASSERT_EQ(t.shell().started.size(), 1u);
    EXPECT_EQ(t.shell().started[0].program, t.folder() + "/recorder");
    EXPECT_TRUE(t.shell().started[0].arguments.isEmpty());
    EXPECT_EQ(t.shell().started[0].windowStyle, vbNormalFocus);
    EXPECT_TRUE(t.dialogs().calls().empty());

    // From here the shell reports that the start failed. The first half showed that a successful
    // start asks nothing, so the single dialog counted below belongs to this click.
    t.shell().startSucceeds = false;
    t.dialogs().answerMsgBox(vbOK);
    m.picturebutton3_Click();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].prompt,
              "The recorder could not be found. Please re-install the program.");
    EXPECT_EQ(t.dialogs().calls()[0].title, t.program().title());
    EXPECT_EQ(t.dialogs().calls()[0].style, vbOKOnly);
}

TEST_F(Commands, ToolWindowButtonsShowTheirWindows) {
    frmmain& m = main();
    Forms forms = f();
    // Each lambda names Form* as its result, so windows of different classes fit one table of
    // plain function pointers. The windows are fetched through them only after the click.
    const std::pair<chameleonButton*, Form* (*)(Forms&)> buttons[] = {
        {&m.chameleonbutton1, [](Forms& g) -> Form* { return &g.FRMOPTIONS(); }},
        {&m.chameleonButton12, [](Forms& g) -> Form* { return &g.Frmsoundindent(); }},
        {&m.chameleonButton17, [](Forms& g) -> Form* { return &g.Formfolderselect(); }},
        {&m.chameleonButton5, [](Forms& g) -> Form* { return &g.Alarm(); }},
        {&m.chameleonButton6, [](Forms& g) -> Form* { return &g.frmDemo(); }},
        {&m.xpbs10, [](Forms& g) -> Form* { return &g.Timers(); }},
        {&m.xpbs13, [](Forms& g) -> Form* { return &g.frmeffects(); }},
    };
    for (const auto& [button, window] : buttons) {
        // Calls the handler wired to the button, so a button left unconnected or tied to another
        // window fails here.
        button->onClick();
        EXPECT_TRUE(window(forms)->isVisible()) << button->Caption().toStdString();
    }
}

TEST_F(Commands, InfoTogglesTheNotesAndTypingNotesSuspendsTheHotkeys) {
    frmmain& m = main();
    EXPECT_FALSE(m.Picture13.isVisibleTo(&m)) << "closed, as its button is";
    EXPECT_TRUE(m.Text7.Text().startsWith("There is currently no information on this scenario."));
    // The value is set before the handler runs because the notes follow it: true opens them, false
    // closes them. The loop ends with them closed, which is why they are opened again below.
    for (bool pressed : {true, false}) {
        m.chameleonButton22.setValue(pressed);
        m.chameleonButton22.onClick();
        EXPECT_EQ(m.Picture13.isVisibleTo(&m), pressed);
    }

    m.Show();
    m.chameleonButton22.setValue(true);
    m.chameleonButton22_Click();
    // Qt gives keyboard focus only to a visible widget in the active window, so the window is
    // shown, the notes opened and the window activated before the editor asks for focus.
    QApplication::setActiveWindow(&m);
    m.Text7.editor()->setFocus();
    EXPECT_TRUE(v().HotkeysSuspended);
    m.combobox1.setFocus();
    EXPECT_FALSE(v().HotkeysSuspended);
}

TEST_F(Commands, ColoursComeFromTheSchemeAndABadValueEndsThePainting) {
    frmmain& m = main();
    // Each role holds a thousand times its number, so a wrong colour names the role it came from:
    // 11000 is role 11, 5000 is role 5.
    for (int role = 5; role <= 15; ++role)
        v().SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    m.Label300[3].setCaption(QStringLiteral("Rain"));
    m.Label300[4].setCaption(QStringLiteral("currently unassigned")); // differs in case only: assigned
    m.Command1_Click();

    // Presets 3 and 4 have captions that count as assigned and take role 11, both at rest and
    // under the pointer. Preset 0, whose caption wasn't touched, takes role 5.
    EXPECT_EQ(m.cmdpreset[3].BackColor(), 11000);
    EXPECT_EQ(m.cmdpreset[3].BackOver(), 11000);
    EXPECT_EQ(m.cmdpreset[4].BackColor(), 11000);
    EXPECT_EQ(m.cmdpreset[0].BackColor(), 5000);
    EXPECT_EQ(m.cmdpreset[0].BackOver(), 5000);
    for (chameleonButton* b : {&m.chameleonButton20, &m.chameleonButton11, &m.xpbs25}) {
        EXPECT_EQ(b->BackColor(), 5000);
        EXPECT_EQ(b->ForeColor(), 6000);
        EXPECT_EQ(b->BackOver(), 7000);
    }
    EXPECT_EQ(m.chameleonButton22.BackOver(), 5000) << "Info keeps its colour under the pointer";
    for (ucSlider* s : {&m.ucSlider1, &m.ucSlider3, &m.hscroll2}) {
        EXPECT_EQ(s->highlightcolor(), 14000);
        EXPECT_EQ(s->highlightcolorend(), 15000);
        EXPECT_EQ(s->backcolor(), 8000);
    }
    EXPECT_EQ(m.Label1.ForeColor(), 10000);
    EXPECT_EQ(m.Text7.BackColor(), 12000);
    EXPECT_EQ(m.Text7.ForeColor(), 13000);
    EXPECT_EQ(m.Picture1.palette().color(QPalette::Window), controlColor(8000));
    // This picture follows the LCD's backlight colour and not a scheme role of its own, so the
    // expected value is read from the display.
    EXPECT_EQ(m.Picture8.palette().color(QPalette::Window), controlColor(m.LCD1.colorbacklight()));

    // A damaged text colour ends the painting at its first use: what came before it (the sliders, the
    // first button's face) takes the scheme, the rest keeps the colours it had.
    v().SchemeColours[6] = QStringLiteral("dark grey");
    v().SchemeColours[5] = QStringLiteral("5555");
    v().SchemeColours[8] = QStringLiteral("8888");
    EXPECT_THROW(m.Command1_Click(), Error);
    // The sliders are painted before any text colour is needed and so have the new 8888. xpbs6 got
    // its new face, 5555, before its text colour failed; chameleonButton20 comes later and still
    // has 5000 and 6000 from the first painting.
    EXPECT_EQ(m.ucSlider1.backcolor(), 8888);
    EXPECT_EQ(m.xpbs6.BackColor(), 5555);
    EXPECT_EQ(m.chameleonButton20.BackColor(), 5000);
    EXPECT_EQ(m.chameleonButton20.ForeColor(), 6000);
}

TEST_F(Commands, ScreenshotsOfTheMainWindowInTwoSchemes) {
    frmmain& m = main();
    m.Label300[2].setCaption(QStringLiteral("Rain"));
    m.Command1_Click();
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(m.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/main-scheme-default.png")));
    // A dark scheme, roles 5 to 15, through the colour-scheme window.
    const char* dark[] = {"4210752", "15790320", "6316128", "2105376", "8421504", "14737632",
                          "33023",   "1052688",  "65280",   "3158064", "65535"};
    // The array starts at role 5, hence the offset: role 5 takes the first entry, 4210752, and
    // role 15 the eleventh, 65535. Adding a role means adding an entry.
    for (int role = 5; role <= 15; ++role)
        v().SchemeColours[std::size_t(role)] = QString::fromLatin1(dark[role - 5]);
    frmDemo& schemes = f().frmDemo();
    schemes.scombobox1.setListIndex(3);
    schemes.chameleonButton4_Click();
    EXPECT_TRUE(m.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/main-scheme-dark.png")));
}
