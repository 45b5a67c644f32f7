#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ovalis {

// The threads for every file and device call that may never return: a read or a look-up on a network share
// gone quiet, a removable disk pulled, a drive that stopped answering, a sound server's close that hangs.
// Nothing can interrupt such a call, so the program never waits for one without a bound and never lets one
// hold up the work of the others. This is the one place that decides how many threads a bad day costs.
//
// - Healthy work runs on at most kThreads threads.
// - A job that has not come back within its client's `stuckAfter` is written off: its thread is left to it
//   and counted apart (stuck()), and another thread takes up the healthy work. A stuck thread is never
//   counted against what healthy work may use.
// - Jobs name what they touch (a file's path, a drive): a job whose key already has a job running waits
//   for that one instead of taking a thread. So a file whose read hangs gets no second reader however often
//   it is played, and the stuck threads are bounded by the files and devices that hang, one each.
// - A stuck job that comes back is served as any other: its thread rejoins the healthy ones if they are
//   short, and ends otherwise; if the job asks to run again it is queued, and a thread is woken for it.
//
// The pool lives as long as the process (shared()); its users are Clients, each with its own stuck limit,
// whose jobs they can wait for or drop. A job must own whatever it touches (by shared_ptr): nothing may be
// freed under a stuck job once its client has gone.
class WatchedPool {
public:
    // What a job gives back: true to be run again (behind the jobs already waiting), false when it is done.
    using Job = std::function<bool()>;
    // A job that may go on under another key: it sets `key` to that key and asks to be run again (a
    // question that finds it waits on another disk than the one it was asked under).
    using MovingJob = std::function<bool(std::string& key)>;

    // Threads for the healthy work: the fill of every playing stream, decoding, look-ups and device calls.
    // Each job is a few milliseconds at most on a disk that answers; four keep a dozen streams filled while
    // a file decodes.
    static constexpr int kThreads = 4;

    struct Counts {
        int healthy = 0; // threads not written off: busy in time, or idle
        int idle = 0;    // of those, waiting for a job
        int stuck = 0;   // threads left to a job that has not come back
        int queued = 0;  // jobs waiting, those waiting for their key included
    };

    class Client;

    // The program's pool.
    static WatchedPool& shared();

    explicit WatchedPool(int threads = kThreads);
    // Ends the idle threads; a stuck one is left to end with its call.
    ~WatchedPool();
    WatchedPool(const WatchedPool&) = delete;
    WatchedPool& operator=(const WatchedPool&) = delete;

    Counts counts() const;
    // Threads alive: healthy and stuck.
    int threadCount() const;

private:
    friend class Client;
    struct State;
    bool forked() const { return m_process != ::getpid(); }

    std::shared_ptr<State> m_state;
    pid_t m_process = ::getpid();
};

// One user's share of the pool: its jobs, its stuck limit, and the means to wait for them or drop them.
class WatchedPool::Client {
public:
    // How long stop() waits for this client's running jobs: far longer than any job takes on a disk that
    // answers, and short enough that an exit is never held by a stuck one.
    static constexpr auto kStopWait = std::chrono::milliseconds(250);

    explicit Client(std::chrono::milliseconds stuckAfter, WatchedPool& pool = WatchedPool::shared());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Queues a job under `key` (what it touches; "" for a job that touches nothing that can hang). `first`
    // puts it before the jobs already waiting. Nothing is run after stop().
    void post(const std::string& key, Job job, bool first = false);
    // Queues a job that may move to another key each time it asks to run again: it then waits behind the
    // jobs of that key (before the others waiting, if posted `first`), and its old key goes to the next job
    // waiting for it.
    void post(const std::string& key, MovingJob job, bool first = false);
    // Runs `call` once on the pool.
    void run(const std::string& key, std::function<void()> call, bool first = false);

    // Blocks until none of this client's jobs is queued or running, a stuck one included (tests, benchmarks).
    void waitIdle();
    // Drops the queued jobs, waits kStopWait at most for the running ones not yet written off, and runs
    // nothing more: a running job that asks to run again is let go of by its thread as it comes back.
    void stop();

    // This client's jobs that are running, stuck ones included; and of those, the stuck ones.
    int running() const;
    int stuck() const;

private:
    friend struct WatchedPool::State;
    struct Own;

    std::shared_ptr<State> m_state;
    std::shared_ptr<Own> m_own;
    pid_t m_process; // the pool's: in a child forked after the pool was made, its threads are not there
};

// The answer of a call made on the pool, shared by the call and whoever asked: the asker may wait for it a
// bounded time, or look later whether it has come. A late answer lands in it whether or not anyone still
// looks; it is never waited for without a bound.
template <class T> class Answer {
public:
    // The call's side: once.
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value.emplace(std::move(value));
        m_done.notify_all();
    }
    // The asker's side: true once the answer is there, waiting at most `patience` for it.
    bool wait(std::chrono::milliseconds patience) {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, patience, [this] { return m_value.has_value(); });
    }
    bool ready() {
        std::lock_guard lock(m_mutex);
        return m_value.has_value();
    }
    // After wait() or ready() said it is there; the call no longer touches it then.
    T& value() { return *m_value; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::optional<T> m_value;
};

} // namespace ovalis
