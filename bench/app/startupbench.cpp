// Start-up benchmark: from starting the ovalis6 process to its main window
// shown with every hidden window loaded (the program reports that moment when
// OVALIS_STARTUP_PROBE is set, then ends). Each start runs on a fresh copy of
// the built program folder, with the executable and all the content it ships,
// as a user who has passed the system check (so the splash and the main
// window follow at once), headless. Target: under 500 ms.
//
// The same starts are then timed again with a dead network share mounted on
// the machine (the test's own FUSE share, whose look-ups and free-space
// queries answer nothing): a start that asks any share anything waits on it,
// and shows no window within 30 s. Both figures are printed.
//
// Run as root, the starts are timed a third way, each beside one without: with
// 320 more mounts in the process's mount table (a desktop with many snaps,
// containers or automounts), in a mount namespace of the bench's own, so no
// other process sees them. Every disk question the program asks looks its path
// up in that table, whose cost must not grow with it. Wall and CPU time of
// each start (the CPU up to the program's end) are printed for both.
//
//   startup_bench [runs] [program]   (default 10, the program built here)
#include "hangingmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies a folder tree; false on the first failure.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// CPU time of the children waited for so far, in milliseconds.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

struct Start {
    double shownMs = -1; // -1: no window
    double cpuMs = 0;
};

// One start; the milliseconds until "shown" (-1 on failure) and the CPU the process used.
Start timeOneStart(const QString& program) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/program");
    if (!copyTree(QFileInfo(program).absolutePath(), folder)) return {};
    const QString exe = folder + QStringLiteral("/ovalis6");
    const QString config = dir.path() + QStringLiteral("/config/ovalis6");
    QDir().mkpath(config);
    QFile ini(config + QStringLiteral("/ovalis6.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return {};
    ini.write("[Options]\nShow Tips at Start2=1\n");
    ini.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVALIS_STARTUP_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);

    const double cpuBefore = childrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    process.start(exe, {});
    double shown = -1;
    QByteArray out;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(20);
        out += process.readAllStandardOutput();
        if (shown < 0 && out.contains("shown")) shown = double(clock.nsecsElapsed()) / 1e6;
        if (clock.elapsed() > 30000) {
            process.kill();
            break;
        }
        if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0) break;
    }
    process.waitForFinished(5000);
    return {shown, childrenCpuMs() - cpuBefore};
}

struct Series {
    std::vector<double> times; // sorted
    std::vector<double> cpu;   // sorted
    int failed = 0;

    void add(const Start& start) {
        if (start.shownMs < 0) {
            ++failed;
            return;
        }
        times.push_back(start.shownMs);
        cpu.push_back(start.cpuMs);
    }
    void sort() {
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
    }
};

constexpr int kMounts = 320;

// Why the extra mounts cannot be made where only this process and its children see them (empty when they
// can): linking the dead share's support gives the process a mount namespace of its own as it starts, where
// the machine allows one.
std::string noTableOfItsOwn() {
    if (geteuid() != 0) return "not run as root";
    if (!ovalis::testing::HangingMount::namespaceOfItsOwn()) return "no mount namespace of its own";
    return {};
}

// kMounts small memory file systems mounted under a folder of their own for as long as this lives.
class ExtraMounts {
public:
    ExtraMounts() {
        for (int i = 0; i < kMounts && m_dir.isValid(); ++i) {
            const QByteArray point = QFile::encodeName(m_dir.filePath(QString::number(i)));
            if (!QDir().mkpath(QString::fromLocal8Bit(point)) ||
                mount("bench", point.constData(), "tmpfs", 0, "size=64k") != 0)
                break;
            m_points.push_back(point);
        }
    }
    ~ExtraMounts() {
        for (const QByteArray& point : m_points)
            umount(point.constData());
    }
    ExtraMounts(const ExtraMounts&) = delete;
    ExtraMounts& operator=(const ExtraMounts&) = delete;
    bool complete() const { return m_points.size() == std::size_t(kMounts); }

private:
    QTemporaryDir m_dir;
    std::vector<QByteArray> m_points;
};

// Each start without the extra mounts beside one with them, in turn, so both meet the same machine.
std::pair<Series, Series> timeStartsBesideMounts(const QString& program, int runs) {
    Series none;
    Series many;
    for (int i = 0; i < runs; ++i) {
        none.add(timeOneStart(program));
        const ExtraMounts mounts;
        if (!mounts.complete()) {
            std::fprintf(stderr, "could not mount %d file systems\n", kMounts);
            ++many.failed;
            break;
        }
        many.add(timeOneStart(program));
    }
    none.sort();
    many.sort();
    return {none, many};
}

// With `deadShare`, each start has a dead share of its own: a program killed while it waits on one lets it
// go, and the next start would find it answering.
Series timeStarts(const QString& program, int runs, bool deadShare) {
    Series series;
    for (int i = 0; i < runs; ++i) {
        std::optional<ovalis::testing::HangingMount> share;
        if (deadShare) {
            share.emplace();
            if (!share->unavailable().empty()) {
                std::fprintf(stderr, "no dead share here: %s\n", share->unavailable().c_str());
                return series;
            }
            share->freezeLookups();
            share->hangStatfs();
        }
        series.add(timeOneStart(program));
    }
    series.sort();
    return series;
}

void print(const char* what, const Series& series) {
    if (series.times.empty()) {
        std::printf("  %-22s no main window in any start (%d failed or waited past 30 s)\n", what,
                    series.failed);
        return;
    }
    std::printf(
        "  %-22s min %.1f ms   median %.1f ms   max %.1f ms   CPU min %.1f ms median %.1f ms max %.1f ms",
        what, series.times.front(), series.times[series.times.size() / 2], series.times.back(),
        series.cpu.front(), series.cpu[series.cpu.size() / 2], series.cpu.back());
    if (series.failed) std::printf("   (%d starts without a window)", series.failed);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string noOwnTable = noTableOfItsOwn();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(OVALIS_PROGRAM);
    const Series healthy = timeStarts(program, runs, false);
    const Series dead = timeStarts(program, runs, true);
    std::pair<Series, Series> mounts;
    if (noOwnTable.empty()) mounts = timeStartsBesideMounts(program, runs);
    std::printf(
        "ovalis6 start-up, process start to main window shown (%d starts each; target: under 500 ms)\n",
        runs);
    print("no share:", healthy);
    print("a dead share mounted:", dead);
    if (noOwnTable.empty()) {
        std::printf("each start beside one with %d more mounts:\n", kMounts);
        print("as the machine's:", mounts.first);
        print(qPrintable(QStringLiteral("%1 more mounts:").arg(kMounts)), mounts.second);
    } else {
        std::printf("  (%d more mounts: not timed, %s)\n", kMounts, noOwnTable.c_str());
    }
    if (healthy.failed || dead.failed || mounts.first.failed || mounts.second.failed) return 1;
    return healthy.times[healthy.times.size() / 2] < 500 ? 0 : 2;
}
