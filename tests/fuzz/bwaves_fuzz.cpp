// The Bwaves page's record (scenario part 5 and bw.ini).
#include "pagerecord.h"

#include "panels/bwaves/frmbackbw.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("default"), savedRecord(page(&Forms::frmbackbw)));
}

void fuzzOne(const QByteArray& data) {
    checkPageRecord(page(&Forms::frmbackbw), data);
}

} // namespace ovalis::fuzz
