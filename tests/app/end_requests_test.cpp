// The real program ended from outside (a kill, Ctrl+C, a closed terminal):
// it leaves through its exit routine, so the run's state files are written,
// and ends with status 0. Each start runs on a fresh temporary program
// folder holding the executable and the installation's folders, headless.
#include "app/statefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace ovalis;

namespace {

const char* const kFolders[] = {"bin",
                                "config/scenarios",
                                "config/presets",
                                "config/colors",
                                "config/alarms",
                                "visual/slideshow/default",
                                "visual/panoramics",
                                "soundbanks/background sounds",
                                "soundbanks/random sounds"};

struct RunningProgram {
    QTemporaryDir dir;
    QString folder;
    QProcess process;
    QByteArray out;
    // Set when the program folder was to be read-only and the machine
    // allows no private mount namespace to make it so.
    bool noNamespace = false;
    // Before start: the button the program clicks once its main window is up
    // (its test hook), and the size of the program's one screen.
    QByteArray click;
    QSize screen;

    // Starts the program and waits until its main window is up. With
    // `readOnlyFolder` the program folder is read-only for the program (a
    // full or read-only disk): bound over itself read-only in a mount
    // namespace of the program's own, which goes with it.
    bool start(bool readOnlyFolder = false) {
        folder = dir.path() + QStringLiteral("/program");
        QDir().mkpath(folder);
        for (const char* sub : kFolders)
            QDir().mkpath(folder + u'/' + QString::fromLatin1(sub));
        const QString exe = folder + QStringLiteral("/ovalis6");
        if (!QFile::copy(QStringLiteral(OVALIS_PROGRAM), exe)) return false;
        const QString config = dir.path() + QStringLiteral("/config/ovalis6");
        QDir().mkpath(config);
        QFile ini(config + QStringLiteral("/ovalis6.ini"));
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write("[Options]\nShow Tips at Start2=1\n"); // past the system check
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OVALIS_STARTUP_PROBE"), QStringLiteral("stay"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!click.isEmpty())
            env.insert(QStringLiteral("OVALIS_STARTUP_PROBE_CLICK"), QString::fromLatin1(click));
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
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("shown") && clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        if (readOnlyFolder && !out.contains("shown"))
            noNamespace = process.error() == QProcess::FailedToStart ||
                          (process.state() == QProcess::NotRunning &&
                           (process.exitCode() == 77 || process.readAllStandardError().contains("unshare:")));
        return out.contains("shown");
    }
};

} // namespace

TEST(EndRequests, ASignalRunsTheExitRoutineAndEndsWithStatusZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        RunningProgram run;
        ASSERT_TRUE(run.start()) << run.out.toStdString();
        ::kill(pid_t(run.process.processId()), signal);
        ASSERT_TRUE(run.process.waitForFinished(30000));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
        for (const char* file : {"STATES.tmp", "main2.tmp", "main.tmp"})
            EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;
        const StatesFile states = StatesFile::read(run.folder + QStringLiteral("/STATES.tmp"));
        EXPECT_TRUE(states.MainPageShowing.has_value());
        // What the windows stored as they unloaded is on the disk (no window moved: no place).
        QFile places(run.dir.path() + QStringLiteral("/config/ovalis6/Sonmiraovalis6.0.ini"));
        EXPECT_TRUE(places.open(QIODevice::ReadOnly) && places.readAll().contains("remoteonstart="));
    }
}

// An end request while a box is up, a question or a message, of the main
// window or of another: the box closes with its close answer, the handler
// under it returns, and only then are the windows unloaded, from the
// top-level loop. The program ends with status 0 and its state files
// written, soon rather than at the exit's limit, and nothing from the C
// library or a sanitizer on standard error.
TEST(EndRequests, WhileABoxIsUpTheProgramEndsCleanly) {
    const struct {
        const char* button;
        std::vector<int> sent;
    } cases[] = {
        // The scenarios' Save with no scenario chosen: a message.
        {"frmmain.chameleonButton15", {SIGTERM}},
        {"frmmain.chameleonButton15", {SIGINT}},
        {"frmmain.chameleonButton15", {SIGHUP}},
        {"frmmain.chameleonButton15", {SIGTERM, SIGTERM}},
        // The presets' Clear: a question.
        {"frmmain.chameleonButton7", {SIGHUP}},
        // The colour window's default scheme: another window's question.
        {"frmDemo.xpbs2", {SIGTERM}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " signal " + std::to_string(c.sent.front()) + " x" +
                     std::to_string(c.sent.size()));
        RunningProgram run;
        run.click = c.button;
        ASSERT_TRUE(run.start()) << run.out.toStdString();
        QElapsedTimer clock;
        clock.start();
        while (!run.out.contains("message box") && clock.elapsed() < 30000 &&
               run.process.state() != QProcess::NotRunning) {
            run.process.waitForReadyRead(100);
            run.out += run.process.readAllStandardOutput();
        }
        ASSERT_TRUE(run.out.contains("message box")) << run.out.toStdString();
        clock.restart();
        for (const int signal : c.sent)
            ::kill(pid_t(run.process.processId()), signal);
        const bool ended = run.process.waitForFinished(20000);
        const qint64 endedAfter = clock.elapsed();
        if (!ended) {
            run.process.kill();
            run.process.waitForFinished(10000);
        }
        run.out += run.process.readAllStandardOutput();
        const QByteArray errors = run.process.readAllStandardError();
        ASSERT_TRUE(ended) << "still running 20 s after the request: " << errors.toStdString();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
        EXPECT_LT(endedAfter, 10000) << "the box was left up to the exit's limit";
        for (const char* fault : {"invalid pointer", "free(", "corrupted", "Sanitizer", "runtime error"})
            EXPECT_FALSE(errors.contains(fault)) << errors.toStdString();
        EXPECT_EQ(run.out.count("message box"), 1) << run.out.toStdString();
        for (const char* file : {"STATES.tmp", "main2.tmp", "main.tmp"})
            EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;
        EXPECT_TRUE(StatesFile::read(run.folder + QStringLiteral("/STATES.tmp")).MainPageShowing.has_value());
    }
}

// What the exit could not save (main.tmp is a folder) is printed on standard
// error and shown; the message waits to be read, so the process is still
// there after printing it, and a second signal ends it at once.
TEST(EndRequests, WhatTheExitCouldNotSaveIsPrintedAndWaitsToBeRead) {
    RunningProgram run;
    ASSERT_TRUE(run.start()) << run.out.toStdString();
    ASSERT_TRUE(QDir().mkpath(run.folder + QStringLiteral("/main.tmp")));
    const pid_t pid = pid_t(run.process.processId());
    ::kill(pid, SIGTERM);
    QByteArray printed;
    QElapsedTimer clock;
    clock.start();
    while (!printed.contains("main.tmp: ") && clock.elapsed() < 60000 &&
           run.process.state() != QProcess::NotRunning) {
        run.process.waitForReadyRead(100);
        printed += run.process.readAllStandardError();
    }
    EXPECT_TRUE(printed.contains("could not be saved")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("main.tmp: ")) << printed.toStdString();
    EXPECT_FALSE(run.process.waitForFinished(1000)) << "the message closed by itself at once";
    for (const char* file : {"STATES.tmp", "main2.tmp"})
        EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;

    ::kill(pid, SIGTERM);
    ASSERT_TRUE(run.process.waitForFinished(30000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    printed += run.process.readAllStandardError();
    EXPECT_FALSE(printed.contains("not loaded again"))
        << "an unloaded window ran on: " << printed.toStdString();
}

// With the program folder read-only (a full or read-only disk) every file
// the exit cannot save, the windows' own among them, is named in the exit's
// one message: on standard error at once, and in one box, which under an
// end request closes by itself, so the program ends.
TEST(EndRequests, OnAReadOnlyProgramFolderOneMessageNamesEveryFileAndTheProgramEnds) {
    RunningProgram run;
    // A small laptop's screen: the box with every file fits on it.
    const QRect screen(0, 0, 1024, 600);
    run.screen = screen.size();
    if (!run.start(true)) {
        if (run.noNamespace) GTEST_SKIP() << "no private mount namespace here";
        FAIL() << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(run.process.processId()), SIGTERM);
    QByteArray printed;
    qint64 printedAfter = -1;
    while (clock.elapsed() < 45000 && run.process.state() != QProcess::NotRunning) {
        run.process.waitForReadyRead(100);
        printed += run.process.readAllStandardError();
        run.out += run.process.readAllStandardOutput();
        if (printedAfter < 0 && printed.contains("alarm.tmp: ")) printedAfter = clock.elapsed();
    }
    const bool ended = run.process.waitForFinished(0) || run.process.state() == QProcess::NotRunning;
    const qint64 endedAfter = clock.elapsed();
    if (!ended) {
        run.process.kill();
        run.process.waitForFinished(10000);
    }
    printed += run.process.readAllStandardError();
    run.out += run.process.readAllStandardOutput();
    std::printf("TERM to the lines on standard error: %lld ms; to the end: %lld ms\n",
                static_cast<long long>(printedAfter), static_cast<long long>(endedAfter));
    ASSERT_TRUE(ended) << "still running 45 s after TERM; standard error: " << printed.toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_EQ(run.out.count("message box"), 1) << run.out.toStdString();
    for (const char* file : {"opt.tmp", "bw.ini", "alarm.tmp", "main.tmp", "back.ini", "colors.tmp"}) {
        EXPECT_EQ(printed.count(QByteArray("\n") + file + ": "), 1) << file << "\n" << printed.toStdString();
        EXPECT_EQ(printed.count(file), 1) << file << " named more than once\n" << printed.toStdString();
    }
    EXPECT_EQ(printed.count(QFile::encodeName(run.folder)), 1) << printed.toStdString();
    const QRegularExpressionMatch place =
        QRegularExpression(QStringLiteral("box at (\\d+)x(\\d+)([+-]\\d+)([+-]\\d+)"))
            .match(QString::fromUtf8(run.out));
    ASSERT_TRUE(place.hasMatch()) << run.out.toStdString();
    const QRect box(place.captured(3).toInt(), place.captured(4).toInt(), place.captured(1).toInt(),
                    place.captured(2).toInt());
    std::printf("the exit's box: %dx%d at %d,%d\n", box.width(), box.height(), box.x(), box.y());
    EXPECT_TRUE(screen.contains(box))
        << box.width() << "x" << box.height() << " at " << box.x() << "," << box.y();
    // At once: while the box is still up, not when it closes.
    EXPECT_TRUE(printedAfter >= 0 && printedAfter + 5000 < endedAfter);
}
