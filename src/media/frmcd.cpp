#include "media/frmcd.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/opticaldrives.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "media/frmList.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "media/playerstack.h"
#include "platform/cd/cdaudio.h"
#include "platform/program.h"
#include "platform/windowdrag.h"

#include <QFontMetrics>
#include <QMouseEvent>

namespace ovalis {

namespace {

const QString kCdSettings = QStringLiteral("Settings12");
// The drive buttons' row: the first button's place; each further one follows on its right.
constexpr double kDriveLeft = 2220, kDriveWidth = 1035;
constexpr double kButtonTop = 1110, kButtonHeight = 330;

// The reply read as a whole number, as the window takes a track count; nothing when it holds none.
std::optional<int> number(const QString& reply) {
    bool ok = false;
    const int n = reply.section(QChar(0), 0, 0).trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool normalState(const QWidget& w) {
    return !(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

} // namespace

frmcd::frmcd(Program& program) : Form(program) {
    setCaption(QStringLiteral("CD Player"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::Tool, true);
    resize(twipsToPixels(4410), twipsToPixels(1890));
    setForwardKeyDowns(true);
    setMouseTracking(true);

    Picture2.setParent(this);
    placeTwips(&Picture2, 0, 0, 4410, 285);
    Picture2.setBorderStyle(0);
    Label3.setParent(&Picture2);
    placeTwips(&Label3, 90, 30, 2400, 225);
    Label3.setCaption(QStringLiteral("CD Player"));
    Label3.setBackStyle(0);
    Label3.setAttribute(Qt::WA_TransparentForMouseEvents); // a press on it is a press on the strip
    r1.setParent(&Picture2);
    placeTwips(&r1, 3750, 45, 270, 195);
    command7.setParent(&Picture2);
    placeTwips(&command7, 4065, 45, 285, 195);
    command7.setCaption(QStringLiteral("X"));
    r1.onClick = [this] { hide_Click(); };
    command7.onClick = [this] { hide_Click(); };

    LCD1.setParent(this);
    placeTwips(&LCD1, 60, 345, 4290, 720);
    LCD1.setLcdrow(3);
    LCD1.setLcdcol(26);

    // The transport glyphs as symbols of the text font; play and pause share a place. Fonts without the
    // media symbols (DejaVu has no previous, next or pause) get them built from plain shapes.
    struct Button {
        chameleonButton* button;
        const char16_t* symbol;
        const char16_t* fallback;
        double left;
    };
    const Button buttons[] = {
        {&Command1, u"\u23EE", u"\u25AE\u25C0", 60},  {&Command2, u"\u25B6", u"\u25B6", 480},
        {&Command4, u"\u23F8", u"\u25AE\u25AE", 480}, {&Command3, u"\u25A0", u"\u25A0", 900},
        {&command6, u"\u23CF", u"\u23CF", 1320},      {&picturebutton3, u"\u23ED", u"\u25B6\u25AE", 1740},
    };
    for (const Button& b : buttons) {
        b.button->setParent(this);
        placeTwips(b.button, b.left, kButtonTop, 405, kButtonHeight);
        const QString symbol = QString::fromUtf16(b.symbol);
        const bool inFont = QFontMetrics(b.button->font()).inFontUcs4(symbol.toUcs4().front());
        b.button->setCaption(inFont ? symbol : QString::fromUtf16(b.fallback));
    }
    Command1.onClick = [this] { Command1_Click(); };
    Command2.onClick = [this] { Command2_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    command6.onClick = [this] { Command6_Click(); };
    picturebutton3.onClick = [this] { PictureButton3_Click(); };
    addDriveButton(0);

    hscroll1.setParent(this);
    placeTwips(&hscroll1, 60, 1545, 4290, 255);
    hscroll1.onChange = [this] { hscroll1_Scroll(); };

    Timer1.setInterval(1000);
    Timer1.onTimer = [this] { Timer1_Timer(); };

    m_stripDrag =
        new WindowDrag(this, WindowDrag::Follow::WhileOptionThenRelease, [this] { return dragOption(); });
    m_stripDrag->attach(&Picture2);
    Picture2.onMouseDown = [this](const MouseArgs&) { setCursor(Qt::ArrowCursor); };
    // After the drag's own release, whichever button it was.
    Picture2.onMouseUp = [this](const MouseArgs&) { carryAlongStrip(); };
    m_backgroundDrag = new WindowDrag(this);
}

frmcd::~frmcd() = default;

bool frmcd::dragOption() {
    return forms(program()).FRMOPTIONS().Check3.Value() != 0;
}

chameleonButton& frmcd::addDriveButton(int index) {
    cd.resize(std::max(cd.size(), std::size_t(index) + 1));
    cd[std::size_t(index)] = std::make_unique<chameleonButton>(this);
    chameleonButton& b = *cd[std::size_t(index)];
    placeTwips(&b, kDriveLeft, kButtonTop, kDriveWidth, kButtonHeight);
    b.onClick = [this, index] { cd_Click(index); };
    return b;
}

int frmcd::mciSendString(const QString& command, QString* reply) {
    return cdAudio(program()).mciSendString(command, reply);
}

void frmcd::Form_Load() {
    // Without a place of its own the player opens over the main window, where the user is looking.
    if (!restorePosition(kCdSettings)) openCentredOver();
    Forms f(program());
    // The scheme's display colours, when the colour-scheme window is up (loading it here would change the
    // order of the start-up); its broadcast brings them otherwise.
    if (f.isLoaded(QStringLiteral("frmDemo"))) f.frmDemo().showSchemeOn(LCD1);
    Detect_CDs();
    CdAudio& audio = cdAudio(program());
    if (!audio.openLine())
        program().MsgBox(QStringLiteral("Could not access the CD-ROM mixer line."), vbOKOnly);
    m_volumeControl = audio.lineOpen();
    // The main window's CD slider, restored from its saved state, speaks for the volume: take it before the
    // volume step passes this slider's value on.
    hscroll1.setValue(f.frmmain().ucSlider4.value());
    hscroll1_Scroll();
    Timer1.setEnabled(true);
}

void frmcd::Form_Unload(int& Cancel) {
    (void)Cancel;
    Timer1.setEnabled(false);
    storePosition(kCdSettings);
    mciSendString(QStringLiteral("stop cd"));
    mciSendString(QStringLiteral("close cd"));
    mciSendString(QStringLiteral("close all"));
}

void frmcd::Form_Activate() {
    docolors();
}

void frmcd::Detect_CDs() {
    const QStringList drives = cdDrives(program());
    for (const QString& drive : drives) {
        if (cd[0]->Caption().isEmpty()) {
            // The first drive: opened at once, its button needed only beside others.
            cd[0]->setCaption(drive);
            cd[0]->setToolTip(drive);
            cd[0]->hide();
            currentDrive = drive;
            continue;
        }
        ++driveButtonCount;
        const chameleonButton& before = *cd[std::size_t(driveButtonCount - 1)];
        chameleonButton& b = addDriveButton(driveButtonCount);
        b.setCaption(drive);
        b.setToolTip(drive);
        b.move(before.x() + before.width(), before.y());
        b.show();
        cd[0]->show();
    }
    UpDate_Cds();
    Command4_Click();
}

void frmcd::UpDate_Cds() {
    mciSendString(QStringLiteral("open  ") + currentDrive +
                  QStringLiteral(" type cdaudio alias cd wait shareable"));
    mciSendString(QStringLiteral("set cd Time format tmsf"));
    LCD1.write(QString(), 2);
    LCD1.write(QStringLiteral("Current Drive = ") + currentDrive, 2);
    Command4_Click();
}

void frmcd::cd_Click(int index) {
    mciSendString(QStringLiteral("stop cd"));
    mciSendString(QStringLiteral("close cd"));
    currentDrive = cd[std::size_t(index)]->Caption();
    UpDate_Cds();
}

void frmcd::Command2_Click() {
    mciSendString(QStringLiteral("play cd"));
    Command4.show();
    Command2.hide();
}

void frmcd::Command4_Click() {
    mciSendString(QStringLiteral("pause cd wait"));
    Command4.hide();
    Command2.show();
}

void frmcd::Command3_Click() {
    Command2.show();
    Command4.hide();
    mciSendString(QStringLiteral("stop cd wait"));
    LCD1.write(QStringLiteral("CD Stopped"), 1);
    forms(program()).frmremote2().Label4.setCaption(QStringLiteral(" CD Stopped"));
    mciSendString(QStringLiteral("seek cd to 1 wait"));
}

void frmcd::Command6_Click() {
    QString reply;
    mciSendString(QStringLiteral("set cd door open wait"), &reply);
    LCD1.write(QStringLiteral("CD Ejected"), 1);
    forms(program()).frmremote2().Label4.setCaption(QStringLiteral(" CD Ejected"));
}

void frmcd::stepTrack(int direction, const QString& failure) {
    QString reply;
    mciSendString(QStringLiteral("status cd current track"), &reply);
    const std::optional<int> current = number(reply);
    mciSendString(QStringLiteral("status cd number of tracks wait"), &reply);
    const std::optional<int> count = number(reply);
    if (!current || !count) {
        LCD1.write(QString(), 1);
        LCD1.write(failure, 1);
        return;
    }
    mciSendString(QStringLiteral("status cd mode"), &reply);
    const bool playing = reply.left(7) == QLatin1String("playing");
    int target;
    if (direction < 0)
        target = *current == 1 ? *count : *current - 1;
    else
        target = *current == *count ? 1 : *current + 1;
    mciSendString((playing ? QStringLiteral("play cd from ") : QStringLiteral("seek cd to ")) +
                      QString::number(target),
                  &reply);
}

void frmcd::Command1_Click() {
    stepTrack(-1, QStringLiteral("Please insert a CD"));
}

void frmcd::PictureButton3_Click() {
    stepTrack(+1, QStringLiteral("No Audio CDs Found"));
}

void frmcd::Timer1_Timer() {
    QString reply;
    mciSendString(QStringLiteral("status cd media present"), &reply);
    if (reply.left(4) != QLatin1String("true")) return;
    mciSendString(QStringLiteral("status cd position"), &reply);
    // TT:MM:SS:FF; the frames are not shown.
    const QString time = twoDigits(reply.mid(0, 2).toInt()) + QStringLiteral("] ") +
                         twoDigits(reply.mid(3, 2).toInt()) + u':' + twoDigits(reply.mid(6, 2).toInt());
    LCD1.write(QString(), 1);
    LCD1.write(time, 1);
    forms(program()).frmremote2().Label4.setCaption(QStringLiteral("CD Time:[") + time);
    // A disc that has played to its end has stopped by itself: the play button comes back, so the next
    // click plays rather than pausing what no longer plays.
    if (!Command4.isHidden()) {
        mciSendString(QStringLiteral("status cd mode"), &reply);
        if (reply.startsWith(QLatin1String("stopped"))) {
            Command4.hide();
            Command2.show();
        }
    }
}

void frmcd::hscroll1_Scroll() {
    Forms f(program());
    f.frmmain().ucSlider4.setValue(hscroll1.value());
    f.frmremote2().ctlscrollbar1.setValue(hscroll1.value());
    CdVolume = hscroll1.value();
    const QString text = QStringLiteral("CD Volume: ") + QString::number(CdVolume) + QStringLiteral(" %");
    LCD1.write(QString(), 3);
    LCD1.write(text, 3);
    // The master is read only here: moving it alone leaves the CD line as it is.
    const double value = double(hscroll1.value() * 670) / 100.0 * f.frmmain().ucSlider3.value();
    if (m_volumeControl) cdAudio(program()).setLineVolume(wholeNumber(value));
    LCD1.write(text, 3);
}

void frmcd::hide_Click() {
    // Only hidden: a CD plays on and the poll goes on.
    Hide();
}

void frmcd::carryAlongBackground() {
    if (!normalState(*this)) return;
    Forms f(program());
    frmmainmp3& mp3 = f.frmmainmp3();
    mp3.Move(Left(), Top() + Height());
    f.frmList().Move(Left(), mp3.Top() + mp3.Height());
    keepPlayersOnScreen(program());
}

void frmcd::carryAlongStrip() {
    Forms f(program());
    frmmainmp3& mp3 = f.frmmainmp3();
    frmList& list = f.frmList();
    if (normalState(mp3)) mp3.Move(Left(), mp3.Top());
    if (normalState(list)) mp3.Move(mp3.Left(), Top() + Height() - 10);
    list.Move(mp3.Left(), mp3.Top() + mp3.Height());
    keepPlayersOnScreen(program());
}

void frmcd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_backgroundDrag->press(event->globalPosition().toPoint());
    Form::mousePressEvent(event);
}

void frmcd::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::ArrowCursor);
    if (m_backgroundDrag->dragging() && (event->buttons() & Qt::LeftButton))
        m_backgroundDrag->move(event->globalPosition().toPoint());
    // Hovering alone brings the MP3 player and the playlist back beneath.
    carryAlongBackground();
    Form::mouseMoveEvent(event);
}

void frmcd::mouseReleaseEvent(QMouseEvent* event) {
    if (m_backgroundDrag->dragging()) m_backgroundDrag->release(event->globalPosition().toPoint());
    Form::mouseReleaseEvent(event);
}

void frmcd::docolors() {
    Forms f(program());
    ProgramValues& v = values(program());
    f.frmDemo().showSchemeOn(LCD1);
    const std::int64_t background = v.schemeColour(8); // what the main window's background takes
    Picture2.setBackColor(background);
    hscroll1.setBackcolor(background);
    hscroll1.setHighlightcolor(v.schemeColour(14));
    hscroll1.setHighlightcolorend(v.schemeColour(15));
    Label3.setForeColor(v.schemeColour(10));
    std::vector<chameleonButton*> buttons = {&Command1, &Command2,       &Command3, &Command4,
                                             &command6, &picturebutton3, &command7};
    // Only the first two drive buttons take the scheme.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, cd.size()); ++i)
        buttons.push_back(cd[i].get());
    for (chameleonButton* b : buttons) {
        b->setBackColor(v.schemeColour(5));
        b->setForeColor(v.schemeColour(6));
        b->setBackOver(v.schemeColour(7));
    }
}

std::vector<QWidget*> frmcd::keptInViewWith() {
    return playerStack(program(), this);
}

} // namespace ovalis
