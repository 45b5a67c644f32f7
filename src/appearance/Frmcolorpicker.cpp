#include "appearance/Frmcolorpicker.h"

#include "app/stubwindow.h"

namespace ovalis {

Frmcolorpicker::Frmcolorpicker(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Color Picker"), 5400, 4800);
}

void Frmcolorpicker::Form_Load() {
    restorePosition(QStringLiteral("Settings13"));
}

void Frmcolorpicker::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings13"));
}

} // namespace ovalis
