#include "app/STARTUP.h"

#include "app/dialogface.h"

#include "app/forms.h"
#include "app/frmmain.h"

#include <QPainter>
#include <QRadialGradient>

namespace ovalis {

STARTUP::STARTUP(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sonmira Ovalis"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::SplashScreen, true);
    resize(twipsToPixels(6750), twipsToPixels(3600));
    centreOnScreen(*this);
    chkLoadTipsAtStartup.setParent(this);
    placeTwips(&chkLoadTipsAtStartup, 240, 3180, 3000, 300);
    chkLoadTipsAtStartup.setCaption(QStringLiteral("&Show Tips at Startup"));
    chkLoadTipsAtStartup.hide();
    Timer1.setInterval(10);
    Timer1.setEnabled(false);
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

void STARTUP::Form_Load() {
    Timer1.setEnabled(true);
}

void STARTUP::Timer1_Timer() {
    // Switched off first: the main window's start-up runs inside the Show,
    // and the tick must do its work once.
    Timer1.setEnabled(false);
    forms(program()).frmmain().Show();
}

void STARTUP::setVisible(bool visible) {
    // Qt runs the waiting events while a splash window is shown, so that it appears at once. A tick
    // already due then (a slow load, a busy machine) would show the main window inside this show, whose
    // start-up hides the splash half-shown. The count starts again once the splash is up.
    const bool ticking = visible && !isVisible() && Timer1.Enabled();
    if (ticking) Timer1.setEnabled(false);
    Form::setVisible(visible);
    if (ticking) Timer1.setEnabled(true);
}

void STARTUP::paintEvent(QPaintEvent* event) {
    Form::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(20, 24, 70));
    sky.setColorAt(1, QColor(110, 110, 220));
    painter.fillRect(rect(), sky);
    // Rings spreading like sound over water.
    const QPointF centre(width() * 0.78, height() * 0.62);
    for (int ring = 1; ring <= 6; ++ring) {
        painter.setPen(QPen(QColor(255, 255, 255, 140 - ring * 20), 2));
        painter.drawEllipse(centre, ring * 22.0, ring * 13.0);
    }
    QFont title = font();
    title.setPointSizeF(26);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(30, 40, width() - 60, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Sonmira Ovalis"));
    QFont sub = font();
    sub.setPointSizeF(12);
    painter.setFont(sub);
    painter.setPen(QColor(210, 215, 255));
    painter.drawText(QRectF(32, 100, width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Ambient sound generator  6.0"));
    painter.drawText(QRectF(32, height() - 40, width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Loading..."));
    painter.setPen(QColor(150, 150, 230));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace ovalis
