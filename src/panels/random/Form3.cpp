#include "panels/random/Form3.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/stubwindow.h"
#include "panels/random/frmrandommain.h"

namespace ovalis {

const QStringList& autoRandomPeriods() {
    static const QStringList periods = {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("5"),
                                        QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                                        QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60")};
    return periods;
}

bool periodInterval(const QString& text, int& interval) {
    bool ok = false;
    const double minutes = text.trimmed().toDouble(&ok);
    if (!ok || minutes * 1000 > 65535 || minutes < 0) return false;
    interval = int(minutes * 1000);
    return true;
}

Form3::Form3(Program& program) : Form(program) {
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

void Form3::Form_Load() {
    restorePosition(QStringLiteral("Settings4"));
}

void Form3::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings4"));
}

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
