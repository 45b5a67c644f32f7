#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace ovalis::sound {

// Threads for work that reads files, where any read may hang for as long as its disk likes (a network share
// gone quiet, a removable disk pulled, a mount whose reads are frozen) and nothing can interrupt it.
//
// A task runs on one of the threads; it may ask to run again (a file decoded a slice at a time), and then
// goes to the back of the queue, so that many files share the threads slice by slice. The pool keeps
// `threads` threads for its queue. A task that has not returned within `stuckAfter` is left to its thread,
// which no longer counts: another thread is started for the rest of the queue, up to `mostThreads` threads
// in all, so one stuck read holds up only its own task. A thread whose task comes back late serves the queue
// again while the pool is short of threads, and ends otherwise.
//
// Nothing ever waits for a task without a bound. stop() (and the destructor) drops the queued tasks, waits
// kStopWait for the threads to end, and leaves a thread stuck in a read to end by itself, whenever the read
// returns, or with the process. A task must therefore own whatever it touches (by shared_ptr): nothing may
// be freed under it once the pool has gone.
class ReadPool {
public:
    // What a task gives back: true to be run again (at the back of the queue), false when it is done.
    using Task = std::function<bool()>;

    struct Limits {
        int threads = 1;
        int mostThreads = 8;
        std::chrono::milliseconds stuckAfter{500};
    };
    // How long stop() waits for the threads: far longer than any task takes on a disk that answers.
    static constexpr auto kStopWait = std::chrono::milliseconds(250);

    explicit ReadPool(Limits limits);
    ~ReadPool();
    ReadPool(const ReadPool&) = delete;
    ReadPool& operator=(const ReadPool&) = delete;

    // Queues a task; `first` puts it before the tasks already waiting. Threads start as the work needs them.
    // Nothing is run after stop().
    void post(Task task, bool first = false);
    // Blocks until no task is queued or running, a stuck one included (tests and benchmarks).
    void waitIdle();
    void stop();

    // Threads alive, those left to a stuck task included (tests).
    int threadCount() const;

private:
    struct State;
    // In a child forked from the process (the tests' crash children) only the thread that forked goes on:
    // there the tasks run on the caller's thread, as they come.
    bool forked() const;

    std::shared_ptr<State> m_state;
    pid_t m_process = ::getpid();
    std::thread m_watch; // finds the stuck tasks; it never reads a file, so it is joined
};

} // namespace ovalis::sound
