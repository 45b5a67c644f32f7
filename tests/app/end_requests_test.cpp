// The real program ended from outside (a kill, Ctrl+C, a closed terminal):
// it leaves through its exit routine, so the run's state files are written,
// and ends with status 0. Each start runs on a fresh temporary program
// folder holding the executable and the installation's folders, headless.
#include "app/statefiles.h"
#include "support/hangingmount.h"
#include "support/privatesoundserver.h"
#include "support/runningprogram.h"
#include "support/toneplayer.h"
#include "support/watchedprocess.h"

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
#include <sndfile.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace ovalis;
using namespace ovalis::testing;

TEST(EndRequests, ASignalRunsTheExitRoutineAndEndsWithStatusZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        RunningProgram run;
        ASSERT_TRUE(run.start()) << run.out.toStdString();
        run.signal(signal);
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
    // The box closes by itself after 10 s rather than its half minute: still
    // well past the 5 s that tell lines said at once from lines said as it
    // closes.
    run.boxLimitMs = 10000;
    // A small laptop's screen: the box with every file fits on it.
    const QRect screen(0, 0, 1024, 600);
    run.screen = screen.size();
    if (!run.start(true)) {
        if (run.noNamespace) GTEST_SKIP() << "no private mount namespace here";
        FAIL() << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    run.signal(SIGTERM);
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
        // Update Now with no update host set: its box saying it failed is up.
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
    const std::string pulseaudio = ovalis::testing::findProgram("pulseaudio");
    if (pulseaudio.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    RunningProgram run;
    ovalis::testing::PrivateSoundServer server(
        QFile::encodeName(run.dir.path() + QStringLiteral("/server")).toStdString());
    ASSERT_TRUE(server.start(pulseaudio)) << server.log();
    ASSERT_TRUE(QDir().mkpath(run.runtime() + QStringLiteral("/pulse")));
    ASSERT_TRUE(QFile::link(QString::fromStdString(server.socket().string()),
                            run.runtime() + QStringLiteral("/pulse/native")));
    run.executable = QStringLiteral(OVALIS_RECORDER);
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

// A request that comes first thing, before the application or any window is
// there (a session ending as the program starts, a script that changes its
// mind): each program of the suite takes it once its start has begun, runs
// its own close path and ends with status 0, rather than dying of it.
TEST(EndRequests, ARequestAtTheVeryStartEndsEachProgramWithStatusZero) {
    for (const char* executable : {OVALIS_PROGRAM, OVALIS_RECORDER, OVALIS_UPDATER})
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(executable) + " signal " + std::to_string(signal));
            RunningProgram run;
            run.executable = QString::fromUtf8(executable);
            // Said as soon as a request is taken, before the application is made.
            run.upLine = "running";
            ASSERT_TRUE(run.start()) << run.out.toStdString();
            run.signal(signal);
            const bool ended = run.ended(30000);
            const QByteArray errors = run.process.readAllStandardError();
            ASSERT_TRUE(ended) << "still running 30 s after the request: " << errors.toStdString();
            EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
                << "killed by " << run.process.exitCode() << errors.toStdString();
            EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
        }
}

// The exit asked for with the Exit button: its message of what it could not
// save waits for the user without a limit. A request from outside then (the
// session ending while the message is up) closes it and the program ends
// with status 0, its exit run once.
TEST(EndRequests, AfterTheExitButtonARequestClosesTheExitsMessageAndEndsWithStatusZero) {
    RunningProgram run;
    run.click = "frmmain.xpbs25";
    run.prepare = [](RunningProgram& r) { QDir().mkpath(r.folder + QStringLiteral("/main.tmp")); };
    ASSERT_TRUE(run.start()) << run.out.toStdString();
    ASSERT_TRUE(run.readUntil("message box", 30000)) << run.out.toStdString();
    EXPECT_FALSE(run.process.waitForFinished(1500)) << "the Exit button's message closed by itself";
    QElapsedTimer clock;
    clock.start();
    run.signal(SIGTERM);
    const bool ended = run.ended(10000);
    const QByteArray errors = run.process.readAllStandardError();
    ASSERT_TRUE(ended) << "the request left the exit's message up: " << errors.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(run.out.count("message box"), 1) << run.out.toStdString();
    EXPECT_EQ(errors.count("could not be saved"), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains("not loaded again")) << errors.toStdString();
}

// The recorder's own close path, asked for from outside: its settings are on
// the disk before its two-second wind-down (a run cut short during it loses
// nothing), the wind-down runs to its end, and a further request during it,
// a user's second Ctrl+C, is not taken for a hung close.
TEST(EndRequests, TheRecorderStoresItsSettingsBeforeItsWindDownAndRunsItToTheEnd) {
    const struct {
        int second; // sent 1 s after the first; none when 0
    } cases[] = {{0}, {SIGINT}, {SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        RunningProgram run;
        run.executable = QStringLiteral(OVALIS_RECORDER);
        run.upLine = "message box"; // no sound server: its capture device cannot be opened
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        QElapsedTimer clock;
        clock.start();
        run.signal(SIGINT);
        EXPECT_FALSE(run.process.waitForFinished(1000)) << "no wind-down: " << clock.elapsed() << " ms";
        QFile stored(run.config() + QStringLiteral("/recorder.ini"));
        EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Calibration="))
            << "the settings were not stored before the wind-down";
        if (c.second) run.signal(c.second);
        const bool ended = run.ended(20000);
        const qint64 endedAfter = clock.elapsed();
        const QByteArray errors = run.process.readAllStandardError();
        ASSERT_TRUE(ended) << errors.toStdString();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
            << "killed by " << run.process.exitCode() << " after " << endedAfter << " ms";
        EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
        EXPECT_GE(endedAfter, 1900) << "the wind-down was cut short";
    }
}

// The updater waiting on its update host (here one that takes the
// connection and never answers): a request ends the wait at once, and the
// updater closes with status 0 and no "Finished", having said in its log
// that nothing was kept.
TEST(EndRequests, TheUpdaterEndsAtOnceDuringADownloadWithoutItsFinishedBox) {
    const int host = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(host, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(host, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(host, 4), 0);
    ASSERT_EQ(::getsockname(host, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        RunningProgram run;
        run.executable = QStringLiteral(OVALIS_UPDATER);
        run.click = "Form3.cmddownload";
        run.prepare = [port](RunningProgram& r) {
            QFile ini(r.config() + QStringLiteral("/updater.ini"));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(QStringLiteral("[Settings]\nUpdate Host=127.0.0.1:%1\n").arg(port).toUtf8());
        };
        ASSERT_TRUE(run.start()) << run.out.toStdString();
        // The download has begun once the updater has connected.
        pollfd waiting{host, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 20000), 1) << "the updater never connected";
        const int connection = ::accept4(host, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(connection, 0);
        QElapsedTimer clock;
        clock.start();
        run.signal(signal);
        const bool ended = run.ended(20000);
        const qint64 endedAfter = clock.elapsed();
        ::close(connection);
        const QByteArray errors = run.process.readAllStandardError();
        ASSERT_TRUE(ended) << errors.toStdString();
        std::printf("request to the end during a download: %lld ms\n", static_cast<long long>(endedAfter));
        EXPECT_LT(endedAfter, 3000) << "the download was waited for";
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
        EXPECT_EQ(run.out.count("message box"), 0) << run.out.toStdString();
        QFile log(run.folder + QStringLiteral("/download.log"));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly) && log.readAll().contains("Cancelled; nothing was kept."));
    }
    ::close(host);
}

// The main program with its folder on a slow share (every write held a
// while, so its exit takes many seconds): two signals sent together, as a
// session's end sends them, are still one request, however long after the
// first the exit is done. The exit runs once and the program ends with
// status 0.
TEST(EndRequests, OnASlowShareSignalsSentTogetherAreOneRequest) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGTERM, SIGHUP}}) {
        SCOPED_TRACE(std::to_string(first) + " and " + std::to_string(second));
        RunningProgram run;
        run.folderAt =
            QString::fromStdString(share.path("program" + std::to_string(first + second)).string());
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        share.holdWrites(std::chrono::milliseconds(50));
        QElapsedTimer clock;
        clock.start();
        run.signal(first);
        QThread::msleep(3);
        run.signal(second);
        const bool ended = run.ended(120000);
        share.holdWrites(std::chrono::milliseconds(0));
        const QByteArray errors = run.process.readAllStandardError();
        ASSERT_TRUE(ended) << errors.toStdString();
        std::printf("two signals 3 ms apart, writes held 50 ms: the exit took %lld ms\n",
                    static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
            << "killed by " << run.process.exitCode() << " after " << clock.elapsed() << " ms";
        EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
        EXPECT_EQ(run.out.count("message box"), 0) << run.out.toStdString() << errors.toStdString();
        for (const char* file : {"STATES.tmp", "main2.tmp", "main.tmp"})
            EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;
    }
}

// The recorder with its settings folder on a share whose writes hang: its
// close path stores the settings and is stuck in the kernel for good. A
// further request once the close has had its time ends it all the same, at
// once, with the signal that came.
TEST(EndRequests, ARecorderStuckInAWriteToAShareEndsOnAFurtherRequest) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ovalis::testing::HangingMount share;
        if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
        RunningProgram run;
        run.executable = QStringLiteral(OVALIS_RECORDER);
        run.upLine = "message box"; // no sound server: its capture device cannot be opened
        run.configHome = QString::fromStdString(share.path("config" + std::to_string(signal)).string());
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        share.hangWrites();
        run.signal(signal);
        QThread::sleep(4);
        const char stuck = processState(run.process.processId());
        QElapsedTimer clock;
        clock.start();
        run.signal(signal);
        const bool ended = run.process.waitForFinished(4000);
        const qint64 endedAfter = clock.elapsed();
        share.answerWrites();
        if (!ended) run.ended(10000);
        ASSERT_TRUE(ended) << "still running 4 s after the second request, in state " << stuck;
        std::printf("stuck in state %c 4 s after the first request; ended %lld ms after the second\n", stuck,
                    static_cast<long long>(endedAfter));
        EXPECT_EQ(run.process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(run.process.exitCode(), signal) << "not ended by the signal that came";
    }
}

// ---- the recorder against what a desktop does to a recording under way ----

namespace {

// The samples of a wave file as an independent reader sees them, interleaved stereo.
std::vector<float> samplesOf(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(std::size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// The loudest sample in the frames [from, from + count) of interleaved stereo.
float peakOf(const std::vector<float>& samples, qint64 from, qint64 count) {
    float peak = 0;
    const auto end = std::min<std::size_t>(samples.size(), std::size_t(2 * (from + count)));
    for (std::size_t i = std::size_t(2 * from); i < end; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

} // namespace

// A recording with a tone playing, the sound server killed, then ended by
// TERM, and started again half a second, then three seconds later: each
// time the status row says there is no capture, then "Recording" again, and
// the tone recorded after the server came back is in the same file. Then
// Stop, and a Record into a new file records.
TEST(RecorderProcess, ARecordingGoesOnAcrossSoundServerRestartsAndTheNextRecordRecords) {
    RecorderWithSoundServer recorder;
    if (recorder.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(recorder.startServer()) << recorder.server.log();
    RunningProgram& run = recorder.run;
    ovalis::testing::TonePlayer tone(recorder.server.address());
    run.click = "FRMMAIN.cmdrecord";
    run.fileAnswer = run.dir.path() + QStringLiteral("/take.wav");
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    ASSERT_GE(waitForSize(run, run.fileAnswer, 44 + kBytesPerSecond / 2, 30000), 44 + kBytesPerSecond / 2)
        << "no recording under way: " << run.out.toStdString();

    std::vector<qint64> backAt; // the data's size when the capture was back
    int restarts = 0;
    const struct {
        bool killed; // else TERM
        int downMs;
    } restartsMade[] = {{true, 500}, {false, 3000}};
    for (const auto& r : restartsMade) {
        const int downMs = r.downMs;
        SCOPED_TRACE(std::string(r.killed ? "KILL, " : "TERM, ") + std::to_string(downMs) + " ms");
        ++restarts;
        if (r.killed)
            recorder.server.kill();
        else
            recorder.server.stop();
        EXPECT_TRUE(run.readUntil("status Status: No capture", 5000, restarts)) << run.out.toStdString();
        QThread::msleep(downMs);
        ASSERT_TRUE(recorder.server.start(recorder.pulseaudio)) << recorder.server.log();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(run.readUntil("status Status: Recording", 15000, 1 + restarts)) << run.out.toStdString();
        std::printf("server down %d ms: recording again %lld ms after its start\n", downMs,
                    static_cast<long long>(clock.elapsed()));
        const qint64 size = QFileInfo(run.fileAnswer).size();
        backAt.push_back(size - 44);
        EXPECT_GE(waitForSize(run, run.fileAnswer, size + kBytesPerSecond, 10000), size + kBytesPerSecond)
            << "the file does not grow after the server came back";
    }

    // Stop; then Record into the same name, now free, records anew.
    run.process.write("FRMMAIN.cmdstop\n");
    ASSERT_TRUE(run.readUntil("status Status: Stopped", 10000, 2)) << run.out.toStdString();
    const QString first = run.dir.path() + QStringLiteral("/first.wav");
    ASSERT_TRUE(QFile::rename(run.fileAnswer, first));
    run.process.write("FRMMAIN.cmdrecord\n");
    ASSERT_TRUE(run.readUntil("status Status: Recording", 10000, 2 + restarts)) << run.out.toStdString();
    EXPECT_GE(waitForSize(run, run.fileAnswer, 44 + kBytesPerSecond, 10000), 44 + kBytesPerSecond)
        << "a Record after the restarts records nothing";
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);

    const WaveSizes sizes = waveSizes(first);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    const std::vector<float> samples = samplesOf(first);
    for (const qint64 bytes : backAt) {
        const qint64 frame = bytes / 4;
        // The tone at half scale, a moment after the capture came back.
        EXPECT_GT(peakOf(samples, frame + 4410, 22050), 0.3f) << "silence after byte " << bytes;
    }
    const std::vector<float> second = samplesOf(run.fileAnswer);
    EXPECT_GT(peakOf(second, 4410, 22050), 0.3f);
    const WaveSizes secondSizes = waveSizes(run.fileAnswer);
    EXPECT_EQ(secondSizes.dataSaid, secondSizes.dataThere);
}

// A recording onto a share whose writes hang: the window goes on (its status
// row says the disk has stalled, Stop is taken), an end request closes the
// window at once and stores the settings while the writes still hang, and
// the process ends once they come back, with the file's header finished.
TEST(RecorderProcess, WritesThatHangHoldNeitherTheWindowNorAnEndRequest) {
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "Stop, then TERM" : "TERM");
        RecordingOntoAHungShare recording;
        if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
        const std::string failed = recording.start();
        ASSERT_TRUE(failed.empty()) << failed;
        RunningProgram& run = recording.run;
        ovalis::testing::HangingMount& share = recording.share;
        const QString& source = recording.source;
        QElapsedTimer clock;
        if (stopFirst) {
            // Stop is taken: the Record after it is refused the take still
            // being written (the window takes its commands in order), and the
            // status row goes on saying the take is not on the disk yet.
            clock.start();
            run.process.write("answer OK\nFRMMAIN.cmdstop\nFRMMAIN.cmdrecord\n");
            ASSERT_TRUE(run.readUntil("box warning: The recording before is still being written", 10000))
                << run.out.toStdString();
            std::printf("Stop taken %lld ms after it was pressed, the writes hanging\n",
                        static_cast<long long>(clock.elapsed()));
            EXPECT_LT(clock.elapsed(), 3000);
            EXPECT_EQ(run.out.count("status Status: Stopped"), 1)
                << "at the start alone: " << run.out.toStdString();
        }
        const QString settings = run.config() + QStringLiteral("/recorder.ini");
        clock.start();
        run.signal(SIGTERM);
        EXPECT_TRUE(run.readUntil("window FRMMAIN hidden", 5000)) << run.out.toStdString();
        std::printf("window hidden %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
        EXPECT_LT(clock.elapsed(), 1500) << "the window stayed up";
        while (!QFileInfo::exists(settings) && clock.elapsed() < 15000 &&
               run.process.state() == QProcess::Running)
            QThread::msleep(20);
        const qint64 storedAfter = clock.elapsed();
        std::printf("settings stored %lld ms after TERM, the writes hanging\n",
                    static_cast<long long>(storedAfter));
        QFile stored(settings);
        EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Calibration="));
        EXPECT_LT(storedAfter, 10000);

        // Time for all but the file to be done (the window's teardown, the
        // sound library's close): what the process does next is only for
        // the file.
        QThread::msleep(3000);
        EXPECT_EQ(run.process.state(), QProcess::Running) << "ended before its file was finished";
        share.answerWrites();
        clock.restart();
        ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
        std::printf("ended %lld ms after the writes came back\n", static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        const QByteArray errors = run.process.readAllStandardError();
        EXPECT_TRUE(errors.contains("waiting for the disk to take the rest of")) << errors.toStdString();
        const WaveSizes sizes = waveSizes(source);
        EXPECT_GT(sizes.dataThere, kBytesPerSecond / 2);
        EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}
