#pragma once

#include "platform/sound/sample.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::sound {

// Turns sound files into Samples. open() runs on the caller's thread and only reads the file's header (the
// format is recognised from the content, never the name); the decoding itself runs on a worker thread, a
// slice of every pending file in turn, so that each of many files loaded at once can start playing after its
// first slice.
class Decoder {
public:
    explicit Decoder(int mixRate);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // A sample that fills in the background, or null when the file is missing, unreadable, not audio or
    // empty.
    std::unique_ptr<Sample> open(const std::string& path);

    // Blocks until every queued file is decoded.
    void waitIdle();

    // Longest sample kept, in seconds at the mix rate; longer files are cut there.
    static constexpr int kMaxSeconds = 30 * 60;

private:
    struct Job;
    void run();
    static bool decodeSlice(Job& job);
    static bool decodePcm16(Job& job, long long want);

    int m_mixRate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<Job>> m_jobs;
    int m_busy = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace ovalis::sound
