#include "appearance/Frmhotkeys.h"

#include "app/programvalues.h"
#include "app/stubwindow.h"

namespace ovalis {

Frmhotkeys::Frmhotkeys(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Hotkeys"), 6000, 4800);
}

void Frmhotkeys::Form_Load() {
    // Every window that forwards its key-downs reaches the dispatcher.
    program().setKeyDownHandler([this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); });
}

void Frmhotkeys::Form_Unload(int& Cancel) {
    (void)Cancel;
    program().setKeyDownHandler({});
    storePosition(QStringLiteral("Settings18"));
}

void Frmhotkeys::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)KeyCode;
    (void)Shift;
    if (values(program()).HotkeysSuspended) return;
}

} // namespace ovalis
