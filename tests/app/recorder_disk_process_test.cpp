// The real recorder against a recording's disk that does not answer, against
// what is put at a recording's name while it records, and appending to a take
// that reaches the largest size a wave file can hold: the window and an end
// request are never held, the settings are stored, and the recording's file
// is left whole, its header true to it.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace ovalis::testing;

namespace {

// Waits until `path` exists, or `ms` pass; how long it took, or -1.
qint64 waitForFile(RunningProgram& run, const QString& path, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < ms && run.process.state() == QProcess::Running)
        QThread::msleep(20);
    return QFileInfo::exists(path) ? clock.elapsed() : -1;
}

// Record onto a share that takes no writes from before Record: the window
// says the disk has stalled, an end request stores the settings while the
// share still hangs, and once it answers the process ends with the file
// whole.
TEST(RecorderProcess, RecordOnAShareThatTakesNothingHoldsNeitherTheWindowNorAnEndRequest) {
    RecordingOntoAHungShare onShare;
    if (const std::string why = onShare.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(onShare.serve(), ""); // should the recorder wait for the share, the test fails instead
    HangingMount& share = onShare.share;
    RunningProgram& run = onShare.run;
    share.hangWrites();
    run.click = "FRMMAIN.cmdrecord";
    run.fileAnswer = QString::fromStdString(share.path("take.wav").string());
    const QString& source = onShare.source;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    EXPECT_TRUE(run.readUntil("status Status: Disk stalled", 10000)) << run.out.toStdString();
    std::printf("\"Disk stalled\" %lld ms after the start\n", static_cast<long long>(clock.elapsed()));
    QThread::msleep(3000);

    const QString settings = run.config() + QStringLiteral("/recorder.ini");
    clock.restart();
    run.signal(SIGTERM);
    const qint64 stored = waitForFile(run, settings, 10000);
    std::printf("settings stored %lld ms after TERM, the share hanging\n", static_cast<long long>(stored));
    EXPECT_GE(stored, 0);
    EXPECT_LT(stored, 4000);
    QThread::msleep(1000);
    EXPECT_EQ(run.process.state(), QProcess::Running) << "ended before its file was finished";
    share.answerWrites();
    clock.restart();
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    std::printf("ended %lld ms after the share answered\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    const WaveSizes sizes = waveSizes(source);
    EXPECT_GE(sizes.dataThere, 0);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

// A recording whose name is moved aside and a named pipe put there: Stop
// reads nothing from the pipe, an end request after it ends the recorder
// with its settings stored, and the moved recording is whole.
TEST(RecorderProcess, APipePutAtTheRecordingsNameHoldsNeitherStopNorTheEnd) {
    RecorderWithSoundServer recorder;
    if (recorder.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    RunningProgram& run = recorder.run;
    ASSERT_EQ(recorder.record(run.dir.path() + QStringLiteral("/take.wav")), "");
    const QString aside = run.dir.path() + QStringLiteral("/aside.wav");
    ASSERT_TRUE(QFile::rename(run.fileAnswer, aside));
    ASSERT_EQ(::mkfifo(QFile::encodeName(run.fileAnswer).constData(), 0600), 0);
    run.process.write("FRMMAIN.cmdstop\n");
    EXPECT_TRUE(run.readUntil("status Status: Stopped", 5000, 2)) << run.out.toStdString();
    QElapsedTimer clock;
    clock.start();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    std::printf("ended %lld ms after TERM, a pipe at the recording's name\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(run.process.exitCode(), 0);
    QFile stored(run.config() + QStringLiteral("/recorder.ini"));
    EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Calibration="));
    const WaveSizes sizes = waveSizes(aside);
    EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2); // what was there at the move, at least
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

// Appending to a take that already holds all but 512 KiB of what a wave
// header can declare (sparse, so it costs no disk): about 3 s in, past one of
// the header's size updates there, the recording ends as a time limit ends
// it, the status row and a box say the file is full, the header declares
// exactly what the file holds, and an end request then ends the recorder
// cleanly.
TEST(RecorderProcess, AppendingToATakeNearTheLargestWaveEndsWithATrueHeader) {
    RecorderWithSoundServer recorder;
    if (recorder.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(recorder.startServer()) << recorder.server.log();
    RunningProgram& run = recorder.run;
    run.fileAnswer = run.dir.path() + QStringLiteral("/long take.wav");

    constexpr qint64 kHeld = (qint64(4) << 30) - (qint64(512) << 10);
    ASSERT_TRUE(sparseTake(run.fileAnswer, kHeld));

    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    QElapsedTimer clock;
    clock.start();
    run.process.write("answer Yes\nFRMMAIN.cmdrecord\n");
    EXPECT_TRUE(run.readUntil("status Status: Recording", 15000)) << run.out.toStdString();
    run.process.write("answer OK\n"); // for the box that will say the file is full
    ASSERT_TRUE(run.readUntil("status Status: File full", 35000)) << run.out.toStdString();
    std::printf("\"File full\" %lld ms after Record\n", static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(
        run.readUntil("box noicon: (7) The recording stopped: the file reached the largest size", 5000))
        << run.out.toStdString();

    // Record is up again: it asks for a file (the same one), which is
    // refused as full before any append question, nothing recording.
    const qsizetype before = run.out.size();
    run.process.write("answer OK\nFRMMAIN.cmdrecord\n");
    ASSERT_TRUE(run.readUntil("box warning: The file has reached the largest size", 10000))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.mid(before).contains("box question")) << run.out.toStdString();
    EXPECT_FALSE(run.out.mid(before).contains("status Status: Recording")) << run.out.toStdString();

    clock.restart();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(15000)) << run.process.readAllStandardError().toStdString();
    std::printf("ended %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    // The most a header can declare after its 44 bytes, in whole frames.
    constexpr qint64 kMost = (0xffffffffLL - 36 - 1) / 4 * 4;
    const WaveSizes sizes = waveSizes(run.fileAnswer);
    EXPECT_EQ(sizes.dataSaid, kMost);
    EXPECT_EQ(sizes.dataThere, kMost);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

// Stop while the share holds the rest of the take: the row goes on saying
// the take is not on the disk, and says "Stopped" once it is whole.
TEST(RecorderProcess, StopOnAStalledShareSaysStoppedOnlyOnceTheTakeIsWhole) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    RunningProgram& run = recording.run;
    recording.share.hangWrites();
    // Record after Stop, onto the same take, is refused while the take is
    // still being written: once that box is up, Stop has been handled (the
    // window takes its commands in order).
    const qsizetype stopAt = run.out.size(); // past the start-up's "Stopped"
    run.process.write("answer OK\nFRMMAIN.cmdstop\nFRMMAIN.cmdrecord\n");
    ASSERT_TRUE(run.readUntil("box warning: The recording before is still being written to this file", 15000))
        << run.out.toStdString();
    const qsizetype stopped = run.out.count("status Status: Stopped");
    EXPECT_FALSE(run.out.mid(stopAt).contains("status Status: Stopped")) << run.out.toStdString();
    QElapsedTimer clock;
    clock.start();
    recording.share.answerWrites();
    ASSERT_TRUE(run.readUntil("status Status: Stopped", 15000, int(stopped) + 1)) << run.out.toStdString();
    const WaveSizes sizes = waveSizes(recording.source);
    std::printf("\"Stopped\" %lld ms after the share answered, the take %lld bytes\n",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(sizes.dataThere));
    EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(15000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

// The take's share fails every read of it for 4 s while it records (an
// outage, across two of the header's size updates): the take goes on, no box
// comes, and after Stop it holds all it recorded, its header true.
TEST(RecorderProcess, AShareWhoseReadsFailForAMomentLosesNothingOfTheTake) {
    RecordingOntoAHungShare recording;
    if (const std::string why = recording.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(recording.record(), "");
    RunningProgram& run = recording.run;
    // The outage lasts while the take grows by 4 s, and the take goes on a
    // second past it, however fast this machine records.
    const qint64 before = waveSizes(recording.source).dataThere;
    recording.share.failReads();
    EXPECT_GE(waitForSize(run, recording.source, 44 + before + 4 * kBytesPerSecond, 20000),
              44 + before + 4 * kBytesPerSecond);
    recording.share.answerReads();
    EXPECT_GE(waitForSize(run, recording.source, 44 + before + 5 * kBytesPerSecond, 20000),
              44 + before + 5 * kBytesPerSecond);
    const int stopped = int(run.out.count("status Status: Stopped"));
    run.process.write("FRMMAIN.cmdstop\n");
    ASSERT_TRUE(run.readUntil("status Status: Stopped", 10000, stopped + 1)) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("message box")) << run.out.toStdString();
    const WaveSizes sizes = waveSizes(recording.source);
    std::printf("the take holds %lld bytes after the outage, its header counts %lld\n",
                static_cast<long long>(sizes.dataThere), static_cast<long long>(sizes.dataSaid));
    EXPECT_GE(sizes.dataThere, 5 * kBytesPerSecond);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(15000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

// Another program cuts the take short while it records (truncate -s 0): a
// box says so and the recording ends there, the file left a wave file with
// a whole header.
TEST(RecorderProcess, ATakeCutShortByAnotherProgramIsSaidAndKeepsAWholeHeader) {
    RecorderWithSoundServer recorder;
    if (recorder.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    RunningProgram& run = recorder.run;
    ASSERT_EQ(recorder.record(run.dir.path() + QStringLiteral("/take.wav")), "");
    ASSERT_EQ(::truncate(QFile::encodeName(run.fileAnswer).constData(), 0), 0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(
        run.readUntil("box noicon: (5) The recording stopped: another program cut its file short", 10000))
        << run.out.toStdString();
    std::printf("the cut said %lld ms after it\n", static_cast<long long>(clock.elapsed()));
    EXPECT_TRUE(run.readUntil("status Status: Stopped", 5000)) << run.out.toStdString();
    const WaveSizes sizes = waveSizes(run.fileAnswer);
    EXPECT_EQ(sizes.dataSaid, 0);
    EXPECT_EQ(sizes.dataThere, 0);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    // The take is over as Stop ends it: Record asks for a file again (the
    // same one, which it would extend: No), the box that said the cut still up.
    const qsizetype before = run.out.size();
    run.process.write("answer No\nFRMMAIN.cmdrecord\n");
    EXPECT_TRUE(run.readUntil("box question: Recording over an existing file", 10000))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.mid(before).contains("file box")) << run.out.toStdString();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(15000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_EQ(waveSizes(run.fileAnswer).fileSize, 44);
}

// Two recorders, each with its own settings: the second, asked to record
// into the take the first is writing (by a hard link), is refused as Record
// looks at it, before the append question, and the take stays the first's
// alone, its header true once the first has finished.
TEST(RecorderProcess, ASecondRecorderIsRefusedTheTakeTheFirstIsWriting) {
    RecorderWithSoundServer first;
    if (first.pulseaudio.empty())
        GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    const QString take = first.run.dir.path() + QStringLiteral("/take.wav");
    ASSERT_EQ(first.record(take), "");
    const QString hardLink = first.run.dir.path() + QStringLiteral("/same take.wav");
    ASSERT_EQ(::link(QFile::encodeName(take).constData(), QFile::encodeName(hardLink).constData()), 0);

    RunningProgram second;
    second.executable = QStringLiteral(OVALIS_RECORDER);
    second.fileAnswer = hardLink;
    // The same sound server, found where a desktop's is.
    const QString socket = QString::fromStdString(first.server.socket().string());
    second.prepare = [socket](RunningProgram& run) {
        QDir().mkpath(run.runtime() + QStringLiteral("/pulse"));
        QFile::link(socket, run.runtime() + QStringLiteral("/pulse/native"));
    };
    ASSERT_TRUE(second.start()) << second.out.toStdString();
    QElapsedTimer clock;
    clock.start();
    second.process.write("answer OK\nFRMMAIN.cmdrecord\n");
    ASSERT_TRUE(second.readUntil("box warning: Another program is recording into", 15000))
        << second.out.toStdString();
    std::printf("the second recorder refused %lld ms after its Record\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(second.out.count("message box"), 1) << "the refusal alone, before any append question";

    for (RunningProgram* run : {&second, &first.run}) {
        run->signal(SIGTERM);
        ASSERT_TRUE(run->ended(15000)) << run->process.readAllStandardError().toStdString();
        EXPECT_EQ(run->process.exitCode(), 0);
    }
    const WaveSizes sizes = waveSizes(take);
    EXPECT_GE(sizes.dataThere, kBytesPerSecond / 2);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}

} // namespace
