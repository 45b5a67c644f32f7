#pragma once
// The suite's programs run for real, as a desktop runs them, on a fresh
// temporary program folder, headless; and what they leave to be checked.
// The executables are those the including test's target names
// (OVALIS_PROGRAM, OVALIS_RECORDER).
#include "support/desktopenvironment.h"
#include "support/hangingmount.h"
#include "support/privatesoundserver.h"
#include "support/watchedprocess.h"
#include "support/wavesizes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

namespace ovalis::testing {

inline const char* const kFolders[] = {"bin",
                                       "config/scenarios",
                                       "config/presets",
                                       "config/colors",
                                       "config/alarms",
                                       "visual/slideshow/default",
                                       "visual/panoramics",
                                       "soundbanks/background sounds",
                                       "soundbanks/random sounds"};

// One of the suite's programs, run as a desktop runs it: nothing in its
// environment that a desktop session would not set (a home, a runtime
// folder, a configuration folder, a path), and Qt's offscreen screen in
// place of the display. The sanitizers' options go along, so a run under
// them reports as every test does. No sound server is there unless the
// test puts one in the runtime folder.
struct RunningProgram : WatchedProcess {
    QTemporaryDir dir;
    QString folder;
    // Before start: the executable (the main program unless told) and the
    // line on standard output that says it is up.
#ifdef OVALIS_PROGRAM
    QString executable = QStringLiteral(OVALIS_PROGRAM);
#else
    QString executable;
#endif
    QByteArray upLine = "shown";
    // Set when the program folder was to be read-only and the machine
    // allows no private mount namespace to make it so.
    bool noNamespace = false;
    // Before start: the button the program clicks once its first window is
    // up (its test hook), the file it answers a file box with, and the size
    // of the program's one screen.
    QByteArray click;
    QString fileAnswer;
    QSize screen;
    // Before start: a box that closes by itself does so after this many
    // milliseconds, where its own limit is longer; its own limit when 0.
    int boxLimitMs = 0;
    // Before start: what the test lays into the program folder and the
    // configuration folder before the program runs.
    std::function<void(RunningProgram&)> prepare;

    // Before start: the program folder and the configuration home, when not
    // in the temporary folder (a share).
    QString folderAt;
    QString configHome;
    // Before start: false for a program that ends with a thread stuck on a share the test keeps dead
    // (withoutLeakCheckAtEnd).
    bool leakCheckAtEnd = true;

    QString runtime() const {
        return dir.path() + QStringLiteral("/run");
    }
    QString config() const {
        return (configHome.isEmpty() ? dir.path() + QStringLiteral("/config") : configHome) +
               QStringLiteral("/ovalis6");
    }

    // Starts the program and waits until it says `upLine`. With
    // `readOnlyFolder` the program folder is read-only for the program (a
    // full or read-only disk): bound over itself read-only in a mount
    // namespace of the program's own, which goes with it.
    bool start(bool readOnlyFolder = false) {
        folder = folderAt.isEmpty() ? dir.path() + QStringLiteral("/program") : folderAt;
        QDir().mkpath(folder);
        for (const char* sub : kFolders)
            QDir().mkpath(folder + u'/' + QString::fromLatin1(sub));
        const QString exe = folder + u'/' + QFileInfo(executable).fileName();
        if (!QFile::copy(executable, exe)) return false;
        QDir().mkpath(config());
        QFile ini(config() + QStringLiteral("/ovalis6.ini"));
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write("[Options]\nShow Tips at Start2=1\n"); // past the system check
        ini.close();
        // A login's runtime folder, private to the user; and the sound
        // client's own configuration, as a user who keeps the sound server
        // from starting itself has it, so none comes but the test's.
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/.config/pulse"));
        QFile pulse(home + QStringLiteral("/.config/pulse/client.conf"));
        if (!pulse.open(QIODevice::WriteOnly)) return false;
        pulse.write("autospawn = no\n");
        pulse.close();
        if (prepare) prepare(*this);
        QProcessEnvironment env = desktopEnvironment(home, QFileInfo(config()).path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        if (!leakCheckAtEnd) withoutLeakCheckAtEnd(env);
        if (!click.isEmpty())
            env.insert(QStringLiteral("OVALIS_STARTUP_PROBE_CLICK"), QString::fromLatin1(click));
        if (!fileAnswer.isEmpty()) env.insert(QStringLiteral("OVALIS_STARTUP_PROBE_FILE"), fileAnswer);
        if (boxLimitMs > 0)
            env.insert(QStringLiteral("OVALIS_STARTUP_PROBE_BOX_LIMIT"), QString::number(boxLimitMs));
        if (screen.isValid()) {
            QFile config(dir.path() + QStringLiteral("/screen.json"));
            if (!config.open(QIODevice::WriteOnly)) return false;
            config.write(
                QStringLiteral("{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": %1, "
                               "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config.fileName());
        }
        process.setProcessEnvironment(env);
        giveStartSignals();
        process.setWorkingDirectory(folder);
        if (readOnlyFolder)
            process.start(
                QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77; "
                                "shift; exec \"$@\""),
                 QStringLiteral("sh"), folder, exe});
        else
            process.start(exe, {});
        if (!readUntil(upLine, 60000)) {
            if (readOnlyFolder)
                noNamespace =
                    process.error() == QProcess::FailedToStart ||
                    (process.state() == QProcess::NotRunning &&
                     (process.exitCode() == 77 || process.readAllStandardError().contains("unshare:")));
            return false;
        }
        return true;
    }
};

inline constexpr qint64 kBytesPerSecond = 44100 * 4; // the recorder's default: 44.1 kHz, 16 bits, stereo

// Waits until the file holds `bytes` or more; its size then.
inline qint64 waitForSize(RunningProgram& run, const QString& path, qint64 bytes, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(path).size() < bytes && clock.elapsed() < ms &&
           run.process.state() == QProcess::Running) {
        QThread::msleep(20);
        run.out += run.process.readAllStandardOutput();
    }
    return QFileInfo(path).size();
}

// The recorder with a sound server of the test's own, found where a
// desktop's is. Where PulseAudio is not installed the test skips.
struct RecorderWithSoundServer {
    RunningProgram run;
    std::string pulseaudio = findProgram("pulseaudio");
    PrivateSoundServer server{QFile::encodeName(run.dir.path() + QStringLiteral("/server")).toStdString()};

#ifdef OVALIS_RECORDER
    RecorderWithSoundServer() {
        run.executable = QStringLiteral(OVALIS_RECORDER);
    }
#endif
    // Before the recorder starts.
    bool startServer() {
        return server.start(pulseaudio) && QDir().mkpath(run.runtime() + QStringLiteral("/pulse")) &&
               QFile::link(QString::fromStdString(server.socket().string()),
                           run.runtime() + QStringLiteral("/pulse/native"));
    }
    // Starts the server and the recorder recording into `take`, and waits for more than half a second of
    // sound in it, as the test sees it at `seen` (the take itself unless said). What went wrong; empty
    // when it is so.
    std::string record(const QString& take, const QString& seen = {}) {
        if (!startServer()) return server.log();
        run.click = "FRMMAIN.cmdrecord";
        run.fileAnswer = take;
        if (!run.start()) return (run.out + run.process.readAllStandardError()).toStdString();
        if (waitForSize(run, seen.isEmpty() ? take : seen, 44 + kBytesPerSecond / 2, 30000) <
            44 + kBytesPerSecond / 2)
            return "no recording under way: " + run.out.toStdString();
        return {};
    }
};

// Waits until `path` exists while the program runs, `ms` at most; how long it took, or -1.
inline qint64 fileWrittenWithin(RunningProgram& run, const QString& path, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < ms && run.process.state() == QProcess::Running)
        QThread::msleep(20);
    return QFileInfo::exists(path) ? clock.elapsed() : -1;
}

// What the program did once asked to end (TERM), from the request: how long it took to store its run
// (STATES.tmp, which its exit alone writes; -1 when it did not within 10 s, or the file was there before) and
// to end (-1 when it did not within 20 s, which a sanitizer build on a busy machine may take). Both are
// printed.
struct EndedOnRequest {
    qint64 storedMs = -1;
    qint64 endedMs = -1;
};
inline EndedOnRequest endOnRequest(RunningProgram& run) {
    const QString states = run.folder + QStringLiteral("/STATES.tmp");
    EndedOnRequest end;
    if (QFileInfo::exists(states)) {
        std::printf("%s was there before the request\n", qPrintable(states));
        return end;
    }
    QElapsedTimer clock;
    clock.start();
    run.signal(SIGTERM);
    end.storedMs = fileWrittenWithin(run, states, 10000);
    std::printf("the run stored %lld ms after TERM\n", static_cast<long long>(end.storedMs));
    if (run.ended(20000)) end.endedMs = clock.elapsed();
    std::printf("ended %lld ms after TERM\n", static_cast<long long>(end.endedMs));
    return end;
}

// The recorder recording onto a FUSE share of the test's own, with a sound
// server of its own. Should the recorder wait for the share, the share
// answers again after a minute, and the test fails instead of hanging.
struct RecordingOntoAHungShare {
    ovalis::testing::HangingMount share;
    RecorderWithSoundServer recorder;
    RunningProgram& run = recorder.run;
    // The take as the share's own folder holds it.
    const QString source = QString::fromStdString(share.source("take.wav").string());

    // Why the test cannot run here (no mount, no PulseAudio); empty when it can.
    std::string unavailable() const {
        if (!share.unavailable().empty()) return share.unavailable();
        if (recorder.pulseaudio.empty()) return "PulseAudio is not installed (scripts/setup.sh installs it)";
        return {};
    }
    // Starts the server alone, for a test that starts the recorder its own
    // way. What went wrong; empty when it is so.
    std::string serve() {
        share.releaseAfter(std::chrono::seconds(60));
        return recorder.startServer() ? std::string() : recorder.server.log();
    }
    // Starts the server and the recorder, and waits for more than half a
    // second of sound in the take. What went wrong; empty when it is so.
    std::string record() {
        share.releaseAfter(std::chrono::seconds(60));
        return recorder.record(QString::fromStdString(share.path("take.wav").string()), source);
    }
    // Records, then hangs the share's writes and waits for the status row to
    // say so. What went wrong; empty when it is so.
    std::string start() {
        if (std::string why = record(); !why.empty()) return why;
        share.hangWrites();
        if (!run.readUntil("status Status: Disk stalled", 10000)) return run.out.toStdString();
        return {};
    }
};

// The state the kernel gives a process: 'D' while it waits in the kernel
// for something that does not come (a write to a share that hangs); 'Z' once
// it has ended but for a thread still inside the kernel, which it tears down
// when that returns.
inline char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return '?';
    const QByteArray line = stat.readAll();
    const qsizetype after = line.lastIndexOf(')');
    return after >= 0 && after + 2 < line.size() ? line[after + 2] : '?';
}

// Whether a thread of the program waits for the FUSE share's answer, by the thread's wait channel; true
// where the kernel names no wait channel, so as not to judge what cannot be seen.
inline bool waitsOnTheShare(qint64 pid) {
    bool named = false;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        const QByteArray channel = wchan.open(QIODevice::ReadOnly) ? wchan.readAll().trimmed() : QByteArray();
        if (channel == "request_wait_answer") return true;
        named = named || (!channel.isEmpty() && channel != "0");
    }
    return !named;
}

} // namespace ovalis::testing
