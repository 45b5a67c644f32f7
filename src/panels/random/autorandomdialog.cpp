#include "panels/random/autorandomdialog.h"

#include "app/stubwindow.h"

namespace ovalis {

AutoRandomDialog::AutoRandomDialog(Program& program, QString positionSection)
    : Form(program), m_positionSection(std::move(positionSection)) {
    showTitleOnly(*this, QStringLiteral("Auto Randomize"), 4200, 2400);
    ucSlider1.setParent(this);
    ucSlider1.hide();
    // The design's range and period, as the random banks' dialog has them:
    // main.tmp keeps the threshold over all of it.
    ucSlider1.setMax(245);
    Combo1.setParent(this);
    Combo1.hide();
    for (const QString& item : autoRandomPeriods())
        Combo1.AddItem(item);
    Combo1.setText(QStringLiteral("5"));
    chameleonButton6.setParent(this);
    chameleonButton6.setCaption(QStringLiteral("Close"));
    chameleonButton6.onClick = [this] { chameleonButton6_Click(); };
    chameleonButton6.setGeometry(twipsRect(1560, 1800, 1080, 375));
}

void AutoRandomDialog::Form_Load() {
    restorePosition(m_positionSection);
}

void AutoRandomDialog::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(m_positionSection);
}

} // namespace ovalis
