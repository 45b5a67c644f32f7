#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ovalis::sound {

// A buffer that a fill worker keeps topped up from its source ahead of the mixer.
class Refillable {
public:
    virtual ~Refillable() = default;
    // Decodes a piece into the buffer if it has room and no other thread is filling it, without waiting for
    // that thread; true when there is room for more at once.
    virtual bool refill() = 0;
};

// A few threads that keep every registered buffer filled: the stream buses and the plays of streamed
// samples. A thread that hangs in a read (a slow or vanished disk) holds up only the buffer it is filling;
// the others go on serving the rest, so only the sound from that disk falls silent for the moment.
class FillWorker {
public:
    static constexpr int kThreads = 3;
    FillWorker() = default;
    ~FillWorker();
    FillWorker(const FillWorker&) = delete;
    FillWorker& operator=(const FillWorker&) = delete;

    // The threads start with the first buffer.
    void add(std::shared_ptr<Refillable> buffer);
    void remove(const Refillable* buffer);
    // Waits for the threads to end; buffers still registered are let go.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<Refillable>> m_buffers;
    std::vector<std::thread> m_threads;
    std::uint64_t m_added = 0; // counts additions, so a sleeping thread wakes for a new buffer at once
    bool m_stop = false;
};

} // namespace ovalis::sound
