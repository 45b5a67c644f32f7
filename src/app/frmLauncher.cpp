#include "app/frmLauncher.h"

#include "app/stubwindow.h"

namespace ovalis {

frmLauncher::frmLauncher(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("System Check"), 6000, 4200);
}

} // namespace ovalis
