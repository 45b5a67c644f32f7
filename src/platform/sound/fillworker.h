#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk/watchedpool.h"

namespace ovalis::sound {

// Wakes the fill worker when a ring wants filling. raise() is called by the rings' consumer, the audio
// callback, so it never waits and never allocates: a counter is bumped, and only while the worker sleeps is
// the kernel asked to wake it (a futex wake, which does not block). The worker waits on the counter.
class FillSignal {
public:
    void raise();
    std::uint32_t sequence() const { return m_sequence.load(); }
    // Sleeps until raise() is called after `seen` was read from sequence(); at once if it has been already.
    void wait(std::uint32_t seen);

private:
    std::atomic<std::uint32_t> m_sequence{0};
    std::atomic<std::uint32_t> m_sleepers{0};
};

// A ring that the fill worker keeps topped up from its source ahead of its consumer (the mixer).
//
// The fill contract, the same for every ring: refill() decodes one piece into the ring if it has room and no
// other thread is filling it, without waiting for that thread, and returns true when the ring wants another
// piece at once (a piece's room is still free and the source has more). When it returns false the ring is
// left alone: once the consumer has made a piece's room again it raises the signal, and the worker comes
// back.
class Refillable {
public:
    virtual ~Refillable() = default;
    virtual bool refill() = 0;

    // Whom the consumer wakes; set by the fill worker when the ring is added, before the mixer is told of the
    // ring. A ring filled only by an offline render has none.
    void wakeOnDemand(std::shared_ptr<FillSignal> signal) { m_signal = std::move(signal); }
    // The consumer has made a piece's room since the last refill looked (the fill worker's test of whom to
    // refill after a wake).
    bool wanted() const { return m_wanted.load(); }

protected:
    // Consumer side, after it consumed: the ring now has `room` free, and a piece is `piece`. Wait-free.
    void noteRoom(std::uint64_t room, std::uint64_t piece) {
        if (room >= piece && m_signal && !m_wanted.load() && !m_wanted.exchange(true)) m_signal->raise();
    }
    // Producer side, at the end of a refill and before it looks at the room left: a later lack of room is
    // signalled again. Whichever of this and the consumer's noteRoom comes second sees the other's change, so
    // a ring that wants filling is never left with a sleeping worker.
    void demandSeen() { m_wanted.store(false); }

private:
    std::shared_ptr<FillSignal> m_signal;
    std::atomic<bool> m_wanted{false};
};

// Keeps every registered ring filled: the stream buses and the plays of streamed samples. The refills run on
// the program's watched pool (WatchedPool), which decides how many threads a hung disk costs; the fill worker
// itself is one thread that never reads a file: it sleeps on the signal and hands the pool a refill job for
// each ring that wants filling and has none out already.
//
// Each ring has at most one refill out at a time, so a ring whose read hangs ties up one thread, never more,
// however often its consumer asks. A job is keyed by the file the ring reads: a new play of a file whose read
// is stuck waits behind that read instead of starting a second reader into it, and a refill that has not come
// back within kStuckAfter is written off by the pool and no longer holds up the other rings. Nobody waits for
// a hung refill: a ring removed meanwhile is freed by its job when the read returns, and stop() waits only a
// moment before it leaves such a job behind.
class FillWorker {
public:
    // A refill decodes one piece, a few milliseconds of work; a stream's ring holds 0.74 s at least, so a
    // refill found stuck and replaced within twice this keeps the other rings from running dry.
    static constexpr auto kStuckAfter = std::chrono::milliseconds(250);

    explicit FillWorker(WatchedPool& pool = WatchedPool::shared());
    ~FillWorker();
    FillWorker(const FillWorker&) = delete;
    FillWorker& operator=(const FillWorker&) = delete;

    // `file`: what the ring reads (the path the user gave), "" for a source that is not a file. The thread
    // starts with the first ring.
    void add(std::shared_ptr<Refillable> buffer, const std::string& file = {});
    void remove(const Refillable* buffer);
    // Ends the thread and lets go of the rings still registered; a refill that has not ended within the
    // pool's stop wait (stuck in a read) is left to end, and free what it holds, by itself.
    void stop();

    // Refills running, stuck ones included; and of those, the ones written off (tests, benchmarks).
    int running() const { return m_client.running(); }
    int stuck() const { return m_client.stuck(); }

private:
    struct Ring;
    // Hands the pool a refill of `ring` unless one is out already; if one is, asks it to look again.
    void ask(const std::shared_ptr<Ring>& ring);
    void dispatch();

    WatchedPool::Client m_client;
    std::shared_ptr<FillSignal> m_signal = std::make_shared<FillSignal>();
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Ring>> m_rings;
    std::atomic<bool> m_stop{false};
    std::thread m_dispatch; // posts the refills; it never reads, so it is joined
};

} // namespace ovalis::sound
