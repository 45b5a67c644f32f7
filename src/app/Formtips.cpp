#include "app/Formtips.h"

#include "app/stubwindow.h"

namespace ovalis {

Formtips::Formtips(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Tips"), 6000, 4200);
}

} // namespace ovalis
