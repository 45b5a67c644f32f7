#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace ovalis::sound {

// A decoded sound: interleaved signed 16-bit frames (one or two channels) at the mix rate. Memory grows by
// two bytes per frame and channel. The decoder fills it from the front while the mixer may already play it:
// the mixer reads only frames below `ready`, and once `complete` is set `ready` is the final length.
struct Sample {
    std::unique_ptr<std::int16_t[]> data;
    std::uint32_t capacity = 0; // frames allocated
    int channels = 1;
    std::atomic<std::uint32_t> ready{0};
    std::atomic<bool> complete{false};
};

} // namespace ovalis::sound
