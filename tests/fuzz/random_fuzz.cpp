// A random bank's record (.rcf files and scenario parts 4, 10, 11 and 12).
#include "pagerecord.h"

#include "panels/random/frmrandommain.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    auto& p = page(&Forms::frmrandommain);
    addPageSeeds(seeds, p, QStringLiteral("bank"), [&p] {
        p.ucSlider[2].setValue(12);
        p.ucSlider[25].setValue(90);
        p.ucSlider[39].setValue(3);
        p.ucSlider[60].setValue(77);
    });
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(&Forms::frmrandommain), data);
}

} // namespace ovalis::fuzz
