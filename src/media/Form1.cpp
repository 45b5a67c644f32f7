#include "media/Form1.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "media/visualpointer.h"
#include "platform/errors.h"
#include "platform/program.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

namespace ovalis {

namespace {

QRect screenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

Form1::Form1(Program& program) : Form(program) {
    setCaption(QStringLiteral("Slideshow"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setGeometry(screenArea());

    Image1.setParent(this);
    Image1.setStretch(true);
    Image1.onMouseDown = [this](const MouseArgs&) { Image1_MouseDown(); };
    Image1.onMouseUp = [this](const MouseArgs& args) { Image1_MouseUp(args); };
    Command2_Click();

    Timer20.setInterval(1000);
    Timer20.onTimer = [this] { Timer20_Timer(); };

    main.setCaption(QStringLiteral("Show Main"));
    rrrr.setCaption(QStringLiteral("Show Remote"));
    exyr.setCaption(QStringLiteral("Exit Visual Mode"));
    exitapp.setCaption(QStringLiteral("Exit Application"));
    mymenu.addAction(&main);
    mymenu.addAction(&rrrr);
    mymenu.addSeparator();
    mymenu.addAction(&exyr);
    mymenu.addSeparator();
    mymenu.addAction(&exitapp);
    main.onClick = [this] { main_Click(); };
    rrrr.onClick = [this] { rrrr_Click(); };
    exyr.onClick = [this] { exyr_Click(); };
    exitapp.onClick = [this] { exitapp_Click(); };
}

void Form1::Form_Load() {
    SlideMinuteCount = 0;
    dochange();
}

void Form1::Form_Activate() {
    Command2_Click();
    ProgramValues& v = values(program());
    v.SlideshowShowing = 2;
    v.PanoramicShowing = 0;
    hidePointer(program().folder() + QStringLiteral("/blank.cur"));
}

void Form1::showOverTheScreen(Layer layer) {
    // The desktop keeps a window below all others only while it carries the hint; setting the hint takes
    // the window down, and the showing below brings it back.
    if (layer != this->layer()) setWindowFlag(Qt::WindowStaysOnBottomHint, layer == Layer::Behind);
    if (layer == Layer::Front) {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        Show();
    } else {
        // Behind, it leaves the keyboard and the pointer to the window in front: activated, it would take
        // both (its activation hides the pointer), and its activation would come last, once the desktop
        // has mapped it. It runs as the visual mode all the same.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        values(program()).SlideshowShowing = 2;
    }
    setWindowState(Qt::WindowMaximized);
}

void Form1::Command1_Click() {
    Hide();
}

void Form1::Command2_Click() {
    Image1.setGeometry(rect());
}

void Form1::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    Command2_Click();
}

void Form1::changeEvent(QEvent* event) {
    Form::changeEvent(event);
    // Maximised, the borderless slideshow covers the whole screen, not only the desktop's work area.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        setGeometry(screenArea());
}

// ---- Pictures ----------------------------------------------------------------------------------

void Form1::loadPicture(const QString& path, std::function<void(bool shown)> then) {
    m_pictures.read(path, [this, then = std::move(then)](const QImage& picture) {
        // A picture that comes after the slideshow was unloaded (and before it is gone) is no longer shown.
        if (!stillLoaded(*this)) return;
        if (!picture.isNull()) Image1.setPicture(QPixmap::fromImage(picture));
        if (then) then(!picture.isNull());
    });
}

void Form1::dochange() {
    try {
        frmremote2& remote = forms(program()).frmremote2();
        FileListBox& pictures = remote.File3;
        if (remote.Check1.Value()) {
            // At random; the same picture may come again. The sequential place is kept for later.
            const int i = int(program().Rnd() * float(pictures.ListCount()));
            // The list follows once the picture is shown, whenever its disk answers.
            loadPicture(joinedPath(remote.Dir1.Path(), pictures.List(i)),
                        [remote = QPointer<frmremote2>(&remote), i](bool shown) {
                            if (!shown || !remote || !stillLoaded(*remote)) return;
                            resumeNext([&] { remote->File3.setListIndex(i); });
                        });
        } else {
            const int n = pictures.ListCount();
            SlidePictureIndex = SlidePictureIndex < n - 1 ? qint16(SlidePictureIndex + 1) : qint16(0);
            // The remote's list click shows the picture.
            pictures.setListIndex(SlidePictureIndex);
        }
    } catch (...) {
        // No picture to show: the one on screen stays, and nothing is said.
    }
}

double Form1::leadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        if (digits() > 0) end = i;
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? value : 0;
}

void Form1::Timer20_Timer() {
    if (++SlideSecondCount == 60) {
        ++SlideMinuteCount;
        SlideSecondCount = 0;
    }
    double minutes = 0;
    resumeNext([&] { minutes = leadingNumber(forms(program()).frmremote2().Text1.Text()); });
    // Compared on every tick. A minutes text of 0 (or none) changes the picture every second, whatever minute
    // the count has reached: the count becomes 1 at the 60th tick, and would match 0 again only an hour
    // later.
    if (SlideMinuteCount == minutes || minutes == 0) {
        dochange();
        SlideMinuteCount = 0;
    }
    if (SlideMinuteCount == 60) SlideMinuteCount = 0;
}

// ---- Mouse, keys and the menu ------------------------------------------------------------------

void Form1::Image1_MouseDown() {
    showArrowPointer();
}

void Form1::Image1_MouseUp(const MouseArgs& args) {
    if (args.Button == 1) {
        forms(program()).frmremote2().Show();
        showArrowPointer();
    } else if (args.Button == 2) {
        showArrowPointer();
        mymenu.popup(QCursor::pos());
    }
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    // The bare window, where the picture does not reach.
    if (event->button() == Qt::LeftButton)
        forms(program()).frmremote2().Show();
    else if (event->button() == Qt::RightButton)
        Command1_Click();
    Form::mouseReleaseEvent(event);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Every key goes to the hotkeys first; Escape then leaves the slideshow for the main window, keeping the
    // marks, the remote and the pointer as they are.
    Form::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape) {
        Hide();
        forms(program()).frmmain().Show();
    }
}

void Form1::main_Click() {
    Forms f(program());
    f.frmmain().Show();
    f.frmremote2().Hide();
}

void Form1::rrrr_Click() {
    Forms f(program());
    f.frmremote2().Show();
    f.frmmain().Hide();
    ProgramValues& v = values(program());
    v.RemoteShowing = 2;
    v.MainPageShowing = 0;
}

void Form1::exyr_Click() {
    Program& p = program();
    ProgramValues& v = values(p);
    Forms f(p);
    v.SlideshowShowing = 0;
    v.PanoramicShowing = 0;
    resumeNext([&] { Command1_Click(); });
    resumeNext([&] { f.frmremote2().Hide(); });
    resumeNext([&] { f.frmmain().Show(); });
    resumeNext([&] { CallRemoteButton4(p); });
}

void Form1::exitapp_Click() {
    ProgramValues& v = values(program());
    v.SlideshowShowing = 2;
    v.PanoramicShowing = 0;
    forms(program()).frmmain().xpbs25_Click();
}

} // namespace ovalis
