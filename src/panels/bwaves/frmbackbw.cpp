#include "panels/bwaves/frmbackbw.h"

#include "app/savereport.h"
#include "platform/errors.h"
#include "platform/program.h"

namespace ovalis {

frmbackbw::frmbackbw(Program& program) : SoundPage(program, Group::Bwaves, QStringLiteral("Brainwaves")) {
    m_returnCopiesPosition = false;
    for (CheckBox& box : Check) {
        box.setParent(&Picture1);
        box.hide();
    }
}

void frmbackbw::Form_Load() {
    docolors();
}

void frmbackbw::Form_Unload(int& Cancel) {
    (void)Cancel;
    m_kept.storeAtExit([this] { dosave(program().path(QStringLiteral("bw.ini"))); });
}

void frmbackbw::doload(const QString& path) {
    m_kept.load(path);
}

void frmbackbw::dosave(const QString& path) {
    try {
        m_kept.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
}

} // namespace ovalis
