#pragma once

#include "platform/sound/ring.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ovalis::sound {

// A fixed-size queue of items between exactly one producer thread and one consumer thread, counted by a
// RingIndex: neither side ever waits or allocates, so the audio callback can drain it.
template <typename T, std::size_t N> class SpscQueue {
public:
    // Producer side. Returns false when the ring is full; the item is then not taken.
    bool push(const T& item) {
        const std::uint64_t w = m_index.writeIndex();
        if (w - m_index.readIndex() >= N) return false;
        m_items[m_index.slot(w)] = item;
        m_index.produced(1);
        return true;
    }

    // Index the next pushed item will get; everything below it is visible to the consumer.
    std::uint64_t writeIndex() const { return m_index.writeIndex(); }

    // Consumer side: takes the oldest item whose index is below limit.
    bool pop(T& item, std::uint64_t limit) {
        const std::uint64_t r = m_index.readIndex();
        if (r >= limit) return false;
        item = m_items[m_index.slot(r)];
        m_index.consumed(1);
        return true;
    }
    bool pop(T& item) { return pop(item, writeIndex()); }

    bool empty() const { return m_index.held() == 0; }

private:
    std::array<T, N> m_items{};
    RingIndex<N> m_index;
};

} // namespace ovalis::sound
