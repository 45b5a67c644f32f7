#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace ovalis::sound {

// Wakes the fill workers when a ring wants filling. raise() is called by the rings' consumer, the audio
// callback, so it never waits and never allocates: a counter is bumped, and only while a worker sleeps is the
// kernel asked to wake it (a futex wake, which does not block). A worker waits on the counter.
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

// A ring that a fill worker keeps topped up from its source ahead of its consumer (the mixer).
//
// The fill contract, the same for every ring: refill() decodes one piece into the ring if it has room and no
// other thread is filling it, without waiting for that thread, and returns true when the ring wants another
// piece at once (a piece's room is still free and the source has more). When it returns false the worker may
// sleep: once the consumer has made a piece's room again it raises the signal, and a worker comes back.
class Refillable {
public:
    virtual ~Refillable() = default;
    virtual bool refill() = 0;

    // Whom the consumer wakes; set by the fill worker when the ring is added, before the mixer is told of the
    // ring. A ring filled only by an offline render has none.
    void wakeOnDemand(std::shared_ptr<FillSignal> signal) { m_signal = std::move(signal); }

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

// A few threads that keep every registered ring filled: the stream buses and the plays of streamed samples.
// A thread that hangs in a read (a slow or vanished disk) holds up only the ring it is filling: once a refill
// has not come back within kStuckAfter, the thread is left to it and another one takes its place, up to
// kMostThreads threads in all, so three stalled streams do not silence a fourth on a disk that answers. A
// thread whose read comes back late serves on while the pool is short of threads, and ends otherwise. Nobody
// waits for a hung thread: a ring removed while a thread reads into it is freed by that thread when its read
// returns, and stop() waits only a moment before it leaves such a thread behind.
class FillWorker {
public:
    static constexpr int kThreads = 3;
    static constexpr int kMostThreads = 12;
    // A refill decodes one piece, a few milliseconds of work; a stream's ring holds 0.74 s at least, so a
    // thread found stuck and replaced within twice this keeps the other rings from running dry.
    static constexpr auto kStuckAfter = std::chrono::milliseconds(250);
    // How long stop() waits for the threads to end: far longer than a piece takes to decode.
    static constexpr auto kStopWait = std::chrono::milliseconds(250);

    FillWorker();
    ~FillWorker();
    FillWorker(const FillWorker&) = delete;
    FillWorker& operator=(const FillWorker&) = delete;

    // The threads start with the first ring.
    void add(std::shared_ptr<Refillable> buffer);
    void remove(const Refillable* buffer);
    // Ends the threads and lets go of the rings still registered; a thread that has not ended within
    // kStopWait (stuck in a read) is left to end, and free what it holds, by itself.
    void stop();

    // Threads alive, those left to a stuck read included (tests).
    int threadCount() const;

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::thread m_watch; // finds the stuck threads; it never reads, so it is joined
};

} // namespace ovalis::sound
