#include "panels/customrandom/Form33.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"

namespace ovalis {

Form33::Form33(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Auto Randomize"), 4200, 2400);
    ucSlider1.setParent(this);
    ucSlider1.hide();
    Combo1.setParent(this);
    Combo1.hide();
    for (const QString& item : autoRandomPeriods()) Combo1.AddItem(item);
    Combo1.setText(autoRandomPeriods().first());
    chameleonButton6.setParent(this);
    chameleonButton6.setCaption(QStringLiteral("Close"));
    chameleonButton6.onClick = [this] { chameleonButton6_Click(); };
    chameleonButton6.setGeometry(twipsRect(1560, 1800, 1080, 375));
}

void Form33::Form_Load() {
    restorePosition(QStringLiteral("Settings5"));
}

void Form33::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings5"));
}

void Form33::chameleonButton6_Click() {
    Forms f(program());
    Timer& timer = f.frmcustom().timerautorandom;
    int interval = 0;
    if (periodInterval(Combo1.Text(), interval)) timer.setInterval(interval);
    f.frmmain().checklcd();
    Hide();
}

} // namespace ovalis
