// The real recorder against what a desktop does to a recording under way:
// its sound server restarting, and a share whose writes hang. Each run has a
// fresh program folder and, where it needs one, a sound server of its own.
#include "app/runningprogram.h"
#include "hangingmount.h"
#include "support/toneplayer.h"

#include <QThread>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ovalis;
using ovalis::test::RunningProgram;

namespace {

constexpr qint64 kBytesPerSecond = 44100 * 4; // the recorder's default: 44.1 kHz, 16 bits, stereo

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

// Waits until the file holds `bytes` or more; its size then.
qint64 waitForSize(RunningProgram& run, const QString& path, qint64 bytes, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(path).size() < bytes && clock.elapsed() < ms &&
           run.process.state() == QProcess::Running) {
        QThread::msleep(20);
        run.out += run.process.readAllStandardOutput();
    }
    return QFileInfo(path).size();
}

} // namespace

// A recording with a tone playing, the sound server killed, then ended by
// TERM, and started again half a second, then three seconds later: each time the status row
// says there is no capture, then "Recording" again, and the tone recorded
// after the server came back is in the same file. Then Stop, and a Record
// into a new file records.
TEST(RecorderProcess, ARecordingGoesOnAcrossSoundServerRestartsAndTheNextRecordRecords) {
    ovalis::test::RecorderWithSoundServer recorder;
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

    const ovalis::test::WaveSizes sizes = ovalis::test::waveSizes(first);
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
    const ovalis::test::WaveSizes secondSizes = ovalis::test::waveSizes(run.fileAnswer);
    EXPECT_EQ(secondSizes.dataSaid, secondSizes.dataThere);
}

// A recording onto a share whose writes hang: the window goes on (its status
// row says the disk has stalled, Stop is taken), an end request closes the
// window at once and stores the settings while the writes still hang, and
// the process ends once they come back, with the file's header finished.
TEST(RecorderProcess, WritesThatHangHoldNeitherTheWindowNorAnEndRequest) {
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "Stop, then TERM" : "TERM");
        ovalis::testing::HangingMount share;
        if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
        share.releaseAfter(
            std::chrono::seconds(60)); // should the recorder wait for it, the test fails instead of hanging
        ovalis::test::RecorderWithSoundServer recorder;
        if (recorder.pulseaudio.empty())
            GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(recorder.startServer()) << recorder.server.log();
        RunningProgram& run = recorder.run;
        run.click = "FRMMAIN.cmdrecord";
        run.fileAnswer = QString::fromStdString(share.path("take.wav").string());
        const QString source = QString::fromStdString(share.source("take.wav").string());
        ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
        ASSERT_GE(waitForSize(run, source, 44 + kBytesPerSecond / 2, 30000), 44 + kBytesPerSecond / 2)
            << "no recording under way: " << run.out.toStdString();

        share.hangWrites();
        ASSERT_TRUE(run.readUntil("status Status: Disk stalled", 10000)) << run.out.toStdString();
        QElapsedTimer clock;
        if (stopFirst) {
            clock.start();
            run.process.write("FRMMAIN.cmdstop\n");
            ASSERT_TRUE(run.readUntil("status Status: Stopped", 10000, 2)) << run.out.toStdString();
            std::printf("Stop taken %lld ms after it was pressed, the writes hanging\n",
                        static_cast<long long>(clock.elapsed()));
            EXPECT_LT(clock.elapsed(), 3000);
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
        const ovalis::test::WaveSizes sizes = ovalis::test::waveSizes(source);
        EXPECT_GT(sizes.dataThere, kBytesPerSecond / 2);
        EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}
