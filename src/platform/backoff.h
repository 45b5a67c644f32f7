#pragma once
// The wait between tries at a device or a server that is not there: a first wait, then twice as long each
// time up to the longest, and from the first again once it works. The sound output and the system mixer wait
// a quarter of a second doubling to eight: a sound server that restarts is back within a few seconds, and one
// that stays away costs a try every eight. The recorder's capture tries more often (StreamCapture's
// kFirstRetry and kLongestRetry, recorder/streamcapture.h), since what it misses meanwhile is missing from a
// recording.
#include <algorithm>
#include <chrono>

namespace ovalis {

class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{250};
    static constexpr std::chrono::milliseconds kLongest{8000};

    Backoff() = default;
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : m_first(first), m_longest(longest), m_wait(first) {}

    // The wait before the next try; each call doubles the one after it.
    std::chrono::milliseconds next() {
        const std::chrono::milliseconds wait = m_wait;
        m_wait = std::min(m_wait * 2, m_longest);
        return wait;
    }
    // The device works again: the next failure is tried again soon.
    void reset() { m_wait = m_first; }
    std::chrono::milliseconds longest() const { return m_longest; }

private:
    std::chrono::milliseconds m_first = kFirst;
    std::chrono::milliseconds m_longest = kLongest;
    std::chrono::milliseconds m_wait = kFirst;
};

} // namespace ovalis
