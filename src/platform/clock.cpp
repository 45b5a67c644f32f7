/*
 * Reads the wall clock for dates and the monotonic clock for ticks, so resetting the system time
 * leaves ticks undisturbed.
 */
#include "platform/clock.h"

#include <chrono>

namespace ovalis {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

quint32 SystemClock::tickCount() const {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace ovalis
