#pragma once
// Whole-number conversions. Wherever a computed value is taken "to the nearest
// whole number" the halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), as the
// stored values and the windows' integer conversions expect; std::round would move every half up.
#include <QtGlobal>

namespace ovalis {

double roundHalfEven(double value);

// Nearest whole number, halves to even, in the 16-bit (Integer) or 32-bit
// (Long) range; outside it (or NaN) they throw Error(Overflow).
qint16 toInt16(double value);
qint32 toInt32(double value);

// Range checks for whole-number arithmetic that must overflow at the bounds
// of 16- and 32-bit variables.
qint16 checkedInt16(qint64 value);
qint32 checkedInt32(qint64 value);

} // namespace ovalis
