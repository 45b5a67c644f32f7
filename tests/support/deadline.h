#pragma once
// A bound on a test of code that must not wait for something that may never
// come (a stalled disk, a share gone quiet). Should that code wait after all,
// the test would hang the suite until its timeout, saying nothing; past the
// deadline the test process ends instead, saying which test and what waited.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::testing {

class Deadline {
public:
    Deadline(std::chrono::seconds limit, std::string what)
        : m_watch([this, limit, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, limit, [this] { return m_over; })) return;
              std::fprintf(stderr, "\nstill running after %lld s: %s\n",
                           static_cast<long long>(limit.count()), what.c_str());
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    // The test is over (its objects gone, when the deadline was made first).
    ~Deadline() {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_all();
        m_watch.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_watch;
};

} // namespace ovalis::testing
