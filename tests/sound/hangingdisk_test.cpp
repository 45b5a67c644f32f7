// Files on a disk whose reads hang (a network share gone quiet): a hung read holds up only its own sound.
// The disk is the tests' own FUSE filesystem (hangfs) where the machine allows a mount, and a reader or a
// task that blocks where a test can do without the disk.
#include "hangingmount.h"
#include "platform/sound/readpool.h"
#include "platform/sound/stream.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <latch>
#include <numbers>
#include <thread>

using namespace ovalis;
using namespace ovalis::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void writeTone(const std::filesystem::path& file, int channels, double seconds, double hz, float amplitude) {
    writeSound(file, kWav16, channels, kRate, int(seconds * kRate), [=](int i, int) {
        return amplitude * float(std::sin(2 * std::numbers::pi * hz * i / kRate));
    });
}

// A library mixing in real time on the silent driver, as the program does on a machine without sound.
struct RealTimeLibrary {
    RealTimeLibrary() {
        lib.SetDriver(lib.GetNumDrivers() - 1);
        lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    }
    SoundLibrary lib;
};

TEST(SoundLibraryReadPool, ATaskThatHangsHoldsUpOnlyItsThreadAndNothingWaitsForIt) {
    // The stand-in for a read that hangs: a task that blocks until released.
    auto release = std::make_shared<std::latch>(1);
    auto stuckEnded = std::make_shared<std::atomic<bool>>(false);
    auto pool = std::make_unique<sound::ReadPool>(sound::ReadPool::Limits{1, 4, std::chrono::milliseconds(100)});
    pool->post([release, stuckEnded] {
        release->wait();
        stuckEnded->store(true);
        return false;
    });
    // Tasks queued behind it run once its thread is found stuck; one that asks to run again does so.
    std::atomic<int> slices{0};
    std::atomic<bool> other{false};
    pool->post([&slices] { return ++slices < 3; });
    pool->post([&other] {
        other = true;
        return false;
    });
    EXPECT_TRUE(eventually([&] { return other.load() && slices.load() == 3; }));
    EXPECT_EQ(pool->threadCount(), 2); // the stuck one and the one that took its place

    // Stopping does not wait for the stuck task: it ends on its own when its read returns.
    const auto t = Clock::now();
    pool.reset();
    EXPECT_LT(secondsSince(t), 5.0);
    EXPECT_FALSE(stuckEnded->load());
    release->count_down();
    EXPECT_TRUE(eventually([&] { return stuckEnded->load(); }));
}

TEST(SoundLibraryHangingDisk, AHeldSoundWhoseReadsHangHoldsUpNeitherTheSoundsLoadedAfterItNorClose) {
    struct Case {
        const char* what;
        long long after; // bytes read before the reads hang
    };
    const Case cases[] = {{"its decoding hangs past 64 kB", 64 * 1024}, {"its header cannot be read", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HangingMount disk(c.after);
        if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
        // A 10 s custom sound whose reads hang, then a scenario's other sounds: each a quiet tone of its own,
        // all looping.
        const double tones[] = {220, 330, 440, 550, 660, 770};
        writeTone(disk.source("hang.wav"), 1, 10.0, tones[5], 0.05f);
        for (int k = 0; k < 5; ++k)
            writeTone(disk.source("loop" + std::to_string(k) + ".wav"), 2, 2.0, tones[k], 0.05f);

        OfflineLibrary mix;
        mix.lib.setReadPatience(SoundLibrary::kReadPatience);
        const auto t = Clock::now();
        const int held = mix.lib.Sample_Load(FSOUND_FREE, disk.path("hang.wav").string(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(held, 0);
        ASSERT_GT(mix.lib.PlaySound(FSOUND_FREE, held), 0);
        for (int k = 0; k < 5; ++k) {
            const std::string name = disk.path("loop" + std::to_string(k) + ".wav").string();
            const int s = mix.lib.Sample_Load(FSOUND_FREE, name, FSOUND_LOOP_NORMAL, 0, 0);
            ASSERT_NE(s, 0) << name;
            ASSERT_GT(mix.lib.PlaySound(FSOUND_FREE, s), 0);
        }
        EXPECT_LT(secondsSince(t), 3.0) << "the loads waited for the hung read";
        // The five tones come to play at their full level while the held sound waits in silence; once its
        // reads come back it joins them where it stood.
        const auto levelOf = [](int tonesPlaying) { return std::sqrt(tonesPlaying * 0.05 * 0.05 / 2); };
        double level = 0;
        const auto reaches = [&](double wanted) {
            return eventually([&] {
                level = rms(mix.render(kRate / 10), 0, 0, kRate / 10);
                return std::abs(level - wanted) < 0.005;
            });
        };
        EXPECT_TRUE(reaches(levelOf(5))) << "level " << level << ", wanted " << levelOf(5);
        disk.release();
        EXPECT_TRUE(reaches(levelOf(6))) << "level " << level << ", wanted " << levelOf(6);
    }
}

TEST(SoundLibraryHangingDisk, CloseAndTheEndOfTheLibraryDoNotWaitForAHungRead) {
    HangingMount disk(0);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    writeTone(disk.source("hang.wav"), 2, 10.0, 440, 0.1f);
    writeTone(disk.source("hang-long.wav"), 2, 200.0, 440, 0.1f); // streamed, and its header hangs too
    auto lib = std::make_unique<RealTimeLibrary>();
    lib->lib.setStreamThreshold(std::size_t(1) << 20);
    for (const char* name : {"hang.wav", "hang-long.wav"}) {
        const int s = lib->lib.Sample_Load(FSOUND_FREE, disk.path(name).string(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(s, 0);
        ASSERT_GT(lib->lib.PlaySound(FSOUND_FREE, s), 0);
    }
    const auto t = Clock::now();
    lib.reset();
    const double closing = secondsSince(t);
    std::printf("closed in %.3f s with two reads hung\n", closing);
    // The reads hang until the test releases them, so any bound shows that closing did not wait; it is the
    // exit's own (5 s), loose enough for a loaded machine under the thread sanitizer.
    EXPECT_LT(closing, 5.0);
}

// Three streams whose reads hang take three fill workers; a fourth, from a disk that answers, plays on. Each
// case gives the three stalling readers in its own way.
struct StalledStreams {
    const char* what;
    bool onDisk;
    std::function<std::unique_ptr<sound::StreamReader>(HangingMount*, int)> stalling;
};

// The stand-in: sound until the first piece is read, then a read that hangs until the mount's release.
struct BlockingReader : sound::StreamReader {
    explicit BlockingReader(std::shared_ptr<std::atomic<bool>> released) : released(std::move(released)) {}
    int read(float* lr, int frames) override {
        if (reads++ > 0)
            while (!released->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::fill_n(lr, 2 * frames, 0.0f);
        return frames;
    }
    bool seek(std::int64_t) override { return true; }
    std::shared_ptr<std::atomic<bool>> released;
    int reads = 0;
};

TEST(SoundLibraryHangingDisk, ThreeStreamsWhoseReadsHangLeaveAFourthPlaying) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    const StalledStreams cases[] = {
        {"files on a hanging disk", true,
         [](HangingMount* disk, int k) -> std::unique_ptr<sound::StreamReader> {
             const auto name = "hang" + std::to_string(k) + ".wav";
             writeTone(disk->source(name), 2, 20.0, 330, 0.1f);
             std::int64_t frames = 0;
             return sound::openFileStream(disk->path(name).string(), kRate, frames);
         }},
        {"readers that block", false,
         [released](HangingMount*, int) -> std::unique_ptr<sound::StreamReader> {
             return std::make_unique<BlockingReader>(released);
         }},
    };
    for (const StalledStreams& c : cases) {
        SCOPED_TRACE(c.what);
        released->store(false);
        TempDir dir;
        std::unique_ptr<HangingMount> disk;
        if (c.onDisk) {
            disk = std::make_unique<HangingMount>(64 * 1024);
            if (!disk->unavailable().empty()) {
                std::printf("[ SKIPPED  ] %s: no hanging disk: %s\n", c.what, disk->unavailable().c_str());
                continue;
            }
        }
        RealTimeLibrary rt;
        for (int k = 0; k < 3; ++k) {
            auto reader = c.stalling(disk.get(), k);
            ASSERT_TRUE(reader);
            ASSERT_GT(rt.lib.Stream_Start(std::move(reader), 0, 1.0f), 0);
        }
        writeTone(dir.path("healthy.wav"), 2, 30.0, 440, 0.1f);
        std::int64_t frames = 0;
        const int healthy =
            rt.lib.Stream_Start(sound::openFileStream(dir.path("healthy.wav").string(), kRate, frames), 0, 1.0f);
        ASSERT_GT(healthy, 0);
        // Past the moment the three readers hang and the fourth's ring (0.74 s) would have run dry, it
        // still plays as fast as time goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const std::int64_t from = rt.lib.Stream_Position(healthy);
        const auto t = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double played = double(rt.lib.Stream_Position(healthy) - from) / kRate;
        const double elapsed = secondsSince(t);
        std::printf("the fourth stream played %.2f s in %.2f s\n", played, elapsed);
        EXPECT_GT(played, 0.75 * elapsed);
        const auto closing = Clock::now();
        rt.lib.Close();
        EXPECT_LT(secondsSince(closing), 5.0);
        released->store(true);
        if (disk) disk->release();
    }
}

} // namespace
