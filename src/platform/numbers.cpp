/*
 * Rounds doubles to whole numbers and narrows wide values to 16 or 32 bits, throwing instead of
 * wrapping when the result does not fit.
 */
#include "platform/numbers.h"

#include "platform/errors.h"

#include <cmath>
#include <limits>

namespace ovalis {

double roundHalfEven(double value) {
    // nearbyint uses the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; do it explicitly so nothing depends on that.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    // Exact halves end here: -2.5 has the odd floor -3, so it gives -2. NaN fails both tests above
    // and comes out as NaN.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {

template <class Int> Int toRange(double value) {
    const double r = roundHalfEven(value);
    // Checked after rounding: for 16 bits 32767.4 passes as 32767, while 32767.5 becomes 32768 and
    // throws. The negated test also catches NaN, which fails every comparison.
    if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
        throw Error(ErrorCode::Overflow, QStringLiteral("Overflow"));
    return static_cast<Int>(r);
}

// The sum or product must already be computed in 64 bits, since an overflow in a narrower type
// could not be seen here.
template <class Int> Int checkRange(qint64 value) {
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max())
        throw Error(ErrorCode::Overflow, QStringLiteral("Overflow"));
    return static_cast<Int>(value);
}

} // namespace

qint16 toInt16(double value) {
    return toRange<qint16>(value);
}
qint32 toInt32(double value) {
    return toRange<qint32>(value);
}
qint16 checkedInt16(qint64 value) {
    return checkRange<qint16>(value);
}
qint32 checkedInt32(qint64 value) {
    return checkRange<qint32>(value);
}

} // namespace ovalis
