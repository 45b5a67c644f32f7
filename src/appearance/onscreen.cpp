#include "appearance/onscreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ovalis {

void keepOnScreen(QWidget& window) {
    const QRect frame(window.pos(), window.size());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    const QRect area = primary->availableGeometry();
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - frame.width() + 1));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1));
    window.move(x, y);
}

} // namespace ovalis
