#include "media/maketopmost.h"

namespace ovalis {

void MakeTopmost(QWidget& window) {
    const bool wasVisible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides the window; bring it back as it was.
    if (wasVisible) window.show();
}

} // namespace ovalis
