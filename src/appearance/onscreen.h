#pragma once
#include <QWidget>

namespace ovalis {

// Moves a window whose rectangle lies off every screen back onto the nearest
// point of the primary screen's free area, so a stored position from another
// monitor set-up never leaves it out of reach.
void keepOnScreen(QWidget& window);

} // namespace ovalis
