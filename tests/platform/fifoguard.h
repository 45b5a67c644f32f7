#pragma once
// A named pipe for tests of code that must never wait on one. A reader that
// opens it the usual way waits for a writer for good; if one is still waiting
// after `patience`, the guard opens the writing end and closes it again, so
// that the reader gets its end of file and the test goes on, and fails,
// instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::test {

class FifoGuard {
public:
    explicit FifoGuard(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(10))
        : m_path(std::move(path)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watch = std::thread([this, patience] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, patience, [this] { return m_done; })) return;
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; })) {
                // Succeeds only while someone holds the pipe open for reading.
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                m_readerWaited = true;
                ::close(fd);
            }
        });
    }
    ~FifoGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watch.join();
        ::unlink(m_path.c_str());
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }
    // Whether something was still waiting on the pipe when patience ran out.
    bool readerWaited() const { return m_readerWaited; }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_readerWaited{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watch;
};

} // namespace ovalis::test
