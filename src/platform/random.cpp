#include "platform/random.h"

#include "platform/numbers.h"

#include <cmath>

namespace ovalis {

float LcgRandom::Rnd() {
    m_state = (m_state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return float(m_state) / 16777216.0f;
}

void LcgRandom::Randomize(double secondsSinceMidnight) {
    // The new state depends on the clock alone: the random scenario choice
    // reseeds before every draw and relies on draws within one clock reading
    // repeating. Spread the milliseconds over all 24 bits so neighbouring
    // readings start far apart.
    const auto ms = static_cast<quint32>(std::llround(secondsSinceMidnight * 1000.0));
    quint32 x = ms * 0x9E3779B1u;
    x ^= x >> 15;
    m_state = x & 0xFFFFFFu;
}

qint16 Rnd2(Random& random, int low, int high) {
    return toInt16(double(high - low) * double(random.Rnd()) + double(low));
}

} // namespace ovalis
