#include "panels/customrandom/Form33.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/customrandom/frmcustom.h"

namespace ovalis {

void Form33::chameleonButton6_Click() {
    Forms f(program());
    Timer& timer = f.frmcustom().timerautorandom;
    settlePeriod();
    timer.setInterval(interval());
    // The new period counts from now, but only while Auto is down: with Auto
    // up the frequencies stay as the user left them.
    if (f.frmcustom().chameleonButton60.Value()) {
        timer.setEnabled(false);
        timer.setEnabled(true);
    }
    f.frmmain().checklcd();
    Hide();
}

} // namespace ovalis
