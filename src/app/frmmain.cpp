#include "app/frmmain.h"

namespace ovalis {

frmmain::frmmain(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sonmira Ovalis 6"));
    resize(640, 480);
}

} // namespace ovalis
