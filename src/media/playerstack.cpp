#include "media/playerstack.h"

#include "platform/form.h"
#include "platform/formregistry.h"
#include "platform/program.h"
#include "platform/screenarea.h"

#include <vector>

namespace ovalis {

void keepPlayersOnScreen(Program& program) {
    std::vector<Form*> shown;
    QRect whole;
    for (const char* name : {"frmcd", "frmmainmp3", "frmList"}) {
        Form* window = program.registry().find(QString::fromLatin1(name));
        if (!window || !window->isVisible()) continue;
        if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) continue;
        shown.push_back(window);
        whole |= window->frameGeometry();
    }
    if (shown.empty()) return;
    const QRect area = program.shared<ScreenArea>().at(shown.front()->frameGeometry().center());
    const QPoint step = fittedInto(whole, area).topLeft() - whole.topLeft();
    if (step.isNull()) return;
    for (Form* window : shown)
        window->move(window->pos() + step);
}

} // namespace ovalis
