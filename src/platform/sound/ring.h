#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ovalis::sound {

// The two counters of a ring between exactly one producer thread and one consumer thread: the command queue,
// a stream bus's frames and a streamed sample's frames all count with it, in its words.
//
// Both indices start at 0 and only grow (64 bits outlast any run); the ring holds the entries from
// readIndex() up to writeIndex(). The producer writes at writeIndex() and on, within room(), and then
// publishes what it wrote with produced(); the consumer reads from readIndex() up to writeIndex() and then
// gives the room back with consumed(). Neither side ever waits or allocates, so the audio callback can be
// either. slot() is where an index lies in the ring's storage and untilWrap() how many entries follow it
// there before the storage wraps round.
//
// The counters are sequentially consistent: the mixer reads the write index between two loads of another
// counter (the command queue's hold), and a fill worker and the mixer decide who wakes whom from the two
// counters and a flag (Refillable).
template <std::size_t N> class RingIndex {
    static_assert(N > 0 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    static constexpr std::size_t kCapacity = N;
    static constexpr std::size_t slot(std::uint64_t index) { return std::size_t(index & (N - 1)); }
    static constexpr std::size_t untilWrap(std::uint64_t index) { return N - slot(index); }

    std::uint64_t writeIndex() const { return m_write.load(); }
    std::uint64_t readIndex() const { return m_read.load(); }
    // Entries written and not yet consumed. The read index is loaded first: read the other way round, a
    // consumer could run ahead in between and the difference would wrap below zero.
    std::uint64_t held() const {
        const std::uint64_t r = m_read.load();
        return m_write.load() - r;
    }
    std::uint64_t room() const { return N - held(); }

    // Producer side: the next n entries are written.
    void produced(std::uint64_t n) { m_write.store(m_write.load(std::memory_order_relaxed) + n); }
    // Consumer side: the oldest n entries are read and their room may be written again.
    void consumed(std::uint64_t n) { m_read.store(m_read.load(std::memory_order_relaxed) + n); }

private:
    alignas(64) std::atomic<std::uint64_t> m_write{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

} // namespace ovalis::sound
