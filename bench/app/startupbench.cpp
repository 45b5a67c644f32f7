// Start-up benchmark: from starting the ovalis6 process to its main window
// shown with every hidden window loaded (the program reports that moment when
// OVALIS_STARTUP_PROBE is set, then ends). Each start runs on a fresh copy of
// the built program folder, with the executable and all the content it ships,
// as a user who has passed the system check (so the splash and the main
// window follow at once), headless. Target: under 500 ms.
//
//   startup_bench [runs]        (default 10)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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
double timeOneStart() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/program");
    if (!copyTree(QFileInfo(QStringLiteral(OVALIS_PROGRAM)).absolutePath(), folder)) return -1;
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = timeOneStart();
        if (ms < 0) {
            std::fprintf(stderr, "start %d failed\n", i + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("ovalis6 start-up, process start to main window shown (%d starts)\n", runs);
    std::printf("  min %.1f ms   median %.1f ms   max %.1f ms   (target: under 500 ms)\n", times.front(),
                times[times.size() / 2], times.back());
    return times[times.size() / 2] < 500 ? 0 : 2;
}
