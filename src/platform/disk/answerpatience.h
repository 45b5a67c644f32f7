#pragma once
// How long a window waits, inside the call that asks, for an answer of the disk it would rather show at once
// (a folder's listing, a drive's readiness, a chosen file's look-up, a sound's header): far longer than a
// disk that answers takes, short enough that a dead share costs the window no more than a moment. Past it the
// window takes the answer when it comes (PoolLookups). Tests of healthy disks set it long, so a loaded
// machine cannot make an answer late; this is the one setting for every such wait.
#include <chrono>

namespace ovalis {

constexpr auto kAnswerPatience = std::chrono::milliseconds(50);
std::chrono::milliseconds answerPatience();
void setAnswerPatience(std::chrono::milliseconds patience);
// The wait for a new question while an earlier one of the same asker has not come back: a tenth. The disk
// that one waits on is likely dead, and each new question there must not cost the window the whole moment
// again.
std::chrono::milliseconds answerPatienceWhileLate();

// A look-up not back after this has its thread written off by the pool, which takes up the healthy work on
// another: a look-up that answers takes a millisecond, and one written off too soon costs only a thread for a
// while, where one written off late holds up the sounds' reads.
constexpr auto kLookupStuckAfter = std::chrono::milliseconds(200);

} // namespace ovalis
