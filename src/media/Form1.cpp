#include "media/Form1.h"

#include "app/stubwindow.h"

namespace ovalis {

Form1::Form1(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Slideshow"), 9600, 7200);
}

} // namespace ovalis
