#include "appearance/onscreen.h"

#include "controls/controls.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ovalis {

void setUpColourWindow(QWidget& window, int widthTwips, int heightTwips) {
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.resize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    window.setAutoFillBackground(true);
    setPaletteColor(&window, QPalette::Window, 0xC0C0C0);
}

void place(QWidget& control, QWidget& parent, double left, double top, double width, double height) {
    control.setParent(&parent);
    placeTwips(&control, left, top, width, height);
    control.show();
}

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
