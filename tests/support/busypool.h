#pragma once
// A machine too busy to answer in time, made certain: every healthy thread of the program's watched pool is
// taken by a job held on a gate, so whatever a window asks of the pool meanwhile waits its turn and its
// answer is late, whatever the disk; it comes once the test lets the pool go.
#include "gate.h"
#include "platform/disk/watchedpool.h"
#include "polling.h"

#include <chrono>
#include <memory>
#include <string>

namespace ovalis::testing {

class BusyPool {
public:
    BusyPool() : m_client(std::chrono::hours(1)) { // never written off: the threads stay taken
        for (int i = 0; i < WatchedPool::kThreads; ++i)
            m_client.run("busy " + std::to_string(i), [gate = m_gate] { gate->pass(); });
        m_busy = eventually([this] { return m_client.running() == WatchedPool::kThreads; });
    }
    ~BusyPool() { letGo(); }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

    // Every healthy thread was taken.
    bool busy() const { return m_busy; }
    void letGo() {
        m_gate->open();
        m_client.waitIdle();
    }

private:
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    WatchedPool::Client m_client;
    bool m_busy = false;
};

} // namespace ovalis::testing
