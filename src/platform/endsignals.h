#pragma once
// The signals that ask a program to end (TERM, INT, HUP), taken on a thread
// of their own. Whatever the window's thread is doing (a slow exit, a write
// stuck in the kernel, a program still starting), each signal is seen the
// moment it comes and stamped with the monotonic clock then; the window's
// loop is handed one request however many signals come together, and a
// further request once the close path has had its time ends the process
// from this thread, with the signal that came.
//
// runProgram calls EndSignals::process() on its first line: from then on the
// three signals are blocked in the window's thread and in every thread it
// starts (they inherit the mask), so the kernel hands them to no thread but
// this one, and they stay handled until the process has ended. One that was
// ignored when the process started stays ignored and is not taken: whoever
// started the program asked for that (`nohup` for HUP, a script's background
// job for INT), as every program keeps it. A child inherits the mask through
// exec, where nothing would take them: every child gets them back unblocked
// (giveEndSignalsBackInChild), so a program the suite starts ends on TERM as
// any other does, and keeps ignoring what this process was started ignoring.
//
// Once the run is over (its event loop has ended) a request that finds no
// close of its own under way ends the process at once with its signal: the
// window's loop is gone, and what is left (a recording waiting for its disk)
// has kept on the disk whatever it could.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovalis {

using EndClock = std::chrono::steady_clock; // CLOCK_MONOTONIC

// What each request is, by when it came. No thread, no signal: the rule
// alone, so it can be tried at any times.
class EndRequestRule {
public:
    enum class Taken {
        First,  // the request: the window's loop begins the close
        Joined, // sent with the first (within kSameRequest of it): nothing more
        Again,  // a further request before the close has had its time
        EndNow, // a further request past that time: the process ends
        // The run is over and no request's close ran in it (the user closed
        // the program; a request came that its loop never took): nothing is
        // left to hand the request to, and the process ends at once.
        AfterRun,
    };
    // A terminal's Ctrl+C pressed twice, a session that sends TERM and HUP
    // together, a terminal that sends HUP then TERM: one request.
    static constexpr std::chrono::milliseconds kSameRequest{500};
    // From the first request to the close path's beginning: the boxes that
    // were up close with their close answers, which takes a moment; a window
    // thread that has not begun by then is stuck.
    static constexpr std::chrono::milliseconds kToBegin{5000};
    // Past the time a close path says it normally runs, what it may take more
    // (a loaded machine, the process's own end) before it counts as hung.
    static constexpr std::chrono::milliseconds kGrace{1000};

    Taken take(EndClock::time_point at);
    // The close path begins at `at` and normally runs `declared`.
    void closeBegins(EndClock::time_point at, std::chrono::milliseconds declared);
    // The run is over (its event loop has ended): what is left is the
    // process's own end. A further request of a close begun in the run does
    // not hasten it before the close's time is up; any other request ends
    // the process (AfterRun).
    void eventLoopEnded();
    bool eventLoopHasEnded() const { return m_loopEnded; }
    // When a further request taken before the close's time was up ends the
    // process, if the run is still going then: the end of that time.
    // Nothing when no such request came.
    std::optional<EndClock::time_point> endForAgainAt() const;

private:
    std::optional<EndClock::time_point> m_first;
    EndClock::time_point m_closeTimeUp;
    bool m_again = false;
    bool m_closeBegun = false;
    bool m_loopEnded = false;
};

// Unblocks the three signals in the calling thread. Async-signal-safe: run
// in a child between fork and exec. EndSignals::process() has every fork()
// run it; a QProcess started with start() forks without fork(), so it is
// given as the process's child modifier too.
void giveEndSignalsBackInChild();

class EndSignals {
public:
    // The process's: blocks TERM, INT and HUP in the calling thread (and so in
    // every thread started from it from now on) and takes them on a thread of
    // its own until the process ends. The first call does it; later ones
    // return the same. Never destroyed: the thread may need it to the last.
    static EndSignals& process();
    // One that takes no signals: its requests come through request() only.
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // What the thread handed to the window's loop: the first request, or a
    // further one (`again`), with the signal that brought it.
    struct Handed {
        bool again = false;
        int signal = 0;
    };
    // Readable while something is handed and not yet taken.
    int handedFd() const { return m_pipe[0]; }
    std::vector<Handed> takeHanded();

    // A request that comes on the window's thread (the desktop session's
    // end), stamped now, as if `signal` had come. EndNow and AfterRun do not
    // return.
    EndRequestRule::Taken request(int signal);
    // The close path begins now and normally runs `declared`.
    void closeBegins(std::chrono::milliseconds declared);
    // The run's event loop has ended (EndRequestRule::eventLoopEnded).
    void eventLoopEnded();

    // Ends the process as `signal` does when nothing takes it, so whoever
    // started it sees "killed by" that signal (a shell stops a script on INT).
    [[noreturn]] static void endWith(int signal);

    // What the process still does when a request ends it after its run,
    // before the signal does (a recording waiting for its disk finishes the
    // write it is in, within `patience`), on this thread; it returns what
    // to tell whoever ended it, as lines for standard error.
    using EndAfterRun = std::string (*)(std::chrono::milliseconds patience);
    static void setEndAfterRun(EndAfterRun work);

private:
    void takeSignals();
    void hand(const Handed& handed);
    // endWith, called with the lock held; once the run is over it says
    // first why the process ends there.
    [[noreturn]] void end(int signal);

    std::mutex m_mutex;
    EndRequestRule m_rule;
    int m_againSignal = 0;
    std::vector<Handed> m_handed;
    int m_pipe[2] = {-1, -1};
};

} // namespace ovalis
