#include "appearance/Frmhotkeys.h"

#include "app/programvalues.h"
#include "app/stubwindow.h"

namespace ovalis {

Frmhotkeys::Frmhotkeys(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Hotkeys"), 6000, 4800);
}

void Frmhotkeys::Form_Load() {}

void Frmhotkeys::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings18"));
}

void Frmhotkeys::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)KeyCode;
    (void)Shift;
    if (values(program()).HotkeysSuspended) return;
}

} // namespace ovalis
