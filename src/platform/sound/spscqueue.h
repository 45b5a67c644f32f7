#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ovalis::sound {

// Fixed-size ring between exactly one producer thread and one consumer thread. Neither side ever waits or
// allocates, so the audio callback can drain it. Indices grow without wrapping (64 bits outlast any run).
template <typename T, std::size_t N> class SpscQueue {
    static_assert(N > 0 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side. Returns false when the ring is full; the item is then not taken.
    bool push(const T& item) {
        const std::uint64_t w = m_write.load(std::memory_order_relaxed);
        if (w - m_read.load(std::memory_order_acquire) >= N) return false;
        m_items[w & (N - 1)] = item;
        m_write.store(w + 1, std::memory_order_seq_cst);
        return true;
    }

    // Index the next pushed item will get; everything below it is visible to the consumer.
    std::uint64_t writeIndex() const { return m_write.load(std::memory_order_seq_cst); }

    // Consumer side: takes the oldest item whose index is below limit.
    bool pop(T& item, std::uint64_t limit) {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        if (r >= limit) return false;
        item = m_items[r & (N - 1)];
        m_read.store(r + 1, std::memory_order_release);
        return true;
    }
    bool pop(T& item) { return pop(item, writeIndex()); }

    bool empty() const { return m_read.load(std::memory_order_acquire) == writeIndex(); }

private:
    std::array<T, N> m_items{};
    alignas(64) std::atomic<std::uint64_t> m_write{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

} // namespace ovalis::sound
