#include "platform/endsignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ovalis {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t noSignals() {
    sigset_t set;
    sigemptyset(&set);
    return set;
}

// The signals taken: written once, by EndSignals::process() before it starts
// its thread or anything forks, and only read after that, without a lock: a
// child between fork and exec may take none.
sigset_t g_taken = noSignals();

// While a further request waits for the close's time to be up, the thread
// looks at that time this often: the close path may declare it meanwhile.
constexpr auto kLookAgain = std::chrono::milliseconds(100);

} // namespace

void giveEndSignalsBackInChild() {
    ::pthread_sigmask(SIG_UNBLOCK, &g_taken, nullptr);
}

EndRequestRule::Taken EndRequestRule::take(EndClock::time_point at) {
    if (!m_first) {
        m_first = at;
        m_closeTimeUp = at + kToBegin;
        return m_loopEnded ? Taken::AfterRun : Taken::First;
    }
    if (at - *m_first < kSameRequest) return Taken::Joined;
    if (m_loopEnded && !m_closeBegun) return Taken::AfterRun;
    if (at >= m_closeTimeUp) return Taken::EndNow;
    if (!m_loopEnded) m_again = true;
    return Taken::Again;
}

void EndRequestRule::eventLoopEnded() {
    m_loopEnded = true;
    m_again = false;
}

void EndRequestRule::closeBegins(EndClock::time_point at, std::chrono::milliseconds declared) {
    m_closeTimeUp = at + declared + kGrace;
    m_closeBegun = true;
}

std::optional<EndClock::time_point> EndRequestRule::endForAgainAt() const {
    if (!m_again) return std::nullopt;
    return m_closeTimeUp;
}

EndSignals& EndSignals::process() {
    static EndSignals* const taken = [] {
        // A signal ignored at the start stays ignored and is not taken (see
        // endsignals.h); the others get their default effect back, which is
        // what endWith ends the process with.
        for (int signal : kSignals) {
            struct sigaction was {};
            if (::sigaction(signal, nullptr, &was) == 0 && !(was.sa_flags & SA_SIGINFO) &&
                was.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
            sigaddset(&g_taken, signal);
        }
        const sigset_t set = g_taken;
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        ::pthread_atfork(nullptr, nullptr, &giveEndSignalsBackInChild);
        auto* made = new EndSignals;
        try {
            std::thread([made] { made->takeSignals(); }).detach();
        } catch (...) {
            // No thread to take them: they keep their own effect rather than
            // wait unseen.
            ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        }
        return made;
    }();
    return *taken;
}

EndSignals::EndSignals() {
    // Neither end blocks: the thread never waits on the window, and the
    // window's loop reads what is there.
    if (::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0) m_pipe[0] = m_pipe[1] = -1;
}

EndSignals::~EndSignals() {
    for (int& fd : m_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

std::vector<EndSignals::Handed> EndSignals::takeHanded() {
    const std::lock_guard lock(m_mutex);
    char bytes[64];
    while (m_pipe[0] >= 0 && ::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    return std::exchange(m_handed, {});
}

void EndSignals::hand(const Handed& handed) {
    m_handed.push_back(handed);
    const char byte = 1;
    if (m_pipe[1] < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(m_pipe[1], &byte, 1);
}

EndRequestRule::Taken EndSignals::request(int signal) {
    const std::lock_guard lock(m_mutex);
    const EndRequestRule::Taken taken = m_rule.take(EndClock::now());
    if (taken == EndRequestRule::Taken::Again) m_againSignal = signal;
    if (taken == EndRequestRule::Taken::EndNow || taken == EndRequestRule::Taken::AfterRun) end(signal);
    return taken;
}

void EndSignals::closeBegins(std::chrono::milliseconds declared) {
    const std::lock_guard lock(m_mutex);
    m_rule.closeBegins(EndClock::now(), declared);
}

void EndSignals::eventLoopEnded() {
    const std::lock_guard lock(m_mutex);
    m_rule.eventLoopEnded();
}

void EndSignals::takeSignals() {
    const sigset_t set = g_taken;
    for (;;) {
        std::optional<EndClock::time_point> endAt;
        {
            const std::lock_guard lock(m_mutex);
            endAt = m_rule.endForAgainAt();
        }
        siginfo_t info;
        int signal = -1;
        if (endAt) {
            const auto left =
                std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(*endAt - EndClock::now()),
                           std::chrono::nanoseconds(0), std::chrono::nanoseconds(kLookAgain));
            const timespec wait{time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
            signal = ::sigtimedwait(&set, &info, &wait);
        } else {
            signal = ::sigwaitinfo(&set, &info);
        }
        const int error = errno;
        // The signal's time: this thread waits for nothing else, so it is
        // when the signal came, whatever the window's thread is doing.
        const EndClock::time_point now = EndClock::now();
        const std::lock_guard lock(m_mutex);
        if (signal < 0) {
            // The close has had its time and is still running, with a
            // further request waiting: it is hung.
            const std::optional<EndClock::time_point> due = m_rule.endForAgainAt();
            if (error == EAGAIN && due && now >= *due) end(m_againSignal);
            continue;
        }
        switch (m_rule.take(now)) {
        case EndRequestRule::Taken::First:
            hand({false, signal});
            break;
        case EndRequestRule::Taken::Again:
            m_againSignal = signal;
            hand({true, signal});
            break;
        case EndRequestRule::Taken::Joined:
            break;
        case EndRequestRule::Taken::EndNow:
        case EndRequestRule::Taken::AfterRun:
            end(signal);
        }
    }
}

namespace {
std::atomic<EndSignals::EndAfterRun> endAfterRun{nullptr};
} // namespace

void EndSignals::setEndAfterRun(EndAfterRun work) {
    endAfterRun = work;
}

void EndSignals::end(int signal) {
    // Past its run the process was only finishing its own work (a recording
    // waiting for its disk): it is given the grace of a hung close to end
    // it, and whoever ended the process is told that what went out is
    // there, and what of it may not be counted.
    if (m_rule.eventLoopHasEnded()) {
        const EndAfterRun work = endAfterRun;
        const std::string said = work ? work(EndRequestRule::kGrace) : std::string();
        std::fprintf(stderr, "%s: ended by SIG%s after its run; what the disk has taken is kept.\n%s",
                     program_invocation_short_name, ::sigabbrev_np(signal), said.c_str());
        std::fflush(stderr);
    }
    endWith(signal);
}

void EndSignals::endWith(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    // Not reached: the signal's default effect ends the process. Should it
    // not, the status says the same to a shell.
    ::_exit(128 + signal);
}

} // namespace ovalis
