#include "media/Formfolderselect.h"

#include "app/stubwindow.h"

namespace ovalis {

Formfolderselect::Formfolderselect(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Slideshow Settings"), 5400, 4200);
}

} // namespace ovalis
