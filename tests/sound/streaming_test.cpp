// Long sounds streamed from their file as they play, with a bounded read-ahead, instead of held whole.
#include "platform/sound/decoder.h"
#include "platform/sound/mixer.h"
#include "platform/sound/samplestream.h"
#include "platform/sound/stream.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <numbers>
#include <thread>

using namespace ovalis;
using namespace ovalis::testing;

namespace {

// A small threshold keeps the files and the renders of these tests short; the mechanism is the same at
// any threshold (the default one has a test of its own).
constexpr std::size_t kThreshold = std::size_t(1) << 20;

// Noise with a slow tone, different in each channel, so any frame out of place shows.
float texture(int i, int c) {
    const std::uint32_t h = std::uint32_t(i) * 2654435761u ^ std::uint32_t(c + 1) * 40503u;
    return 0.3f * float(std::sin(2 * std::numbers::pi * (220.0 + 110 * c) * i / kRate)) +
           0.2f * (float(h >> 8) / float(1 << 24) - 0.5f);
}

// Frames at `rate` whose size at the mix rate is just over `bytes`.
int framesJustOver(std::size_t bytes, int channels, int rate) {
    const double mixFrames = double(bytes) / (2.0 * channels) + 500;
    return int(mixFrames * rate / kRate);
}

// The same file in two libraries: held whole in one, streamed in the other.
struct HeldAndStreamed {
    // streamedFile: the same sound, perhaps under a header that says otherwise.
    explicit HeldAndStreamed(const std::string& file, const std::string& streamedFile = {}) {
        held.lib.setStreamThreshold(std::numeric_limits<std::size_t>::max());
        streamed.lib.setStreamThreshold(kThreshold);
        heldSample = held.load(file, FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
        streamedSample =
            streamed.load(streamedFile.empty() ? file : streamedFile, FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
    }
    // Runs the same call on both libraries.
    template <typename F> void both(F&& f) {
        f(held.lib, heldSample);
        f(streamed.lib, streamedSample);
    }
    // Renders `frames` in both and fails at the first frame that differs in any bit.
    void expectSame(int frames, int piece, int& at) {
        std::vector<float> a(std::size_t(2 * piece)), b(std::size_t(2 * piece));
        for (int done = 0; done < frames;) {
            const int n = std::min(piece, frames - done);
            held.lib.renderOffline(a.data(), n);
            streamed.lib.renderOffline(b.data(), n);
            if (std::memcmp(a.data(), b.data(), sizeof(float) * 2 * std::size_t(n)) != 0) {
                for (int i = 0; i < 2 * n; ++i)
                    ASSERT_EQ(a[std::size_t(i)], b[std::size_t(i)]) << "frame " << at + i / 2;
            }
            for (int i = 0; i < 2 * n; ++i)
                heard = heard || a[std::size_t(i)] != 0.0f;
            done += n;
            at += n;
        }
    }
    OfflineLibrary held, streamed;
    int heldSample = 0, streamedSample = 0;
    bool heard = false;
};

TEST(SoundLibraryStreaming, StreamedSoundIsBitIdenticalToTheSoundHeldWholeAcrossThreeSeams) {
    struct Case {
        const char* name;
        int format, channels, rate;
    };
    const Case cases[] = {
        {"copied.wav", kWav16, 2, kRate},                                // 16-bit at the mix rate: copied
        {"converted.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 48000}, // rate conversion
        {"decoded.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate},     // decoded through floats
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = writeSound(dir.path(c.name), c.format, c.channels, c.rate,
                                     framesJustOver(kThreshold, c.channels, c.rate), texture);
        HeldAndStreamed pair(file);
        ASSERT_NE(pair.heldSample, 0);
        ASSERT_NE(pair.streamedSample, 0);
        const std::size_t whole = pair.held.lib.memoryUsed();
        EXPECT_GT(whole, kThreshold);
        EXPECT_EQ(pair.streamed.lib.memoryUsed(), 0u); // nothing decoded until it plays

        // One channel loops through three seams; a third of the way in, the same file also starts on a second
        // channel as a one-shot with another volume and pan, which ends with its pass while the loop goes on.
        std::vector<int> loop(2), shot(2);
        int k = 0;
        pair.both([&](SoundLibrary& lib, int s) {
            loop[std::size_t(k)] = lib.PlaySound(FSOUND_FREE, s);
            lib.SetVolume(loop[std::size_t(k)], 180);
            lib.SetPan(loop[std::size_t(k)], 90);
            ++k;
        });
        const int length = int(whole / (2 * std::size_t(c.channels)));
        int at = 0;
        // Odd piece sizes put the render's edges, the ring's wrap and the seams at unrelated places.
        pair.expectSame(length / 3, 3001, at);
        k = 0;
        pair.both([&](SoundLibrary& lib, int s) {
            const int ch = shot[std::size_t(k++)] = lib.PlaySound(FSOUND_FREE, s);
            lib.SetLoopMode(ch, FSOUND_LOOP_OFF);
            lib.SetVolume(ch, 90);
            lib.SetPan(ch, 200);
        });
        EXPECT_GT(pair.streamed.lib.memoryUsed(), 0u);
        EXPECT_LE(pair.streamed.lib.memoryUsed(),
                  2 * sound::SampleStream::kCapacity * 2 * std::size_t(c.channels));
        pair.expectSame(length + 1000, 4097, at);
        EXPECT_FALSE(pair.held.lib.IsPlaying(shot[0]));
        EXPECT_FALSE(pair.streamed.lib.IsPlaying(shot[1]));
        pair.expectSame(2 * length, 7919, at);
        ASSERT_GT(at, 3 * length + 1000); // past the third seam
        EXPECT_TRUE(pair.heard);
        EXPECT_TRUE(pair.streamed.lib.IsPlaying(loop[1]));

        // Stopped, both fade out alike and the stream's read-ahead goes.
        k = 0;
        pair.both([&](SoundLibrary& lib, int) { lib.StopSound(loop[std::size_t(k++)]); });
        pair.expectSame(2000, 2000, at);
        EXPECT_EQ(pair.streamed.lib.memoryUsed(), 0u);
    }
}

TEST(SoundLibraryStreaming, ASoundWhoseHeaderClaimsHoursIsHeldOnceItsFirstPassFitsAndSoundsTheSame) {
    // 2 ms of stereo at 48 kHz under a header claiming 5 h 47 min: by its header far too long to hold.
    TempDir dir;
    const auto honest =
        writeSound(dir.path("honest.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 96, texture);
    const auto lying =
        writeSound(dir.path("lying.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 96, texture);
    claimFlacFrames(lying, (5 * 3600 + 47 * 60) * std::uint64_t(48000));
    HeldAndStreamed pair(honest, lying);
    ASSERT_NE(pair.streamedSample, 0);
    EXPECT_EQ(pair.streamed.lib.memoryUsed(), 0u);
    const std::size_t whole = pair.held.lib.memoryUsed();

    // A loop through some hundred seams, then a one-shot beside it.
    pair.both([](SoundLibrary& lib, int s) { lib.PlaySound(FSOUND_FREE, s); });
    int at = 0;
    pair.expectSame(10000, 1001, at);
    std::vector<int> shot;
    pair.both([&](SoundLibrary& lib, int s) {
        shot.push_back(lib.PlaySound(FSOUND_FREE, s));
        lib.SetLoopMode(shot.back(), FSOUND_LOOP_OFF);
    });
    pair.expectSame(3000, 499, at);
    EXPECT_TRUE(pair.heard);
    EXPECT_FALSE(pair.streamed.lib.IsPlaying(shot[1]));
    // The loop found that the sound fits: the one-shot played it whole, with no read-ahead of its own.
    EXPECT_EQ(pair.streamed.lib.memoryUsed(), whole + std::size_t(sound::SampleStream::kCapacity) * 4);
}

TEST(SoundLibraryStreaming, TheBuiltInLoopsStayWholeAndLongerSoundsStream) {
    TempDir dir;
    OfflineLibrary mix;
    const auto loop45 = writeSound(dir.path("loop.wav"), kWav16, 2, kRate, 45 * kRate, texture);
    mix.load(loop45);
    EXPECT_EQ(mix.lib.memoryUsed(), 45u * kRate * 4);
    const auto longer = writeSound(dir.path("long.wav"), kWav16, 2, kRate,
                                   framesJustOver(sound::Decoder::kStreamAboveBytes, 2, kRate), texture);
    const int s = mix.load(longer);
    ASSERT_NE(s, 0);
    EXPECT_EQ(mix.lib.memoryUsed(), 45u * kRate * 4);
    mix.lib.PlaySound(FSOUND_FREE, s);
    const auto out = mix.render(kRate);
    EXPECT_GT(rms(out, 0, 1000, kRate), 0.1);
    EXPECT_EQ(mix.lib.memoryUsed(), 45u * kRate * 4 + sound::SampleStream::kCapacity * 4u);
}

// A 16-bit WAV whose header claims `rate` frames a second.
std::string wavClaimingRate(const std::filesystem::path& file, int frames, std::uint32_t rate) {
    writeSound(file, kWav16, 1, kRate, frames, texture);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    char head[36];
    f.read(head, sizeof head);
    EXPECT_EQ(std::string(head + 12, 4), "fmt ");
    const std::uint32_t byteRate = rate * 2;
    std::memcpy(head + 24, &rate, 4);
    std::memcpy(head + 28, &byteRate, 4);
    f.seekp(0);
    f.write(head, sizeof head);
    return file.string();
}

TEST(SoundLibraryStreaming, AHeaderClaimingAnAbsurdRateStreamsInBoundedMemory) {
    // 700 KB of 16-bit frames at 1 Hz would be 340 MB at the mix rate; at 4 GHz it is less than a frame.
    TempDir dir;
    OfflineLibrary mix;
    const int slow = mix.load(wavClaimingRate(dir.path("slow.wav"), 350000, 1));
    const int fast = mix.load(wavClaimingRate(dir.path("fast.wav"), 350000, 4000000000u));
    ASSERT_NE(slow, 0);
    EXPECT_EQ(mix.lib.memoryUsed(), 0u);
    const int ch = mix.lib.PlaySound(FSOUND_FREE, slow);
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    if (fast) mix.lib.PlaySound(FSOUND_FREE, fast);
    const auto out = mix.render(5 * kRate);
    EXPECT_GT(rms(out, 0, 1000, 5 * kRate), 0.01); // it plays, very slowly
    EXPECT_LE(mix.lib.memoryUsed(), std::size_t(sound::SampleStream::kCapacity) * 2 + 64);
    EXPECT_TRUE(mix.lib.IsPlaying(ch));
}

TEST(SoundLibraryStreaming, WithStreamingOffAHeaderClaimingMoreFramesThanAHeldSoundCanCountLoadsWhatDecodes) {
    // 2^33 frames claimed, 2000 there. Held whole, the sound is the 2000 frames; a machine that cannot even
    // promise the memory for the most a held sound can count refuses the file instead.
    TempDir dir;
    const auto file = dir.path("lying.flac");
    writeSound(file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kRate, 2000, [](int, int) { return 0.25f; });
    claimFlacFrames(file, std::uint64_t(1) << 33);
    OfflineLibrary mix;
    mix.lib.setStreamThreshold(std::numeric_limits<std::size_t>::max());
    const int s = mix.load(file.string());
    if (s == 0)
        GTEST_SKIP() << "this machine refused the reservation of 2^32 frames (about 8 GiB), so the file was "
                        "refused as it should be; the sound that decodes was not checked";
    EXPECT_EQ(mix.lib.memoryUsed(), 2000u * 2);
    mix.lib.PlaySound(FSOUND_FREE, s);
    const auto out = mix.render(3000);
    EXPECT_NEAR(rms(out, 0, 200, 1990), 0.25, 1e-4);
    EXPECT_EQ(rms(out, 0, 2000, 3000), 0.0);
}

TEST(SoundLibraryStreaming, AFileThatGoesAwayWhileItStreamsFallsSilentAndTheRestPlaysOn) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> fault;
    };
    const Case cases[] = {
        {"deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
        {"replaced",
         [](const std::filesystem::path& p) {
             const auto other = p.string() + ".new";
             writeSound(other, kWav16, 2, kRate, 4 * kRate, texture);
             std::filesystem::rename(other, p);
         }},
        {"cut short", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        OfflineLibrary mix;
        mix.lib.setStreamThreshold(kThreshold);
        const auto file = dir.path("long.wav");
        writeSound(file, kWav16, 2, kRate, framesJustOver(kThreshold, 2, kRate), texture);
        const int loop = mix.lib.PlaySound(FSOUND_FREE, mix.load(file.string()));
        mix.lib.SetLoopMode(loop, FSOUND_LOOP_NORMAL);
        const int held = mix.load(
            writeSound(dir.path("short.wav"), kWav16, 1, kRate, 1000, [](int, int) { return 0.25f; }),
            FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
        const int other = mix.lib.PlaySound(FSOUND_FREE, held);
        mix.lib.SetPan(other, 0);
        mix.render(kRate);
        c.fault(file);
        // What the read-ahead holds plays out, then the channel is silent and free; the other sound goes on.
        const auto out = mix.render(10 * kRate);
        EXPECT_FALSE(mix.lib.IsPlaying(loop));
        EXPECT_EQ(rms(out, 1, 9 * kRate, 10 * kRate), 0.0);
        EXPECT_NEAR(rms(out, 0, 9 * kRate, 10 * kRate), 0.25, 1e-6);
        EXPECT_TRUE(mix.lib.IsPlaying(other));
        EXPECT_EQ(mix.lib.memoryUsed(), 1000u * 2);
        EXPECT_FALSE(mix.lib.SetVolume(loop, 10));
    }
}

// Waits up to ten seconds (a loaded machine, a sanitizer) for cond.
TEST(SoundLibraryStreaming, InRealTimeTheWorkerFeedsSeveralPlaysAndLetsADeletedOneGo) {
    TempDir dir;
    SoundLibrary lib;
    lib.SetDriver(lib.GetNumDrivers() - 1); // the silent driver mixes in real time
    ASSERT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    lib.setStreamThreshold(1000);
    const auto shotFile = writeSound(dir.path("shot.wav"), kWav16, 2, kRate, kRate / 5, texture);
    const auto loopFile = dir.path("loop.ogg");
    writeSound(loopFile, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate, kRate / 2, texture);
    const int shot = lib.Sample_Load(FSOUND_FREE, shotFile, FSOUND_NORMAL, 0, 0);
    const int loop = lib.Sample_Load(FSOUND_FREE, loopFile, FSOUND_NORMAL | FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_EQ(lib.memoryUsed(), 0u); // both streamed
    const int looping = lib.PlaySound(FSOUND_FREE, loop);
    const int a = lib.PlaySound(FSOUND_FREE, shot);
    const int b = lib.PlaySound(FSOUND_FREE, shot);
    EXPECT_TRUE(eventually([&] { return !lib.IsPlaying(a) && !lib.IsPlaying(b); })); // each played its pass
    EXPECT_TRUE(lib.IsPlaying(looping));
    std::filesystem::remove(loopFile);
    EXPECT_TRUE(eventually([&] { return !lib.IsPlaying(looping); }));
    EXPECT_EQ(lib.memoryUsed(), 0u);
    lib.Close();
}

TEST(MixerStreaming, AnEmptyReadAheadIsSilenceAndThePlayGoesOnWhereItStopped) {
    TempDir dir;
    // A ramp 0, 1, 2 ... so every frame shows where in the file it came from.
    const auto file = writeSound(dir.path("ramp.wav"), kWav16, 1, kRate, 20000,
                                 [](int i, int) { return float(i) / 32768.0f; });
    sound::Decoder decoder(kRate);
    decoder.setStreamThreshold(0);
    const auto sample = decoder.open(file);
    ASSERT_TRUE(sample && sample->streamed);
    sound::SampleStream stream(sample->streamed, kRate);
    sound::Mixer mixer(kRate, 4);
    sound::Command c;
    c.type = sound::CommandType::Play;
    c.playId = 1;
    c.play = {sample.get(), &stream, 1.0f, 1.0f, 0};
    ASSERT_TRUE(mixer.commands.push(c));

    const int lag = mixer.latency();
    std::vector<float> out(2 * 4096);
    stream.fill(1000);
    mixer.render(out.data(), 4096, false);
    EXPECT_EQ(out[2 * (999 + lag)], 999.0f / 32768); // up to what was read ahead
    EXPECT_EQ(out[2 * (1000 + lag)], 0.0f);          // then silence, without waiting
    stream.fill(5000);
    mixer.render(out.data(), 4096, false);
    EXPECT_EQ(out[2 * lag], 1000.0f / 32768); // and on from where it stopped, nothing skipped
    ASSERT_LT(2999 + lag, 4096);
    EXPECT_EQ(out[2 * (2999 + lag)], 3999.0f / 32768);
}

// A buffer whose refill hangs until released, as a read from a stalled disk does.
struct HangingBuffer : sound::Refillable {
    std::latch entered{1}, release{1};
    std::atomic<bool> in{false};
    bool refill() override {
        if (!in.exchange(true)) {
            entered.count_down();
            release.wait();
        }
        return false;
    }
};
// A ring that always wants more.
struct CountingBuffer : sound::Refillable {
    std::atomic<int> refills{0};
    bool refill() override {
        ++refills;
        return true;
    }
};
// A ring that is full until its consumer makes room.
struct FullBuffer : sound::Refillable {
    std::atomic<int> refills{0};
    bool refill() override {
        ++refills;
        demandSeen();
        return false;
    }
    void consumerMadeRoom() { noteRoom(1, 1); }
};

TEST(MixerStreaming, AFillThatHangsHoldsUpOnlyItsOwnBuffer) {
    auto hanging = std::make_shared<HangingBuffer>();
    auto counting = std::make_shared<CountingBuffer>();
    sound::FillWorker worker;
    worker.add(hanging);
    hanging->entered.wait();
    worker.add(counting);
    const int before = counting->refills;
    EXPECT_TRUE(eventually([&] { return counting->refills > before + 20; }));
    hanging->release.count_down();
    worker.stop();
}

TEST(MixerStreaming, WorkersSleepWhileNoRingWantsFillingAndWakeWhenOneDoes) {
    auto full = std::make_shared<FullBuffer>();
    sound::FillWorker worker;
    worker.add(full);
    ASSERT_TRUE(eventually([&] { return full->refills > 0; }));
    // The first fill when the ring came, then nothing until the consumer asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int idle = full->refills;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(full->refills, idle);
    full->consumerMadeRoom();
    EXPECT_TRUE(eventually([&] { return full->refills > idle; }));
    worker.stop();
}

// A ring whose first refill hangs until released, as a read from a stalled disk does; it counts its refills.
struct StallingBuffer : sound::Refillable {
    std::latch release{1};
    std::atomic<int> refills{0};
    bool refill() override {
        if (refills++ == 0) release.wait();
        demandSeen();
        return false;
    }
    // The consumer made room again, and the worker is woken for it each time.
    void consumerAsks() {
        demandSeen();
        noteRoom(1, 1);
    }
};

TEST(MixerStreaming, ARingWhoseRefillHangsGetsNoSecondOneAndIsRefilledOnceItComesBackIfAskedMeanwhile) {
    auto stalling = std::make_shared<StallingBuffer>();
    sound::FillWorker worker;
    worker.add(stalling, "/share/long.wav");
    ASSERT_TRUE(eventually([&] { return worker.stuck() == 1; }));
    // Its consumer asks again and again while the read hangs: nothing more is started for it.
    for (int k = 0; k < 20; ++k) {
        stalling->consumerAsks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(stalling->refills, 1);
    EXPECT_EQ(worker.running(), 1);
    // A second play of the same file waits behind the hung read.
    auto second = std::make_shared<FullBuffer>();
    worker.add(second, "/share/long.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(second->refills, 0);
    // The read comes back: what was asked meanwhile is served, the second play too.
    stalling->release.count_down();
    EXPECT_TRUE(eventually([&] { return stalling->refills >= 2 && second->refills >= 1; }));
    EXPECT_TRUE(eventually([&] { return worker.stuck() == 0; }));
    worker.stop();
}

// One play of a streamed sound as the mixer takes it, here on the test's thread.
struct Play {
    std::shared_ptr<sound::SampleStream> ring;
    std::uint64_t stopAt; // frames after which the play is stopped
    std::uint64_t pass = 0;
};

TEST(SoundLibraryStreaming, FillWorkersFeedSeveralPlaysOfOneFileFrameForFrameThroughTheWrapAndTheSeams) {
    // 1.5 s of stereo at 48 kHz, so the converter is rewound with the file; four passes run through the 3 s
    // ring twice. Once rewound every pass, and once under a header claiming hours, so that the first pass is
    // found to fit and the later ones are copied from memory.
    TempDir dir;
    constexpr int kFileFrames = 72000;
    const auto honest = writeSound(dir.path("honest.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000,
                                   kFileFrames, texture);
    const auto lying =
        writeSound(dir.path("lying.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, kFileFrames, texture);
    claimFlacFrames(lying, std::uint64_t(1) << 31);
    sound::Decoder wholeDecoder(kRate);
    const auto whole = wholeDecoder.open(honest);
    wholeDecoder.waitIdle();
    ASSERT_TRUE(whole && !whole->streamed);
    const std::uint64_t length = whole->ready;

    struct Case {
        const char* what;
        std::string file;
        std::size_t threshold;
    };
    const Case cases[] = {{"rewound", honest, 0}, {"kept whole", lying, sound::Decoder::kStreamAboveBytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::Decoder decoder(kRate);
        decoder.setStreamThreshold(c.threshold);
        const auto sample = decoder.open(c.file);
        ASSERT_TRUE(sample && sample->streamed);
        // Six plays at once; three are stopped early, one of them before its first frame is decoded, while
        // the workers are at them.
        sound::FillWorker worker;
        std::vector<Play> plays;
        for (const std::uint64_t stopAt :
             {4 * length, std::uint64_t(0), 4 * length, 5000 + length, 4 * length, std::uint64_t(70000)}) {
            plays.push_back({std::make_shared<sound::SampleStream>(sample->streamed, kRate), stopAt});
            worker.add(plays.back().ring);
        }
        for (bool playing = true; playing;) {
            playing = false;
            bool took = false;
            for (Play& p : plays) {
                if (!p.ring) continue;
                sound::SampleStream& s = *p.ring;
                const std::uint64_t at = s.readIndex();
                if (at >= p.stopAt) {
                    p.pass = s.passLength();
                    worker.remove(p.ring.get());
                    p.ring.reset();
                    continue;
                }
                playing = true;
                ASSERT_FALSE(s.failed());
                const std::uint64_t n = std::min<std::uint64_t>(
                    {s.writeIndex() - at, std::uint64_t(sound::SampleStream::untilWrap(at)), p.stopAt - at,
                     509});
                const std::int16_t* got = s.frameAt(at);
                for (std::uint64_t i = 0; i < n; ++i) {
                    const std::int16_t* want = whole->data.get() + 2 * ((at + i) % length);
                    if (got[2 * i] != want[0] || got[2 * i + 1] != want[1])
                        FAIL() << "frame " << at + i << " of the play stopped at " << p.stopAt;
                }
                s.consume(int(n));
                took = took || n > 0;
            }
            if (!took) std::this_thread::yield();
        }
        for (const Play& p : plays)
            if (p.stopAt > length) EXPECT_EQ(p.pass, length);
        if (c.threshold) {
            ASSERT_TRUE(sample->streamed->whole());
            EXPECT_EQ(sample->streamed->whole()->ready.load(), length);
        } else {
            EXPECT_FALSE(sample->streamed->whole());
        }
    }
}

// A reader that gives sound until told to stall, and then hangs in its read until released, as a read
// from a hung network mount does.
struct StallingReader : sound::StreamReader {
    struct Control {
        std::atomic<bool> stall{false}, freed{false};
        std::latch stalled{1}, release{1};
    };
    explicit StallingReader(std::shared_ptr<Control> c) : control(std::move(c)) {}
    ~StallingReader() override { control->freed = true; }
    int read(float* lr, int frames) override {
        if (control->stall) {
            control->stalled.count_down();
            control->release.wait();
            return 0;
        }
        std::fill_n(lr, 2 * frames, 0.1f);
        return frames;
    }
    bool seek(std::int64_t) override { return true; }
    std::shared_ptr<Control> control;
};

TEST(SoundLibraryStreaming, AReadThatHangsHoldsUpNeitherStopNorSeekNorClose) {
    SoundLibrary lib;
    lib.SetDriver(lib.GetNumDrivers() - 1); // the silent driver mixes in real time
    ASSERT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    auto stopped = std::make_shared<StallingReader::Control>();
    auto seeked = std::make_shared<StallingReader::Control>();
    const int a = lib.Stream_Start(std::make_unique<StallingReader>(stopped), 0, 1.0f);
    const int b = lib.Stream_Start(std::make_unique<StallingReader>(seeked), 0, 1.0f);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    stopped->stall = true;
    seeked->stall = true;
    stopped->stalled.wait(); // a worker is stuck in each
    seeked->stalled.wait();

    EXPECT_TRUE(lib.Stream_Stop(a));
    EXPECT_FALSE(lib.Stream_Seek(b, 1000)); // the reader cannot be had: the stream plays on where it was
    EXPECT_TRUE(lib.Stream_IsPlaying(b));
    lib.Close();
    EXPECT_FALSE(stopped->freed); // none of them waited for the reads
    EXPECT_FALSE(seeked->freed);

    // Once the reads return, the workers let the streams go.
    stopped->release.count_down();
    seeked->release.count_down();
    EXPECT_TRUE(eventually([&] { return stopped->freed && seeked->freed; }));

    // Nor does a named pipe put where a file was measured hold the measuring thread.
    TempDir dir;
    const auto fifo = dir.path("song.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(sound::measureFileStream(fifo.string(), kRate, cancel), -1);
}

} // namespace
