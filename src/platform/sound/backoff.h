#pragma once
// The wait between tries at a device or a server that is not there, the same for the sound output, the
// recorder's capture and the system mixer (Output::kFirstRetry and kLongestRetry): a quarter of a second at
// first, then twice as long each time, up to eight seconds, and from the start again once it works. A sound
// server that restarts is back within a few seconds; one that stays away costs a try every eight seconds.
#include "platform/sound/output.h"

#include <algorithm>
#include <chrono>

namespace ovalis::sound {

class Backoff {
public:
    // The wait before the next try; each call doubles the one after it.
    std::chrono::milliseconds next() {
        const std::chrono::milliseconds wait = m_wait;
        m_wait = std::min(m_wait * 2, Output::kLongestRetry);
        return wait;
    }
    // The device works again: the next failure is tried again soon.
    void reset() { m_wait = Output::kFirstRetry; }

private:
    std::chrono::milliseconds m_wait = Output::kFirstRetry;
};

} // namespace ovalis::sound
