/*
 * Looks up the three player windows by name in a fixed order, filters them by their state and
 * hands the rest to keepInView as one group.
 */
#include "media/playerstack.h"

#include "platform/form.h"
#include "platform/formregistry.h"
#include "platform/program.h"
#include "platform/screenarea.h"

#include <vector>

namespace ovalis {

std::vector<QWidget*> playerStack(Program& program, const QWidget* showing) {
    std::vector<QWidget*> shown;
    for (const char* name : {"frmcd", "frmmainmp3", "frmList"}) {
        Form* window = program.registry().find(QString::fromLatin1(name));
        // The null test stands first because the rest dereferences window.
        if (!window || !(window->isVisible() || window == showing)) continue;
        if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) continue;
        shown.push_back(window);
    }
    return shown;
}

void keepPlayersOnScreen(Program& program) {
    keepInView(program, playerStack(program));
}

} // namespace ovalis
