#pragma once

#include "platform/sound/readpool.h"
#include "platform/sound/sample.h"

#include <cstddef>
#include <memory>
#include <string>

namespace ovalis::sound {

class SoundFile;

// Turns sound files into Samples. A sound that fits under the streaming threshold is decoded whole on the
// decoder's threads (a ReadPool), a slice of every pending file in turn, so that each of many files loaded at
// once can start playing after its first slice; a longer one is left on disk and streamed as it plays.
//
// A file whose reads hang holds up only its own decoding: its thread is left to it and the other files go on
// on another. The decoding owns the sample it writes into, so a library closed meanwhile frees nothing under
// a thread that is still stuck; the decoder never waits for such a thread.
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
    std::shared_ptr<Sample> start(std::unique_ptr<SoundFile> file, const std::string& path);
    // Runs other file work (the library's look-ups of a file and its header) on the decoder's threads, first
    // in the queue.
    void post(ReadPool::Task task) { m_pool.post(std::move(task), true); }

    // Blocks until every queued file is decoded.
    void waitIdle() { m_pool.waitIdle(); }
    // Threads of the decoder alive, those left to a stuck read included (tests).
    int threadCount() const { return m_pool.threadCount(); }

    // The decoder's threads: two take the work (a look-up need not wait for a slice), a task that has not
    // come back within half a second is left to its thread, and at most 16 threads are ever alive.
    static constexpr ReadPool::Limits kLimits{2, 16, std::chrono::milliseconds(500)};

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
    ReadPool m_pool{kLimits};
};

} // namespace ovalis::sound
