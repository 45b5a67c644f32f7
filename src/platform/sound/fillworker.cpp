#include "platform/sound/fillworker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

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
    using Clock = std::chrono::steady_clock;
    struct Worker {
        // When its refill started (steady clock, ns), 0 between refills: written by the thread without the
        // lock, looked at by the watch.
        std::atomic<std::int64_t> busySince{0};
        std::atomic<bool> writtenOff{false}; // found stuck: no longer counted as one of the pool's
    };

    std::mutex mutex;
    std::vector<std::shared_ptr<Refillable>> buffers;
    std::atomic<bool> stop{false};
    std::shared_ptr<FillSignal> signal = std::make_shared<FillSignal>();
    std::list<Worker> workers; // one per thread alive
    int counted = 0;           // threads not written off
    std::condition_variable changed; // a thread ended, a ring came, or stop

    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }

    // With the mutex held.
    void startThreads(const std::shared_ptr<State>& self) {
        while (!stop && counted < kThreads && int(workers.size()) < kMostThreads) {
            const auto w = workers.emplace(workers.end());
            ++counted;
            std::thread([self, w] { self->run(*w, w); }).detach();
        }
    }

    void run(Worker& me, std::list<Worker>::iterator self);
    void watch(const std::shared_ptr<State>& self);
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
        s.startThreads(m_state);
        if (!m_watch.joinable()) m_watch = std::thread([state = m_state] { state->watch(state); });
        s.changed.notify_all();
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
        s.changed.notify_all();
    }
    s.signal->raise();
    {
        // A thread stuck in a read is left to end, and free the ring it holds, when the read returns.
        std::unique_lock lock(s.mutex);
        s.changed.wait_for(lock, kStopWait, [&s] { return s.workers.empty(); });
    }
    if (m_watch.joinable()) m_watch.join();
}

int FillWorker::threadCount() const {
    std::lock_guard lock(m_state->mutex);
    return int(m_state->workers.size());
}

void FillWorker::State::run(Worker& me, std::list<Worker>::iterator self) {
    std::vector<std::shared_ptr<Refillable>> round;
    while (!stop) {
        const std::uint32_t seen = signal->sequence();
        {
            std::lock_guard lock(mutex);
            round = buffers;
        }
        bool more = false;
        for (const auto& b : round) {
            if (stop) break;
            me.busySince.store(now());
            more = b->refill() || more;
            me.busySince.store(0);
            if (me.writtenOff.load()) {
                // Back from a read that hung: serve on only if the pool is short of a thread.
                std::lock_guard lock(mutex);
                if (counted >= kThreads || stop) break;
                me.writtenOff.store(false);
                ++counted;
            }
        }
        round.clear(); // a ring removed meanwhile may go here, outside the lock
        if (me.writtenOff.load()) break;
        // Nothing wants filling: sleep until a consumer or a new ring raises the signal (if one did during
        // this round, the sequence has moved and there is no sleep).
        if (!more && !stop) signal->wait(seen);
    }
    std::lock_guard lock(mutex);
    if (!me.writtenOff.load()) --counted;
    workers.erase(self);
    changed.notify_all();
}

void FillWorker::State::watch(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    while (!stop) {
        // Rings registered: something plays, so a refill may hang; with none, nothing to watch.
        if (buffers.empty()) {
            changed.wait(lock);
            continue;
        }
        changed.wait_for(lock, kStuckAfter / 2);
        const std::int64_t limit = now() - std::chrono::nanoseconds(kStuckAfter).count();
        for (Worker& w : workers) {
            const std::int64_t since = w.busySince.load();
            if (since != 0 && since < limit && !w.writtenOff.load()) {
                w.writtenOff.store(true);
                --counted;
            }
        }
        const bool short_ = counted < kThreads;
        startThreads(self);
        if (short_) signal->raise(); // the new thread looks at every ring at once
    }
}

} // namespace ovalis::sound
