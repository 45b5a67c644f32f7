#include "panels/background/frmback.h"

#include "app/stubwindow.h"
#include "platform/numbers.h"
#include "platform/program.h"

namespace ovalis {

const BackgroundBank& backgroundBank(int number) {
    static const BackgroundBank banks[] = {
        {1, QStringLiteral("frmback"), QStringLiteral("Background Bank One"), QStringLiteral("back.ini"),
         QStringLiteral("There was a problem loading the background bank one settings.")},
        {2, QStringLiteral("frmback2"), QStringLiteral("Background Bank Two"), QStringLiteral("back2.ini"),
         QStringLiteral("There was a problem loading the background bank two settings.")},
    };
    return banks[number == 2 ? 1 : 0];
}

frmback::frmback(Program& program, int bank)
    : SoundPage(program, Group::Background, backgroundBank(bank).title), m_bank(backgroundBank(bank)) {
    for (CheckBox& box : Check) {
        box.setParent(&Picture1);
        box.hide();
    }
}

void frmback::Form_Load() {
    docolors();
}

void frmback::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(m_bank.previousRun));
}

void frmback::doload(const QString& path) {
    if (!m_kept.load(path)) program().MsgBox(m_bank.loadFailed, vbInformation);
}

void frmback::dosave(const QString& path) {
    m_kept.save(path);
}

void frmback::docolors() {}

qint16 frmback::Rnd2(qint16 low, qint16 high) {
    return toInt16(roundHalfEven(double(high - low) * program().Rnd() + low));
}

} // namespace ovalis
