// What a large settings file costs: the whole start of ovalis6 and its exit
// with the file of window places (Sonmiraovalis6.0.ini) holding the places of
// the windows followed by keys of no use that anything may have appended:
//
//   places    the places alone (a few hundred bytes)
//   260k      260 kB
//   1m        1,040,000 bytes, just under the limit the store reads (1 MB)
//
// Each start is a process on a fresh copy of the built program folder, past
// the system check, headless. Measured: the time until the main window is
// shown; then the time from a TERM (a session's end: the program leaves
// through its exit routine, which stores the windows' places) until the
// process is gone; and the CPU time and peak memory of the whole run. After
// the exit every key of no use must still be in the file.
//
// Everything runs on one core. Target: start and exit each under 5 s.
//
//   settings_bench [runs] [places|260k|1m] [--deadline SECONDS] [--program PATH]
//                  (default 3 runs of each size; the median is shown; a
//                  phase that passes the deadline, 600 s, is cut short;
//                  --program: another build's ovalis6, for a comparison)
#include "../sound/benchsounds.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Size {
    const char* name;
    qint64 bytes;
};
constexpr Size kSizes[] = {{"places", 0}, {"260k", 260 * 1024}, {"1m", 1040000}};

// The places of the windows that store one, then keys of no use appended
// up to `bytes` (they join the last section).
QByteArray placesFile(qint64 bytes) {
    QByteArray out;
    for (int s = 1; s <= 26; ++s)
        out += QStringLiteral("[Settings%1]\nMainleft=%2\nMaintop=%3\n\n")
                   .arg(s)
                   .arg(1200 + s)
                   .arg(900 + s)
                   .toUtf8();
    for (int i = 0; out.size() < bytes - 80; ++i)
        out += QStringLiteral("Key of no use %1=a value that nothing reads, number %1\n").arg(i).toUtf8();
    return out;
}

// The program's own whole-file reading and saving; a failure is an empty
// file or a false.
bool writeFile(const QString& path, const QByteArray& contents) {
    try {
        ovalis::saveFile(path, contents);
        return true;
    } catch (const ovalis::Error&) {
        return false;
    }
}

QByteArray readFile(const QString& path) {
    try {
        return ovalis::readFile(path);
    } catch (const ovalis::Error&) {
        return {};
    }
}

qsizetype keysOfNoUse(const QByteArray& file) {
    return file.count("\nKey of no use ");
}

struct Run {
    double startMs = -1; // -1: not shown by the deadline
    double exitMs = -1;  // -1: not gone by the deadline
    double cpuSeconds = -1;
    double peakMb = -1;
    bool kept = false; // every key of no use still in the file
};

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

Run oneRun(const Size& size, int deadlineSeconds, const std::string& program) {
    Run run;
    ovalis::bench::BenchDir dir;
    const QString root = QString::fromStdString(dir.path.string());
    const QString folder = root + QStringLiteral("/program");
    std::error_code ec;
    std::filesystem::copy(std::filesystem::path(program).parent_path(), folder.toStdString(),
                          std::filesystem::copy_options::recursive, ec);
    const QString config = root + QStringLiteral("/config/ovalis6");
    QDir().mkpath(config);
    const QString places = config + QStringLiteral("/Sonmiraovalis6.0.ini");
    const QByteArray before = placesFile(size.bytes);
    if (ec || !writeFile(config + QStringLiteral("/ovalis6.ini"), "[Options]\nShow Tips at Start2=1\n") ||
        !writeFile(places, before))
        return run;

    int out[2];
    if (::pipe(out) != 0) return run;
    const std::string exe = (folder + QStringLiteral("/ovalis6")).toStdString();
    const std::string home = (root + QStringLiteral("/config")).toStdString();
    const std::string cwd = folder.toStdString();
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("OVALIS_STARTUP_PROBE", "stay", 1);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return run;
    }

    // Until "shown", reading what the program prints.
    std::string printed;
    pollfd watch{out[0], POLLIN, 0};
    while (run.startMs < 0 && clock.elapsed() < deadlineSeconds * 1000LL) {
        if (::poll(&watch, 1, 20) > 0) {
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break; // it ended before showing anything
            printed.append(buffer, std::size_t(n));
            if (printed.find("shown") != std::string::npos) run.startMs = msSince(clock);
        }
    }

    // A session's end: TERM, and the time until the process is gone.
    ::kill(pid, SIGTERM);
    clock.restart();
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while ((ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0) {
        if (clock.elapsed() > deadlineSeconds * 1000LL) {
            ::kill(pid, SIGKILL);
            ended = ::wait4(pid, &status, 0, &usage);
            break;
        }
        char buffer[256];
        if (::poll(&watch, 1, 2) > 0 && ::read(out[0], buffer, sizeof buffer) < 0) break;
    }
    if (ended == pid && WIFEXITED(status)) run.exitMs = msSince(clock);
    ::close(out[0]);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.kept = keysOfNoUse(readFile(places)) == keysOfNoUse(before);
    return run;
}

std::string figure(double ms) {
    if (ms < 0) return "  cut short";
    char text[32];
    std::snprintf(text, sizeof text, "%8.0f ms", ms);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int deadline = 600;
    const char* only = nullptr;
    std::string program = OVALIS_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--deadline") == 0 && i + 1 < argc)
            deadline = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            program = argv[++i];
        else if (std::strspn(argv[i], "0123456789") == std::strlen(argv[i]) && std::atoi(argv[i]) > 0)
            runs = std::atoi(argv[i]);
        else
            only = argv[i];
    }
    ovalis::bench::pinToOneCore(); // the program started inherits it

    std::printf("%s with a large file of window places, core %d, median of %d runs\n\n", program.c_str(),
                ovalis::bench::oneCore(), runs);
    std::printf("%-7s %10s | %11s | %11s | %8s | %8s | %s\n", "file", "bytes", "start", "exit (TERM)",
                "CPU s", "peak MB", "keys of no use");
    bool ok = true;
    for (const Size& size : kSizes) {
        if (only && std::strcmp(only, size.name) != 0) continue;
        std::vector<Run> all;
        for (int i = 0; i < runs; ++i)
            all.push_back(oneRun(size, deadline, program));
        const auto median = [&](auto key) {
            std::vector<double> values;
            for (const Run& r : all)
                values.push_back(key(r) < 0 ? 1e18 : key(r));
            std::sort(values.begin(), values.end());
            const double m = values[values.size() / 2];
            return m >= 1e18 ? -1.0 : m;
        };
        const double start = median([](const Run& r) { return r.startMs; });
        const double exit = median([](const Run& r) { return r.exitMs; });
        const bool kept = std::all_of(all.begin(), all.end(), [](const Run& r) { return r.kept; });
        std::printf("%-7s %10lld | %s | %s | %8.2f | %8.1f | %s\n", size.name,
                    static_cast<long long>(placesFile(size.bytes).size()), figure(start).c_str(),
                    figure(exit).c_str(), median([](const Run& r) { return r.cpuSeconds; }),
                    median([](const Run& r) { return r.peakMb; }), kept ? "kept" : "LOST");
        if (start < 0 || start > 5000 || exit < 0 || exit > 5000 || !kept) ok = false;
    }
    return ok ? 0 : 2;
}
