#include "media/maketopmost.h"

namespace ovalis {

void MakeTopmost(QWidget& window) {
    const bool wasVisible = window.isVisible();
    // Setting a window flag re-creates the native window and hides it: only a window not yet on top goes
    // through that, so making a topmost window topmost again changes nothing visible.
    if (!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible) window.show();
    }
    // Above its neighbours and active, as the desktop does for a window placed on top; a hidden window stays
    // hidden.
    if (wasVisible) {
        window.raise();
        window.activateWindow();
    }
}

} // namespace ovalis
