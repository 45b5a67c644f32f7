#include "panels/bwaves/frmbackbw.h"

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
    dosave(program().path(QStringLiteral("bw.ini")));
}

void frmbackbw::doload(const QString& path) {
    m_kept.load(path);
}

void frmbackbw::dosave(const QString& path) {
    m_kept.save(path);
}

} // namespace ovalis
