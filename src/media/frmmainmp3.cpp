#include "media/frmmainmp3.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmremote2.h"
#include "media/playerstack.h"
#include "platform/numbers.h"
#include "platform/program.h"

#include <QFileInfo>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {

const QString kMp3Settings = QStringLiteral("Settings21");
// The player's volume where the master slider stands at 0 (mute): silence.
constexpr int kSilent = -10000;

} // namespace

frmmainmp3::frmmainmp3(Program& program)
    : Form(program), MediaPlayer1(program.sound()), CommonDialog1(program, this) {
    setCaption(QStringLiteral("MP3 Player"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::Tool, true);
    resize(twipsToPixels(4410), twipsToPixels(1890));
    setForwardKeyDowns(true);

    Picture1.setParent(this);
    placeTwips(&Picture1, 30, 30, 4350, 1830);
    Picture1.setBorderStyle(0);

    LCD1.setParent(&Picture1);
    placeTwips(&LCD1, 60, 60, 4230, 720);
    LCD1.setLcdrow(3);
    LCD1.setLcdcol(24);

    slider1.setParent(&Picture1);
    placeTwips(&slider1, 60, 840, 4230, 240);
    slider1.onChange = [this] { slider1_Change(); };
    slider1.onRelease = [this] { slider1_Change(); };

    Label3.setParent(&Picture1);
    placeTwips(&Label3, 60, 1110, 270, 255);
    Label3.setCaption(QString(QChar(0x266B))); // a pair of notes
    Label3.setBackStyle(0);
    hscroll1.setParent(&Picture1);
    placeTwips(&hscroll1, 360, 1125, 3930, 240);
    hscroll1.setMax(5000);
    hscroll1.setMin(1);
    // The design's volume, the main window's MP3 slider's own: the first
    // touch of the player hands it to that slider.
    hscroll1.setValue(2500);
    hscroll1.onChange = [this] { hscroll1_Scroll(); };

    // The transport glyphs as symbols of the text font.
    struct Button {
        chameleonButton* button;
        const char16_t* caption;
        double left, width;
    };
    const Button buttons[] = {
        {&Command4, u"\u25C0\u25C0", 60, 405}, {&command7, u"\u25A0", 480, 405},
        {&cmdplay, u"\u25B6", 900, 405},       {&Command3, u"\u25B6\u25B6", 1320, 405},
        {&command5, u"\u23CF", 1740, 405},     {&optrnd, u"Random", 2220, 855},
        {&Check1, u"PL", 3090, 555},           {&chameleonbutton1, u"X", 3660, 630},
    };
    for (const Button& b : buttons) {
        b.button->setParent(&Picture1);
        placeTwips(b.button, b.left, 1440, b.width, 330);
        b.button->setCaption(QString::fromUtf16(b.caption));
    }
    optrnd.setCheckBoxBehaviour(true);
    Check1.setCheckBoxBehaviour(true);
    cmdplay.onClick = [this] { cmdplay_Click(); };
    command7.onClick = [this] { Command7_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    command5.onClick = [this] { command5_Click(); };
    Check1.onClick = [this] { Check1_Click(); };
    chameleonbutton1.onClick = [this] { chameleonbutton1_Click(); };

    lblTime.setParent(this);
    lblTime.hide();
    lblTime.setCaption(QStringLiteral("00:00"));

    MediaPlayer1.EndOfStream = [this] { MediaPlayer1_EndOfStream(); };
    MediaPlayer1.Error = [this] { MediaPlayer1_Error(); };
    MediaPlayer1.NotPlayable = [this] { MediaPlayer1_Error(); };
    // A file's measured length, when it differs from its header's, arrives after the start.
    MediaPlayer1.DurationChange = [this] { showLength(); };
    // The design's 1 ms is as often as the system allows; a display needs no more than this.
    Timer1.setInterval(15);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    Timer3.setInterval(0);

    m_drag =
        new WindowDrag(this, WindowDrag::Follow::WhileOptionThenRelease, [this] { return dragOption(); });
    m_drag->attach(&Picture1);
    Picture1.onMouseMove = [this](const MouseArgs&) { setCursor(Qt::ArrowCursor); };
    // After the drag's own release: the neighbours follow, whichever button it was.
    Picture1.onMouseUp = [this](const MouseArgs&) { dock(); };
    m_formDrag = new WindowDrag(this);
}

bool frmmainmp3::dragOption() {
    return forms(program()).FRMOPTIONS().Check3.Value() != 0;
}

void frmmainmp3::Form_Load() {
    // Opened on its own without a place of its own, the player opens over the main window.
    if (!restorePosition(kMp3Settings)) openCentredOver();
    // The scheme's display colours, when the colour-scheme window is up (loading it here would change the
    // order of the start-up); its broadcast brings them otherwise.
    Forms f(program());
    if (f.isLoaded(QStringLiteral("frmDemo"))) f.frmDemo().showSchemeOn(LCD1);
    slider1.setValue(0);
    // The main window's MP3 slider, restored from its saved state, speaks for the volume: take it before
    // the volume step passes this slider's value on.
    hscroll1.setValue(f.frmmain().hscroll2.value());
    hscroll1_Scroll();
    showTrack(QStringLiteral("No MP3 Selected"));
    Timer1.setEnabled(true);
}

void frmmainmp3::Form_Unload(int& Cancel) {
    (void)Cancel;
    Timer1.setEnabled(false);
    MediaPlayer1.Stop();
    storePosition(kMp3Settings);
}

void frmmainmp3::Form_Activate() {
    docolors();
}

void frmmainmp3::showTrack(const QString& name) {
    LCD1.write(name, 1);
    forms(program()).frmremote2().Label6.setCaption(name);
}

QString frmmainmp3::timeText(double seconds) {
    const int minutes = int(wholeNumber(seconds) / 60.0);
    const int rest = std::max(0, wholeNumber(seconds - 60.0 * minutes));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

int frmmainmp3::playerVolume(int volume, int master) {
    // The master slider at 0 is the program's mute; the division by it would fail.
    if (master <= 0) return kSilent;
    return std::min(0, wholeNumber(volume / (100.0 / master) - 5000.0));
}

bool frmmainmp3::selectAndStart(int index) {
    frmList& list = forms(program()).frmList();
    const int before = listStarts;
    list.list1.setListIndex(index); // the playlist starts what it selects
    list.List2.setListIndex(index);
    const QString path = list.List2.List(index);
    // The same entry selected again raises no selection event: start it here.
    const bool started = listStarts != before ? MediaPlayer1.isPlaying() && MediaPlayer1.FileName() == path
                                              : MediaPlayer1.setFileName(path);
    showTrack(list.list1.List(index));
    return started;
}

void frmmainmp3::cmdplay_Click() {
    frmList& list = forms(program()).frmList();
    list.List2.setListIndex(list.list1.ListIndex());
    const QString name = list.list1.Text();
    if (name.isEmpty()) {
        showTrack(QStringLiteral("No Track"));
        return;
    }
    MediaPlayer1.setFileName(list.List2.Text()); // a file that will not open is said, from the player
    showTrack(name);
    showLength();
}

void frmmainmp3::Command7_Click() {
    MediaPlayer1.Stop();
}

void frmmainmp3::Command3_Click() {
    frmList& list = forms(program()).frmList();
    const int count = list.list1.ListCount();
    if (count == 0) {
        MediaPlayer1.setFileName(QString());
        showTrack(QString());
        return;
    }
    if (optrnd.Value()) {
        program().Randomize();
        selectAndStart(std::min(count - 1, int(program().Rnd() * count)));
        return;
    }
    const int current = list.list1.ListIndex();
    if (current < count - 1) selectAndStart(current + 1); // after the last one: nothing
}

void frmmainmp3::Command4_Click() {
    frmList& list = forms(program()).frmList();
    const int count = list.list1.ListCount();
    if (count == 0) return;
    const int current = list.list1.ListIndex();
    selectAndStart(current >= 1 ? current - 1 : count - 1);
}

void frmmainmp3::command5_Click() {
    CommonDialog1.Filter = QStringLiteral("MP3 Files|*.mp3");
    CommonDialog1.FileName.clear();
    CommonDialog1.ShowOpen();
    const QString path = CommonDialog1.FileName;
    // A cancelled dialog keeps the playlist: it is emptied only once there is a file to put in it.
    if (path.isEmpty()) return;
    frmList& list = forms(program()).frmList();
    list.list1.Clear();
    list.List2.Clear();
    list.list1.AddItem(QFileInfo(path).fileName());
    list.List2.AddItem(path);
    selectAndStart(0);
    showLength();
}

void frmmainmp3::MediaPlayer1_EndOfStream() {
    frmList& list = forms(program()).frmList();
    const int count = list.list1.ListCount();
    if (count == 0) return;
    if (optrnd.Value()) {
        program().Randomize();
        const int k = std::min(count - 1, int(count * program().Rnd()));
        const int before = listStarts;
        list.list1.setListIndex(k);
        list.List2.setListIndex(k);
        const QString path = list.List2.List(k);
        if (path.isEmpty()) {
            program().MsgBox(QStringLiteral("This File Could Not Be Found."), vbOKOnly);
            return;
        }
        if (listStarts == before) MediaPlayer1.setFileName(path);
        if (!MediaPlayer1.Play()) return; // the player says so, and goes on from it
        showTrack(list.list1.List(k));
        showLength();
        return;
    }
    const int last = count - 1;
    if (list.list1.ListIndex() != last) {
        const int next = list.list1.ListIndex() + 1;
        // A track that cannot be played is said by the player, which goes on from it.
        if (!selectAndStart(next) || !MediaPlayer1.Play()) return;
    }
    // The automatic advance has just started the last entry: clear the selection, so that its end starts
    // the first one again (the list repeats). A last entry chosen any other way ends the play. The cleared
    // selection leaves the player alone.
    if (list.list1.ListIndex() == last) {
        list.list1.setListIndex(-1);
        list.List2.setListIndex(-1);
    }
    if (count == 1) list.list1.setListIndex(0); // a single entry repeats
}

void frmmainmp3::MediaPlayer1_Error() {
    program().MsgBox(QStringLiteral("There was an error attempting to play this MP3."),
                     vbOKOnly | vbInformation);
}

void frmmainmp3::slider1_Change() {
    if (m_settingRange) return;
    MediaPlayer1.setCurrentPosition(slider1.value());
}

void frmmainmp3::showLength() {
    m_settingRange = true;
    slider1.setMax(wholeNumber(MediaPlayer1.Duration()));
    m_settingRange = false;
}

void frmmainmp3::hscroll1_Scroll() {
    Forms f(program());
    f.frmmain().hscroll2.setValue(hscroll1.value());
    f.frmremote2().ctlscrollbar2.setValue(hscroll1.value());
    MediaPlayer1.setVolume(playerVolume(hscroll1.value(), f.frmmain().ucSlider3.value()));
}

void frmmainmp3::Timer1_Timer() {
    const QString text = timeText(MediaPlayer1.CurrentPosition());
    if (text == lblTime.Caption()) return;
    lblTime.setCaption(text);
    lblTime_Change();
}

void frmmainmp3::lblTime_Change() {
    LCD1.write(lblTime.Caption(), 3);
    forms(program()).frmremote2().Label14.setCaption(QStringLiteral("MP3 Time:") + lblTime.Caption());
}

void frmmainmp3::Check1_Click() {
    frmList& list = forms(program()).frmList();
    if (Check1.Value()) {
        dock();
        list.Show();
        keepPlayersOnScreen(program());
    } else {
        list.Hide();
    }
}

void frmmainmp3::dock() {
    Forms f(program());
    frmcd& cd = f.frmcd();
    if (!(cd.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        cd.Move(Left(), Top() - cd.Height() + 10);
    f.frmList().Move(Left(), Top() + Height());
    keepPlayersOnScreen(program());
}

void frmmainmp3::chameleonbutton1_Click() {
    Check1.setValue(true);
    Hide();
    forms(program()).frmList().Hide();
}

void frmmainmp3::mousePressEvent(QMouseEvent* event) {
    // The margin outside Picture1: the desktop's own window move, as a press on a title bar.
    if (!systemMove || !systemMove(this)) m_formDrag->press(event->globalPosition().toPoint());
    Form::mousePressEvent(event);
}

void frmmainmp3::mouseMoveEvent(QMouseEvent* event) {
    if (m_formDrag->dragging()) m_formDrag->move(event->globalPosition().toPoint());
    Form::mouseMoveEvent(event);
}

void frmmainmp3::mouseReleaseEvent(QMouseEvent* event) {
    if (m_formDrag->dragging()) m_formDrag->release(event->globalPosition().toPoint());
    Form::mouseReleaseEvent(event);
}

void frmmainmp3::docolors() {
    Forms f(program());
    ProgramValues& v = values(program());
    Label3.setForeColor(v.schemeColour(10));
    for (chameleonButton* b :
         {&command5, &cmdplay, &command7, &Command3, &Command4, &chameleonbutton1, &optrnd, &Check1}) {
        b->setForeColor(v.schemeColour(6));
        b->setBackColor(v.schemeColour(5));
        b->setBackOver(v.schemeColour(7));
    }
    // The playlist below copies the display's colours: they come first.
    f.frmDemo().showSchemeOn(LCD1);
    f.frmList().list1.setBackColor(LCD1.colorbacklight());
    const std::int64_t background = v.schemeColour(8);
    Picture1.setBackColor(background);
    for (ucSlider* s : {&slider1, &hscroll1}) {
        s->setBackcolor(background);
        s->setHighlightcolor(v.schemeColour(14));
        s->setHighlightcolorend(v.schemeColour(15));
    }
}

std::vector<QWidget*> frmmainmp3::keptInViewWith() {
    return playerStack(program(), this);
}

} // namespace ovalis
