#pragma once

#include "platform/disk/watchedpool.h"
#include "platform/sound/pcmdecoder.h"
#include "platform/sound/sample.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace ovalis::sound {

// Turns sound files into Samples. A sound that fits under the streaming threshold is decoded whole on the
// program's watched pool (WatchedPool), a slice of every pending file in turn, so that each of many files
// loaded at once can start playing after its first slice; a longer one is left on disk and streamed as it
// plays.
//
// A file whose reads hang holds up only its own decoding: a slice not back within kStuckAfter is written off
// by the pool, its thread left to it and counted apart, and the other files go on. Every job is keyed by the
// file it reads, so a file whose read hangs never gets a second reader. The decoding owns the sample it
// writes into, so a library closed meanwhile frees nothing under a thread that is still stuck; the decoder
// never waits for such a thread.
class Decoder {
public:
    explicit Decoder(int mixRate);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // A sample that fills in the background (or streams), or null when the file is not audio or empty. The
    // header is read on the caller's thread: the library reads it on the pool and calls start() itself.
    std::shared_ptr<Sample> open(const std::string& path);
    // The same for a file whose header has been read (null file: null). Reads nothing on the caller's thread.
    // `path` is where a streamed sound's plays open the file again, as `kind` says; `key` keys its reads on
    // the pool (the path, unless given).
    std::shared_ptr<Sample> start(std::unique_ptr<SoundFile> file, const std::string& path,
                                  const std::string& key = {}, PathKind kind = PathKind::Named);
    // Blocks until every queued file is decoded, a stuck read included.
    void waitIdle() { m_client.waitIdle(); }
    // The decoder's jobs running, stuck ones included; and of those, the ones written off (tests).
    int running() const { return m_client.running(); }
    int stuck() const { return m_client.stuck(); }

    // A slice decodes about a second and a half of sound, tens of milliseconds on a disk that answers: one
    // not back within half a second is taken for a hung read.
    static constexpr auto kStuckAfter = std::chrono::milliseconds(500);

    // Sounds whose decoded size (two bytes per frame and channel at the mix rate) is above this stream from
    // their file. Twice the built-in 45 s stereo loops (7.9 MB each), which stay whole in memory where they
    // cost nothing while they play; about 95 s of stereo. A streamed sound costs some decoding while it
    // plays and a read-ahead of a few seconds, however long the file or whatever its header claims.
    static constexpr std::size_t kStreamAboveBytes = std::size_t(16) << 20;
    void setStreamThreshold(std::size_t bytes) { m_streamAbove = bytes; }

private:
    struct Job;
    static bool decodeSlice(Job& job);

    int m_mixRate;
    std::size_t m_streamAbove = kStreamAboveBytes;
    WatchedPool::Client m_client{kStuckAfter};
};

} // namespace ovalis::sound
