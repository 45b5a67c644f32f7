#include "media/folderselect.h"

#include "app/stubwindow.h"
#include "platform/paths.h"
#include "platform/program.h"

#include <QDir>

namespace ovalis {

folderselect::folderselect(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Select Slideshow"), 5400, 4800);
    Dir1Path = program.path(QStringLiteral("visual/slideshow/default"));
}

void folderselect::Form_Load() {
    restorePosition(QStringLiteral("Settings2"));
}

void folderselect::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings2"));
}

void folderselect::Dir1_Change() {
    File2 = QDir(resolvePath(Dir1Path)).entryList(QDir::Files, QDir::Name);
}

} // namespace ovalis
