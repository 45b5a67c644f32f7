#pragma once
// A call that hangs until the test lets it go: a stand-in for a look-up or a read on a disk that stopped
// answering.
#include <condition_variable>
#include <mutex>

namespace ovalis::testing {

class Gate {
public:
    void pass() {
        std::unique_lock lock(m_mutex);
        m_open.wait(lock, [this] { return m_isOpen; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_isOpen = true;
        m_open.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_isOpen = false;
};

} // namespace ovalis::testing
