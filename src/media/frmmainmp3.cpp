#include "media/frmmainmp3.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "media/frmremote2.h"

namespace ovalis {

frmmainmp3::frmmainmp3(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("MP3 Player"), 5400, 2400);
    hscroll1.setParent(this);
    hscroll1.hide();
    hscroll1.setMax(5000);
    hscroll1.setMin(1);
    // The design's volume, the main window's MP3 slider's own: the first
    // touch of the player hands it to that slider.
    hscroll1.setValue(2500);
    hscroll1.onChange = [this] { hscroll1_Scroll(); };
    Timer3.setEnabled(false);
}

void frmmainmp3::Form_Load() {
    restorePosition(QStringLiteral("Settings21"));
}

void frmmainmp3::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings21"));
}

void frmmainmp3::hscroll1_Scroll() {
    Forms f(program());
    f.frmmain().hscroll2.setValue(hscroll1.value());
    f.frmremote2().ctlscrollbar2.setValue(hscroll1.value());
}

} // namespace ovalis
