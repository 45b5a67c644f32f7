#pragma once
// A program a test runs for real and ends from outside: its standard output
// gathered as it comes, signals sent to it, and its end waited for.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace ovalis::testing {

struct WatchedProcess {
    QProcess process;
    QByteArray out;

    // Reads standard output until `count` lines `line` have come (within `ms`), or the program has ended.
    bool readUntil(const QByteArray& line, int ms, int count = 1) {
        QElapsedTimer clock;
        clock.start();
        while (out.count(line) < count && clock.elapsed() < ms && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(20);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        return out.count(line) >= count;
    }

    void signal(int number) { ::kill(pid_t(process.processId()), number); }

    // Waits up to `ms` for the end; true if it came. A program still running then is killed.
    bool ended(int ms) {
        const bool done = process.waitForFinished(ms);
        if (!done) {
            process.kill();
            process.waitForFinished(10000);
        }
        out += process.readAllStandardOutput();
        return done;
    }
};

} // namespace ovalis::testing
