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
    // Before the start: started as `nohup` starts a program, with HUP ignored.
    bool hangUpIgnored = false;

    // Called by a start before it starts the program: TERM, INT and HUP as a
    // desktop leaves them to a program (each at its default, whatever the
    // test runner ignores: a script's background job ignores INT), or HUP
    // ignored with hangUpIgnored.
    void giveStartSignals() {
        process.setChildProcessModifier([ignoreHangUp = hangUpIgnored] {
            for (const int signal : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signal, SIG_DFL);
            if (ignoreHangUp) ::signal(SIGHUP, SIG_IGN);
        });
    }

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

    // Reads standard error into `errors` until it holds `text` (within `ms`), or the program has ended.
    bool readErrorsUntil(QByteArray& errors, const QByteArray& text, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!errors.contains(text) && clock.elapsed() < ms && process.state() == QProcess::Running) {
            process.waitForReadyRead(50);
            errors += process.readAllStandardError();
        }
        return errors.contains(text);
    }

    // Nothing once the program has ended: its id is then 0, and a kill of 0
    // would go to the test's own process group, the test runner with it.
    void signal(int number) {
        if (const pid_t pid = pid_t(process.processId()); pid > 0) ::kill(pid, number);
    }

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
