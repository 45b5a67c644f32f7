#include "media/Formmp3adddir.h"

#include "app/stubwindow.h"

namespace ovalis {

Formmp3adddir::Formmp3adddir(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Add Folder"), 5400, 4200);
}

void Formmp3adddir::Form_Load() {
    restorePosition(QStringLiteral("Settings6"));
}

void Formmp3adddir::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings6"));
}

} // namespace ovalis
