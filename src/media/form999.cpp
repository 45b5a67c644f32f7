#include "media/form999.h"

#include "app/programvalues.h"
#include "app/stubwindow.h"

namespace ovalis {

form999::form999(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Panoramic"), 9600, 7200);
}

void form999::Form_Load() {
    values(program()).PanoramicActive = true;
}

void form999::Form_Unload(int& Cancel) {
    (void)Cancel;
    values(program()).PanoramicActive = false;
}

} // namespace ovalis
