#include "platform/sound/fillworker.h"

#include <algorithm>
#include <chrono>

namespace ovalis::sound {

namespace {

// Between rounds with nothing to do the threads sleep this long: a small part of what any buffer holds.
constexpr auto kIdle = std::chrono::milliseconds(5);

} // namespace

FillWorker::~FillWorker() {
    stop();
}

void FillWorker::add(std::shared_ptr<Refillable> buffer) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) return;
        m_buffers.push_back(std::move(buffer));
        ++m_added;
        while (m_threads.size() < std::size_t(kThreads))
            m_threads.emplace_back([this] { run(); });
    }
    m_wake.notify_all();
}

void FillWorker::remove(const Refillable* buffer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_buffers, [buffer](const auto& p) { return p.get() == buffer; });
}

void FillWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
    std::lock_guard lock(m_mutex);
    m_buffers.clear();
}

void FillWorker::run() {
    std::vector<std::shared_ptr<Refillable>> round;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const std::uint64_t seen = m_added;
        round = m_buffers;
        lock.unlock();
        bool more = false;
        for (const auto& b : round)
            more = b->refill() || more;
        round.clear(); // a buffer removed meanwhile may go here, outside the lock
        lock.lock();
        if (more) continue;
        const auto woken = [&] { return m_stop || m_added != seen; };
        // With nothing registered there is nothing to top up: sleep until a buffer comes.
        if (m_buffers.empty())
            m_wake.wait(lock, woken);
        else
            m_wake.wait_for(lock, kIdle, woken);
    }
}

} // namespace ovalis::sound
