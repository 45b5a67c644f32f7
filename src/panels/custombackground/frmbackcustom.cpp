#include "panels/custombackground/frmbackcustom.h"

#include "app/savereport.h"
#include "platform/errors.h"
#include "platform/program.h"

namespace ovalis {

frmbackcustom::frmbackcustom(Program& program)
    : SoundPage(program, Group::Background, QStringLiteral("Custom Backgrounds")) {
    for (CheckBox& box : Check) {
        box.setParent(&Picture1);
        box.hide();
    }
}

void frmbackcustom::Form_Load() {
    docolors();
}

void frmbackcustom::Form_Unload(int& Cancel) {
    (void)Cancel;
    m_kept.storeAtExit([this] { dosave(program().path(QStringLiteral("backc.ini"))); });
}

void frmbackcustom::doload(const QString& path) {
    if (!m_kept.load(path))
        program().MsgBox(
            QStringLiteral("One or more custom backgrounds could not be located. The most likely reason for "
                           "this is that they have be moved or deleted. To prevent this message showing in "
                           "the future, please reselect the sounds on the custom backgrounds panel and "
                           "resave the scenario."),
            vbInformation);
}

void frmbackcustom::dosave(const QString& path) {
    try {
        m_kept.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
}

} // namespace ovalis
