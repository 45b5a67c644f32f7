/*
 * Turns irregular timer ticks into one check per wall-clock second.
 */
#include "scheduler/clockseconds.h"

namespace ovalis {

void ClockSeconds::walk(const QDateTime& now, const std::function<void(const QDateTime&)>& check) {
    const qint64 second = now.toSecsSinceEpoch();
    const bool catchUp = m_last && second > *m_last && second - *m_last <= kCatchUpSeconds;
    if (m_last && second == *m_last) return;
    // With last 100 and now 103, checks run for 101, 102 and 103.
    const qint64 from = catchUp ? *m_last + 1 : second;
    m_last = second;
    for (qint64 s = from; s <= second; ++s)
        check(now.addSecs(s - second));
}

} // namespace ovalis
