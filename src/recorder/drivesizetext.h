#pragma once
#include <QString>

namespace ovalis::recorder {

// A count of bytes as the drive browser shows it: grouped by thousands and cut (not rounded) to KB, MB or GB
// in powers of 1000 ("80 GB"); below 1,000 and from 10^12 up the grouped number alone.
QString DriveSizeText(quint64 bytes);

} // namespace ovalis::recorder
