#pragma once
#include <QWidget>

namespace ovalis {

// The look the colour windows share: a borderless window of the given size
// (twips) on the grey face of the program's dialogs.
void setUpColourWindow(QWidget& window, int widthTwips, int heightTwips);

// Puts a control on `parent` at the twips given and shows it.
void place(QWidget& control, QWidget& parent, double left, double top, double width, double height);

} // namespace ovalis
