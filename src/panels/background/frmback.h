#pragma once
// The background bank page: seventeen looping built-in sounds. One class
// serves bank one (`frmback`) and bank two (`frmback2`); what differs between
// them is the bank's table below.
#include "app/soundpage.h"
#include "app/stubwindow.h"
#include "controls/checkbox.h"

#include <array>

namespace ovalis {

struct BackgroundBank {
    int number;           // 1 or 2
    QString formName;     // "frmback", "frmback2"
    QString title;        // caption of the page
    QString previousRun;  // previous-run file in the program folder
    QString loadFailed;   // message when a record cannot be loaded
};

const BackgroundBank& backgroundBank(int number);

class frmback : public SoundPage {
    Q_OBJECT

public:
    frmback(Program& program, int bank);

    const BackgroundBank& bank() const { return m_bank; }

    // The slots' on/off boxes, Check[1] to Check[17].
    std::array<CheckBox, 18> Check;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override;
    // (high - low) x a uniform random number + low, to the nearest whole
    // number, halves to even.
    qint16 Rnd2(qint16 low, qint16 high);

private:
    const BackgroundBank& m_bank;
    // The bank's record (128 values), kept as loaded until the page plays it.
    KeptRecord m_kept{128};
};

} // namespace ovalis
