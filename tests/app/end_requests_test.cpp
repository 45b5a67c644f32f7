// The real program ended from outside (a kill, Ctrl+C, a closed terminal):
// it leaves through its exit routine, so the run's state files are written,
// and ends with status 0. Each start runs on a fresh temporary program
// folder holding the executable and the installation's folders, headless.
#include "app/statefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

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

    // Starts the program and waits until its main window is up.
    bool start() {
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
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(exe, {});
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("shown") && clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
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
