#pragma once

#include "platform/sound/fillworker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ovalis::sound {

// What a stream plays: a source decoded as it plays (an MP3 file, a CD's audio sectors). It is only ever
// called from one thread at a time, the stream's filler, never from the mixer.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    // Writes up to `frames` stereo frames (interleaved floats at the mix rate) and returns how many; 0 once
    // the end is reached or the source fails.
    virtual int read(float* lr, int frames) = 0;
    // Moves to `frame` (frames at the mix rate from the start); false when it cannot.
    virtual bool seek(std::int64_t frame) = 0;
};

// A ring of stereo frames between the thread that fills it from its reader and the mixer that plays it. The
// mixer never waits: it takes what is there. Filling is serialised by the reader's mutex, so the stream
// worker and an offline render (which fills before it mixes) can share the producer's side.
class Stream : public Refillable {
public:
    static constexpr int kCapacity = 1 << 15; // frames: 0.74 s at 44.1 kHz, far more than a device period

    Stream(std::unique_ptr<StreamReader> reader, std::int64_t startFrame);

    // Producer side. Reads until the ring is full or holds at least `wanted` frames; returns false when the
    // reader has nothing more to give (end or failure, or the reader was taken away).
    bool fill(int wanted = kCapacity);
    // Fills the ring unless another thread is filling it.
    bool refill() override;
    // Takes the reader back (for a seek, which continues on a new stream); the stream then ends.
    std::unique_ptr<StreamReader> takeReader();

    // Consumer side (the mixer): adds up to `frames` frames times a gain ramp into acc; returns how many.
    int available() const;
    bool finished() const; // nothing more will come and the ring is empty
    void skip(int frames);
    const float* frameAt(std::uint64_t index) const {
        return &m_ring[std::size_t(2 * (index & (kCapacity - 1)))];
    }
    std::uint64_t readIndex() const { return m_read.load(std::memory_order_relaxed); }

    // Frames played so far, from the start of the source.
    std::int64_t position() const {
        return m_startFrame + std::int64_t(m_read.load(std::memory_order_acquire));
    }

private:
    std::vector<float> m_ring;
    std::atomic<std::uint64_t> m_written{0}, m_read{0};
    std::atomic<bool> m_end{false};
    std::int64_t m_startFrame;
    std::mutex m_readerMutex;
    std::unique_ptr<StreamReader> m_reader;
    std::vector<float> m_scratch;

    bool fillLocked(int wanted);
};

// What a file stream tells beside its sound.
struct FileStreamState {
    // The length given at the open comes from the header and may be more than decodes (an MPEG file cut
    // short or damaged): measureFileStream finds the true one.
    bool lengthIsEstimate = false;
    // Set by the reading thread when the decoding stopped on damage it could not get past rather than at the
    // end of the file; it outlives the reader, which the stream may already have dropped.
    std::shared_ptr<const std::atomic<bool>> failed;
};

// A sound file read as a stream: opened by its content, converted to stereo at the mix rate. `frames`
// receives its length at the mix rate, as its header gives it. Damage that the decoder can get past costs
// only the damaged stretch. Null when the file is missing or not audio.
std::unique_ptr<StreamReader> openFileStream(const std::string& path, int mixRate, std::int64_t& frames,
                                             FileStreamState* state = nullptr);

// The length at the mix rate of what decodes from the file, read to its end as a stream reads it: as long
// as decoding the whole file takes, so never on a thread that must answer at once. -1 when the file cannot
// be opened or `cancel` was set meanwhile.
std::int64_t measureFileStream(const std::string& path, int mixRate, const std::atomic<bool>& cancel);

} // namespace ovalis::sound
