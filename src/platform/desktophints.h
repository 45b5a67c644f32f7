#pragma once
// What a window tells the desktop about itself beyond what Qt keeps in step.
// On X, Qt's own minimise marks the window's WM_HINTS "start iconic", and
// leaves the mark there when the desktop (a task bar, a window list) restores
// the window: the next time the program shows the hidden window, the window
// manager maps it minimised again. And a close the desktop asks of a window
// that a modal box blocks (Alt+F4, a task bar's Close) is dropped by Qt: the
// window never hears of it. On other platforms these do nothing.
#include <functional>
#include <memory>

class QWidget;

namespace ovalis {

// Marks `window` to be mapped in the normal state at its next showing. Does
// nothing to a window that has no native window yet (it starts normal).
void startNormal(QWidget& window);

// While it lives, `asked` runs (from the event loop) for each close the
// window manager asks of `window` while a modal box blocks it.
class ClosesUnderBoxes {
public:
    ClosesUnderBoxes(QWidget& window, std::function<void()> asked);
    ~ClosesUnderBoxes();
    ClosesUnderBoxes(const ClosesUnderBoxes&) = delete;
    ClosesUnderBoxes& operator=(const ClosesUnderBoxes&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

} // namespace ovalis
