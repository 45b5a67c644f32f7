// The custom random page's record (scenario part 3).
#include "pagerecord.h"

#include "panels/customrandom/frmcustom.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("default"), savedRecord(page(&Forms::frmcustom)));
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(&Forms::frmcustom), data);
}

} // namespace ovalis::fuzz
