#include "panels/random/Form3.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/random/frmrandommain.h"

namespace ovalis {

void Form3::chameleonButton6_Click() {
    Forms f(program());
    Timer& timer = f.frmrandommain().timerautorandom;
    int interval = 0;
    if (periodInterval(Combo1.Text(), interval)) timer.setInterval(interval);
    timer.setEnabled(false);
    timer.setEnabled(f.frmrandommain().chameleonButton31.Value());
    f.frmmain().checklcd();
    Hide();
}

} // namespace ovalis
