/*
 * Dresses a window as a frameless grey panel and places controls on it, with sizes in twips
 * converted to pixels.
 */
#include "appearance/onscreen.h"

#include "controls/controls.h"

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
    // Qt hides a widget when its parent is set.
    control.show();
}

} // namespace ovalis
