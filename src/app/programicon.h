#pragma once
#include <QIcon>

namespace ovalis {

// The program's icon (windows, the notification area): rings spreading like
// sound over water, drawn here so the program needs no picture file for it.
QIcon programIcon();

} // namespace ovalis
