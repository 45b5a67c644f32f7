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
//   startup_bench [runs] [program]   (default 10, the program built here)
#include "hangingmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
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

// One start; the milliseconds until "shown", or -1 on failure.
double timeOneStart(const QString& program) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/program");
    if (!copyTree(QFileInfo(program).absolutePath(), folder)) return -1;
    const QString exe = folder + QStringLiteral("/ovalis6");
    const QString config = dir.path() + QStringLiteral("/config/ovalis6");
    QDir().mkpath(config);
    QFile ini(config + QStringLiteral("/ovalis6.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return -1;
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
    return shown;
}

struct Series {
    std::vector<double> times; // sorted
    int failed = 0;
};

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
        const double ms = timeOneStart(program);
        if (ms < 0)
            ++series.failed;
        else
            series.times.push_back(ms);
    }
    std::sort(series.times.begin(), series.times.end());
    return series;
}

void print(const char* what, const Series& series) {
    if (series.times.empty()) {
        std::printf("  %-22s no main window in any start (%d failed or waited past 30 s)\n", what,
                    series.failed);
        return;
    }
    std::printf("  %-22s min %.1f ms   median %.1f ms   max %.1f ms", what, series.times.front(),
                series.times[series.times.size() / 2], series.times.back());
    if (series.failed) std::printf("   (%d starts without a window)", series.failed);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(OVALIS_PROGRAM);
    const Series healthy = timeStarts(program, runs, false);
    const Series dead = timeStarts(program, runs, true);
    std::printf(
        "ovalis6 start-up, process start to main window shown (%d starts each; target: under 500 ms)\n",
        runs);
    print("no share:", healthy);
    print("a dead share mounted:", dead);
    if (healthy.failed || dead.failed) return 1;
    return healthy.times[healthy.times.size() / 2] < 500 ? 0 : 2;
}
