#pragma once
// Helpers for the windows whose subsystem is still to be built. Such a window
// already offers what the rest of the program calls on it, but shows the user
// nothing it cannot stand behind: its title, and nothing else.
#include "controls/label.h"
#include "platform/form.h"

#include <QByteArray>
#include <QString>

namespace ovalis {

// Places the window in the middle of the primary screen (windows whose
// design gives no place of their own).
void centreOnScreen(QWidget& window);

// The look of the start-up dialogs, which are borderless: a pale face, a
// gradient title strip (`strip`, pixels) and a thin frame.
void paintDialogFace(QWidget& window, const QRect& strip);

// Gives the window its caption and size (twips) and shows the title alone.
void showTitleOnly(Form& form, const QString& title, int widthTwips, int heightTwips);

} // namespace ovalis
