#include "app/STARTUP.h"

#include "app/stubwindow.h"

namespace ovalis {

STARTUP::STARTUP(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Sonmira Ovalis"), 6000, 3600);
}

} // namespace ovalis
