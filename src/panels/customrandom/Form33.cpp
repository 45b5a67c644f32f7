#include "panels/customrandom/Form33.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/customrandom/frmcustom.h"

namespace ovalis {

void Form33::chameleonButton6_Click() {
    Forms f(program());
    int interval = 0;
    if (periodInterval(Combo1.Text(), interval)) f.frmcustom().timerautorandom.setInterval(interval);
    f.frmmain().checklcd();
    Hide();
}

} // namespace ovalis
