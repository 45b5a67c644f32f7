#pragma once
// Who the main program is: its title (message box captions and the settings
// store's application name for window positions) and its file name (the
// settings store's other application name).
#include <QString>

namespace ovalis {

inline QString mainProgramTitle() {
    return QStringLiteral("Sonmiraovalis6.0");
}
inline QString mainProgramExeName() {
    return QStringLiteral("ovalis6");
}

} // namespace ovalis
