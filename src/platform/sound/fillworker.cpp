#include "platform/sound/fillworker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace ovalis::sound {

namespace {

std::uint32_t* futexWord(std::atomic<std::uint32_t>& a) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(&a);
}

} // namespace

void FillSignal::raise() {
    m_sequence.fetch_add(1);
    if (m_sleepers.load() != 0)
        syscall(SYS_futex, futexWord(m_sequence), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void FillSignal::wait(std::uint32_t seen) {
    // The sleeper is counted before the counter is looked at, and raise() bumps the counter before it looks
    // for sleepers: one of the two sees the other. The kernel compares the counter once more as it sleeps.
    m_sleepers.fetch_add(1);
    while (m_sequence.load() == seen)
        syscall(SYS_futex, futexWord(m_sequence), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    m_sleepers.fetch_sub(1);
}

// What the threads share with the FillWorker: it outlives the FillWorker while a thread left behind by
// stop() still runs.
struct FillWorker::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Refillable>> buffers;
    std::atomic<bool> stop{false};
    std::shared_ptr<FillSignal> signal = std::make_shared<FillSignal>();
    int running = 0;
    std::condition_variable ended;
};

FillWorker::FillWorker() : m_state(std::make_shared<State>()) {}

FillWorker::~FillWorker() {
    stop();
}

void FillWorker::add(std::shared_ptr<Refillable> buffer) {
    State& s = *m_state;
    buffer->wakeOnDemand(s.signal);
    {
        std::lock_guard lock(s.mutex);
        if (s.stop) return;
        s.buffers.push_back(std::move(buffer));
        while (m_threads.size() < std::size_t(kThreads)) {
            ++s.running;
            m_threads.emplace_back([state = m_state] {
                run(*state);
                std::lock_guard lock(state->mutex);
                --state->running;
                state->ended.notify_all();
            });
        }
    }
    s.signal->raise(); // a new ring is empty: fill it at once
}

void FillWorker::remove(const Refillable* buffer) {
    std::lock_guard lock(m_state->mutex);
    std::erase_if(m_state->buffers, [buffer](const auto& p) { return p.get() == buffer; });
}

void FillWorker::stop() {
    State& s = *m_state;
    std::vector<std::shared_ptr<Refillable>> dropped;
    {
        std::unique_lock lock(s.mutex);
        s.stop = true;
        dropped.swap(s.buffers);
    }
    s.signal->raise();
    bool allEnded;
    {
        std::unique_lock lock(s.mutex);
        allEnded = s.ended.wait_for(lock, kStopWait, [&s] { return s.running == 0; });
    }
    for (std::thread& t : m_threads) {
        if (allEnded)
            t.join();
        else
            t.detach(); // stuck in a read: it ends, and frees the ring it holds, when the read returns
    }
    m_threads.clear();
}

void FillWorker::run(State& s) {
    std::vector<std::shared_ptr<Refillable>> round;
    while (!s.stop) {
        const std::uint32_t seen = s.signal->sequence();
        {
            std::lock_guard lock(s.mutex);
            round = s.buffers;
        }
        bool more = false;
        for (const auto& b : round) {
            if (s.stop) break;
            more = b->refill() || more;
        }
        round.clear(); // a ring removed meanwhile may go here, outside the lock
        // Nothing wants filling: sleep until a consumer or a new ring raises the signal (if one did during
        // this round, the sequence has moved and there is no sleep).
        if (!more && !s.stop) s.signal->wait(seen);
    }
}

} // namespace ovalis::sound
