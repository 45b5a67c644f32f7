#include "media/frmList.h"

#include "app/stubwindow.h"

namespace ovalis {

frmList::frmList(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Playlist"), 5400, 6000);
}

} // namespace ovalis
