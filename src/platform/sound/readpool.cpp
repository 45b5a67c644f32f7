#include "platform/sound/readpool.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

namespace ovalis::sound {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// What the threads share with the pool: it outlives the pool while a thread left to a stuck task runs.
struct ReadPool::State {
    explicit State(Limits l) : limits(l) {}

    struct Worker {
        Clock::time_point busySince{}; // when its task started; meaningful while `busy`
        bool busy = false;
        bool writtenOff = false; // its task is stuck: the thread no longer counts as one of the pool's
    };

    Limits limits;
    std::mutex mutex;
    std::condition_variable work;    // threads wait here for tasks
    std::condition_variable changed; // idle, threads ended, a task started or stop: the watch and waiters
    std::deque<Task> queue;
    std::list<Worker> workers; // one per thread alive
    int counted = 0;           // threads not written off
    int idle = 0;              // threads waiting for a task
    int running = 0;           // tasks running, stuck ones included
    bool watchAsleep = false;  // the watch waits for a task to start
    bool stop = false;

    // With the mutex held: starts threads while queued tasks find none free and the pool is short of threads.
    void startThreads(const std::shared_ptr<State>& self) {
        while (!stop && counted < limits.threads && int(workers.size()) < limits.mostThreads &&
               int(queue.size()) > idle) {
            const auto w = workers.emplace(workers.end());
            ++counted;
            std::thread([self, w] { self->run(w); }).detach();
        }
    }

    void run(std::list<Worker>::iterator w) {
        std::unique_lock lock(mutex);
        Task leftover; // a task dropped by stop() goes outside the lock
        for (;;) {
            ++idle;
            work.wait(lock, [this] { return stop || !queue.empty(); });
            --idle;
            if (stop) break;
            Task task = std::move(queue.front());
            queue.pop_front();
            ++running;
            w->busy = true;
            w->busySince = Clock::now();
            if (watchAsleep) changed.notify_all();
            lock.unlock();
            const bool again = task();
            if (!again) task = nullptr; // what it owns goes before the lock is taken
            lock.lock();
            --running;
            w->busy = false;
            if (again) {
                if (stop)
                    leftover = std::move(task);
                else
                    queue.push_back(std::move(task));
            }
            if (w->writtenOff) {
                // Back from a stuck read: serve again only if the pool is short of a thread.
                if (counted >= limits.threads || stop) break;
                w->writtenOff = false;
                ++counted;
            }
            if (queue.empty() && running == 0) changed.notify_all();
        }
        if (!w->writtenOff) --counted;
        workers.erase(w);
        changed.notify_all();
        lock.unlock();
        leftover = nullptr;
    }

    // The watch: while a task runs, looks every half `stuckAfter` for one that has not come back in time, and
    // sets another thread to the queue in place of its thread.
    void watch(const std::shared_ptr<State>& self) {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (running == 0) {
                watchAsleep = true;
                changed.wait(lock);
                watchAsleep = false;
                continue;
            }
            changed.wait_for(lock, limits.stuckAfter / 2);
            const auto now = Clock::now();
            for (Worker& w : workers) {
                if (w.busy && !w.writtenOff && now - w.busySince >= limits.stuckAfter) {
                    w.writtenOff = true;
                    --counted;
                }
            }
            startThreads(self);
        }
    }
};

ReadPool::ReadPool(Limits limits) : m_state(std::make_shared<State>(limits)) {
    m_watch = std::thread([state = m_state] { state->watch(state); });
}

ReadPool::~ReadPool() {
    stop();
}

void ReadPool::post(Task task, bool first) {
    if (forked()) {
        while (task()) {
        }
        return;
    }
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    if (s.stop) return;
    if (first)
        s.queue.push_front(std::move(task));
    else
        s.queue.push_back(std::move(task));
    s.startThreads(m_state);
    s.work.notify_one();
}

void ReadPool::waitIdle() {
    if (forked()) return; // every task has run already
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.stop || (s.queue.empty() && s.running == 0); });
}

bool ReadPool::forked() const {
    return m_process != ::getpid();
}

void ReadPool::stop() {
    if (forked()) {
        // Neither the threads nor the waiting they were doing came along: their lock and signal are not to
        // be touched, and what they share is left as it is.
        if (m_watch.joinable()) m_watch.detach();
        if (m_state) new std::shared_ptr<State>(std::move(m_state));
        return;
    }
    State& s = *m_state;
    std::deque<Task> dropped;
    {
        std::unique_lock lock(s.mutex);
        s.stop = true;
        dropped.swap(s.queue);
        s.work.notify_all();
        s.changed.notify_all();
        s.changed.wait_for(lock, kStopWait, [&s] { return s.workers.empty(); });
    }
    if (m_watch.joinable()) m_watch.join();
    // `dropped` goes here, outside the lock: closing the files it holds may take a moment.
}

int ReadPool::threadCount() const {
    if (forked()) return 0;
    std::lock_guard lock(m_state->mutex);
    return int(m_state->workers.size());
}

} // namespace ovalis::sound
