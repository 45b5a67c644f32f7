#include "panels/customrandom/frmcustom.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/savereport.h"
#include "platform/errors.h"
#include "platform/program.h"

namespace ovalis {

frmcustom::frmcustom(Program& program)
    : SoundPage(program, Group::Random, QStringLiteral("Custom Random Sounds")) {
    for (ovalis::ucSlider& slider : ucSlider) {
        slider.setParent(&Picture1);
        slider.setMax(255);
        slider.setValue(0);
        slider.hide();
    }
    chameleonButton60.setParent(&Picture1);
    chameleonButton60.hide();
    chameleonButton60.setCaption(QStringLiteral("Auto"));
    chameleonButton60.setCheckBoxBehaviour(true);
    chameleonButton60.onClick = [this] { chameleonButton60_Click(); };
    timerautorandom.setEnabled(false);
    timerautorandom.onTimer = [this] { timerautorandom_Timer(); };
}

void frmcustom::Form_Load() {
    frmmain& main = forms(program()).frmmain();
    main.ucSlider2_Scroll();
    main.ucSlider3_Scroll();
    main.ucSlider4_Scroll();
    main.ucSlider5_Scroll();
    main.HScroll2_Scroll();
    docolors();
}

void frmcustom::Form_Unload(int& Cancel) {
    (void)Cancel;
    m_kept.storeAtExit([this] { dosave(program().path(QStringLiteral("randc.ini"))); });
}

void frmcustom::doload(const QString& path) {
    m_kept.load(path);
}

void frmcustom::dosave(const QString& path) {
    try {
        m_kept.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
}

void frmcustom::Command1_Click() {
    stopAll();
}

void frmcustom::stopAll() {
    for (int i = 21; i <= 34; ++i)
        ucSlider[std::size_t(i)].setValue(0);
    for (int i = 47; i <= 60; ++i)
        ucSlider[std::size_t(i)].setValue(0);
}

void frmcustom::chameleonButton1_Click() {
    forms(program()).frmmain().Timercustomlcdupdate.setEnabled(true);
}

void frmcustom::chameleonButton60_Click() {
    timerautorandom.setEnabled(chameleonButton60.Value());
    forms(program()).frmmain().checklcd();
}

void frmcustom::timerautorandom_Timer() {}

} // namespace ovalis
