#include "platform/disk/watchedpool.h"

#include <deque>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace ovalis {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// What a client shares with its jobs: its counts outlive the client while one of its jobs is stuck.
struct WatchedPool::Client::Own {
    std::chrono::milliseconds stuckAfter;
    int queued = 0;  // its jobs waiting, for the queue or for their key
    int running = 0; // its jobs on a thread, stuck ones included
    int stuck = 0;
    bool stopped = false;
};

// What the threads share with the pool and its clients. The threads own it, so it stays while a stuck one
// runs on after everything else has gone.
struct WatchedPool::State {
    struct Item {
        std::shared_ptr<Client::Own> own;
        std::string key;
        MovingJob job;
        bool first = false; // goes before the jobs waiting, also when its key lets it go
    };
    struct Worker {
        bool busy = false;
        bool writtenOff = false;      // its job is stuck: it no longer counts as one of the healthy threads
        Clock::time_point deadline{}; // when its job is stuck, while `busy`
        Client::Own* own = nullptr;   // whose job it runs, while `busy`
    };

    explicit State(int threads) : threads(threads) {}

    const int threads;
    mutable std::mutex mutex;
    std::condition_variable work;    // idle threads wait here
    std::condition_variable changed; // a job started, ended or was dropped; the pool ends: the watch, waiters
    std::deque<Item> queue;          // jobs that may run now: at most one per key, with the running ones
    std::set<std::string> keyTaken;  // keys with a job queued or running
    std::map<std::string, std::deque<Item>> keyWaiting; // the others, in order, until their key is free
    std::list<Worker> workers;                          // one per thread alive
    int healthy = 0;
    int idle = 0;
    int stuck = 0;
    Clock::time_point watchUntil = Clock::time_point::max(); // when the watch looks next; max: asleep
    bool ending = false;
    std::thread watcher; // never calls a job, so it is joined

    // With the mutex held: a job enters the queue, or waits behind the job its key already has.
    void enqueue(Item item, bool first) {
        if (!item.key.empty() && !keyTaken.insert(item.key).second) {
            keyWaiting[item.key].push_back(std::move(item));
            return;
        }
        if (first)
            queue.push_front(std::move(item));
        else
            queue.push_back(std::move(item));
    }

    // With the mutex held, after the job of `key` left the queue for good or went back to wait: the next
    // job of the key may go.
    void releaseKey(const std::string& key) {
        if (key.empty()) return;
        const auto it = keyWaiting.find(key);
        if (it == keyWaiting.end()) {
            keyTaken.erase(key);
            return;
        }
        Item& next = it->second.front();
        if (next.first)
            queue.push_front(std::move(next));
        else
            queue.push_back(std::move(next));
        it->second.pop_front();
        if (it->second.empty()) keyWaiting.erase(it);
    }

    // With the mutex held: a job that asked to run again goes behind the jobs already waiting, those of its
    // own key included.
    void requeue(Item item) {
        ++item.own->queued;
        if (item.key.empty() || !keyWaiting.count(item.key)) {
            queue.push_back(std::move(item));
            return;
        }
        const std::string key = item.key;
        keyWaiting[key].push_back(std::move(item));
        releaseKey(key);
    }

    // With the mutex held: starts threads while jobs find none idle and the healthy threads are short.
    void startThreads(const std::shared_ptr<State>& self) {
        while (!ending && healthy<threads&& int(queue.size())> idle) {
            const auto w = workers.emplace(workers.end());
            ++healthy;
            ++idle; // it waits for work first: counted idle from now, so one job does not start two threads
            std::thread([self, w] { self->run(self, w); }).detach();
        }
    }

    void run(const std::shared_ptr<State>& self, std::list<Worker>::iterator w) {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return ending || !queue.empty(); });
            --idle;
            if (ending) {
                --healthy;
                break;
            }
            Item item = std::move(queue.front());
            queue.pop_front();
            Client::Own& own = *item.own;
            --own.queued;
            ++own.running;
            w->busy = true;
            w->own = &own;
            w->deadline = Clock::now() + own.stuckAfter;
            if (w->deadline < watchUntil) changed.notify_all(); // the watch looks too late for this one
            lock.unlock();
            const std::string asked = item.key; // the job may move on to another
            const bool again = item.job(item.key);
            if (!again) item.job = nullptr; // what it owns goes before the lock is taken
            lock.lock();
            const bool dropped = again && (own.stopped || ending);
            if (dropped) {
                // Nobody runs it again: what it owns (an open file, a sound's memory) goes now, outside the
                // lock and still watched as this job's, so a close that hangs is written off like a read.
                // The healthy threads never end: a job kept for their end would be kept for good.
                lock.unlock();
                item.job = nullptr;
                lock.lock();
            }
            --own.running;
            w->busy = false;
            w->own = nullptr;
            if (again && !dropped && item.key != asked) {
                releaseKey(asked);
                ++own.queued;
                const bool first = item.first; // a job posted first goes first under its new key too
                enqueue(std::move(item), first);
            } else if (again && !dropped) {
                requeue(std::move(item));
            } else {
                releaseKey(asked);
            }
            bool leave = false;
            if (w->writtenOff) {
                // Back from a call that hung: serve on only while the healthy threads are short.
                --own.stuck;
                --stuck;
                w->writtenOff = false;
                if (ending || healthy >= threads)
                    leave = true;
                else
                    ++healthy;
            }
            // A job queued here (asked again, or let go by its key) is taken by an idle thread at once, by a
            // new one if the healthy threads are short, or by a busy one when it is done.
            if (!queue.empty()) {
                startThreads(self);
                work.notify_one();
            }
            changed.notify_all();
            if (leave) break;
            ++idle;
        }
        workers.erase(w);
        changed.notify_all();
    }

    // Finds the jobs that have not come back in time and writes their threads off.
    void watch(const std::shared_ptr<State>& self) {
        std::unique_lock lock(mutex);
        while (!ending) {
            Clock::time_point next = Clock::time_point::max();
            const auto now = Clock::now();
            for (Worker& w : workers) {
                if (!w.busy || w.writtenOff) continue;
                if (w.deadline <= now) {
                    w.writtenOff = true;
                    ++w.own->stuck;
                    --healthy;
                    ++stuck;
                } else {
                    next = std::min(next, w.deadline);
                }
            }
            startThreads(self);
            watchUntil = next;
            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    int queuedCount() const {
        std::size_t n = queue.size();
        for (const auto& [key, items] : keyWaiting)
            n += items.size();
        return int(n);
    }
};

WatchedPool& WatchedPool::shared() {
    // Never destroyed: a stuck thread may still use it while the process ends.
    static WatchedPool* const pool = new WatchedPool();
    return *pool;
}

WatchedPool::WatchedPool(int threads) : m_state(std::make_shared<State>(threads)) {
    m_state->watcher = std::thread([state = m_state] { state->watch(state); });
}

WatchedPool::~WatchedPool() {
    if (forked()) {
        m_state->watcher.detach();
        new std::shared_ptr<State>(std::move(m_state)); // its lock may be held by a thread that did not come
        return;
    }
    std::deque<State::Item> dropped;
    std::map<std::string, std::deque<State::Item>> droppedWaiting;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ending = true;
        dropped.swap(m_state->queue);
        droppedWaiting.swap(m_state->keyWaiting);
        m_state->work.notify_all();
        m_state->changed.notify_all();
    }
    m_state->watcher.join();
}

WatchedPool::Counts WatchedPool::counts() const {
    if (forked()) return {};
    std::lock_guard lock(m_state->mutex);
    return {m_state->healthy, m_state->idle, m_state->stuck, m_state->queuedCount()};
}

int WatchedPool::threadCount() const {
    if (forked()) return 0;
    std::lock_guard lock(m_state->mutex);
    return int(m_state->workers.size());
}

WatchedPool::Client::Client(std::chrono::milliseconds stuckAfter, WatchedPool& pool)
    : m_state(pool.m_state), m_own(std::make_shared<Own>()), m_process(pool.m_process) {
    m_own->stuckAfter = stuckAfter;
}

WatchedPool::Client::~Client() {
    stop();
}

void WatchedPool::Client::post(const std::string& key, Job job, bool first) {
    post(key, MovingJob([job = std::move(job)](std::string&) mutable { return job(); }), first);
}

void WatchedPool::Client::post(const std::string& key, MovingJob job, bool first) {
    if (m_process != ::getpid()) {
        // In a child forked from the process (the tests' crash children) only the thread that forked goes
        // on, and the pool's lock may have been held by one that did not: the job runs here, now. So it is
        // for a client made in the child too: it names the process of its pool, whose threads stayed in the
        // parent.
        std::string moved = key;
        while (job(moved)) {
        }
        return;
    }
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (m_own->stopped || s.ending) {
        lock.unlock();
        return; // `job` goes here, outside the lock
    }
    ++m_own->queued;
    s.enqueue({m_own, key, std::move(job), first}, first);
    s.startThreads(m_state);
    s.work.notify_one();
}

void WatchedPool::Client::run(const std::string& key, std::function<void()> call, bool first) {
    post(
        key,
        [call = std::move(call)]() mutable {
            call();
            call = nullptr; // what it holds goes here, on the pool's thread
            return false;
        },
        first);
}

void WatchedPool::Client::waitIdle() {
    if (m_process != ::getpid()) return; // every job has run already
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [this] { return m_own->stopped || (m_own->queued == 0 && m_own->running == 0); });
}

void WatchedPool::Client::stop() {
    if (m_process != ::getpid()) return; // nothing of the pool came along; the jobs ran as they came
    State& s = *m_state;
    std::vector<State::Item> dropped;
    std::unique_lock lock(s.mutex);
    if (!m_own->stopped) {
        m_own->stopped = true;
        // The jobs waiting for their key hold no key; those in the queue hold theirs, which goes to the next
        // job waiting for it.
        for (auto it = s.keyWaiting.begin(); it != s.keyWaiting.end();) {
            auto& items = it->second;
            for (auto i = items.begin(); i != items.end();) {
                if (i->own == m_own) {
                    dropped.push_back(std::move(*i));
                    i = items.erase(i);
                } else {
                    ++i;
                }
            }
            it = items.empty() ? s.keyWaiting.erase(it) : std::next(it);
        }
        std::vector<std::string> freed;
        for (auto i = s.queue.begin(); i != s.queue.end();) {
            if (i->own == m_own) {
                freed.push_back(i->key);
                dropped.push_back(std::move(*i));
                i = s.queue.erase(i);
            } else {
                ++i;
            }
        }
        for (const std::string& key : freed)
            s.releaseKey(key);
        m_own->queued = 0;
        if (!s.queue.empty()) {
            s.startThreads(m_state);
            s.work.notify_all();
        }
        s.changed.notify_all();
    }
    // A job already written off is not waited for: it owns what it touches, and may never come back.
    s.changed.wait_for(lock, kStopWait, [this] { return m_own->running == m_own->stuck; });
    lock.unlock();
    // `dropped` goes here, outside the lock: closing the files its jobs hold may take a moment.
}

int WatchedPool::Client::running() const {
    if (m_process != ::getpid()) return 0;
    std::lock_guard lock(m_state->mutex);
    return m_own->running;
}

int WatchedPool::Client::stuck() const {
    if (m_process != ::getpid()) return 0;
    std::lock_guard lock(m_state->mutex);
    return m_own->stuck;
}

} // namespace ovalis
