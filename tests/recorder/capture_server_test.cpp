// The recorder's capture against a real sound server of the test's own: one
// that restarts under a recording, one frozen before the recorder starts,
// one that comes up after it; and the window told what the capture's bound
// threw away while it was held.
#include "recorderfixture.h"

#include "recorder/capture.h"
#include "support/desktopenvironment.h"
#include "support/privatesoundserver.h"
#include "support/toneplayer.h"
#include "support/watchedprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace ovalis::recorder;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A private server, found by the capture where a desktop's is.
struct ServerForCapture {
    QTemporaryDir dir;
    std::string pulseaudio = ovalis::testing::findProgram("pulseaudio");
    ovalis::testing::PrivateSoundServer server{
        QFile::encodeName(dir.path() + QStringLiteral("/server")).toStdString()};
    // Where a client in this process or a recorder looks for it.
    QString runtime() const { return dir.path() + QStringLiteral("/run"); }
    bool link() {
        return QDir().mkpath(runtime() + QStringLiteral("/pulse")) &&
               QFile::link(QString::fromStdString(server.socket().string()),
                           runtime() + QStringLiteral("/pulse/native"));
    }
    bool start() { return server.start(pulseaudio) && link(); }
};

// Blocks of 20 ms that carry the tone (half scale) among `frames`.
qint64 toneBlocks(const std::vector<float>& frames) {
    constexpr std::size_t kBlock = 2 * StreamCapture::kBlockFrames;
    qint64 blocks = 0;
    for (std::size_t at = 0; at + kBlock <= frames.size(); at += kBlock) {
        float peak = 0;
        for (std::size_t i = at; i < at + kBlock; ++i)
            peak = std::max(peak, std::abs(frames[i]));
        if (peak > 0.3f) ++blocks;
    }
    return blocks;
}

// A plain client of the server recording its default monitor beside the
// capture, connecting again at once (every 20 ms) when the server is gone:
// what the server itself lets through after a restart. The test's null sink
// renders its first two seconds before any stream has asked it for less, so
// even this client misses the sound of those.
class MonitorBeside {
public:
    explicit MonitorBeside(std::string server) : m_server(std::move(server)), m_thread([this] { run(); }) {}
    ~MonitorBeside() {
        m_stopping = true;
        m_thread.join();
    }
    void count(bool on) { m_counting = on; }
    qint64 toneBlocks() const { return m_toneBlocks; }

private:
    void run() {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kCaptureRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.fragsize = uint32_t(StreamCapture::kBlockFrames * 2 * sizeof(float));
        std::vector<float> block(2 * StreamCapture::kBlockFrames);
        while (!m_stopping) {
            int error = 0;
            pa_simple* stream = pa_simple_new(m_server.c_str(), "Beside", PA_STREAM_RECORD,
                                              "@DEFAULT_MONITOR@", "Beside", &spec, nullptr, &attr, &error);
            if (!stream) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            while (!m_stopping &&
                   pa_simple_read(stream, block.data(), block.size() * sizeof(float), &error) >= 0)
                if (m_counting && ::toneBlocks(block) > 0) ++m_toneBlocks;
            pa_simple_free(stream);
        }
    }

    std::string m_server;
    std::atomic<bool> m_stopping{false}, m_counting{false};
    std::atomic<qint64> m_toneBlocks{0};
    std::thread m_thread;
};

// The server killed under a capture and started again a second later: of
// the 8 s after it is back, the capture misses at most one second more than
// a client recording the same monitor beside it.
TEST(CaptureWithSoundServer, AServerRestartedUnderTheCaptureIsRecordedFromWithinASecond) {
    ServerForCapture s;
    if (s.pulseaudio.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(s.start()) << s.server.log();
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(s.runtime()));
    auto tone = std::make_unique<ovalis::testing::TonePlayer>(s.server.address());
    std::unique_ptr<CaptureSource> capture = makeSystemCapture();
    MonitorBeside beside(s.server.address());
    ASSERT_TRUE(capture->open(0, nullptr));
    std::vector<float> taken;
    // Takes what came in for `time`, every 50 ms as the window does.
    auto drain = [&](std::chrono::milliseconds time) {
        const auto until = SteadyClock::now() + time;
        while (SteadyClock::now() < until) {
            std::this_thread::sleep_for(50ms);
            const std::vector<float> more = capture->take();
            taken.insert(taken.end(), more.begin(), more.end());
        }
    };
    drain(3s);
    EXPECT_GT(toneBlocks(taken), 50) << "no tone before the restart";
    EXPECT_EQ(capture->state(), CaptureState::Capturing);

    s.server.kill();
    drain(1s);
    EXPECT_EQ(capture->state(), CaptureState::Away);
    ASSERT_TRUE(s.server.start(s.pulseaudio)) << s.server.log();
    taken.clear();
    beside.count(true);
    drain(8s);
    tone.reset(); // what comes from here on is not the 8 s after the return
    drain(3s);    // what the server still held of them
    const auto seconds = [](qint64 blocks) {
        return double(blocks * StreamCapture::kBlockFrames) / kCaptureRate;
    };
    const double captured = seconds(toneBlocks(taken));
    const double there = seconds(beside.toneBlocks());
    std::printf("of the 8 s after the server came back: %.2f s taken in, %.2f s by a client beside it\n",
                captured, there);
    EXPECT_GE(captured, there - 1.0);
    EXPECT_GE(there, 5.0) << "the server let little through: the test says nothing";
    capture->close();
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

// The recorder, run as a desktop runs it, with the test's server where a
// desktop's is (or none).
struct RecorderRun : ovalis::testing::WatchedProcess {
    ServerForCapture& sound;
    QString folder, take;
    explicit RecorderRun(ServerForCapture& s) : sound(s) {}

    bool start() {
        folder = sound.dir.path() + QStringLiteral("/program");
        const QString home = sound.dir.path() + QStringLiteral("/home");
        take = sound.dir.path() + QStringLiteral("/take.wav");
        QDir().mkpath(folder + QStringLiteral("/saved recordings"));
        QDir().mkpath(home + QStringLiteral("/.config/pulse"));
        QDir().mkpath(sound.runtime());
        QFile::setPermissions(sound.runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile pulse(home + QStringLiteral("/.config/pulse/client.conf"));
        if (!pulse.open(QIODevice::WriteOnly)) return false;
        pulse.write("autospawn = no\n");
        pulse.close();
        const QString exe = folder + QStringLiteral("/recorder");
        if (!QFile::copy(QStringLiteral(OVALIS_RECORDER), exe)) return false;
        QProcessEnvironment env =
            ovalis::testing::desktopEnvironment(home, sound.dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sound.runtime());
        env.insert(QStringLiteral("OVALIS_STARTUP_PROBE_FILE"), take);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(exe, {});
        return readUntil("running", 30000);
    }
};

// The loudest sample of a wave file from `fromSeconds` on.
float peakOfFile(const QString& path, double fromSeconds) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return -1;
    std::vector<float> samples(std::size_t(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    float peak = 0;
    for (std::size_t i = std::size_t(fromSeconds * info.samplerate) * std::size_t(info.channels);
         i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// A sound server frozen before the recorder starts holds neither its
// window nor an end request.
TEST(RecorderWithSoundServer, AFrozenServerHoldsNeitherTheWindowNorAnEndRequest) {
    ServerForCapture s;
    if (s.pulseaudio.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(s.start()) << s.server.log();
    s.server.pause();
    RecorderRun run(s);
    ASSERT_TRUE(run.start()) << run.out.toStdString();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(run.readUntil("shown", 6000)) << run.out.toStdString();
    std::printf("window %lld ms after the start\n", static_cast<long long>(clock.elapsed()));
    clock.restart();
    run.signal(SIGTERM);
    const bool ended = run.ended(20000);
    std::printf("ended %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
    s.server.resume();
    EXPECT_TRUE(ended) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

// No server at the start; one comes up 3 s later: a Record 5 s after that
// records its sound.
TEST(RecorderWithSoundServer, AServerThatComesUpLateIsRecordedFrom) {
    ServerForCapture s;
    if (s.pulseaudio.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
    RecorderRun run(s);
    ASSERT_TRUE(run.start()) << run.out.toStdString();
    ASSERT_TRUE(run.readUntil("shown", 10000)) << run.out.toStdString();
    QThread::msleep(3000);
    ASSERT_TRUE(s.start()) << s.server.log();
    ovalis::testing::TonePlayer tone(s.server.address());
    QThread::msleep(5000);
    run.process.write("FRMMAIN.cmdrecord\n");
    ASSERT_TRUE(run.readUntil("status Status: Recording", 10000)) << run.out.toStdString();
    QThread::msleep(2000);
    run.process.write("FRMMAIN.cmdstop\n");
    EXPECT_TRUE(run.readUntil("status Status: Stopped", 10000, 2)) << run.out.toStdString();
    run.signal(SIGTERM);
    EXPECT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_GT(peakOfFile(run.take, 0.5), 0.3f) << "the late server's sound is not in the recording";
}

} // namespace

namespace ovalis::recorder::test {
namespace {

// A window held longer than the capture keeps (a modal loop the system
// runs): what the bound threw away is on the status row while recording,
// and said at Stop.
TEST_F(RecorderTest, SoundTheCaptureThrewAwayIsSaid) {
    FRMMAIN& w = window();
    pressRecord(recording(QStringLiteral("held.wav")));
    listen(500);
    EXPECT_EQ(lcd1(2), " Status: Recording");
    EXPECT_EQ(w.dxVU1.droppedFrames(), 0);

    standIn->produce(15 * kCaptureRate); // 15 s while the window took nothing
    w.dxVU1.pump();
    EXPECT_EQ(w.dxVU1.droppedFrames(), 15 * kCaptureRate - FrameQueue::kMostFrames);
    EXPECT_EQ(lcd1(2), " Recording, lost 5s");
    // A second hold in the same take adds to the first.
    listen(500);
    standIn->produce(12 * kCaptureRate);
    w.dxVU1.pump();
    EXPECT_EQ(w.dxVU1.droppedFrames(), 27 * kCaptureRate - 2 * FrameQueue::kMostFrames);
    EXPECT_EQ(lcd1(2), " Recording, lost 7s");

    t.dialogs().answerMsgBox(vbOK);
    w.cmdstop_Click();
    const auto& said = t.dialogs().calls().back();
    EXPECT_EQ(said.prompt,
              "7.0 seconds of sound are missing from the recording: the window was held for longer "
              "than the 10 seconds the capture keeps.");
    EXPECT_EQ(lcd1(2), " Status: Stopped");

    // A new recording starts with nothing dropped.
    pressRecord(recording(QStringLiteral("next.wav")));
    listen(200);
    EXPECT_EQ(w.dxVU1.droppedFrames(), 0);
    EXPECT_EQ(lcd1(2), " Status: Recording");
}

} // namespace
} // namespace ovalis::recorder::test
