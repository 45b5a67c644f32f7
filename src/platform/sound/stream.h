#pragma once

#include "platform/sound/fillworker.h"
#include "platform/sound/ring.h"
#include "platform/sound/soundfile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sndfile.h>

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
    // The file it reads, as the user named it: its reads wait behind any other read of that file stuck on a
    // hung disk. "" for a source that is not a file.
    virtual std::string file() const { return {}; }
};

// A ring of stereo frames between the thread that fills it from its reader and the mixer that plays it. The
// mixer never waits: it takes what is there. The producer's side is a fill worker (refill) or, when an
// offline render fills before it mixes, the library's thread (fill); the reader's mutex lets only one of
// them at it at a time. A stream starts empty: its first piece comes from a worker a few milliseconds later,
// so that the window's thread never reads (nor seeks, which reads too) on a disk that may hang.
class Stream : public Refillable {
public:
    static constexpr int kCapacity = 1 << 15; // frames: 0.74 s at 44.1 kHz, far more than a device period
    static constexpr int kPiece = 4096;       // frames decoded at a time: 93 ms at 44.1 kHz

    Stream(std::unique_ptr<StreamReader> reader, std::int64_t startFrame);
    // Before anything is shared: the producer moves the reader to the start frame before its first read, or,
    // when it cannot, to `fallback` (the position then counts from there); the stream ends if neither works.
    void seekFirst(std::int64_t fallback) { m_seekFallback = fallback; }

    // Producer side. Reads until the ring is full or holds at least `wanted` frames; returns false when the
    // reader has nothing more to give (end or failure, or the stream was stopped).
    bool fill(int wanted = kCapacity);
    bool refill() override;
    // Takes the reader back (for a seek, which continues on a new stream); the stream then ends. Null when
    // the reader is busy for longer than `patience` (a read stuck on a hung disk): the stream is left to it.
    std::unique_ptr<StreamReader> takeReader(std::chrono::milliseconds patience);
    // Ends the stream without waiting for a read in progress: nothing more is read, and the reader goes with
    // the stream (freed by whichever holds it last, perhaps the worker whose read returns late).
    void stop() { m_end.store(true); }

    // Consumer side (the mixer).
    std::uint64_t held() const { return m_index.held(); }
    std::uint64_t readIndex() const { return m_index.readIndex(); }
    const float* frameAt(std::uint64_t index) const { return &m_ring[2 * Index::slot(index)]; }
    void consume(int frames) {
        m_index.consumed(std::uint64_t(frames));
        noteRoom(m_index.room(), kPiece);
    }
    bool finished() const; // nothing more will come and the ring is empty

    // Frames played so far, from the start of the source.
    std::int64_t position() const { return m_startFrame.load() + std::int64_t(m_index.readIndex()); }

private:
    using Index = RingIndex<kCapacity>;

    // With the reader's mutex held: reads while the ring holds fewer than `wanted` frames, `most` at most.
    bool fillLocked(int wanted, int most);

    std::vector<float> m_ring;
    Index m_index;
    std::atomic<bool> m_end{false};
    std::atomic<std::int64_t> m_startFrame;
    std::int64_t m_seekFallback = -1; // with the reader's mutex: -1 once the reader stands where it should
    std::timed_mutex m_readerMutex;
    std::unique_ptr<StreamReader> m_reader;
    std::vector<float> m_scratch;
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
// only the damaged stretch. Null when the file is missing or not audio. `path` is opened as `kind` says.
std::unique_ptr<StreamReader> openFileStream(const std::string& path, int mixRate, std::int64_t& frames,
                                             FileStreamState* state = nullptr,
                                             PathKind kind = PathKind::Named);

// The length at the mix rate of what decodes from the file, read to its end as a stream reads it: as long
// as decoding the whole file takes, so never on a thread that must answer at once. -1 when the file cannot
// be opened or `cancel` was set meanwhile.
std::int64_t measureFileStream(const std::string& path, int mixRate, const std::atomic<bool>& cancel);

// The same measurement a stretch at a time, so that it can share the pool's threads with other work and
// never looks like a stuck call: each step() reads a few pieces (a fraction of a second of work on a disk
// that answers), the first one opens the file (as `kind` says).
class FileMeasure {
public:
    FileMeasure(std::string path, int mixRate, PathKind kind = PathKind::Named);
    ~FileMeasure();
    FileMeasure(const FileMeasure&) = delete;
    FileMeasure& operator=(const FileMeasure&) = delete;

    // Reads on; false once the length is known (or the file cannot be opened).
    bool step(int pieces = 16);
    // After step() said false: the length at the mix rate, -1 when the file could not be opened.
    std::int64_t frames() const { return m_frames; }

private:
    bool finish();

    std::string m_path;
    int m_mixRate;
    PathKind m_kind;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
    std::vector<float> m_piece;
    std::int64_t m_read = 0; // frames of the file decoded; -1: it cannot be opened
    std::int64_t m_frames = -1;
    bool m_opened = false;
    bool m_done = false;
};

} // namespace ovalis::sound
