#include "platform/sound/fillworker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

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

// A registered ring and its refill's state, shared with the job that refills it: a ring removed while its
// read hangs goes with that job when the read returns.
struct FillWorker::Ring {
    enum : int {
        kIdle,     // no refill out
        kOut,      // a refill queued or running
        kOutAgain, // and the consumer asked again since it began: it looks once more before it ends
    };
    Ring(std::shared_ptr<Refillable> b, std::string f) : id(b.get()), file(std::move(f)), m_buffer(std::move(b)) {}

    const Refillable* const id;
    const std::string file;
    std::atomic<int> state{kIdle};

    bool wanted() {
        std::lock_guard lock(m_mutex);
        return m_buffer && m_buffer->wanted();
    }
    // Lets go of the ring: a refill still waiting for its file (behind a read that hangs) then holds none,
    // however often the file was played again meanwhile; a refill running holds it to its end.
    void drop() {
        std::shared_ptr<Refillable> gone;
        std::lock_guard lock(m_mutex);
        gone.swap(m_buffer);
    }

    // One refill: true to run again at once.
    bool refillOnce() {
        std::shared_ptr<Refillable> buffer;
        {
            std::lock_guard lock(m_mutex);
            buffer = m_buffer;
        }
        if (!buffer) return false;
        state.store(kOut); // what the consumer asks from here on, this refill sees or is asked again for
        if (buffer->refill()) return true;
        int expected = kOut;
        return !state.compare_exchange_strong(expected, kIdle); // asked again while it ran: once more
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<Refillable> m_buffer; // null once removed
};

FillWorker::FillWorker(WatchedPool& pool) : m_client(kStuckAfter, pool) {}

FillWorker::~FillWorker() {
    stop();
}

void FillWorker::ask(const std::shared_ptr<Ring>& ring) {
    int state = ring->state.load();
    for (;;) {
        if (state == Ring::kOutAgain) return;
        const int next = state == Ring::kIdle ? Ring::kOut : Ring::kOutAgain;
        if (ring->state.compare_exchange_weak(state, next)) break;
    }
    if (state != Ring::kIdle) return; // the refill out looks again before it ends
    // Keyed by its file: a new play of a file whose read hangs waits behind that read. Ahead of the work
    // already waiting (a file decoding slice by slice): a ring runs dry within a second.
    m_client.post(ring->file, [ring] { return ring->refillOnce(); }, true);
}

void FillWorker::add(std::shared_ptr<Refillable> buffer, const std::string& file) {
    buffer->wakeOnDemand(m_signal);
    auto ring = std::make_shared<Ring>(std::move(buffer), file);
    {
        std::lock_guard lock(m_mutex);
        if (m_stop.load()) return;
        m_rings.push_back(ring);
        if (!m_dispatch.joinable()) m_dispatch = std::thread([this] { dispatch(); });
    }
    ask(ring); // a new ring is empty: fill it at once
}

void FillWorker::remove(const Refillable* buffer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_rings, [buffer](const std::shared_ptr<Ring>& r) {
        if (r->id != buffer) return false;
        r->drop();
        return true;
    });
}

void FillWorker::stop() {
    std::vector<std::shared_ptr<Ring>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true);
        dropped.swap(m_rings);
        for (const auto& r : dropped)
            r->drop();
    }
    m_signal->raise();
    if (m_dispatch.joinable()) m_dispatch.join();
    // A refill stuck in a read is left to end, and free the ring it holds, when the read returns.
    m_client.stop();
}

void FillWorker::dispatch() {
    std::vector<std::shared_ptr<Ring>> round;
    while (!m_stop.load()) {
        const std::uint32_t seen = m_signal->sequence();
        {
            std::lock_guard lock(m_mutex);
            round = m_rings;
        }
        for (const auto& r : round)
            if (r->wanted()) ask(r);
        round.clear();
        // Until a consumer asks again (if one did during this round, the sequence has moved: no sleep).
        if (!m_stop.load()) m_signal->wait(seen);
    }
}

} // namespace ovalis::sound
