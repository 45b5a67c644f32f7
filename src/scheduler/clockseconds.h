#pragma once
// The seconds a once-a-second clock check has to look at. A 1 s window timer
// drifts: a tick may come late and skip a second, or two ticks may fall in one
// second. A check that compares the time of day with a set time would then
// miss it, or act twice. Walking every wall-clock second since the last tick
// once each makes the check exact.
#include <QDateTime>

#include <functional>
#include <optional>

namespace ovalis {

class ClockSeconds {
public:
    // Calls `check` once for each whole second since the last walk, in order,
    // up to `now`'s; a second already walked is not called again. The first
    // walk, one after a gap of over a minute (a suspended machine) and one
    // after the clock was set back look at `now`'s second only.
    void walk(const QDateTime& now, const std::function<void(const QDateTime&)>& check);
    // The next walk is a first one.
    void reset() { m_last.reset(); }

private:
    static constexpr qint64 kCatchUpSeconds = 60;
    std::optional<qint64> m_last; // seconds since the epoch
};

// A time of day as the checks compare it: 24-hour clock, two digits each ("07:30:00").
inline QString clockText(const QDateTime& when) {
    return when.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace ovalis
