/*
 * Centres a window on the primary screen and paints the face of the borderless dialogs.
 */
#include "app/dialogface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace ovalis {

void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Uses the window's current size, so resize it before calling.
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

void paintDialogFace(QWidget& window, const QRect& strip) {
    QPainter painter(&window);
    painter.fillRect(window.rect(), QColor(236, 238, 246));
    QLinearGradient gradient(0, 0, window.width(), 0);
    gradient.setColorAt(0, QColor(64, 64, 160));
    gradient.setColorAt(1, QColor(160, 160, 255));
    painter.fillRect(strip, gradient);
    painter.setPen(QColor(96, 96, 160));
    // Drawn last, over the strip. An outline covers one pixel more than its rectangle's width,
    // hence the -1: 300 wide gives columns 0 to 299.
    painter.drawRect(window.rect().adjusted(0, 0, -1, -1));
}

} // namespace ovalis
