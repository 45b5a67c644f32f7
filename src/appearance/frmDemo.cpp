#include "appearance/frmDemo.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmhotkeys.h"
#include "effects/frmeffects.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

namespace ovalis {

frmDemo::frmDemo(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Color Schemes"), 7200, 6000);
    Combo1.setParent(this);
    Combo1.hide();
}

void frmDemo::Form_Load() {
    restorePosition(QStringLiteral("Settings15"));
}

void frmDemo::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings15"));
}

void frmDemo::chameleonButton4_Click() {
    Forms f(program());
    f.frmmain().Command1_Click();
    f.frmcd().docolors();
    f.frmmainmp3().docolors();
    f.frmList().docolors();
    f.frmremote2().docolors();
    f.frmeffects().docolors();
    f.frmback().docolors();
    f.frmback2().docolors();
    f.frmbackbw().docolors();
    for (int bank = 1; bank <= 4; ++bank) f.randomBank(bank).docolors();
    f.Alarm().docolors();
    f.Timers().docolors();
    f.Form2().docolors();
    f.FRMOPTIONS().docolors();
    f.Frmsoundindent().docolors();
    f.frmbackcustom().docolors();
    f.frmcustom().docolors();
    f.Frmhotkeys().docolors();
}

void frmDemo::doload(const QString& path) {
    (void)path;
}

void frmDemo::dosave(const QString& path) {
    (void)path;
}

} // namespace ovalis
