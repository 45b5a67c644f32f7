#include "media/playerstack.h"

#include "platform/form.h"
#include "platform/formregistry.h"
#include "platform/program.h"
#include "platform/screenarea.h"

#include <vector>

namespace ovalis {

void keepPlayersOnScreen(Program& program) {
    std::vector<QWidget*> shown;
    for (const char* name : {"frmcd", "frmmainmp3", "frmList"}) {
        Form* window = program.registry().find(QString::fromLatin1(name));
        if (!window || !window->isVisible()) continue;
        if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) continue;
        shown.push_back(window);
    }
    keepInView(program, shown);
}

} // namespace ovalis
