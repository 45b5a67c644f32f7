#pragma once

#include "platform/sound/fillworker.h"
#include "platform/sound/pcmdecoder.h"
#include "platform/sound/ring.h"
#include "platform/sound/sample.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ovalis::sound {

// A sound file played straight from disk: what a streamed Sample names.
struct StreamSource {
    std::string path;                // where each play opens it: the path its look-up reached
    std::string key;                 // the pool's key for its reads, as for the file's other reads
    PathKind kind = PathKind::Named; // how each play opens `path`
    FileIdentity identity;           // the file as it was loaded; another file under the same name is not it
    int channels = 1;                // of the frames played
    // A header may claim far more than the file holds (hours, for a few milliseconds of sound): a pass that
    // turns out to take no more than this many bytes is kept whole, as a held sound would have been.
    std::size_t holdUpTo = 0;

    // The sound kept whole by a play that found it fits, once complete; null until then. The library plays
    // the sample from it from then on, with no stream and no worker.
    std::shared_ptr<const Sample> whole() const;
    void keepWhole(std::shared_ptr<const Sample> sound) const;

private:
    mutable std::mutex m_wholeMutex;
    mutable std::shared_ptr<const Sample> m_whole;
};

// One play of a streamed sample: a read-ahead ring of 16-bit frames that a fill worker (or an offline render,
// before it mixes) decodes into and the mixer plays from, never waiting and never allocating.
//
// The producer decodes the file from its start through to its end and then, without a pause, from its start
// again, so a loop's seam lies in the ring like any other pair of frames; it always decodes on past the
// end, and the mixer ends a play that does not loop at the end of its pass. Each pass rewinds the open file
// (once it is checked to be the same file) and decodes it through the same decoder as a sample held whole, so
// it gives the same frames every time.
//
// A first pass that fits under the source's holdUpTo (a header that lied) makes the second pass a copy as
// well: from the third on the ring is filled from memory and the file is closed, and the source keeps the
// sound for the library's later plays.
//
// Faults: a file that is deleted, replaced or rewritten, or a pass that comes out shorter than the first (a
// read error), ends the stream: the mixer plays what is in the ring and then lets the play end.
// A producer that is slow leaves the ring empty for the moment; the mixer then mixes nothing and waits in
// place.
class SampleStream : public Refillable {
public:
    static constexpr int kCapacity = 1 << 17; // frames: 3 s at 44.1 kHz, 512 KB of stereo
    // A worker decodes at most this much of one stream before it turns to the next: a new play's first frames
    // do not wait for another stream's whole ring.
    static constexpr int kPiece = 8192;

    SampleStream(std::shared_ptr<const StreamSource> source, int mixRate);
    ~SampleStream() override;

    // Producer side. Decodes until the ring holds at least `wanted` frames; false once nothing more will
    // come (the stream failed).
    bool fill(int wanted = kCapacity);
    bool refill() override;

    // Consumer side (the mixer).
    int channels() const { return m_channels; }
    // Frames written so far, counted from the first frame of the first pass.
    std::uint64_t writeIndex() const { return m_index.writeIndex(); }
    // Frames in one pass through the file; 0 until the end of the first pass has been decoded. It is set
    // before any frame of the second pass is counted in writeIndex().
    std::uint64_t passLength() const { return m_passLength.load(std::memory_order_acquire); }
    // Nothing more will be written; read it before writeIndex(), so frames written before the failure count.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    std::uint64_t readIndex() const { return m_index.readIndex(); }
    const std::int16_t* frameAt(std::uint64_t index) const {
        return m_ring.get() + Index::slot(index) * std::size_t(m_channels);
    }
    static int untilWrap(std::uint64_t index) { return int(Index::untilWrap(index)); }
    void consume(int frames) {
        m_index.consumed(std::uint64_t(frames));
        noteRoom(m_index.room(), kPiece);
    }

    std::size_t bytes() const {
        return std::size_t(kCapacity) * std::size_t(m_channels) * sizeof(std::int16_t);
    }

private:
    using Index = RingIndex<kCapacity>;

    // Called with m_fill held: decodes up to `most` frames while the ring holds fewer than `wanted`.
    bool fillLocked(int wanted, int most);
    bool startPass();
    bool nextPass();
    bool stillThere() const;
    void fail();

    std::shared_ptr<const StreamSource> m_source;
    int m_mixRate;
    int m_channels;
    std::unique_ptr<std::int16_t[]> m_ring;
    Index m_index;
    std::atomic<std::uint64_t> m_passLength{0};
    std::atomic<bool> m_failed{false};

    // The producer's own state, under m_fill.
    std::mutex m_fill;
    std::unique_ptr<PcmDecoder> m_decoder;
    std::shared_ptr<Sample> m_copy;        // the pass being kept whole as it is decoded
    std::shared_ptr<const Sample> m_whole; // the pass kept whole: later passes are copied from it
    std::uint64_t m_passFrames = 0;        // written in the current pass
    int m_sinceCheck = 0;                  // frames since the file was last looked for
    bool m_done = false;
};

} // namespace ovalis::sound
