// Files on a disk whose reads hang (a network share gone quiet): a hung read holds up only its own sound.
// The disk is the tests' own FUSE filesystem (hangfs) where the machine allows a mount, and a reader or a
// task that blocks where a test can do without the disk.
#include "hangingmount.h"
#include "platform/disk/answerpatience.h"
#include "platform/sound/stream.h"
#include "platform/disk/watchedpool.h"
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
    // Loads `file` (streamed when longer than a quarter of a megabyte) and plays it; the channel.
    int play(const std::filesystem::path& file, unsigned mode) {
        lib.setStreamThreshold(std::size_t(256) << 10);
        setAnswerPatience(std::chrono::seconds(2)); // the headers answer; a loaded machine is not late
        const int sample = lib.Sample_Load(FSOUND_FREE, file.string(), mode, 0, 0);
        EXPECT_NE(sample, 0) << file;
        return lib.PlaySound(FSOUND_FREE, sample);
    }
    // Seconds of sound a bus stream plays a second, over a second and a half. A slow machine, or one under
    // the thread sanitizer, mixes slower than real time: a pace is judged against the one the library kept
    // here before the disk hung (paceBeforeTheHang), never against the clock.
    double pace(int stream) {
        const std::int64_t from = lib.Stream_Position(stream);
        const auto t = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return double(lib.Stream_Position(stream) - from) / kRate / secondsSince(t);
    }
    // The pace of a stream from the local disk playing on a bus while nothing hangs.
    double paceBeforeTheHang(const TempDir& dir) {
        writeTone(dir.path("before.wav"), 2, 10.0, 550, 0.05f);
        std::int64_t frames = 0;
        const int bus =
            lib.Stream_Start(sound::openFileStream(dir.path("before.wav").string(), kRate, frames), 0, 1.0f);
        EXPECT_GT(bus, 0);
        EXPECT_TRUE(eventually([&] { return lib.Stream_Position(bus) > 0; }));
        const double before = pace(bus);
        lib.Stream_Stop(bus);
        std::printf("before the disk hung, a bus played %.2f s a second\n", before);
        return before;
    }
    // A 4 s sound streamed from the local disk, longer than its read-ahead: it plays to its end only while
    // its ring is kept filled. False when it is still playing well past the time it takes at `pace`.
    bool localSoundPlaysThrough(const TempDir& dir, double pace) {
        writeTone(dir.path("local.wav"), 2, 4.0, 440, 0.05f);
        const int channel = play(dir.path("local.wav"), FSOUND_LOOP_OFF);
        const auto t = Clock::now();
        const auto bound = std::chrono::duration<double>(1.0 + 4.0 / (kSlower * pace));
        const bool ended = within(std::chrono::duration_cast<Clock::duration>(bound),
                                  [&] { return !lib.IsPlaying(channel); });
        std::printf("the local 4 s sound %s after %.2f s\n", ended ? "ended" : "was still playing",
                    secondsSince(t));
        return ended;
    }
    // A busier moment of the machine may slow the mix this much, and no more, below the pace it kept
    // before; a sound whose ring is not refilled stops altogether.
    static constexpr double kSlower = 0.6;
    SoundLibrary lib;
};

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
        setAnswerPatience(kAnswerPatience);
        const auto t = Clock::now();
        const int held =
            mix.lib.Sample_Load(FSOUND_FREE, disk.path("hang.wav").string(), FSOUND_LOOP_NORMAL, 0, 0);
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
    lib->lib.Close();
    const double closing = secondsSince(t);
    // The rest of the end shuts the sound system down, which touches no file; it takes seconds under the
    // thread sanitizer on a loaded machine, so it is only shown. A wait for a hung read there would never
    // end: the reads hang until the test releases them.
    const auto end = Clock::now();
    lib.reset();
    std::printf("closed in %.3f s with two reads hung, and the rest of the end took %.3f s\n", closing,
                secondsSince(end));
    // Any bound shows that closing did not wait; it is the exit's own (5 s), loose enough for a loaded
    // machine under the thread sanitizer.
    EXPECT_LT(closing, 5.0);
}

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

// Three stalling readers started on a library playing in real time, then a fourth from a disk that answers:
// past the moment the three hang and the fourth's ring (0.74 s) would have run dry, it still plays as fast
// as the library played before.
void expectAFourthStreamPlays(const std::function<std::unique_ptr<sound::StreamReader>(int)>& stalling) {
    TempDir dir;
    RealTimeLibrary rt;
    const double before = rt.paceBeforeTheHang(dir);
    for (int k = 0; k < 3; ++k) {
        auto reader = stalling(k);
        ASSERT_TRUE(reader);
        ASSERT_GT(rt.lib.Stream_Start(std::move(reader), 0, 1.0f), 0);
    }
    writeTone(dir.path("healthy.wav"), 2, 30.0, 440, 0.1f);
    std::int64_t frames = 0;
    const int healthy =
        rt.lib.Stream_Start(sound::openFileStream(dir.path("healthy.wav").string(), kRate, frames), 0, 1.0f);
    ASSERT_GT(healthy, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const double now = rt.pace(healthy);
    std::printf("the fourth stream played %.2f s a second\n", now);
    EXPECT_GT(now, RealTimeLibrary::kSlower * before);
    const auto closing = Clock::now();
    rt.lib.Close();
    EXPECT_LT(secondsSince(closing), 5.0);
}

TEST(SoundLibraryHangingDisk, ThreeStreamsWhoseFilesHangLeaveAFourthPlaying) {
    HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    expectAFourthStreamPlays([&disk](int k) {
        const auto name = "hang" + std::to_string(k) + ".wav";
        writeTone(disk.source(name), 2, 20.0, 330, 0.1f);
        std::int64_t frames = 0;
        return sound::openFileStream(disk.path(name).string(), kRate, frames);
    });
}

TEST(SoundLibraryHangingDisk, ThreeStreamsWhoseReadersBlockLeaveAFourthPlaying) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    expectAFourthStreamPlays([released](int) -> std::unique_ptr<sound::StreamReader> {
        return std::make_unique<BlockingReader>(released);
    });
    released->store(true);
}

TEST(SoundLibraryHangingDisk, ThirteenStreamedSoundsOnAHungShareLeaveTheLocalOnePlaying) {
    HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    TempDir dir;
    RealTimeLibrary rt;
    const double before = rt.paceBeforeTheHang(dir);
    // Long backgrounds streamed from a share whose reads hang after their first moments: each hung file
    // holds one call, written off, never more.
    constexpr int kHung = 13;
    for (int k = 0; k < kHung; ++k) {
        const std::string name = "hang" + std::to_string(k) + ".wav";
        writeTone(disk.source(name), 2, 4.0, 220 + 20 * k, 0.05f);
        ASSERT_GT(rt.play(disk.path(name), FSOUND_LOOP_NORMAL), 0);
    }
    EXPECT_TRUE(eventually([&] { return rt.lib.stuckFilling() == kHung; })) << rt.lib.stuckFilling();
    EXPECT_TRUE(rt.localSoundPlaysThrough(dir, before));
    EXPECT_EQ(rt.lib.stuckFilling(), kHung);
    std::printf("threads alive: %d, of them stuck: %d\n", WatchedPool::shared().threadCount(),
                WatchedPool::shared().counts().stuck);
}

TEST(SoundLibraryHangingDisk, AHungStreamedFilePlayedAgainAndAgainTiesUpOneCallAndTheOtherSoundsPlayOn) {
    HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    TempDir dir;
    RealTimeLibrary rt;
    const double before = rt.paceBeforeTheHang(dir);
    writeTone(disk.source("hang.wav"), 2, 4.0, 330, 0.05f);
    int channel = rt.play(disk.path("hang.wav"), FSOUND_LOOP_NORMAL);
    ASSERT_GT(channel, 0);
    ASSERT_TRUE(eventually([&] { return rt.lib.stuckFilling() == 1; }));
    // Switched off and on again twelve times, a user's pace apart (longer than a refill may take): each new
    // play waits behind the hung read of its file.
    for (int k = 0; k < 12; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rt.lib.StopSound(channel);
        channel =
            rt.lib.PlaySound(FSOUND_FREE, rt.lib.Sample_Load(FSOUND_FREE, disk.path("hang.wav").string(),
                                                             FSOUND_LOOP_NORMAL, 0, 0));
        ASSERT_GT(channel, 0);
    }
    // A stream on a bus, as the MP3 player plays, and a streamed sound from the local disk play on.
    writeTone(dir.path("bus.wav"), 2, 30.0, 550, 0.05f);
    std::int64_t frames = 0;
    const int bus =
        rt.lib.Stream_Start(sound::openFileStream(dir.path("bus.wav").string(), kRate, frames), 0, 1.0f);
    ASSERT_GT(bus, 0);
    EXPECT_TRUE(rt.localSoundPlaysThrough(dir, before));
    const double now = rt.pace(bus);
    std::printf("the bus played %.2f s a second; stuck refills %d, threads alive %d\n", now,
                rt.lib.stuckFilling(), WatchedPool::shared().threadCount());
    EXPECT_GT(now, RealTimeLibrary::kSlower * before);
    EXPECT_EQ(rt.lib.stuckFilling(), 1);
}

// Held sounds decoded whole from a share whose reads hang after their first moments, more of them than the
// pool has threads, then sounds loaded after them: those decode and play, each hung decoding written off.
TEST(SoundLibraryHangingDisk, ManyHeldSoundsOnAHungShareLeaveTheSoundsLoadedAfterThemPlaying) {
    HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    OfflineLibrary mix;
    setAnswerPatience(std::chrono::seconds(2));
    constexpr int kHung = 17;
    for (int k = 0; k < kHung; ++k) {
        const std::string name = "hang" + std::to_string(k) + ".wav";
        writeTone(disk.source(name), 1, 4.0, 1000 + 20 * k, 0.0f); // silent: the level is the others'

        const int s = mix.lib.Sample_Load(FSOUND_FREE, disk.path(name).string(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(s, 0);
        ASSERT_GT(mix.lib.PlaySound(FSOUND_FREE, s), 0);
    }
    // Past the moment the reads hang and the decoder's stuck limit (half a second), twice over.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double tones[] = {220, 330, 440};
    for (int k = 0; k < 3; ++k) {
        const std::string name = "loop" + std::to_string(k) + ".wav";
        writeTone(disk.source(name), 2, 2.0, tones[k], 0.05f);
        const int s = mix.lib.Sample_Load(FSOUND_FREE, disk.path(name).string(), FSOUND_LOOP_NORMAL, 0, 0);
        ASSERT_NE(s, 0);
        ASSERT_GT(mix.lib.PlaySound(FSOUND_FREE, s), 0);
    }
    // The three come to play at their full level.
    const double wanted = std::sqrt(3 * 0.05 * 0.05 / 2);
    double level = 0;
    EXPECT_TRUE(eventually([&] {
        level = rms(mix.render(kRate / 10), 0, 0, kRate / 10);
        return std::abs(level - wanted) < 0.005;
    })) << "level "
        << level << ", wanted " << wanted;
    std::printf("stuck decodings %d, threads alive %d\n", mix.lib.stuckDecoding(),
                WatchedPool::shared().threadCount());
    EXPECT_EQ(mix.lib.stuckDecoding(), kHung);
}

// A disk that answers a second late (a USB disk spinning up): the held sound whose decoding it held up is
// decoded to its end once the disk answers, with nothing else loaded to wake the decoding. By then its slice
// is written off and the healthy threads are all there, idle: the thread back from the late read leaves,
// and one of them must take up the slice it asked for again.
TEST(SoundLibraryHangingDisk, AHeldSoundOnADiskThatAnswersLatePlaysToItsEnd) {
    HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    OfflineLibrary mix;
    writeTone(disk.source("hang.wav"), 1, 4.0, 440, 0.1f);
    const int s = mix.lib.Sample_Load(FSOUND_FREE, disk.path("hang.wav").string(), FSOUND_LOOP_OFF, 0, 0);
    ASSERT_NE(s, 0);
    const int channel = mix.lib.PlaySound(FSOUND_FREE, s);
    ASSERT_GT(channel, 0);
    // Written off past the decoder's half a second; two short sounds loaded meanwhile take threads of their
    // own.
    ASSERT_TRUE(eventually([&] { return mix.lib.stuckDecoding() == 1; }))
        << "the hung slice was not written off";
    for (const char* name : {"a.wav", "b.wav"}) {
        writeTone(disk.source(name), 1, 0.5, 330, 0.1f);
        ASSERT_NE(mix.lib.Sample_Load(FSOUND_FREE, disk.path(name).string(), FSOUND_LOOP_OFF, 0, 0), 0);
    }
    // Every healthy thread the pool may have, started by jobs that wait for each other, then idle.
    WatchedPool& pool = WatchedPool::shared();
    {
        WatchedPool::Client fill(std::chrono::seconds(10), pool);
        auto together = std::make_shared<std::atomic<int>>(0);
        for (int k = 0; k < WatchedPool::kThreads; ++k)
            fill.run("", [together] {
                ++*together;
                const auto end = Clock::now() + std::chrono::seconds(5);
                while (*together < WatchedPool::kThreads && Clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        ASSERT_TRUE(
            eventually([&] { return fill.running() == 0 && together->load() == WatchedPool::kThreads; }));
    }
    ASSERT_TRUE(eventually([&] {
        const WatchedPool::Counts c = pool.counts();
        return c.healthy == WatchedPool::kThreads && c.idle == WatchedPool::kThreads;
    })) << "healthy threads "
        << pool.counts().healthy << ", idle " << pool.counts().idle;
    EXPECT_EQ(mix.lib.stuckDecoding(), 1);
    disk.release();
    EXPECT_TRUE(eventually([&] {
        mix.render(kRate / 10);
        return !mix.lib.IsPlaying(channel);
    })) << "the sound stayed silent after the disk answered";
    EXPECT_EQ(mix.lib.stuckDecoding(), 0);
}

} // namespace
