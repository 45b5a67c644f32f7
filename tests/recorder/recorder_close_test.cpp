// The real recorder, recording from a sound server of the test's own onto a
// share that stops answering, asked to end from outside: its close stores
// the settings while the share hangs, takes a further request inside its own
// time as part of the same close, and the process ends with status 0 once
// the share answers, the recording whole.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

using namespace ovalis::testing;

namespace {

// Waits up to `ms` for the settings' file; how long it took.
qint64 settingsStoredWithin(RunningProgram& run, int ms) {
    const QString settings = run.config() + QStringLiteral("/recorder.ini");
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(settings) && clock.elapsed() < ms && run.process.state() == QProcess::Running)
        QThread::msleep(20);
    return QFileInfo::exists(settings) ? clock.elapsed() : -1;
}

// How many times the program's window thread has slept and been woken (its
// voluntary context switches); -1 when the kernel does not say.
qint64 windowThreadSleeps(RunningProgram& run) {
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(run.process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("\\nvoluntary_ctxt_switches:\\s*(\\d+)"))
            .match(QString::fromLatin1(status.readAll()));
    return said.hasMatch() ? said.captured(1).toLongLong() : -1;
}

// A window that waits sleeps until something comes: its capture's pump, 20
// times a second, wakes it, and a little more; a wait that polls the event
// loop wakes it ten times as often.
constexpr qint64 kMostWakeUpsASecond = 60;

// Records onto a share of the test's own and runs `close` on it (which
// hangs the share, asks the recorder to end and lets the share answer
// again); the process must then end with status 0, the take whole.
void closeWhileRecordingOntoAShare(const std::function<void(RecordingOntoAHungShare&)>& close) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    close(recording);
    RunningProgram& run = recording.run;
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
        << "killed by signal " << run.process.exitCode();
    EXPECT_EQ(run.process.exitCode(), 0);
    const WaveSizes sizes = waveSizes(recording.source);
    EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

} // namespace

// The share stops taking writes and answering free-space queries, which each
// progress report makes: the window goes on (its status row says the disk
// stalled), so TERM 3 s later is taken and the settings stored while the
// share hangs; with Stop pressed first, TERM 1 s after it likewise.
TEST(RecorderClose, AShareThatAnswersNoWriteAndNoStatfsHoldsNeitherTheCloseNorTheSettings) {
    const struct {
        bool stopFirst;
        int termAfterMs;
    } cases[] = {{false, 3000}, {true, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopFirst ? "Stop, TERM 1 s later" : "TERM 3 s after the share hung");
        closeWhileRecordingOntoAShare([&](RecordingOntoAHungShare& recording) {
            HangingMount& share = recording.share;
            RunningProgram& run = recording.run;
            share.hangWrites();
            share.hangStatfs();
            QElapsedTimer hung;
            hung.start();
            if (c.stopFirst)
                run.process.write("FRMMAIN.cmdstop\n");
            else
                EXPECT_TRUE(run.readUntil("status Status: Disk stalled", c.termAfterMs))
                    << run.out.toStdString();
            QThread::msleep(std::max<qint64>(0, c.termAfterMs - hung.elapsed()));
            run.signal(SIGTERM);
            const qint64 storedAfter = settingsStoredWithin(run, 15000);
            std::printf("settings stored %lld ms after TERM, the share hanging\n",
                        static_cast<long long>(storedAfter));
            EXPECT_GE(storedAfter, 0) << "not stored: " << run.out.toStdString();
            EXPECT_LT(storedAfter, 4000);
            share.answerStatfs();
            share.answerWrites();
        });
        if (IsSkipped() || HasFatalFailure()) return;
    }
}

// A close that waits for the file (the share holds its writes) and for the
// capture (the sound server stopped): a further request 2 s after the first
// is inside the close's own time and does not cut it short; the share
// answers at 6 s and the process ends with status 0, the recording whole.
TEST(RecorderClose, AFurtherRequestInsideACloseThatWaitsForShareAndServerIsPartOfIt) {
    QElapsedTimer clock;
    closeWhileRecordingOntoAShare([&](RecordingOntoAHungShare& recording) {
        RunningProgram& run = recording.run;
        recording.share.hangWrites();
        recording.recorder.server.pause();
        clock.start();
        run.signal(SIGTERM);
        QThread::msleep(2000);
        run.signal(SIGINT);
        while (clock.elapsed() < 6000 && run.process.state() == QProcess::Running)
            QThread::msleep(20);
        EXPECT_EQ(run.process.state(), QProcess::Running) << "ended before the share answered";
        recording.share.answerWrites();
        recording.recorder.server.resume();
    });
    if (clock.isValid()) std::printf("ended %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
}

// Asked to end while its share holds the take's writes, the recorder closes
// and waits for the disk; the share's server then dies for good. What the
// disk never took is said on standard error with what the take's header
// counts, and the process ends with a status that says it failed.
TEST(RecorderClose, ATakeLostAfterTheEndRequestIsSaidAndTheProcessFails) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    RunningProgram& run = recording.run;
    // Past the header's first size update, then the share holds a write
    // until the row says so: a second of sound waits for it by then.
    ASSERT_GE(waitForSize(run, recording.source, 44 + 2 * kBytesPerSecond, 10000), 44 + 2 * kBytesPerSecond);
    recording.share.hangWrites();
    ASSERT_TRUE(run.readUntil("status Status: Disk stalled", 10000)) << run.out.toStdString();
    run.signal(SIGTERM);
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.readErrorsUntil(errors, "waiting for the disk", 15000))
        << "the run did not end: " << run.out.toStdString();
    recording.share.die();
    clock.restart();
    ASSERT_TRUE(run.ended(20000)) << errors.toStdString();
    errors += run.process.readAllStandardError();
    std::printf("ended %lld ms after the share died, status %d; said:\n%s",
                static_cast<long long>(clock.elapsed()), run.process.exitCode(), errors.constData());
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.process.exitCode(), 0) << "a lost take ended as a success";
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("\"[^\"]*take\\.wav\" failed: [^\n]*its header counts (\\d+) bytes "
                                          "of sound[^\n]*; ([0-9.]+) s of sound were lost"))
            .match(QString::fromUtf8(errors));
    ASSERT_TRUE(said.hasMatch()) << errors.toStdString();
    const WaveSizes sizes = waveSizes(recording.source);
    EXPECT_EQ(said.captured(1).toLongLong(), sizes.dataSaid);
    EXPECT_GE(said.captured(2).toDouble(), 0.5) << "the sound that waited for the disk";
}

// The window closed the desktop's way while Record's look at the take's name
// waits on a share that answers no look-up: the process stays, saying that
// the take waits for its file, and sleeps meanwhile but for its capture's
// pump. When the share answers again (slowly, a second
// a look-up), the take is written and the process ends with status 0; a TERM
// while the share still answers nothing says on standard error that the take
// was not made, and its seconds, and the process fails.
TEST(RecorderClose, AWindowClosedBeforeItsTakesFileOpensKeepsTheTakeOrSaysItsLoss) {
    const struct {
        const char* what;
        bool answers;
    } rows[] = {{"the share answers", true}, {"the share never answers, then TERM", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingOntoAHungShare recording;
        if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(recording.serve(), "");
        RunningProgram& run = recording.run;
        run.click = "FRMMAIN.cmdrecord";
        run.fileAnswer = QString::fromStdString(recording.share.path("take.wav").string());
        recording.share.slowLookups(std::chrono::milliseconds(1000));
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        ASSERT_TRUE(run.readUntil("file box closed", 60000)) << run.out.toStdString();
        // Record's look is out on the share (its first look-up takes a second):
        // held there until the window has been closed.
        recording.share.freezeLookups();
        // Sound for the take: a second and more, though the capture, started with the program, may take
        // most of a second to bring its first sound when the box closes soon after the start.
        QThread::msleep(2500);
        run.process.write("close FRMMAIN\n");
        ASSERT_TRUE(run.readUntil("closing: the take waits for its disk", 10000)) << run.out.toStdString();
        QByteArray errors;
        if (row.answers) {
            recording.share.answerLookups();
        } else {
            const qint64 sleptBefore = windowThreadSleeps(run);
            QThread::msleep(3000);
            EXPECT_EQ(run.process.state(), QProcess::Running) << "ended while its take waited";
            EXPECT_LT(windowThreadSleeps(run) - sleptBefore, 3 * kMostWakeUpsASecond) << "the wait polls";
            run.signal(SIGTERM);
        }
        ASSERT_TRUE(run.ended(60000)) << run.out.toStdString();
        errors += run.process.readAllStandardError();
        std::printf("status %d; said:\n%s", run.process.exitCode(), errors.constData());
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
            << "killed by signal " << run.process.exitCode();
        const WaveSizes sizes = waveSizes(recording.source);
        if (row.answers) {
            EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
            EXPECT_GE(sizes.dataThere, kBytesPerSecond);
            EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
            continue;
        }
        EXPECT_NE(run.process.exitCode(), 0) << "a lost take ended as a success";
        const QRegularExpressionMatch said =
            QRegularExpression(
                QStringLiteral("take\\.wav\" was not made: its file had not opened; the ([0-9.]+) s "
                               "of sound captured for it are lost"))
                .match(QString::fromUtf8(errors));
        ASSERT_TRUE(said.hasMatch()) << errors.toStdString();
        EXPECT_GE(said.captured(1).toDouble(), 1.0);
        recording.share.answerLookups();
        EXPECT_FALSE(QFileInfo::exists(recording.source));
    }
}

// A write that fails during a take is said in a box; the share then takes no
// write at all, the header's among them, and the window is closed. The
// process's end says what the header counts and what the file holds past it,
// though the box said the failure, and fails: a player that goes by the
// header stops short of sound the user was told the take holds.
TEST(RecorderClose, AHeaderStillShortAtTheEndIsSaidThoughABoxSaidTheFailure) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    RunningProgram& run = recording.run;
    // Past the header's first size update.
    ASSERT_GE(waitForSize(run, recording.source, 44 + 3 * kBytesPerSecond, 10000), 44 + 3 * kBytesPerSecond);
    run.process.write("answer OK\n");
    recording.share.failWrites();
    ASSERT_TRUE(run.readUntil("The recording stopped: the file could not be written", 15000))
        << run.out.toStdString();
    run.process.write("close FRMMAIN\n");
    ASSERT_TRUE(run.ended(30000)) << run.out.toStdString();
    const QByteArray errors = run.process.readAllStandardError();
    std::printf("status %d; said:\n%s", run.process.exitCode(), errors.constData());
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.process.exitCode(), 0) << "a header short of the take ended as a success";
    const WaveSizes sizes = waveSizes(recording.source);
    ASSERT_LT(sizes.dataSaid, sizes.dataThere) << "the header is not short here";
    const QRegularExpressionMatch said =
        QRegularExpression(
            QStringLiteral("take\\.wav\" failed: [^\n]*its header counts (\\d+) bytes of sound[^\n]*, "
                           "and (\\d+) bytes [^\n]* the file holds are past it"))
            .match(QString::fromUtf8(errors));
    ASSERT_TRUE(said.hasMatch()) << errors.toStdString();
    EXPECT_EQ(said.captured(1).toLongLong(), sizes.dataSaid);
    EXPECT_EQ(said.captured(2).toLongLong(), sizes.dataThere - sizes.dataSaid);
}

// The window closed the desktop's way (after Stop, or ending the take
// itself) while the share has answered Record's look but holds the take's
// file's creation, or while it holds the writes of a take whose file is open
// (its header counting two seconds of it): the window stays, saying that the
// take waits for its disk, until the take is written or given up, and sleeps
// meanwhile but for its capture's pump. The share answering writes the take,
// and the process ends with status 0; closed again, a box says what became
// of the take (not made, and its seconds; or what its file holds and what is
// lost); TERM says so on standard error; a share that dies fails the file,
// and the box says what its take held. Each loss fails the process and is
// said on standard error with its seconds.
TEST(RecorderClose, AWindowClosedWhileItsDiskHoldsTheTakeStaysUntilTheTakeIsWrittenOrGivenUp) {
    enum class Then { ShareAnswers, ClosedAgain, Term, ShareDies };
    constexpr const char* kNotMade = "take\\.wav\" was not made: its file had not opened; the ([0-9.]+) s of "
                                     "sound captured for it are lost";
    constexpr const char* kNotMadeBox =
        "The take was not made: the %1 seconds of sound captured for it are lost.";
    constexpr const char* kNotWhole = "take\\.wav\" was not made whole: its disk had not taken it; it holds "
                                      "([0-9.]+) s of sound, and the ([0-9.]+) s past them are lost";
    const struct {
        const char* what;
        bool fileOpen; // the share holds the writes of the take's open file; else its creation
        bool stopFirst;
        Then then;
        // On standard error, the seconds lost (or kept) its group 1, and those lost its group 2 where kept
        // ones come first; the box (none for TERM) with those seconds.
        const char* said;
        const char* box;
    } rows[] = {
        {"Stop, the share answers", false, true, Then::ShareAnswers, nullptr, nullptr},
        {"closed again", false, false, Then::ClosedAgain, kNotMade, kNotMadeBox},
        {"Stop, TERM", false, true, Then::Term, kNotMade, nullptr},
        {"the share dies", false, false, Then::ShareDies,
         "\\(3\\) [^\n]*The take was not made: the ([0-9.]+) seconds of sound captured for it are lost",
         kNotMadeBox},
        {"writes held, the share answers", true, false, Then::ShareAnswers, nullptr, nullptr},
        {"writes held, closed again", true, false, Then::ClosedAgain, kNotWhole,
         "The take holds %1 seconds of sound; %2 seconds of it were lost."},
        {"writes held, TERM", true, false, Then::Term, kNotWhole, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingOntoAHungShare recording;
        if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
        RunningProgram& run = recording.run;
        // A take given up ends the run with its file's creation, or a write, still out on the share.
        run.leakCheckAtEnd = row.then != Then::ClosedAgain && row.then != Then::Term;
        if (row.fileOpen) {
            ASSERT_EQ(recording.record(), "");
            QElapsedTimer clock;
            clock.start();
            while (waveSizes(recording.source).dataSaid < 2 * kBytesPerSecond && clock.elapsed() < 15000)
                QThread::msleep(20);
            ASSERT_GE(waveSizes(recording.source).dataSaid, 2 * kBytesPerSecond)
                << "the header was not updated";
            recording.share.hangWrites();
        } else {
            ASSERT_EQ(recording.serve(), "");
            recording.share.hangWrites();
            run.click = "FRMMAIN.cmdrecord";
            run.fileAnswer = QString::fromStdString(recording.share.path("take.wav").string());
            ASSERT_TRUE(run.start()) << run.out.toStdString()
                                     << run.process.readAllStandardError().toStdString();
        }
        ASSERT_TRUE(run.readUntil("status Status: Disk stalled", 10000)) << run.out.toStdString();
        if (!row.fileOpen) QThread::msleep(3000); // sound for the take
        // Taken in order: Stop's click comes before the close.
        if (row.stopFirst) run.process.write("FRMMAIN.cmdstop\n");
        run.process.write("close FRMMAIN\n");
        ASSERT_TRUE(run.readUntil("closing: the take waits for its disk", 10000)) << run.out.toStdString();
        // Taken before any box can come, for the one the close brings.
        if (row.box) run.process.write("answer OK\n");
        const qint64 sleptBefore = windowThreadSleeps(run);
        EXPECT_FALSE(run.readUntil("window FRMMAIN hidden", 3000)) << "the window went while its take waited";
        EXPECT_LT(windowThreadSleeps(run) - sleptBefore, 3 * kMostWakeUpsASecond) << "the wait polls";
        ASSERT_EQ(run.process.state(), QProcess::Running);
        switch (row.then) {
        case Then::ShareAnswers:
            recording.share.answerWrites();
            break;
        case Then::ClosedAgain:
            run.process.write("close FRMMAIN\n");
            break;
        case Then::Term:
            run.signal(SIGTERM);
            break;
        case Then::ShareDies:
            recording.share.die();
            break;
        }
        ASSERT_TRUE(run.ended(30000)) << run.out.toStdString();
        const QByteArray errors = run.process.readAllStandardError();
        std::printf("status %d; said:\n%s", run.process.exitCode(), errors.constData());
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit)
            << "killed by signal " << run.process.exitCode();
        if (!row.said) {
            EXPECT_EQ(run.process.exitCode(), 0) << errors.toStdString();
            const WaveSizes sizes = waveSizes(recording.source);
            EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2);
            EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
            continue;
        }
        EXPECT_NE(run.process.exitCode(), 0) << "a lost take ended as a success";
        const QRegularExpressionMatch said =
            QRegularExpression(QString::fromLatin1(row.said)).match(QString::fromUtf8(errors));
        ASSERT_TRUE(said.hasMatch()) << errors.toStdString();
        EXPECT_GE(said.captured(1).toDouble(), row.fileOpen ? 2.0 : 0.5);
        if (row.fileOpen) EXPECT_GT(said.captured(2).toDouble(), 0.0) << "nothing lost said";
        QString box = QString::fromLatin1(row.box ? row.box : "").arg(said.captured(1));
        if (row.fileOpen) box = box.arg(said.captured(2));
        if (row.box)
            EXPECT_TRUE(run.out.contains(box.toUtf8())) << "no box said it: " << run.out.toStdString();
    }
}

// A take whose writes failed is said in a box; the share takes writes again
// and the take's header is whole, the box still up. Asked to end then, the
// recorder says on standard error what the box said, the lost seconds with
// it, and ends with a status that says a take lost sound.
TEST(RecorderClose, AnEndRequestWithALossBoxUpSaysTheLossAndFails) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    RunningProgram& run = recording.run;
    ASSERT_GE(waitForSize(run, recording.source, 44 + 3 * kBytesPerSecond, 10000), 44 + 3 * kBytesPerSecond);
    recording.share.failWrites();
    ASSERT_TRUE(run.readUntil("seconds of it were lost.", 15000)) << run.out.toStdString();
    recording.share.takeWrites();
    QElapsedTimer clock;
    clock.start();
    WaveSizes sizes = waveSizes(recording.source);
    while (sizes.dataSaid != sizes.dataThere && clock.elapsed() < 10000) {
        QThread::msleep(20);
        sizes = waveSizes(recording.source);
    }
    ASSERT_EQ(sizes.dataSaid, sizes.dataThere) << "the header was not rewritten";
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.out.toStdString();
    const QByteArray errors = run.process.readAllStandardError();
    std::printf("status %d; said:\n%s", run.process.exitCode(), errors.constData());
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.process.exitCode(), 0) << "a take that lost sound ended as a success";
    const QRegularExpression lost(
        QStringLiteral("The take holds [0-9.]+ seconds of sound; ([0-9.]+) seconds of "
                       "it were lost\\."));
    const QRegularExpressionMatch boxSaid = lost.match(QString::fromUtf8(run.out));
    ASSERT_TRUE(boxSaid.hasMatch()) << run.out.toStdString();
    const QRegularExpressionMatch errorSaid = lost.match(QString::fromUtf8(errors));
    ASSERT_TRUE(errorSaid.hasMatch()) << errors.toStdString();
    EXPECT_EQ(errorSaid.captured(0), boxSaid.captured(0));
    EXPECT_GT(errorSaid.captured(1).toDouble(), 0.0);
}
