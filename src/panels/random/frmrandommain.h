#pragma once
// The random bank page: built-in sounds fired at random moments. One class
// serves random banks one to four (`frmrandommain` ... `frmrandommain4`).
#include "app/soundpage.h"
#include "app/stubwindow.h"
#include "controls/timer.h"

#include <array>

namespace ovalis {

struct RandomBank {
    int number;          // 1 to 4
    QString formName;    // "frmrandommain", "frmrandommain2", ...
    QString title;
    QString previousRun; // "rand.ini" ... "rand4.ini"
    QString loadFailed;  // message when a record cannot be opened
};

const RandomBank& randomBankTable(int number);

class frmrandommain : public SoundPage {
    Q_OBJECT

public:
    frmrandommain(Program& program, int bank);

    const RandomBank& bank() const { return m_bank; }

    // Frequency sliders: ucSlider[21] to ucSlider[34] (slots 1 to 14) and
    // ucSlider[47] to ucSlider[60] (slots 15 to 28). The others are unused.
    std::array<ovalis::ucSlider, 61> ucSlider;
    // "Auto": a two-state button, down while the bank auto-randomizes.
    chameleonButton chameleonButton31;
    // "2" on bank two: randomize now.
    chameleonButton chameleonButton2;
    Timer timerautorandom;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override;
    // Stops every slot of the bank.
    void Command1_Click();
    void chameleonButton31_Click();
    void chameleonButton2_Click();
    void timerautorandom_Timer();

private:
    const RandomBank& m_bank;
    KeptRecord m_kept{60};
};

} // namespace ovalis
