#include "panels/random/Form3.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/random/frmrandommain.h"

namespace ovalis {

void Form3::chameleonButton6_Click() {
    Forms f(program());
    settlePeriod();
    // The four banks switch together, so bank one's Auto speaks for all.
    if (f.frmrandommain().chameleonButton31.Value()) {
        for (int n = 1; n <= 4; ++n) {
            Timer& timer = f.randomBank(n).timerautorandom;
            timer.setInterval(interval());
            // Each timer counts its period afresh; the banks' tick counts stand.
            timer.setEnabled(false);
            timer.setEnabled(true);
        }
    }
    f.frmmain().checklcd();
    Hide();
}

} // namespace ovalis
