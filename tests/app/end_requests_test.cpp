// The real program ended from outside (a kill, Ctrl+C, a closed terminal):
// it leaves through its exit routine, so the run's state files are written,
// and ends with status 0. Each start runs on a fresh temporary program
// folder holding the executable and the installation's folders, headless.
#include "app/runningprogram.h"
#include "app/statefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace ovalis;
using ovalis::test::RunningProgram;
using ovalis::test::WaveSizes;
using ovalis::test::waveSizes;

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
// library or a sanitizer on standard error. Two signals a moment apart,
// each taken on its own before the exit has begun, are one request.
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
        ASSERT_TRUE(run.readUntil("message box", 30000)) << run.out.toStdString();
        QElapsedTimer clock;
        clock.start();
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            if (i > 0) QThread::msleep(3);
            run.signal(c.sent[i]);
        }
        const bool ended = run.ended(20000);
        const qint64 endedAfter = clock.elapsed();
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
// error and shown; the message waits to be read (its own limit is half a
// minute), so the process is still there after printing it, and a further
// request ends it at once. So it does when the exit was asked for under a
// box, by two signals a moment apart: the box closes, the exit's message
// opens once the box has gone, and stays.
TEST(EndRequests, WhatTheExitCouldNotSaveIsPrintedAndWaitsToBeRead) {
    const struct {
        const char* button; // a box up when the request comes; none when empty
        std::vector<int> sent;
    } cases[] = {
        {"", {SIGTERM}},
        {"frmmain.chameleonButton15", {SIGTERM, SIGTERM}},
        {"frmmain.chameleonButton7", {SIGINT, SIGHUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " x" + std::to_string(c.sent.size()));
        RunningProgram run;
        run.click = c.button;
        ASSERT_TRUE(run.start()) << run.out.toStdString();
        const int boxes = run.click.isEmpty() ? 0 : 1;
        if (boxes) ASSERT_TRUE(run.readUntil("message box", 30000)) << run.out.toStdString();
        ASSERT_TRUE(QDir().mkpath(run.folder + QStringLiteral("/main.tmp")));
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            if (i > 0) QThread::msleep(3);
            run.signal(c.sent[i]);
        }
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
        // The exit's message opens, and is still up a while later.
        EXPECT_TRUE(run.readUntil("message box", 10000, boxes + 1)) << run.out.toStdString();
        EXPECT_FALSE(run.process.waitForFinished(3000)) << "the message closed by itself at once";
        for (const char* file : {"STATES.tmp", "main2.tmp"})
            EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;

        clock.restart();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.ended(10000)) << "a further request left the message up";
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        printed += run.process.readAllStandardError();
        EXPECT_FALSE(printed.contains("not loaded again"))
            << "an unloaded window ran on: " << printed.toStdString();
        EXPECT_EQ(run.out.count("message box"), boxes + 1) << run.out.toStdString();
    }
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

// The other programs of the suite end on a request the same way: a box that
// is up closes (the recorder's "the capture device could not be opened", with
// no sound server there), the program's own close path runs (the recorder
// stores its settings) and it ends with status 0.
TEST(EndRequests, TheRecorderAndTheUpdaterEndWithStatusZeroAndTheirSettingsStored) {
    const struct {
        const char* executable;
        const char* upLine;
        const char* settings; // the file its close path writes; none when empty
        const char* click;    // the button clicked once it is up; none when empty
    } programs[] = {
        {OVALIS_RECORDER, "message box", "recorder.ini", ""},
        {OVALIS_UPDATER, "shown", "", ""},
        // Update Now with no update host set: its "Finished" box is up.
        {OVALIS_UPDATER, "message box", "", "Form3.cmddownload"},
    };
    for (const auto& p : programs)
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(p.executable) + " " + p.click + " signal " + std::to_string(signal));
            RunningProgram run;
            run.executable = QString::fromUtf8(p.executable);
            run.upLine = p.upLine;
            run.click = p.click;
            ASSERT_TRUE(run.start()) << run.out.toStdString()
                                     << run.process.readAllStandardError().toStdString();
            run.signal(signal);
            const bool ended = run.ended(20000);
            const QByteArray errors = run.process.readAllStandardError();
            ASSERT_TRUE(ended) << "still running 20 s after the request: " << errors.toStdString();
            EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
            EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
            if (*p.settings) {
                QFile stored(run.config() + u'/' + QString::fromLatin1(p.settings));
                EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Calibration="))
                    << p.settings << " not written";
            }
        }
}

// A recording under way when the recorder is asked to end is finished as its
// close button finishes it: the file's header agrees with the data in it.
// The recorder captures from a sound server of the test's own, found where a
// desktop's is, in the login's runtime folder.
TEST(EndRequests, ARecordingUnderWayIsFinishedWhenTheRecorderIsAskedToEnd) {
    ovalis::test::RecorderWithSoundServer recorder;
    if (recorder.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(recorder.startServer()) << recorder.server.log();
    RunningProgram& run = recorder.run;
    run.click = "FRMMAIN.cmdrecord";
    run.fileAnswer = run.dir.path() + QStringLiteral("/take.wav");
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    // Under way: more than a second of sound in the file.
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(run.fileAnswer).size() < 200000 && clock.elapsed() < 30000 &&
           run.process.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_GE(QFileInfo(run.fileAnswer).size(), 200000) << "no recording under way: " << run.out.toStdString()
                                                        << run.process.readAllStandardError().toStdString();
    run.signal(SIGTERM);
    const bool ended = run.ended(20000);
    const QByteArray errors = run.process.readAllStandardError();
    ASSERT_TRUE(ended) << errors.toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
    const WaveSizes sizes = waveSizes(run.fileAnswer);
    EXPECT_GT(sizes.dataThere, 200000 - 44);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    EXPECT_TRUE(QFile::exists(run.config() + QStringLiteral("/recorder.ini")));
}
