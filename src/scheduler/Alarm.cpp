#include "scheduler/Alarm.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/onscreen.h"
#include "media/frmremote2.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/textcodec.h"
#include "platform/windowdrag.h"
#include "scheduler/schedulerfiles.h"

#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <cstdio>

namespace ovalis {

namespace {

const QString kAlarmStateFile = QStringLiteral("alarm.tmp");

// The test plays above the library's top volume, which it takes as the top.
constexpr int kTestVolume = 3000;
// An auto-stop duration that is no number counts as the box's design value.
constexpr double kDefaultDuration = 60;

// A spin bar's number, "0" in front below 10.
QString twoDigits(int number) {
    const QString text = QString::number(number);
    return number < 10 ? QStringLiteral("0") + text : text;
}

} // namespace

Alarm::Alarm(Program& program) : Form(program), cd1(program, this) {
    buildControls();
}

void Alarm::buildControls() {
    setCaption(QStringLiteral("Alarm Clock"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(4920), twipsToPixels(5745));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    // Keys that reach the window go on to the hotkeys.
    setForwardKeyDowns(true);

    const auto place = placeOn;
    const auto button = [&](chameleonButton& b, const char* caption, const char* tip, double left, double top,
                            double width, void (Alarm::*click)()) {
        place(b, Picture1, left, top, width, 345);
        b.setCaption(QString::fromLatin1(caption));
        if (*tip) b.setToolTip(QString::fromLatin1(tip));
        b.onClick = [this, click] { (this->*click)(); };
    };
    const auto label = [&](ovalis::Label& l, const char* caption, double left, double top, double width) {
        place(l, Picture1, left, top, width, 255);
        l.setCaption(QString::fromLatin1(caption));
        l.setBackStyle(0);
        l.setWordWrap(false);
    };

    place(Picture1, *this, 0, 0, 4920, 5745);
    Picture1.setBorderStyle(0);
    struct Frame {
        int number;
        double top, height;
    };
    const Frame frames[] = {{2, 420, 855}, {3, 1350, 1065}, {4, 2490, 495}, {5, 3060, 1425}, {6, 4560, 615}};
    for (const Frame& fr : frames)
        place(Shape[std::size_t(fr.number)], Picture1, 120, fr.top, 4680, fr.height);
    place(Shape[7], Picture1, 30, 30, 4860, 5685);

    label(Label3, "Alarm Configuration", 120, 90, 3000);
    QFont bold = Label3.font();
    bold.setBold(true);
    Label3.setFont(bold);
    button(xpbs25, "X", "", 4440, 45, 360, &Alarm::Command3_Click);

    // The time, each number with its spin bar.
    label(Label1, "Set Alarm Time", 240, 510, 1800);
    for (TextBox* box : {&Text1, &Text2}) {
        box->setText(QStringLiteral("00"));
        box->setAlignment(2);
    }
    place(Text1, Picture1, 240, 810, 495, 375);
    place(VScroll1, Picture1, 750, 810, 240, 375);
    place(Text2, Picture1, 1140, 810, 495, 375);
    place(VScroll2, Picture1, 1650, 810, 240, 375);
    VScroll1.setMax(23);
    VScroll2.setMax(59);
    Text1.onChange = [this] { checkalarms(); };
    Text2.onChange = [this] { checkalarms(); };
    VScroll1.onChange = [this] { VScroll1_Change(); };
    VScroll2.onChange = [this] { VScroll2_Change(); };
    button(chameleonbutton1, "Stop Alarm", "", 3240, 810, 1440, &Alarm::chameleonbutton1_Click);
    chameleonbutton1.setEnabled(false);

    // How long it plays.
    label(Label4, "Play alarm for                    secs", 240, 1470, 3600);
    // The duration box sits in the caption's gap of blanks; wider blanks make
    // room for it in our font.
    QFont gap = Label4.font();
    gap.setWordSpacing(2);
    Label4.setFont(gap);
    place(scombobox1, Picture1, 1545, 1425, 855, 330);
    scombobox1.setText(QStringLiteral("60"));
    place(Label2, Picture1, 6000, 0, 600, 255);
    Label2.setCaption(QStringLiteral("Secs"));
    Label2.hide();
    place(Check1, Picture1, 240, 1830, 4440, 255);
    Check1.setCaption(QStringLiteral("Repeat alarm continuously"));
    place(Check4, Picture1, 240, 2100, 4440, 255);
    Check4.setCaption(QStringLiteral("Fade in alarm volume"));
    Check1.onClick = [this] { Check1_Click(); };
    Check1.setValue(1);
    scombobox1.setEnabled(false);

    label(Label5, "Max Alarm Volume", 240, 2610, 1650);
    place(hscroll2, Picture1, 1980, 2610, 2700, 285);
    hscroll2.setMax(255);
    hscroll2.setValue(100);
    hscroll2.onChange = [this] { hscroll2_Change(); };

    // The sound.
    button(Command1, "Choose Alarm", "Select an alarm sound from disk", 240, 3180, 1440,
           &Alarm::Command1_Click);
    button(xpbs2, "Stop Test", "", 1740, 3180, 1440, &Alarm::XpBs2_Click);
    button(xpbs1, "Test Alarm", "Listen to the current alarm", 1740, 3180, 1440, &Alarm::xpbs1_Click);
    xpbs2.hide();
    button(config, "Use Default", "Use the default alarm sound", 3240, 3180, 1440, &Alarm::config_Click);
    place(wavname, Picture1, 240, 3660, 4440, 675);
    wavname.setToolTip(QStringLiteral("Current File to be played"));
    wavname.setWordWrap(true);
    wavname.setFrameShape(QFrame::Box);
    wavname.setBackColor(RGB(255, 255, 255));
    wavname.setForeColor(RGB(0, 0, 0));

    // What happens in place of the sound.
    place(Check2, Picture1, 240, 4620, 4440, 255);
    Check2.setCaption(QStringLiteral("Close program when alarm time is reached "));
    place(Check3, Picture1, 240, 4890, 4440, 255);
    Check3.setCaption(QStringLiteral("Shutdown computer when alarm time is reached "));
    Check2.onClick = [this] { Check2_Click(); };
    Check3.onClick = [this] { Check3_Click(); };

    button(Command3, "Close", "", 3360, 5265, 1320, &Alarm::Command3_Click);

    Timer1.setInterval(1000);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    Timer3.setInterval(50);
    Timer3.setEnabled(false);
    Timer3.onTimer = [this] { Timer3_Timer(); };
    Timercountdown.setInterval(1000);
    Timercountdown.setEnabled(false);
    Timercountdown.onTimer = [this] { Timercountdown_Timer(); };

    // The window follows the mouse while the option says so, and lands where
    // the button is let go.
    m_drag = new WindowDrag(this, WindowDrag::Follow::WhileOptionThenRelease,
                            [this] { return forms(program()).FRMOPTIONS().Check3.Value() == 1; });
    m_drag->attach(&Picture1);
    Picture1.setCursor(Qt::ArrowCursor);
    setCursor(Qt::ArrowCursor);
}

QString Alarm::defaultSound() const {
    // The folder's name is matched on the disk, the file's is the installation's own and is not looked at:
    // the alarms folder may be a link into a share, and this window loads with the main window.
    return program().path(QStringLiteral("config/alarms")) + QStringLiteral("/default.wav");
}

// ---- Load and unload ----------------------------------------------------------

void Alarm::Form_Load() {
    Program& p = program();
    // Where it was closed, kept on the screen (it once came back 500 twips
    // lower at every start).
    resumeNext([&] {
        if (!restorePosition(QStringLiteral("Settings1"))) openCentredOver();
    });
    resumeNext([&] { setWindowIcon(forms(p).frmmain().windowIcon()); });
    cd1.FileName = defaultSound();
    MyFileName = cd1.FileName;
    wavname.setCaption(MyFileName);
    for (const char* item : {"10", "30", "60", "120", "300", "600"})
        scombobox1.AddItem(QString::fromLatin1(item));

    const QString stateFile = p.path(kAlarmStateFile);
    if (!FileExists(stateFile)) return;
    AlarmFile saved;
    resumeNext([&] { saved = AlarmFile::read(stateFile); });
    // Each step that cannot be applied is passed over.
    if (saved.hour) Text1.setText(*saved.hour);
    if (saved.minute) Text2.setText(*saved.minute);
    // The spin bars to the numbers' places; a text that is no number leaves them.
    const auto spinTo = [](VScrollBar& bar, int top, const std::optional<QString>& text) {
        bool ok = false;
        const int number = text ? text->trimmed().toInt(&ok) : 0;
        if (ok) resumeNext([&] { bar.setValue(top - number); });
    };
    spinTo(VScroll1, 23, saved.hour);
    spinTo(VScroll2, 59, saved.minute);
    if (saved.durationItem)
        resumeNext([&] {
            scombobox1.setListIndex(*saved.durationItem);
            // No entry chosen (the last run's duration was typed): the box is empty, not the design's "60".
            if (*saved.durationItem == -1) scombobox1.setText(QString());
        });
    if (saved.repeat) resumeNext([&] { Check1.setValue(*saved.repeat); });
    if (saved.fadeIn) resumeNext([&] { Check4.setValue(*saved.fadeIn); });
    if (saved.volume) hscroll2.setValue(*saved.volume);
    // Fields 5 and 6 (close, shut down) are not applied: both start clear.
    if (saved.sound) wavname.setCaption(*saved.sound);
}

void Alarm::Form_Unload(int& Cancel) {
    (void)Cancel;
    resumeNext([&] { storePosition(QStringLiteral("Settings1")); });
    AlarmFile state;
    state.durationItem = qint16(scombobox1.ListIndex());
    state.repeat = qint16(Check1.Value());
    state.fadeIn = qint16(Check4.Value());
    state.volume = hscroll2.value();
    state.closeProgram = qint16(Check2.Value());
    state.shutDown = qint16(Check3.Value());
    state.sound = wavname.Caption();
    state.hour = Text1.Text();
    state.minute = Text2.Text();
    const QString path = program().path(kAlarmStateFile);
    try {
        state.write(path);
    } catch (const Error& error) {
        reportSaveFailure(
            program(), path, error,
            QStringLiteral("The alarm could not save %1; the copy saved before stays as it was.")
                .arg(kAlarmStateFile));
    }
}

void Alarm::Form_Activate() {
    docolors();
}

// ---- The clock check and the sound ----------------------------------------------

void Alarm::Timer1_Timer() {
    // Every second since the last tick is looked at once, so a late tick
    // never skips the alarm's second.
    m_seconds.walk(program().clock().now(), [this](const QDateTime& second) {
        if (m_ended || values(program()).AlarmArmed != 1) return;
        if (Text1.Text() + u':' + Text2.Text() + QStringLiteral(":00") != clockText(second)) return;
        if (ENABLEALARM_Click()) {
            m_ended = true;
            return;
        }
        startSound();
    });
}

bool Alarm::ENABLEALARM_Click() {
    if (Check3.Value() == 1) {
        shutDown();
        return true;
    }
    if (Check2.Value() == 1) {
        // Through the exit routine, so the run's state files are written.
        forms(program()).frmmain().xpbs25_Click();
        return true;
    }
    return false;
}

void Alarm::shutDown() {
    Program& p = program();
    const QString command =
        p.GetSetting(p.exeName(), QStringLiteral("Options"), QString::fromLatin1(kShutdownKey),
                     QString::fromLatin1(kDefaultShutdown));
    // The run's files first, then the command, then the end (which the exit
    // routine has asked the event loop for).
    forms(p).frmmain().xpbs25_Click();
    // The setting is split into the program and its arguments and started
    // without a command interpreter, so nothing in it is read as shell syntax.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) {
        std::fprintf(stderr, "ovalis6: no shut-down command is set\n");
        return;
    }
    const QString program = words.takeFirst();
    if (!p.shell().startProgram(program, words, vbMinimizedFocus))
        std::fprintf(stderr, "ovalis6: the shut-down command \"%s\" could not be started\n",
                     qPrintable(command));
}

int Alarm::playAlarmFile() {
    SoundLibrary& sound = program().sound();
    const int sample =
        sound.Sample_Load(FSOUND_FREE, fileNameBytes(wavname.Caption()).toStdString(), FSOUND_NORMAL, 0, 0);
    // A file that cannot be read plays nothing; the rest goes on as if it did.
    AlarmChannel = sound.PlaySound(FSOUND_FREE, sample);
    return AlarmChannel;
}

void Alarm::startSound() {
    Program& p = program();
    SoundLibrary& sound = p.sound();
    Forms f(p);
    // A test still sounding stops first, so every sound stays stoppable.
    if (testSounding()) XpBs2_Click();
    if (Check4.Value() == 1) {
        FadeTarget = qint16(hscroll2.value());
        hscroll2.setValue(0);
        if (FadeTarget > 0) Timer3.setEnabled(true);
    }
    f.frmmain().LCD2.write(QStringLiteral("Alarm Playing"), 4);
    resumeNext([&] { f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:Playing")); });
    playAlarmFile();
    sound.SetVolume(AlarmChannel, hscroll2.value());
    sound.SetLoopMode(AlarmChannel, FSOUND_LOOP_NORMAL);
    chameleonbutton1.setEnabled(true);
    if (Check1.Value() != 1) {
        // Each alarm counts its own seconds.
        CountdownSeconds = 0;
        Timercountdown.setEnabled(true);
    }
    values(p).AlarmArmed = 0;
}

void Alarm::Timer3_Timer() {
    hscroll2.setValue(hscroll2.value() + 1);
    program().sound().SetVolume(AlarmChannel, hscroll2.value());
    // Reaching or passing the target ends the fade (the user may have moved
    // the slider above it, or it is at its top).
    if (hscroll2.value() >= FadeTarget || hscroll2.value() >= hscroll2.max()) Timer3.setEnabled(false);
}

double Alarm::duration() const {
    bool ok = false;
    const double seconds = QLocale::c().toDouble(scombobox1.Text().trimmed(), &ok);
    return ok ? seconds : kDefaultDuration;
}

void Alarm::Timercountdown_Timer() {
    CountdownSeconds = qint16(CountdownSeconds + 1);
    if (!(CountdownSeconds > duration())) return;
    Program& p = program();
    Forms f(p);
    ProgramValues& v = values(p);
    chameleonbutton1.setEnabled(false);
    p.sound().StopSound(AlarmChannel);
    f.frmmain().LCD2.write(QStringLiteral("Disabled "), 4);
    resumeNext([&] { f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:Off")); });
    v.AlarmEnabled = QStringLiteral("False");
    v.AlarmArmed = 0;
    ShowAlarmStatus(p);
    CountdownSeconds = 0;
    Timercountdown.setEnabled(false);
}

void Alarm::stopCountdown() {
    Timercountdown.setEnabled(false);
    CountdownSeconds = 0;
}

void Alarm::chameleonbutton1_Click() {
    Program& p = program();
    ProgramValues& v = values(p);
    stopCountdown();
    v.AlarmEnabled = QStringLiteral("False");
    ShowAlarmStatus(p);
    v.AlarmArmed = 0;
    chameleonbutton1.setEnabled(false);
    p.sound().StopSound(AlarmChannel);
}

void Alarm::XpBs2_Click() {
    // Stops the sound only: the alarm stays as it is, armed or not.
    program().sound().StopSound(AlarmChannel);
    xpbs1.show();
    xpbs2.hide();
}

void Alarm::xpbs1_Click() {
    SoundLibrary& sound = program().sound();
    sound.StopSound(AlarmChannel);
    playAlarmFile();
    sound.SetLoopMode(AlarmChannel, FSOUND_LOOP_NORMAL);
    sound.SetVolume(AlarmChannel, kTestVolume);
    xpbs1.hide();
    xpbs2.show();
}

// ---- Time, options and sound file -------------------------------------------------

void Alarm::checkalarms() {
    Program& p = program();
    if (values(p).AlarmEnabled == QLatin1String("True")) {
        ShowAlarmStatus(p);
        return;
    }
    Forms f(p);
    f.frmmain().LCD2.write(QStringLiteral("Disabled"), 4);
    resumeNext([&] { f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:Off")); });
}

void Alarm::VScroll1_Change() {
    // The bars run upside down: the upper arrow raises the number.
    Text1.setText(twoDigits(23 - VScroll1.Value()));
}

void Alarm::VScroll2_Change() {
    Text2.setText(twoDigits(59 - VScroll2.Value()));
}

void Alarm::hscroll2_Change() {
    program().sound().SetVolume(AlarmChannel, hscroll2.value());
}

void Alarm::Check1_Click() {
    foreverMark = Check1.Value() == 1;
    scombobox1.setEnabled(Check1.Value() != 1);
}

void Alarm::Check2_Click() {
    if (Check2.Value() == 1) Check3.setValue(0);
}

void Alarm::Check3_Click() {
    if (Check3.Value() == 1) Check2.setValue(0);
}

void Alarm::Command1_Click() {
    program().sound().StopSound(AlarmChannel);
    const QString before = cd1.FileName;
    cd1.InitDir = program().path(QStringLiteral("config/alarms"));
    cd1.Filter = QStringLiteral("All Supported Samples (*.wav, *.mp3, *.ogg, *.wma)|*.wav;*.ogg;*.mp3;*.wma");
    cd1.ShowOpen();
    // A cancelled dialog changes nothing.
    if (cd1.FileName.isEmpty()) {
        cd1.FileName = before;
        return;
    }
    MyFileName = cd1.FileName;
    wavname.setCaption(MyFileName);
}

void Alarm::config_Click() {
    wavname.setCaption(defaultSound());
}

void Alarm::Command3_Click() {
    Hide();
}

// ---- Colours and caption -------------------------------------------------------------

void Alarm::docolors() {
    Program& p = program();
    const ProgramValues& v = values(p);
    const auto role = [&v](int r) { return v.schemeColour(r); };
    const std::int64_t back = fromQColor(forms(p).frmmain().Picture1.palette().color(QPalette::Window));

    hscroll2.setHighlightcolor(role(14));
    hscroll2.setHighlightcolorend(role(15));
    hscroll2.setBackcolor(back);
    Picture1.setBackColor(back);
    for (CheckBox* c : {&Check1, &Check2, &Check3, &Check4}) {
        c->setBackColor(back);
        c->setForeColor(role(10));
    }
    scombobox1.setBackColor(role(12));
    scombobox1.setForeColor(role(13));
    for (ovalis::Label* l : {&Label1, &Label2, &Label3, &Label4, &Label5})
        l->setForeColor(role(10));
    wavname.setBackColor(role(12));
    wavname.setForeColor(role(13));
    for (TextBox* t : {&Text1, &Text2}) {
        t->setForeColor(role(13));
        t->setBackColor(role(12));
    }
    for (chameleonButton* b : {&Command1, &config, &xpbs1, &xpbs2, &chameleonbutton1, &Command3, &xpbs25}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        if (b != &xpbs25) b->setBackOver(role(7));
    }
    // Under the pointer the "X" shows the desktop's button face, on which the scheme's button text may not
    // show (a dark scheme's light text on a light face): its caption there is the desktop's button text.
    xpbs25.setForeOver(vbButtonText);
    for (int n = 2; n <= 7; ++n)
        Shape[std::size_t(n)].setBorderColor(role(9));
}

void Alarm::updateCaption() {
    // Minimised, the task bar shows the time it was minimised at.
    setCaption(isMinimized() ? program().clock().now().time().toString(QStringLiteral("h:mm AP"))
                             : QStringLiteral("Alarm Clock"));
}

void Alarm::changeEvent(QEvent* event) {
    Form::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) updateCaption();
}

void Alarm::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    updateCaption();
}

// ---- The alarm on the main window and the remote ---------------------------------------

void ShowAlarmStatus(Program& program) {
    Forms f(program);
    frmmain& main = f.frmmain();
    if (values(program).AlarmEnabled == QLatin1String("False")) {
        main.xpbs27.hide();
        main.xpbs28.show();
        return;
    }
    Alarm& alarm = f.Alarm();
    const QString time = alarm.Text1.Text() + u':' + alarm.Text2.Text() + QStringLiteral(":00");
    main.LCD2.write(time, 4);
    f.frmremote2().Label5.setCaption(QStringLiteral("Alarm:") + time);
    main.xpbs28.hide();
    main.xpbs27.show();
}

} // namespace ovalis
