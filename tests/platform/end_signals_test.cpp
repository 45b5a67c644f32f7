// The end requests' own thread: what each signal is, by when it came, and a
// real process on runProgram whose close path is slow or never returns,
// ended by real signals.
#include "platform/endsignals.h"
#include "support/desktopenvironment.h"
#include "support/watchedprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

using namespace ovalis;
using namespace std::chrono_literals;
using Taken = EndRequestRule::Taken;

namespace {

const char* takenName(Taken taken) {
    switch (taken) {
    case Taken::First:
        return "first";
    case Taken::Joined:
        return "joined";
    case Taken::Again:
        return "again";
    case Taken::EndNow:
        return "end now";
    case Taken::AfterRun:
        return "after the run";
    }
    return "?";
}

} // namespace

// Requests at given times, the close path beginning between them; what each
// request is, and when one taken early ends a close still running. Once the
// run is over, a further request of a close begun in it waits for the close's
// time like any; a request with no such close behind it ends the process.
TEST(EndRequestRule, JoinsByWhenRequestsCameAndEndsOnlyPastTheClosesTime) {
    struct Step {
        int atMs;
        int declaredMs; // the close path begins at atMs, declaring this (-2: the run ends); a request when -1
        Taken taken = Taken::First;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int endForAgainAtMs; // -1: none
    } cases[] = {
        {"sent together, taken however late",
         {{0, -1}, {3, 0}, {3, -1, Taken::Joined}, {499, -1, Taken::Joined}},
         -1},
        {"a Ctrl+C pressed again during a two-second wind-down",
         {{0, -1}, {10, 2000}, {600, -1, Taken::Again}, {3009, -1, Taken::Again}, {3010, -1, Taken::EndNow}},
         3010},
        {"the close path not begun: the boxes' time",
         {{0, -1}, {4999, -1, Taken::Again}, {5000, -1, Taken::EndNow}},
         5000},
        {"an exit whose message has half a minute",
         {{0, -1},
          {5, 30000},
          {29000, -1, Taken::Again},
          {31004, -1, Taken::Again},
          {31005, -1, Taken::EndNow}},
         31005},
        {"a close path that declares nothing",
         {{0, -1}, {1, 0}, {1000, -1, Taken::Again}, {1001, -1, Taken::EndNow}},
         1001},
        {"the run over: only a request past the time ends the process",
         {{0, -1},
          {1, 2000},
          {600, -1, Taken::Again},
          {900, -2},
          {1000, -1, Taken::Again},
          {3001, -1, Taken::EndNow}},
         -1},
        {"the user closed the program, a request then", {{0, -2}, {5000, -1, Taken::AfterRun}}, -1},
        {"a request its loop never took, the run over: the next",
         {{0, -1}, {100, -2}, {200, -1, Taken::Joined}, {800, -1, Taken::AfterRun}},
         -1},
    };
    const EndClock::time_point start = EndClock::time_point{} + 1h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndRequestRule rule;
        for (const Step& step : c.steps) {
            const EndClock::time_point at = start + std::chrono::milliseconds(step.atMs);
            if (step.declaredMs == -2) {
                rule.eventLoopEnded();
                continue;
            }
            if (step.declaredMs >= 0) {
                rule.closeBegins(at, std::chrono::milliseconds(step.declaredMs));
                continue;
            }
            EXPECT_STREQ(takenName(rule.take(at)), takenName(step.taken)) << "at " << step.atMs << " ms";
        }
        const std::optional<EndClock::time_point> endAt = rule.endForAgainAt();
        if (c.endForAgainAtMs < 0)
            EXPECT_FALSE(endAt.has_value());
        else
            EXPECT_EQ(endAt, start + std::chrono::milliseconds(c.endForAgainAtMs));
    }
}

namespace {

// The probe program (end_request_probe.cpp), run as a desktop runs a
// program: nothing in its environment a desktop would not set.
struct Probe : ovalis::testing::WatchedProcess {
    QTemporaryDir dir;
    QElapsedTimer sinceFirst;

    bool start(const QStringList& arguments) {
        giveStartSignals();
        process.setProcessEnvironment(
            ovalis::testing::desktopEnvironment(dir.path(), dir.path() + QStringLiteral("/config")));
        process.start(QStringLiteral(OVALIS_END_REQUEST_PROBE), arguments);
        return readUntil("started", 30000);
    }
    void signal(int number) {
        if (!sinceFirst.isValid()) sinceFirst.start();
        WatchedProcess::signal(number);
    }
};

} // namespace

// Signals sent together are one request, however long the close path holds
// the window's thread (a settings folder on a slow share), and a further
// request while the close runs its declared time is no hung close: the close
// path runs once and the process ends with status 0.
TEST(EndSignals, OneRequestHoweverManySignalsAndANormalCloseIsNotCutShort) {
    const struct {
        int holdMs, declaredMs;
        std::vector<std::pair<int, int>> sent; // signal, ms after the first
        int endMs = 0;                         // the process's own end, after the run
        bool laterAfterRun = false;            // the signals after the first wait for the run's end
    } cases[] = {
        {1500, 0, {{SIGTERM, 0}, {SIGTERM, 3}}},
        {1500, 0, {{SIGTERM, 0}, {SIGHUP, 3}}},
        {1500, 0, {{SIGHUP, 0}, {SIGTERM, 3}}},
        {1500, 0, {{SIGINT, 0}, {SIGINT, 3}, {SIGINT, 6}}},
        {1500, 1500, {{SIGINT, 0}, {SIGINT, 800}}},
        // The second while the process ends, after its run: the signals are still taken.
        {0, 2000, {{SIGTERM, 0}, {SIGTERM, 700}}, 1500, true},
        // The second during the close, whose time (2 s and the grace) is up at 3 s; the process's own
        // end then runs to 4 s. The close is over: the request no longer ends the process at 3 s.
        {1500, 2000, {{SIGTERM, 0}, {SIGTERM, 700}}, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "hold " << c.holdMs << " declared " << c.declaredMs << ", " << c.sent.size()
                     << " signals, the last at " << c.sent.back().second << ", end " << c.endMs);
        Probe probe;
        ASSERT_TRUE(probe.start({QStringLiteral("slow"), QString::number(c.holdMs),
                                 QString::number(c.declaredMs), QString::number(c.endMs)}))
            << probe.out.toStdString() << probe.process.readAllStandardError().toStdString();
        for (const auto& [signal, atMs] : c.sent) {
            while (probe.sinceFirst.isValid() && probe.sinceFirst.elapsed() < atMs)
                QThread::usleep(500);
            if (c.laterAfterRun && probe.sinceFirst.isValid())
                ASSERT_TRUE(probe.readUntil("ending", 10000)) << probe.out.toStdString();
            probe.signal(signal);
        }
        ASSERT_TRUE(probe.ended(20000)) << probe.out.toStdString();
        EXPECT_EQ(probe.process.exitStatus(), QProcess::NormalExit)
            << "killed by " << probe.process.exitCode() << " after " << probe.sinceFirst.elapsed() << " ms";
        EXPECT_EQ(probe.process.exitCode(), 0);
        EXPECT_EQ(probe.out.count("closes"), 1) << probe.out.toStdString();
        EXPECT_EQ(probe.out.count("closed"), 1) << probe.out.toStdString();
    }
}

// The run over without a request (the user closed the program) and the
// process still ending (a recording waiting for its disk): a request then
// has no loop to run a close, and ends the process at once with its signal,
// saying so.
TEST(EndSignals, ARequestAfterTheRunEndsTheProcessAtOnceWithItsSignal) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Probe probe;
        ASSERT_TRUE(probe.start({QStringLiteral("done"), QStringLiteral("20000")}))
            << probe.out.toStdString();
        ASSERT_TRUE(probe.readUntil("ending", 10000)) << probe.out.toStdString();
        probe.signal(signal);
        ASSERT_TRUE(probe.ended(10000)) << "still running 10 s after a request that came after the run";
        EXPECT_LT(probe.sinceFirst.elapsed(), 10000);
        EXPECT_EQ(probe.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(probe.process.exitCode(), signal) << "not ended by the signal that came";
        const QByteArray errors = probe.process.readAllStandardError();
        EXPECT_TRUE(errors.contains("after its run; what the disk has taken is kept"))
            << errors.toStdString();
        EXPECT_FALSE(probe.out.contains("closes")) << probe.out.toStdString();
    }
}

// A close path that never returns (a read nobody answers: the window's thread
// is gone for good) is still ended by a further request once it has had its
// declared time: at once, with the signal that came, as a shell sees it; and
// a further request that came before then ends it when that time is up.
TEST(EndSignals, AFurtherRequestEndsACloseThatNeverReturnsWithTheSignalThatCame) {
    const struct {
        int first, second, secondAtMs, declaredMs;
        int endsNoSoonerMs, endsBeforeMs; // after the first signal
    } cases[] = {
        {SIGTERM, SIGTERM, 1500, 200, 1500, 2500},
        {SIGINT, SIGINT, 1500, 200, 1500, 2500},
        {SIGHUP, SIGHUP, 1500, 200, 1500, 2500},
        {SIGTERM, SIGINT, 1500, 200, 1500, 2500},
        // Before the close's time (1 s and its grace): it ends when that is up.
        {SIGTERM, SIGTERM, 700, 1000, 1900, 3500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second << " at " << c.secondAtMs
                                          << " ms, declared " << c.declaredMs);
        Probe probe;
        ASSERT_TRUE(probe.start({QStringLiteral("stuck"), QString::number(c.declaredMs)}))
            << probe.out.toStdString() << probe.process.readAllStandardError().toStdString();
        probe.signal(c.first);
        ASSERT_TRUE(probe.readUntil("closes", 10000)) << probe.out.toStdString();
        while (probe.sinceFirst.elapsed() < c.secondAtMs)
            QThread::msleep(1);
        probe.signal(c.second);
        ASSERT_TRUE(probe.ended(10000)) << "a further request left a stuck close running";
        const qint64 endedAfter = probe.sinceFirst.elapsed();
        EXPECT_EQ(probe.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(probe.process.exitCode(), c.second) << "not ended by the signal that came";
        EXPECT_GE(endedAfter, c.endsNoSoonerMs);
        EXPECT_LT(endedAfter, c.endsBeforeMs);
        EXPECT_FALSE(probe.out.contains("closed"));
    }
}

namespace {

// A line of a /proc status: the signals, by the mask it gives in hex.
quint64 signalMask(const QByteArray& status, const char* field) {
    const qsizetype at = status.indexOf(field);
    if (at < 0) return ~quint64(0);
    const qsizetype from = at + qsizetype(std::strlen(field));
    bool ok = false;
    const quint64 mask = status.mid(from, status.indexOf('\n', from) - from).trimmed().toULongLong(&ok, 16);
    return ok ? mask : ~quint64(0);
}

constexpr quint64 bit(int signal) {
    return quint64(1) << (signal - 1);
}

} // namespace

// A child inherits the blocked signals through exec, where no thread of ours
// takes them: a program the suite starts (a detached one, a watched one)
// would then not end on TERM. Each child reads its own status. Started with
// HUP ignored (nohup), the program keeps it ignored, for itself (a HUP leaves
// it running) and for its children, as any program does; TERM still ends it.
TEST(EndSignals, ProgramsTheSuiteStartsHaveTheSignalsUnblockedAndAnIgnoredHangUpStaysIgnored) {
    for (const bool hangUpIgnored : {false, true}) {
        SCOPED_TRACE(hangUpIgnored ? "HUP ignored" : "as a desktop starts it");
        Probe probe;
        probe.hangUpIgnored = hangUpIgnored;
        ASSERT_TRUE(probe.start({QStringLiteral("children"), probe.dir.path()})) << probe.out.toStdString();
        ASSERT_TRUE(probe.readUntil("children", 10000)) << probe.out.toStdString();
        const QString detached = probe.dir.path() + QStringLiteral("/detached");
        for (int i = 0; i < 200 && !QFile::exists(detached); ++i)
            QThread::msleep(25);
        QThread::msleep(100); // the copy written out
        const quint64 endSignals = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);
        const quint64 ignored = hangUpIgnored ? bit(SIGHUP) : 0;
        for (const char* child : {"detached", "watched"}) {
            SCOPED_TRACE(child);
            QFile status(probe.dir.path() + u'/' + QLatin1String(child));
            ASSERT_TRUE(status.open(QIODevice::ReadOnly));
            const QByteArray text = status.readAll();
            EXPECT_EQ(signalMask(text, "SigBlk:") & endSignals, 0u)
                << "blocked in the child: " << text.toStdString();
            EXPECT_EQ(signalMask(text, "SigIgn:") & endSignals, ignored) << text.toStdString();
        }
        if (hangUpIgnored) {
            probe.signal(SIGHUP);
            EXPECT_FALSE(probe.process.waitForFinished(1500)) << "ended by an ignored HUP";
        }
        probe.signal(SIGTERM);
        ASSERT_TRUE(probe.ended(10000));
        EXPECT_EQ(probe.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.process.exitCode(), 0);
        EXPECT_EQ(probe.out.count("closes"), 1) << probe.out.toStdString();
    }
}
