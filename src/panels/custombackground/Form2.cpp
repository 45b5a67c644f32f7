#include "panels/custombackground/Form2.h"

#include "app/stubwindow.h"

namespace ovalis {

Form2::Form2(Program& program) : Form(program) {
    showTitleOnly(*this, QStringLiteral("Select Sounds"), 7200, 5400);
}

void Form2::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings3"));
}

} // namespace ovalis
