/*
 * Keeps the wait as one atomic millisecond count, which any thread may read or set.
 */
#include "platform/disk/answerpatience.h"

#include <atomic>

namespace ovalis {

namespace {
std::atomic<long long> g_patienceMs{kAnswerPatience.count()};
} // namespace

std::chrono::milliseconds answerPatience() {
    return std::chrono::milliseconds(g_patienceMs.load());
}

void setAnswerPatience(std::chrono::milliseconds patience) {
    g_patienceMs.store(patience.count());
}

// Whole milliseconds: 50 gives 5, below 10 gives 0.
std::chrono::milliseconds answerPatienceWhileLate() {
    return answerPatience() / 10;
}

} // namespace ovalis
