// The custom background page's record (scenario part 2).
#include "pagerecord.h"

#include "panels/custombackground/frmbackcustom.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("default"), savedRecord(page(&Forms::frmbackcustom)));
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(&Forms::frmbackcustom), data);
}

} // namespace ovalis::fuzz
