#include "recorder/FRMMAIN.h"

#include "recorder/forms.h"

namespace ovalis::recorder {

FRMMAIN::FRMMAIN(Program& program) : Form(program) {
    setCaption(programTitle());
    resize(480, 320);
}

} // namespace ovalis::recorder
