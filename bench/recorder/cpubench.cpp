// What a recording costs the recorder in CPU: two recorder executables (say the last round's and this one),
// each started as a desktop starts it, with a sound server of its own, recording onto the local disk for a
// while, in alternating runs (A B, then B A, ...) so a machine that grows busier weighs on both alike. Each
// run reads the process's user and system time from /proc/<pid>/stat over the recording's middle, after the
// start-up is done, and prints it as CPU seconds a minute; then the two means and their ratio.
//
// With --mounts N the whole comparison runs in a mount namespace of its own holding N more mounts (bind
// mounts of a folder on a tmpfs), as on a machine with many: the recorder's look at the mount table then
// costs what it costs there. Nothing is mounted where another process sees it.
//
//   recorder_cpu_bench <recorder A> <recorder B> [--seconds S (20)] [--pairs P (3)] [--mounts N (0)]
#include "support/runningprogram.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ovalis::testing;

namespace {

// User plus system time of a process, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the name, which may hold blanks and brackets: state is the first, utime the 12th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// One recording of `seconds` by `recorder`: its CPU seconds a minute, or -1 when it did not record.
double oneRun(const QString& recorder, int seconds) {
    RecorderWithSoundServer rec;
    rec.run.executable = recorder;
    if (!rec.startServer()) {
        std::fprintf(stderr, "no sound server: %s\n", rec.server.log().c_str());
        return -1;
    }
    const QString take = rec.run.dir.path() + QStringLiteral("/take.wav");
    rec.run.click = "FRMMAIN.cmdrecord";
    rec.run.fileAnswer = take;
    if (!rec.run.start()) {
        std::fprintf(stderr, "%s did not start: %s\n", qPrintable(recorder), rec.run.out.constData());
        return -1;
    }
    // A second into the take, the start-up's work is over.
    if (waitForSize(rec.run, take, 44 + kBytesPerSecond, 30000) < 44 + kBytesPerSecond) {
        std::fprintf(stderr, "%s is not recording\n", qPrintable(recorder));
        return -1;
    }
    const qint64 pid = rec.run.process.processId();
    const double before = cpuSeconds(pid);
    QThread::sleep(seconds);
    const double after = cpuSeconds(pid);
    rec.run.signal(SIGTERM);
    rec.run.ended(20000);
    return before < 0 || after < 0 ? -1 : (after - before) * 60.0 / seconds;
}

// Runs this benchmark again inside a mount namespace of its own with `mounts` bind mounts made first.
[[noreturn]] void rerunWithMounts(int argc, char** argv, int mounts) {
    std::string script = "set -e; top=$(mktemp -d); mount -t tmpfs bench \"$top\"; i=0; "
                         "while [ $i -lt " +
                         std::to_string(mounts) +
                         " ]; do mkdir \"$top/$i\"; mount --bind \"$top/$i\" \"$top/$i\"; i=$((i+1)); done; "
                         "echo \"$(wc -l < /proc/self/mounts) mounts\"; OVALIS_BENCH_MOUNTED=1 exec \"$@\"";
    std::vector<const char*> args = {"unshare", "-m", "--propagation", "private",
                                     "sh",      "-c", script.c_str(),  "sh"};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", const_cast<char* const*>(args.data()));
    std::perror("unshare");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20, pairs = 3, mounts = 0;
    std::vector<QString> recorders;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (valued && !std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[++i]);
        else if (valued && !std::strcmp(argv[i], "--pairs"))
            pairs = std::atoi(argv[++i]);
        else if (valued && !std::strcmp(argv[i], "--mounts"))
            mounts = std::atoi(argv[++i]);
        else
            recorders.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (recorders.size() != 2 || seconds < 1 || pairs < 1 || mounts < 0) {
        std::fprintf(stderr, "usage: %s <recorder A> <recorder B> [--seconds S] [--pairs P] [--mounts N]\n",
                     argv[0]);
        return 2;
    }
    if (mounts > 0 && !qEnvironmentVariableIsSet("OVALIS_BENCH_MOUNTED")) rerunWithMounts(argc, argv, mounts);
    QCoreApplication app(argc, argv);

    double sum[2] = {0, 0};
    int count[2] = {0, 0};
    for (int pair = 0; pair < pairs; ++pair) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (pair + turn) % 2; // A B, B A, A B ...
            const double perMinute = oneRun(recorders[which], seconds);
            std::printf("pair %d  %c  %.3f CPU s/min\n", pair + 1, 'A' + which, perMinute);
            std::fflush(stdout);
            if (perMinute < 0) continue;
            sum[which] += perMinute;
            ++count[which];
        }
    }
    if (count[0] == 0 || count[1] == 0) return 1;
    const double a = sum[0] / count[0], b = sum[1] / count[1];
    std::printf("A %s: %.3f CPU s/min (%d runs)\nB %s: %.3f CPU s/min (%d runs)\nB/A %.3f\n",
                qPrintable(recorders[0]), a, count[0], qPrintable(recorders[1]), b, count[1], b / a);
    return 0;
}
