#include "effects/frmeffects.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"

namespace ovalis {

frmeffects::frmeffects(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Effects"), 9000, 6000);
}

void frmeffects::Form_Load() {
    // No effect is applied until the effects are built: say so.
    frmmain& main = forms(program()).frmmain();
    main.LCD6.write(QStringLiteral("Disabled"), 3);
    main.LCD6.write(QStringLiteral("Disabled"), 4);
}

void frmeffects::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings17"));
}

} // namespace ovalis
