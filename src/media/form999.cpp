/*
 * Shows a wide picture over the whole screen and pans it by moving a slider. LoadThePicture asks
 * for the picture, showPicture measures it against the view and sets the slider's range, and from
 * then on the slider's value is the pan position. Timer1 and Timer2 take turns stepping that value
 * down and up; each change runs hscroll_Change, which copies one block of picRender onto the view.
 * The window must have its screen size before the picture is shown, since the range depends on it.
 * A separate timer handler shows or hides the control strip by the pointer's position.
 */
#include "media/form999.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "media/maketopmost.h"
#include "media/visualpointer.h"
#include "platform/errors.h"
#include "platform/program.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace ovalis {

namespace {

constexpr std::int64_t kStripGrey = RGB(64, 64, 64);
// The strip's height (twips): the position slider's; the buttons reach 30 twips further, below the edge.
constexpr int kStripHeight = 270;
// The speed slider's top value: 500 - 490 gives the shortest interval, 10 ms.
constexpr int kFastest = 490;

const QString kLoadFailed =
    QStringLiteral("There was a problem opening the image. It may have been renamed or deleted since the "
                   "scenario was saved.\r\n If you are using a custom image, please ensure the filesize is "
                   "below 5 MB");

} // namespace

// ---- The view ----------------------------------------------------------------------------------

PanoramaView::PanoramaView(QWidget* parent) : MouseEvents<QWidget>(parent) {
    // The view takes keyboard focus so that Escape reaches its own keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background before painting, so paintEvent has to cover the whole
    // widget itself; a gap would keep old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanoramaView::setPicture(const QImage& picture) {
    m_image = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void PanoramaView::copyFrom(const QImage& picture, int sourceX, int sourceY, QSize size) {
    // The buffer is made anew just when the size or format differs, so the pan steps reuse one
    // image instead of allocating a screenful per tick.
    if (m_image.size() != size || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(size, QImage::Format_RGB32);
    copyBlock(picture, m_image, sourceX, sourceY);
    update();
}

// Works out once which columns the picture covers, then builds each row as black, copied pixels,
// black. Both images must hold 32-bit pixels, because rows are read and written as QRgb.
void PanoramaView::copyBlock(const QImage& picture, QImage& view, int sourceX, int sourceY) {
    const int viewWidth = view.width(), viewHeight = view.height();
    if (viewWidth <= 0 || viewHeight <= 0) return;
    constexpr QRgb kBlack = 0xFF000000u;
    // The columns of the view that the picture covers, the same on every row.
    const int from = std::clamp(-sourceX, 0, viewWidth);
    // With a view 1000 wide, a picture 600 wide and sourceX -200, from is 200 and to is 800: the
    // picture fills columns 200 to 799. With sourceX 700 the block lies past the picture; from is
    // 0 and the lower bound keeps to at 0 instead of -100, so the copied length cannot go
    // negative.
    const int to = std::clamp(picture.width() - sourceX, from, viewWidth);
    for (int y = 0; y < viewHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(view.scanLine(y));
        const int pictureRow = sourceY + y;
        // Rows above or below the picture, and blocks that miss it sideways, are wholly black;
        // leaving here also keeps constScanLine from being asked for a row outside the picture.
        if (pictureRow < 0 || pictureRow >= picture.height() || from == to) {
            std::fill(row, row + viewWidth, kBlack);
            continue;
        }
        std::fill(row, row + from, kBlack);
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(pictureRow));
        // Adding from cancels a negative sourceX: -200 + 200 starts the read at the picture's
        // first pixel.
        std::memcpy(row + from, source + sourceX + from, std::size_t(to - from) * sizeof(QRgb));
        std::fill(row + to, row + viewWidth, kBlack);
    }
}

void PanoramaView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A picture set by setPicture is drawn unscaled and may be smaller than the view, so the black
    // goes down first.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, m_image);
}

void PanoramaView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base call leaves the event accepted, so it does not travel on to
        // the window's own Escape handling.
        fire(onEscape);
        return;
    }
    MouseEvents<QWidget>::keyPressEvent(event);
}

// ---- The viewer --------------------------------------------------------------------------------

form999::form999(Program& program) : Form(program) {
    setCaption(QStringLiteral("Panoramic"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    picDefault.setParent(this);
    picDefault.onMouseDown = [this](const MouseArgs& args) { picDefault_MouseDown(args); };
    picDefault.onEscape = [this] { closeToMain(); };

    QFont tahoma(QStringLiteral("Tahoma"));
    for (chameleonButton* b : {&Command1, &chameleonButton1}) {
        b->setParent(this);
        b->setBackColor(kStripGrey);
        b->setBackOver(kStripGrey);
        b->setForeColor(RGB(255, 255, 255));
        b->setFont(tahoma);
        b->setCheckBoxBehaviour(true);
        b->hide();
    }
    Command1.setCaption(QStringLiteral("Stop"));
    chameleonButton1.setCaption(QStringLiteral("Change"));
    Command1.onClick = [this] { Command1_Click(); };
    chameleonButton1.onClick = [this] { chameleonButton1_Click(); };

    hscroll.setParent(this);
    hscroll.setSmallchange(1);
    hscroll.setLargechange(500);
    hscroll1.setParent(this);
    hscroll1.setMin(1);
    hscroll1.setMax(kFastest);
    hscroll1.setValue(450);
    for (ucSlider* s : {&hscroll, &hscroll1}) {
        s->setBackcolor(kStripGrey);
        s->hide();
    }
    // The handlers are attached after the sliders have their starting values, so building the
    // window does not run them; Form_Load calls hscroll1_Change itself to give the timers their
    // first interval.
    hscroll.onChange = [this] { hscroll_Change(); };
    hscroll1.onChange = [this] { hscroll1_Change(); };

    cmdclose.setParent(&picDefault);
    cmdclose.setText(QStringLiteral("Command1"));
    cmdclose.setGeometry(twipsRect(360, 240, 75, 195));
    cmdclose.hide();

    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    Timer2.onTimer = [this] { Timer2_Timer(); };
    tmrObjects.setInterval(200);
    tmrObjects.onTimer = [this] { tmrObjects_Timer(); };

    srr.setCaption(QStringLiteral("Show Remote"));
    exyy.setCaption(QStringLiteral("Exit Visual Mode"));
    exitapp.setCaption(QStringLiteral("Exit Application"));
    testmenu.addAction(&srr);
    testmenu.addSeparator();
    testmenu.addAction(&exyy);
    testmenu.addSeparator();
    testmenu.addAction(&exitapp);
    srr.onClick = [this] { srr_Click(); };
    exyy.onClick = [this] { exyy_Click(); };
    exitapp.onClick = [this] { exitapp_Click(); };
}

void form999::Form_Load() {
    values(program()).PanoramicActive = true;
    Show();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Must come before LoadThePicture: the resize gives picDefault the screen's size, and
    // showPicture measures the view from it, possibly before that call returns. Without a primary
    // screen the window takes 1024 by 768.
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    LoadThePicture();
    MakeTopmost(*this);
    layoutStrip();
    picDefault.setFocus();
    hscroll1_Change();
}

void form999::Form_Unload(int& Cancel) {
    (void)Cancel;
    values(program()).PanoramicActive = false;
}

void form999::Form_Activate() {
    ProgramValues& v = values(program());
    v.PanoramicShowing = 2;
    v.SlideshowShowing = 0;
    hidePointer(program().folder() + QStringLiteral("/blank.cur"));
}

bool form999::event(QEvent* event) {
    // Undoes the value set by Form_Activate as soon as another window takes over; the event still
    // goes on to Form.
    if (event->type() == QEvent::WindowDeactivate) values(program()).PanoramicShowing = 0;
    return Form::event(event);
}

void form999::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    layoutStrip();
    picDefault.setGeometry(rect());
}

void form999::layoutStrip() {
    const int W = Width(), H = Height();
    Command1.setGeometry(twipsRect(0, H - kStripHeight, 855, 300));
    hscroll1.setGeometry(twipsRect(855, H - kStripHeight, 855, kStripHeight));
    chameleonButton1.setGeometry(twipsRect(1710, H - kStripHeight, 855, 300));
    // The three controls before it are 855 twips wide each, so the position slider starts at 2565
    // and takes the rest. A window narrower than that gives it width 0, not a negative one.
    hscroll.setGeometry(twipsRect(2565, H - kStripHeight, std::max(0, W - 2565), kStripHeight));
    // The view is a sibling that covers the whole window, so the strip has to be raised above it
    // to be seen.
    for (QWidget* w : std::initializer_list<QWidget*>{&Command1, &hscroll1, &chameleonButton1, &hscroll})
        w->raise();
}

// ---- The picture -------------------------------------------------------------------------------

void form999::LoadThePicture() {
    QString name = forms(program()).frmmain().Label24.Caption();
    // A caption of "Panoramic: beach.jpg" leaves "beach.jpg"; one without the prefix is used as it
    // stands.
    name.remove(QStringLiteral("Panoramic: "));
    // The picture installed with the program stands still.
    const bool still = name == QStringLiteral("default.jpg") || name == QStringLiteral("Default.jpg");
    // Both accepted spellings of the default picture lead to the one lower-case file name, which
    // matters on a disk that tells case apart.
    m_pictures.read(program().folder() + QStringLiteral("/visual/panoramics/") +
                        (still ? QStringLiteral("default.jpg") : name),
                    [this, still](const QImage& picture) {
                        // The answer may come after the viewer has closed, and then it is dropped.
                        if (stillLoaded(*this)) showPicture(picture, still);
                    });
}

void form999::showPicture(const QImage& read, bool still) {
    if (read.isNull()) {
        // The previous picture, its range and the timers stay as they were. The remote comes once the box is
        // answered; a scheduled load that asked for the picture goes on meanwhile.
        program().MsgBoxThen(kLoadFailed, vbOKOnly, QString(), this, [&p = program()](int) {
            // Uses the program reference and not the viewer, and asks isLoaded first, so the
            // remote is shown just where it is already loaded.
            Forms f(p);
            if (f.isLoaded(QStringLiteral("frmremote2"))) f.frmremote2().Show();
        });
        return;
    }
    // In the view's 32-bit format.
    QImage picture = read.convertToFormat(QImage::Format_RGB32);
    if (still) {
        picDefault.setPicture(picture);
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
        return;
    }
    picRender = std::move(picture);
    // The sizes and picRender are in place before the slider is touched, because a change of its
    // value runs hscroll_Change, which uses them.
    PictureWidth = picRender.width();
    PictureHeight = picRender.height();
    ViewWidth = picDefault.width();
    ViewHeight = picDefault.height();

    SourceX = 0;
    SourceY = 0;
    // Stays off for a picture that does not pan; the panning branch switches it on again once the
    // range is set.
    hscroll.setEnabled(false);
    const bool pans = PictureWidth > ViewWidth;
    if (pans) {
        // A picture 4000 wide in a view of 1920 gives centre 1040 and a range of 0 to 2079; at
        // 2079 the block ends at column 3998, still inside the picture.
        const int centre = (PictureWidth - ViewWidth) / 2;
        hscroll.setMin(0);
        hscroll.setMax(PictureWidth - ViewWidth - 1);
        hscroll.setValue(centre);
        SourceX = centre;
        SourceY = PictureHeight > ViewHeight ? (PictureHeight - ViewHeight) / 2 : 0;
        Timer1.setEnabled(true);
        Timer2.setEnabled(false);
        hscroll.setEnabled(true);
    } else {
        // A picture no wider than the screen has nothing to pan over: it stands in the middle, on black,
        // and the position slider offers no travel that would copy from beyond its edge.
        hscroll.setMin(0);
        hscroll.setMax(0);
        // A picture 600 wide in a view of 1920 gives -660, which copyBlock turns into 660 black
        // columns on the left; equal widths give 0.
        SourceX = -(ViewWidth - PictureWidth) / 2;
        SourceY =
            PictureHeight > ViewHeight ? (PictureHeight - ViewHeight) / 2 : -(ViewHeight - PictureHeight) / 2;
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
    }
    // Draws once directly, since the slider raises no change when it already stands at the value
    // given to it.
    copyView();
}

void form999::copyView() {
    picDefault.copyFrom(picRender, SourceX, SourceY, QSize(ViewWidth, ViewHeight));
}

void form999::hscroll_Change() {
    // Only a panning picture has travel; the narrow one keeps its centred place.
    if (PictureWidth <= ViewWidth) return;
    // The timers move the slider and not SourceX, so a tick and a drag by the user take this same
    // path and the two cannot drift apart.
    SourceX = hscroll.value();
    copyView();
}

// ---- Panning -----------------------------------------------------------------------------------

void form999::Timer1_Timer() {
    // At the left end the tick goes into changing over, without a step: at value 0 this timer
    // stops, and Timer2's next tick moves to 1. Just one of the two timers runs at a time while
    // the picture pans.
    if (hscroll.value() == hscroll.min()) {
        Timer1.setEnabled(false);
        Timer2.setEnabled(true);
        return;
    }
    hscroll.setValue(hscroll.value() - 1);
}

void form999::Timer2_Timer() {
    // The mirror of Timer1's turn. A picture one pixel wider than the view has the range 0 to 0,
    // so the timers simply hand over to each other.
    if (hscroll.value() == hscroll.max()) {
        Timer2.setEnabled(false);
        Timer1.setEnabled(true);
        return;
    }
    hscroll.setValue(hscroll.value() + 1);
}

void form999::hscroll1_Change() {
    // A failure to pass the speed to the remote is swallowed, so the timers still get their
    // interval.
    resumeNext([&] { forms(program()).frmremote2().ctlscrollbar4.setValue(hscroll1.value()); });
    // The starting speed of 450 gives 50 ms, about 20 pixels a second; speed 1 gives 499 ms. The
    // slider's top value keeps the interval above zero.
    const int interval = 500 - hscroll1.value();
    Timer1.setInterval(interval);
    Timer2.setInterval(interval);
}

void form999::Command1_Click() {
    // Pressed in, the button stops both timers; released, it starts panning towards the left edge,
    // whichever way the picture moved before.
    if (Command1.Value()) {
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
    } else {
        Timer1.setEnabled(true);
        Timer2.setEnabled(false);
    }
}

void form999::chameleonButton1_Click() {
    // One reading of Timer1 sets both timers to opposite states, so exactly one runs afterwards.
    const bool towardsLeft = Timer1.Enabled();
    Timer1.setEnabled(!towardsLeft);
    Timer2.setEnabled(towardsLeft);
}

// ---- The strip, keys, mouse and menu -----------------------------------------------------------

void form999::tmrObjects_Timer() {
    showControlsFor(QCursor::pos());
}

void form999::showControlsFor(const QPoint& cursor) {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const auto inside = [&cursor](int left, int top, int right, int bottom) {
        return cursor.x() >= left && cursor.x() <= right && cursor.y() >= top && cursor.y() <= bottom;
    };
    // Hidden widgets keep their geometry, so the strip's area can still be tested while nothing of
    // it shows. It runs from Command1's left edge to the slider's right edge, at the slider's
    // height.
    const QRect slider = hscroll.geometry();
    const int stripLeft = origin.x() + Command1.geometry().left();
    const int stripRight = origin.x() + slider.left() + slider.width();
    const int stripTop = origin.y() + slider.top();
    const bool overStrip = inside(stripLeft, stripTop, stripRight, stripTop + slider.height());
    for (QWidget* w : std::initializer_list<QWidget*>{&hscroll, &Command1, &chameleonButton1, &hscroll1})
        w->setVisible(overStrip);

    // cmdclose is a child of the view, so its place is mapped to the window before the window's
    // screen origin is added.
    const QPoint close = cmdclose.mapTo(this, QPoint(0, 0)) + origin;
    cmdclose.setVisible(
        inside(close.x(), close.y(), close.x() + cmdclose.width(), close.y() + cmdclose.height()));
}

void form999::keyPressEvent(QKeyEvent* event) {
    // Escape that reaches the window itself (from cmdclose, or with the view not focused) closes the viewer.
    if (event->key() == Qt::Key_Escape) {
        Unload();
        return;
    }
    Form::keyPressEvent(event);
}

void form999::closeToMain() {
    // Taken before Unload, so that the steps after it do not have to go through the closed form.
    Program& p = program();
    Unload();
    forms(p).frmmain().Show();
    showArrowPointer();
}

void form999::picDefault_MouseDown(const MouseArgs& args) {
    if (args.Button == 2) {
        // The viewer hides the pointer while active, so the arrow must be back before the menu
        // opens for the user to aim with.
        showArrowPointer();
        testmenu.popup(QCursor::pos());
    } else {
        forms(program()).frmremote2().Show();
    }
    showArrowPointer();
}

void form999::srr_Click() {
    ProgramValues& v = values(program());
    v.RemoteShowing = 2;
    v.MainPageShowing = 0;
    forms(program()).frmremote2().Show();
}

void form999::exyy_Click() {
    Program& p = program();
    ProgramValues& v = values(p);
    Forms f(p);
    Unload();
    v.PanoramicShowing = 0;
    v.SlideshowShowing = 0;
    f.frmmain().Show();
    // An error in this call is swallowed, so the remote is still hidden afterwards.
    resumeNext([&] { CallRemoteButton4(p); });
    f.frmremote2().Hide();
}

void form999::exitapp_Click() {
    ProgramValues& v = values(program());
    // Sets the same two values as Form_Activate before the main window's handler takes over.
    v.PanoramicShowing = 2;
    v.SlideshowShowing = 0;
    forms(program()).frmmain().xpbs25_Click();
}

} // namespace ovalis
