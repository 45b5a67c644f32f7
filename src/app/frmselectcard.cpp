#include "app/frmselectcard.h"

#include "app/stubwindow.h"

namespace ovalis {

frmselectcard::frmselectcard(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Select Soundcard"), 5400, 3600);
}

} // namespace ovalis
