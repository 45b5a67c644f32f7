#include "media/frmcd.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "media/frmremote2.h"

namespace ovalis {

frmcd::frmcd(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("CD Player"), 5400, 2400);
    hscroll1.setParent(this);
    hscroll1.hide();
    hscroll1.setValue(0);
    hscroll1.onChange = [this] { hscroll1_Change(); };
}

void frmcd::Form_Load() {
    restorePosition(QStringLiteral("Settings12"));
}

void frmcd::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings12"));
}

void frmcd::hscroll1_Change() {
    Forms f(program());
    f.frmmain().ucSlider4.setValue(hscroll1.value());
    f.frmremote2().ctlscrollbar1.setValue(hscroll1.value());
}

} // namespace ovalis
