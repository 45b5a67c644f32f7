#pragma once

#include "platform/sound/sample.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::sound {

// Turns sound files into Samples. open() runs on the caller's thread and only reads the file's header (the
// format is recognised from the content, never the name). A sound that fits under the streaming threshold is
// decoded whole on the decoder thread, a slice of every pending file in turn, so that each of many files
// loaded at once can start playing after its first slice; a longer one is left on disk and streamed as it
// plays.
class Decoder {
public:
    explicit Decoder(int mixRate);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // A sample that fills in the background (or streams), or null when the file is missing, unreadable, not
    // audio or empty.
    std::unique_ptr<Sample> open(const std::string& path);

    // Blocks until every queued file is decoded.
    void waitIdle();

    // Sounds whose decoded size (two bytes per frame and channel at the mix rate) is above this stream from
    // their file. Twice the built-in 45 s stereo loops (7.9 MB each), which stay whole in memory where they
    // cost nothing while they play; about 95 s of stereo. A streamed sound costs some decoding while it
    // plays and a read-ahead of a few seconds, however long the file or whatever its header claims.
    static constexpr std::size_t kStreamAboveBytes = std::size_t(16) << 20;
    void setStreamThreshold(std::size_t bytes) { m_streamAbove = bytes; }

private:
    struct Job;
    void run();
    static bool decodeSlice(Job& job);

    int m_mixRate;
    std::size_t m_streamAbove = kStreamAboveBytes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<Job>> m_jobs;
    int m_busy = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace ovalis::sound
