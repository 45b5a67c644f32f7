// A background bank's record (.bcf files and scenario parts 1 and 8).
#include "pagerecord.h"

#include "panels/background/frmback.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    auto& p = page(&Forms::frmback);
    addPageSeeds(seeds, p, QStringLiteral("bank"), [&p] {
        p.Check[3].setValue(1);
        p.Check[12].setValue(1);
        p.ucSlider[3].setValue(35);
        p.ucSlider[23].setValue(80);
        p.ucSlider[44].setValue(10);
        p.VScroll[5].setValue(p.VScroll[5].Max());
    });
}

void fuzzOne(const QByteArray& data) {
    // 128 items, applied one control after another.
    checkPageRecord(page(&Forms::frmback), data, 128);
}

} // namespace ovalis::fuzz
