#include "scheduler/frmaddscenariodirectory.h"

#include "app/stubwindow.h"

namespace ovalis {

frmaddscenariodirectory::frmaddscenariodirectory(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Add Scenario Folder"), 5400, 4200);
}

void frmaddscenariodirectory::Form_Load() {
    restorePosition(QStringLiteral("Settings7"));
}

void frmaddscenariodirectory::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings7"));
}

} // namespace ovalis
