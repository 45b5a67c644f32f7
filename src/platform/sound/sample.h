#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ovalis::sound {

struct StreamSource;

// A decoded sound: interleaved signed 16-bit frames (one or two channels) at the mix rate. Memory grows by
// two bytes per frame and channel. The decoder fills it from the front while the mixer may already play it:
// the mixer reads only frames below `ready`, and once `complete` is set `ready` is the final length.
struct SampleMemoryFree {
    void operator()(std::int16_t* p) const;
};
using SampleMemory = std::unique_ptr<std::int16_t[], SampleMemoryFree>;

// Memory for `count` 16-bit values, left unset; null when there is not enough. Large blocks are laid out in
// huge pages where the system offers them: a scenario's loops take hundreds of megabytes, and faulting them
// in 4 KB at a time costs more than decoding them.
SampleMemory allocateSampleMemory(std::size_t count);

struct Sample {
    SampleMemory data;
    std::uint32_t capacity = 0; // frames allocated
    int channels = 1;
    std::atomic<std::uint32_t> ready{0};
    std::atomic<bool> complete{false};
    // A sound too long to hold whole is not decoded here: `data` stays empty and every play of it streams
    // from the file (see SampleStream).
    std::shared_ptr<const StreamSource> streamed;
};

} // namespace ovalis::sound
