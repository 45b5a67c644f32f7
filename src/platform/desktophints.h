#pragma once
// What a window tells the desktop about itself beyond what Qt keeps in step.
// On X, Qt's own minimise marks the window's WM_HINTS "start iconic", and
// leaves the mark there when the desktop (a task bar, a window list) restores
// the window: the next time the program shows the hidden window, the window
// manager maps it minimised again. On other platforms these do nothing.
class QWidget;

namespace ovalis {

// Marks `window` to be mapped in the normal state at its next showing. Does
// nothing to a window that has no native window yet (it starts normal).
void startNormal(QWidget& window);

} // namespace ovalis
