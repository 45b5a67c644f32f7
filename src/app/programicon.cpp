/*
 * Draws the icon afresh at each of three sizes, with measures scaled from the size; QPixmap needs
 * the application object to exist first.
 */
#include "app/programicon.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace ovalis {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap picture(size, size);
        // A new pixmap's contents are undefined, and the rounded corners must stay clear.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        QLinearGradient face(0, 0, 0, s);
        face.setColorAt(0, QColor(40, 44, 120));
        face.setColorAt(1, QColor(120, 120, 230));
        painter.setBrush(face);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
        painter.setBrush(Qt::NoBrush);
        for (int ring = 1; ring <= 3; ++ring) {
            // Alpha falls 205, 155, 105 outwards; the pen is 4 wide at size 64 and 1 at 16.
            painter.setPen(QPen(QColor(255, 255, 255, 255 - ring * 50), std::max(1.0, s / 16)));
            painter.drawEllipse(QPointF(s / 2, s / 2), ring * s / 7, ring * s / 7);
        }
        // Painting must end before the pixmap is handed on.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace ovalis
