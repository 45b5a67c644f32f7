// The main window's command row and its colours: the master stop, the
// visual-mode starts, the CD and MP3 players, the alarm switch, the recorder,
// the scenario notes, and the colour scheme applied to the window.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/opticaldrives.h"
#include "app/programvalues.h"
#include "media/Form1.h"
#include "media/form999.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "media/playerstack.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "scheduler/Alarm.h"

#include <QApplication>

#include <optional>

namespace ovalis {

void frmmain::wireCommands() {
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
    chameleonButton20.onClick = [this] { chameleonButton20_Click(); };
    xpbs15.onClick = [this] { XpBs15_Click(); };
    chameleonButton16.onClick = [this] { chameleonButton16_Click(); };
    xpbs23.onClick = [this] { XpBs23_Click(); };
    chameleonButton18.onClick = [this] { chameleonButton18_Click(); };
    xpbs2.onClick = [this] { XpBs2_Click(); };
    xpbs8.onClick = [this] { XpBs8_Click(); };
    picturebutton3.onClick = [this] { picturebutton3_Click(); };
    chameleonButton22.onClick = [this] { chameleonButton22_Click(); };

    // The notes panel comes up closed, as its "Info" button does.
    Picture13.hide();
    Text7.setMultiLine(true);
    Text7.setText(QStringLiteral("There is currently no information on this scenario. You can \n"
                                 "add your own notes about each scenario here if you wish. \n"));
    m_notesFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
        const auto inNotes = [this](QWidget* w) { return w && (w == &Text7 || Text7.isAncestorOf(w)); };
        if (inNotes(now) && !inNotes(before)) Text7_GotFocus();
        if (inNotes(before) && !inNotes(now)) Text7_LostFocus();
    });
}

// ---- Colours ------------------------------------------------------------------

namespace {

template <class Set> void paint(const std::optional<std::int64_t>& colour, Set set) {
    if (colour) set(*colour);
}

void paintSurface(QWidget& surface, std::optional<std::int64_t> colour) {
    paint(colour, [&](std::int64_t c) {
        setPaletteColor(&surface, QPalette::Window, c);
        surface.setAutoFillBackground(true);
    });
}

} // namespace

void frmmain::Command1_Click() {
    const ProgramValues& v = values(program());
    // A role that does not convert (a damaged state file) ends the routine there: what was painted before
    // keeps its new colour, the rest its old one.
    const auto role = [&v](int r) -> std::optional<std::int64_t> { return v.roleColour(r); };
    const std::optional<std::int64_t> backlight = LCD1.colorbacklight();
    const std::optional<std::int64_t> lit = LCD1.colorlcdon();

    paintSurface(Picture1, role(8));
    paintSurface(Frame2, role(8));
    paintSurface(Picture13, role(8));
    paintSurface(Picture8, backlight);
    paintSurface(Picture7, backlight);
    paintSurface(Frame1, backlight);
    paint(backlight, [&](std::int64_t c) { Shape5.setBackColor(c); });
    paint(role(9), [&](std::int64_t c) { Shape5.setBorderColor(c); });

    for (ucSlider* slider : {&ucSlider1, &ucSlider2, &ucSlider3, &ucSlider4, &ucSlider5, &hscroll2}) {
        paint(role(14), [&](std::int64_t c) { slider->setHighlightcolor(c); });
        paint(role(15), [&](std::int64_t c) { slider->setHighlightcolorend(c); });
        paint(role(8), [&](std::int64_t c) { slider->setBackcolor(c); });
    }

    const auto paintButton = [&](chameleonButton& button, int overRole) {
        paint(role(5), [&](std::int64_t c) { button.setBackColor(c); });
        paint(role(6), [&](std::int64_t c) { button.setForeColor(c); });
        paint(role(overRole), [&](std::int64_t c) { button.setBackOver(c); });
    };
    // clang-format off
    const std::initializer_list<chameleonButton*> pageButtons = {
        &xpbs6, &chameleonButton19, &xpbs37, &chameleonButton11, &xpbs200, &xpbs22};
    const std::initializer_list<chameleonButton*> scenarioButtons = {
        &chameleonButton4, &chameleonButton3, &chameleonButton15, &chameleonButton2, &chameleonButton9,
        &chameleonButton10, &xpbs24, &chameleonButton24, &chameleonButton14, &chameleonButton7};
    const std::initializer_list<chameleonButton*> commandButtons = {
        &chameleonButton20, &xpbs15, &chameleonButton16, &xpbs23, &chameleonButton18,
        &xpbs2, &xpbs8, &xpbs28, &xpbs27, &picturebutton3};
    const std::initializer_list<chameleonButton*> toolButtons = {
        &chameleonbutton1, &chameleonButton12, &chameleonButton17, &chameleonButton5,
        &chameleonButton6, &xpbs10, &xpbs13};
    const std::initializer_list<chameleonButton*> otherButtons = {
        &xpbs25, &chameleonButton23, &chameleonButton8, &chameleonButton13};
    // clang-format on
    for (const auto& group : {pageButtons, scenarioButtons, commandButtons, toolButtons, otherButtons})
        for (chameleonButton* button : group)
            paintButton(*button, 7);
    // "Info" and "Has Pan" keep their colour under the pointer.
    paintButton(chameleonButton22, 5);
    paintButton(chameleonButton21, 5);

    // Every preset first in the button colour, then the assigned ones in
    // the active colour. Their numbers take the button captions' colour, so
    // they stay readable on both faces whatever the scheme.
    for (chameleonButton& button : cmdpreset) {
        paint(role(5), [&](std::int64_t c) { button.setBackColor(c); });
        paint(role(6), [&](std::int64_t c) { button.setForeColor(c); });
    }
    for (std::size_t i = 0; i < cmdpreset.size(); ++i) {
        const bool assigned = Label300[i].Caption() != QLatin1String("Currently Unassigned");
        if (assigned) paint(role(11), [&](std::int64_t c) { cmdpreset[i].setBackColor(c); });
        paint(role(assigned ? 11 : 5), [&](std::int64_t c) { cmdpreset[i].setBackOver(c); });
    }

    for (Label* label : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label12, &Label6, &Label8})
        paint(role(10), [&](std::int64_t c) { label->setForeColor(c); });
    for (Label* caption : m_lcdCaptions)
        paint(lit, [&](std::int64_t c) { caption->setForeColor(c); });

    paint(role(12), [&](std::int64_t c) { Text7.setBackColor(c); });
    paint(role(13), [&](std::int64_t c) { Text7.setForeColor(c); });
    paint(role(12), [&](std::int64_t c) { combobox1.setBackColor(c); });
    paint(role(13), [&](std::int64_t c) { combobox1.setForeColor(c); });
    paint(role(5), [&](std::int64_t c) { combobox1.setBarBackColor(c); });
    paint(role(8), [&](std::int64_t c) { combobox1.setBarButtonColor(c); });
}

// ---- Master stop --------------------------------------------------------------

void frmmain::chameleonButton20_Click() {
    // Every panel is silenced through its own controls, in this order; a
    // panel not loaded yet is loaded, hidden, first. Volumes, pans, drift and
    // the players are left as they are.
    Forms f(program());
    const auto uncheck = [](auto& boxes, int last) {
        for (int k = 1; k <= last; ++k)
            boxes[std::size_t(k)].setValue(0);
    };
    uncheck(f.frmback().Check, 17);
    uncheck(f.frmback2().Check, 17);
    uncheck(f.frmbackbw().Check, 16);
    uncheck(f.frmbackcustom().Check, 17);
    // A random slot fires only below its frequency: at 0 it stays silent
    // until the user raises it again.
    for (int bank = 1; bank <= 4; ++bank) {
        frmrandommain& page = f.randomBank(bank);
        for (int i = 21; i <= 34; ++i)
            page.ucSlider[std::size_t(i)].setValue(0);
        for (int i = 47; i <= 60; ++i)
            page.ucSlider[std::size_t(i)].setValue(0);
        page.Command1_Click();
    }
    frmcustom& custom = f.frmcustom();
    custom.stopAll();
    custom.Hide();
}

// ---- Visual mode ----------------------------------------------------------------

void frmmain::SetRemoteWidth() {
    constexpr int kRemoteWidthTwips = 5760;
    frmremote2& remote = forms(program()).frmremote2();
    remote.Move(remote.Left(), remote.Top(), kRemoteWidthTwips, remote.Height());
}

namespace {

// The remote's option panels: slideshow, third panel, panoramic.
void showRemotePanels(frmremote2& remote, bool slideshow, bool panoramic) {
    remote.Picture5.setVisible(slideshow);
    remote.Picture2.setVisible(false);
    remote.Picture3.setVisible(panoramic);
}

} // namespace

void frmmain::XpBs15_Click() {
    // The slideshow in the foreground.
    ProgramValues& v = values(program());
    v.PanoramicShowing = 0;
    v.MainPageShowing = 0;
    program().registry().unload(QStringLiteral("form999"));
    showRemotePanels(forms(program()).frmremote2(), true, false);
    SetRemoteWidth();
    forms(program()).Form1().showOverTheScreen(Form1::Layer::Front);
}

void frmmain::chameleonButton16_Click() {
    // The slideshow behind the main window.
    values(program()).MainPageShowing = 2;
    program().registry().unload(QStringLiteral("form999"));
    showRemotePanels(forms(program()).frmremote2(), true, false);
    SetRemoteWidth();
    forms(program()).Form1().showOverTheScreen(Form1::Layer::Behind);
    Show();
}

void frmmain::XpBs23_Click() {
    // Panoramic mode.
    ProgramValues& v = values(program());
    Forms f(program());
    v.MainPageShowing = 0;
    v.SlideshowShowing = 0;
    f.frmremote2().Hide();
    SetRemoteWidth();
    showRemotePanels(f.frmremote2(), false, true);
    f.Form1().Command1_Click();
    // A viewer already up keeps its picture and its panning.
    if (!v.PanoramicActive) f.form999().LoadThePicture();
}

void frmmain::chameleonButton18_Click() {
    forms(program()).Form1().dochange();
}

// ---- Players --------------------------------------------------------------------

namespace {

// The MP3 player goes under the CD player unless it is minimised or
// maximised, and the playlist stays under the MP3 player, as when the CD
// player carries them along. `overlap`: twips the MP3 player tucks under the
// CD player's bottom edge.
void placeMp3UnderCd(Program& program, int overlap) {
    Forms f(program);
    frmmainmp3& mp3 = f.frmmainmp3();
    if (mp3.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    frmcd& cd = f.frmcd();
    mp3.Move(cd.Left(), cd.Top() + cd.Height() - overlap);
    f.frmList().Move(mp3.Left(), mp3.Top() + mp3.Height());
}

} // namespace

void frmmain::XpBs2_Click() {
    // The CD player opens only on a machine with an optical drive.
    if (cdDrives(program()).isEmpty()) {
        program().MsgBox(
            QStringLiteral(
                "No CD-Rom Drives were detected on your system. The CD player has been disabled.\r\n"),
            vbOKOnly, QStringLiteral("No CD Drive Detected."));
        forms(program()).frmremote2().Label4.setCaption(QStringLiteral("No CD Drive"));
        return;
    }
    forms(program()).frmcd().Show();
    placeMp3UnderCd(program(), 10);
    keepPlayersOnScreen(program());
}

void frmmain::XpBs8_Click() {
    // Until the CD player has a place the MP3 player opens on its own: at its
    // stored place, or over this window.
    if (!forms(program()).frmcd().awaitsFirstPlace()) placeMp3UnderCd(program(), 0);
    forms(program()).frmmainmp3().Show();
    keepPlayersOnScreen(program());
}

// ---- Alarm ------------------------------------------------------------------------

void frmmain::xpbs28_Click() {
    // Alarm on.
    xpbs27.show();
    xpbs28.hide();
    values(program()).AlarmEnabled = QStringLiteral("True");
    ShowAlarmStatus(program());
    values(program()).AlarmArmed = 1;
}

void frmmain::xpbs27_Click() {
    // Alarm off: whatever rings (or a test) stops.
    Forms f(program());
    ProgramValues& v = values(program());
    v.AlarmEnabled = QStringLiteral("False");
    xpbs27.hide();
    xpbs28.show();
    ShowAlarmStatus(program());
    Alarm& alarm = f.Alarm();
    alarm.chameleonbutton1.setEnabled(false);
    alarm.XpBs2_Click();
    // A count left running would switch off the alarm once armed again.
    alarm.stopCountdown();
    v.AlarmArmed = 0;
    LCD2.write(QStringLiteral("Disabled "), 4);
    f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:Off"));
}

// ---- Recorder, notes --------------------------------------------------------------

void frmmain::picturebutton3_Click() {
    if (!program().shell().startProgram(program().path(QStringLiteral("recorder")), {}, vbNormalFocus))
        program().MsgBox(QStringLiteral("The recorder could not be found. Please re-install the program."),
                         vbOKOnly);
}

void frmmain::chameleonButton22_Click() {
    Picture13.setVisible(chameleonButton22.Value());
}

void frmmain::Text7_GotFocus() {
    // Typing notes must not trigger the keyboard shortcuts.
    values(program()).HotkeysSuspended = true;
}

void frmmain::Text7_LostFocus() {
    values(program()).HotkeysSuspended = false;
}

} // namespace ovalis
