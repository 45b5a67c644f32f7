// A random bank's record (.rcf files and scenario parts 4, 10, 11 and 12).
#include "pagerecord.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/random/frmrandommain.h"

namespace ovalis::fuzz {

namespace {

frmrandommain& page() {
    Forms f(testProgram().program());
    f.frmmain(); // the main window sets the sound library up
    return f.frmrandommain();
}

} // namespace

void writeSeeds(Seeds& seeds) {
    frmrandommain& p = page();
    addPageSeeds(seeds, p, QStringLiteral("bank"), [&p] {
        p.ucSlider[2].setValue(12);
        p.ucSlider[25].setValue(90);
        p.ucSlider[39].setValue(3);
        p.ucSlider[60].setValue(77);
    });
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(), data);
}

} // namespace ovalis::fuzz
