#include "panels/random/frmrandommain.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/random/Form3.h"
#include "platform/program.h"

namespace ovalis {

const RandomBank& randomBankTable(int number) {
    static const RandomBank banks[] = {
        {1, QStringLiteral("frmrandommain"), QStringLiteral("Random Bank One"), QStringLiteral("rand.ini"),
         QStringLiteral("The file could not be opened correctly - 1.")},
        {2, QStringLiteral("frmrandommain2"), QStringLiteral("Random Bank Two"), QStringLiteral("rand2.ini"),
         QStringLiteral("The file could not be opened correctly -2")},
        {3, QStringLiteral("frmrandommain3"), QStringLiteral("Random Bank Three"), QStringLiteral("rand3.ini"),
         QStringLiteral("The file could not be opened correctly -3")},
        {4, QStringLiteral("frmrandommain4"), QStringLiteral("Random Bank Four"), QStringLiteral("rand4.ini"),
         QStringLiteral("The file could not be opened correctly -4")},
    };
    return banks[(number >= 1 && number <= 4) ? number - 1 : 0];
}

frmrandommain::frmrandommain(Program& program, int bank)
    : SoundPage(program, Group::Random, randomBankTable(bank).title), m_bank(randomBankTable(bank)) {
    for (ovalis::ucSlider& slider : ucSlider) {
        slider.setParent(&Picture1);
        slider.setMax(255);
        slider.setValue(0);
        slider.hide();
    }
    for (chameleonButton* button : {&chameleonButton31, &chameleonButton2}) {
        button->setParent(&Picture1);
        button->hide();
    }
    chameleonButton31.setCaption(QStringLiteral("Auto"));
    chameleonButton31.setCheckBoxBehaviour(true);
    chameleonButton31.onClick = [this] { chameleonButton31_Click(); };
    chameleonButton2.setCaption(QStringLiteral("2"));
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
    timerautorandom.setParent(this);
    timerautorandom.setEnabled(false);
    timerautorandom.onTimer = [this] { timerautorandom_Timer(); };
}

void frmrandommain::Form_Load() {
    docolors();
}

void frmrandommain::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(m_bank.previousRun));
}

void frmrandommain::doload(const QString& path) {
    if (!m_kept.load(path)) program().MsgBox(m_bank.loadFailed, vbInformation);
}

void frmrandommain::dosave(const QString& path) {
    m_kept.save(path);
}

void frmrandommain::docolors() {}

void frmrandommain::Command1_Click() {}

void frmrandommain::chameleonButton31_Click() {
    // Auto switches the four banks together; bank one reports after copying
    // its state, the others before.
    Forms f(program());
    const bool on = chameleonButton31.Value();
    if (m_bank.number != 1) f.frmmain().checklcd();
    for (int n = 1; n <= 4; ++n) {
        frmrandommain& other = f.randomBank(n);
        other.chameleonButton31.setValue(on);
        other.timerautorandom.setEnabled(on);
    }
    if (m_bank.number == 1) f.frmmain().checklcd();
}

void frmrandommain::chameleonButton2_Click() {
    forms(program()).frmmain().timerautorandomlcdupdate.setEnabled(true);
}

void frmrandommain::timerautorandom_Timer() {}

} // namespace ovalis
