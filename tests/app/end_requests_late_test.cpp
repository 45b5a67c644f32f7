// End requests that come late: after the run is over, after the exit has
// been asked for, and to programs started with HUP ignored.
#include "app/frmmain.h"
#include "mainwindow_fixture.h"
#include "platform/endrequests.h"
#include "support/runningprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

using namespace ovalis;
using namespace ovalis::test;
using namespace ovalis::testing;

// Started with HUP ignored (`nohup`, then the terminal closes): the program
// keeps it ignored and runs on; TERM still ends it through its own close,
// with status 0.
TEST(EndRequestsLate, EachProgramStartedWithHangUpIgnoredRunsOnAfterAHangUp) {
    for (const char* executable : {OVALIS_PROGRAM, OVALIS_RECORDER, OVALIS_UPDATER}) {
        SCOPED_TRACE(executable);
        RunningProgram run;
        run.executable = QString::fromUtf8(executable);
        // The recorder with no sound server says first that it cannot capture.
        if (run.executable == QStringLiteral(OVALIS_RECORDER)) run.upLine = "message box";
        run.hangUpIgnored = true;
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        run.signal(SIGHUP);
        EXPECT_FALSE(run.process.waitForFinished(2000)) << "ended by an ignored HUP";
        run.signal(SIGTERM);
        const bool ended = run.ended(30000);
        const QByteArray errors = run.process.readAllStandardError();
        ASSERT_TRUE(ended) << errors.toStdString();
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
            << "killed by " << run.process.exitCode() << errors.toStdString();
        EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
    }
}

// Past the time a close takes (and its grace) after the first request, a
// further one is no part of that close.
constexpr qint64 kPastTheClose = 6000;

// The recorder asked to end while its take waits for a share whose writes
// hang: the window goes, the run is over and the process waits for the disk
// to finish the file. A logout's TERM past the close's time then has no
// window to close and ends the process at once (what the disk took is
// there), saying so.
TEST(EndRequestsLate, ARecorderEndedWhileItsTakeWaitsForAShareEndsOnAFurtherRequest) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string failed = recording.start();
    ASSERT_TRUE(failed.empty()) << failed;
    RunningProgram& run = recording.run;
    QElapsedTimer clock;
    clock.start();
    run.signal(SIGTERM);
    QByteArray errors;
    ASSERT_TRUE(run.readErrorsUntil(errors, "waiting for the disk", 15000))
        << "the run did not end: " << run.out.toStdString();
    std::printf("the run was over %lld ms after the request\n", static_cast<long long>(clock.elapsed()));
    while (clock.elapsed() < kPastTheClose)
        QThread::msleep(10);

    clock.restart();
    run.signal(SIGTERM);
    const qint64 pid = run.process.processId();
    bool ended = false;
    char state = processState(pid);
    while (!ended && state != 'Z' && clock.elapsed() < 4000) {
        ended = run.process.waitForFinished(20);
        if (!ended) state = processState(pid);
    }
    const qint64 goneAfter = clock.elapsed();
    const bool gone = ended || state == 'Z';
    recording.share.answerWrites();
    if (!ended) ended = run.ended(20000);
    errors += run.process.readAllStandardError();
    EXPECT_TRUE(gone) << "still running (state " << state
                      << ") 4 s after the request: " << errors.toStdString();
    if (gone)
        std::printf("a further TERM: %s after %lld ms\n", state == 'Z' ? "torn down" : "ended",
                    static_cast<long long>(goneAfter));
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(run.process.exitCode(), SIGTERM) << "not ended by the signal that came";
    EXPECT_TRUE(errors.contains("ended by SIGTERM after its run; what the disk has taken is kept"))
        << errors.toStdString();
    // What the share took, now that it answers: the header counts it all, or
    // the message said how much more may follow what it counts.
    const WaveSizes sizes = waveSizes(recording.source);
    const qint64 uncounted = sizes.dataThere - sizes.dataSaid;
    EXPECT_GE(uncounted, 0) << "the header declares more than the take holds";
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("counts (\\d+) bytes of sound[^;\n]*; up to (\\d+) bytes more"))
            .match(QString::fromUtf8(errors));
    if (uncounted > 0) {
        ASSERT_TRUE(said.hasMatch()) << uncounted << " bytes not counted, not said: " << errors.toStdString();
        EXPECT_EQ(said.captured(1).toLongLong(), sizes.dataSaid);
        EXPECT_GE(said.captured(2).toLongLong(), uncounted);
    }
    std::printf("the header counts %lld of the %lld bytes the take holds; said:\n%s",
                static_cast<long long>(sizes.dataSaid), static_cast<long long>(sizes.dataThere),
                errors.constData());
}

// The recorder asked to end while its take waits for a share that then
// takes writes again, slowly: past the run the take's header follows each
// piece the share takes, never more than one short of what the file holds.
// A logout's TERM past the close's time drops what still waits (and says
// so); the share, answering at once again within the request's grace, takes
// the write that was out and the header after it, which then counts all the
// take holds.
TEST(EndRequestsLate, ARecorderEndedWhileItsTakeWaitsForASlowShareLeavesATrueHeader) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string failed = recording.start();
    ASSERT_TRUE(failed.empty()) << failed;
    RunningProgram& run = recording.run;
    QThread::msleep(2000); // sound waits for the share
    QElapsedTimer requested;
    requested.start();
    run.signal(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    QByteArray errors;
    ASSERT_TRUE(run.readErrorsUntil(errors, "waiting for the disk", 15000))
        << "the run did not end: " << run.out.toStdString();

    recording.share.holdWrites(std::chrono::milliseconds(100));
    const qint64 declared = waveSizes(recording.source).dataSaid;
    recording.share.answerWrites();
    // From the first piece the share takes on.
    clock.restart();
    while (waveSizes(recording.source).dataSaid == declared && clock.elapsed() < 10000)
        QThread::msleep(10);
    ASSERT_NE(waveSizes(recording.source).dataSaid, declared) << "the header did not follow a piece";
    qint64 mostUncounted = 0;
    clock.restart();
    while (clock.elapsed() < 2000) {
        const WaveSizes sizes = waveSizes(recording.source);
        if (sizes.dataSaid >= 0) mostUncounted = std::max(mostUncounted, sizes.dataThere - sizes.dataSaid);
        QThread::msleep(20);
    }
    std::printf("past the run, the header was at most %lld bytes short of the take\n",
                static_cast<long long>(mostUncounted));
    EXPECT_LE(mostUncounted, kBytesPerSecond / 4) << "the header lagged the pieces the share took";

    while (requested.elapsed() < kPastTheClose)
        QThread::msleep(10);
    run.signal(SIGTERM);
    recording.share.holdWrites(std::chrono::milliseconds(0));
    ASSERT_TRUE(run.ended(20000));
    errors += run.process.readAllStandardError();
    std::printf("said:\n%s", errors.constData());
    EXPECT_EQ(run.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(run.process.exitCode(), SIGTERM);
    EXPECT_TRUE(errors.contains("of sound that waited for the disk")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("bytes more")) << "the take's end was not waited for";
    const WaveSizes sizes = waveSizes(recording.source);
    EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

// The exit asked for under a box (the exit button, the tray's Quit App):
// it waits for the box to go. A request from outside before it has begun
// joins it, and the exit's message of what it could not save then closes by
// itself after the request's limit, as a session that is ending needs,
// rather than waiting for a user who may be gone.
TEST(EndRequestsLate, AnExitAskedForUnderABoxTakesTheLimitOfARequestBeforeItBegins) {
    MainWindowFixture run;
    frmmain& main = run.main();
    Program& program = run.t.program();
    program.registry().onLastUnloaded = [] { QCoreApplication::quit(); };
    program.setEndRequestPath({{}, [&main] { main.endOnRequest(); }, frmmain::kUnsavedMessageTimeout});
    EndRequests requests(program);
    ASSERT_TRUE(QDir().mkpath(run.t.folder() + QStringLiteral("/main.tmp")));
    run.t.dialogs().answerMsgBox(vbOK);
    QTimer::singleShot(0, qApp, [&] {
        QEventLoop box; // a box's own loop
        QTimer::singleShot(0, &box, [&] {
            main.xpbs25_Click();
            box.quit();
        });
        box.exec();
        // The box gone, the exit not yet begun.
        requests.request();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(60000);
    ::testing::internal::CaptureStderr();
    const int ended = QCoreApplication::exec();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ended, 0);

    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    const DialogCall& shown = run.t.dialogs().calls()[0];
    EXPECT_TRUE(shown.prompt.contains(QStringLiteral("\nmain.tmp: "))) << shown.prompt.toStdString();
    EXPECT_EQ(shown.timeout, frmmain::kUnsavedMessageTimeout) << "the exit's message waits for a user";
}
