#pragma once
#include <QWidget>

namespace ovalis {

// The look the colour windows share: a borderless window of the given size
// (twips) on the grey of the original's dialogs.
void setUpColourWindow(QWidget& window, int widthTwips, int heightTwips);

// Puts a control on `parent` at the twips given and shows it.
void place(QWidget& control, QWidget& parent, double left, double top, double width, double height);

// Moves a window whose rectangle lies off every screen back onto the nearest
// point of the primary screen's free area, so a stored position from another
// monitor set-up never leaves it out of reach.
void keepOnScreen(QWidget& window);

} // namespace ovalis
