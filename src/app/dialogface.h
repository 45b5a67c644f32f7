#pragma once
// The look of the start-up dialogs and the windows that stand alone on the
// screen: where they open and the face they paint.
#include <QRect>
#include <QWidget>

namespace ovalis {

// Places the window in the middle of the primary screen (windows whose
// design gives no place of their own).
void centreOnScreen(QWidget& window);

// The look of the start-up dialogs, which are borderless: a pale face, a
// gradient title strip (`strip`, pixels) and a thin frame.
void paintDialogFace(QWidget& window, const QRect& strip);

} // namespace ovalis
