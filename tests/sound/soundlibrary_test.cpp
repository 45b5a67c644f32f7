#include "descriptors.h"
#include "platform/sound/decoder.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

using namespace ovalis;
using namespace ovalis::testing;

namespace {

constexpr int kSettled = 1000; // frames after which every start and change ramp is over

class SoundLibraryTest : public ::testing::Test {
protected:
    // A sound holding the same value on each channel throughout.
    int constant(const std::string& name, float left, float right, int channels, int frames = 44100,
                 unsigned mode = FSOUND_NORMAL) {
        return mix.load(writeSound(dir.path(name), kWav16, channels, 44100, frames,
                                   [&](int, int c) { return c == 0 ? left : right; }),
                        mode);
    }
    void expectLevel(const std::vector<float>& out, int begin, int end, double left, double right) {
        for (int i = begin; i < end; ++i) {
            ASSERT_NEAR(out[std::size_t(2 * i)], left, 1e-6) << "frame " << i;
            ASSERT_NEAR(out[std::size_t(2 * i + 1)], right, 1e-6) << "frame " << i;
        }
    }

    TempDir dir;
    OfflineLibrary mix;
};

TEST(Decoder, FloatValuesOutsideTheSampleRangeAreClippedAndNoNumberIsSilence) {
    TempDir dir;
    const float values[] = {std::nanf(""), 0.5f, INFINITY, -INFINITY, 2.0f, -2.0f};
    const std::int16_t expected[] = {0, 16384, 32767, -32768, 32767, -32768};
    const auto file = writeSound(dir.path("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 6,
                                 [&](int i, int) { return values[i]; });
    sound::Decoder decoder(44100);
    const std::shared_ptr<sound::Sample> sample = decoder.open(file);
    decoder.waitIdle();
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->ready.load(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sample->data.get()[i], expected[i]) << i;
}

TEST_F(SoundLibraryTest, VolumeIsLinearAndClamped) {
    const int s = constant("half.wav", 0.5f, 0.5f, 1);
    ASSERT_NE(s, 0);
    struct Case {
        int volume;
        double level;
    };
    for (const Case c :
         {Case{255, 0.5}, Case{128, 0.5 * 128 / 255}, Case{0, 0.0}, Case{3000, 0.5}, Case{-7, 0.0}}) {
        const int ch = mix.lib.PlaySound(FSOUND_FREE, s);
        ASSERT_GT(ch, 0);
        mix.lib.SetVolume(ch, c.volume);
        const auto out = mix.render(2 * kSettled);
        SCOPED_TRACE(c.volume);
        expectLevel(out, kSettled, 2 * kSettled, c.level, c.level);
        EXPECT_EQ(mix.lib.GetVolume(ch), std::clamp(c.volume, 0, 255));
        mix.lib.StopSound(ch);
    }
}

TEST_F(SoundLibraryTest, VolumeChangeGlidesToTheNewLevel) {
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1));
    mix.render(kSettled);
    mix.lib.SetVolume(ch, 64);
    const auto out = mix.render(2 * kSettled);
    EXPECT_GT(out[0], 0.49f); // no jump at the change
    for (int i = 1; i < kSettled; ++i)
        ASSERT_LE(std::abs(out[2 * i] - out[2 * i - 2]), 0.01f) << i;
    expectLevel(out, kSettled, 2 * kSettled, 0.5 * 64 / 255, 0.5 * 64 / 255);
}

TEST_F(SoundLibraryTest, PanIsABalanceWithFullLevelAtTheCentre) {
    const int mono = constant("mono.wav", 0.5f, 0.5f, 1);
    const int stereo = constant("stereo.wav", 0.5f, 0.25f, 2);
    struct Case {
        int sample, pan;
        double left, right;
    };
    const Case cases[] = {
        {mono, 0, 0.5, 0.0},   {mono, 128, 0.5, 0.5},    {mono, 255, 0.0, 0.5},    {mono, 64, 0.5, 0.25},
        {stereo, 0, 0.5, 0.0}, {stereo, 128, 0.5, 0.25}, {stereo, 255, 0.0, 0.25}, {stereo, 400, 0.0, 0.25},
    };
    for (const Case& c : cases) {
        const int ch = mix.lib.PlaySound(FSOUND_FREE, c.sample);
        mix.lib.SetPan(ch, c.pan);
        const auto out = mix.render(2 * kSettled);
        SCOPED_TRACE(::testing::Message() << "sample " << c.sample << " pan " << c.pan);
        expectLevel(out, kSettled, 2 * kSettled, c.left, c.right);
        mix.lib.StopSound(ch);
    }
}

TEST_F(SoundLibraryTest, LoopWrapsSampleAccuratelyAndSeamlessly) {
    constexpr int kLength = 1000;
    const auto file = writeSound(dir.path("ramp.wav"), kWav16, 1, 44100, kLength,
                                 [](int i, int) { return float((i * 37) % kLength) / kLength - 0.5f; });
    const int ch = mix.lib.PlaySound(FSOUND_FREE, mix.load(file));
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    const auto out = mix.render(4 * kLength);

    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    std::vector<float> content(kLength);
    sf_readf_float(f, content.data(), kLength);
    sf_close(f);
    // After the start ramp every frame is the file's frame at the same place modulo its length, across both
    // seams at 2000 and 3000.
    for (int i = kLength; i < 4 * kLength; ++i)
        ASSERT_EQ(out[std::size_t(2 * i)], content[std::size_t(i % kLength)]) << i;
    EXPECT_TRUE(mix.lib.IsPlaying(ch));
}

TEST_F(SoundLibraryTest, SineLoopHasNoDiscontinuityAtTheSeam) {
    // 441 Hz fits 10 whole periods into 1000 frames; a seamless loop keeps every step within the sine's
    // slope.
    const int s = mix.load(writeSound(dir.path("sine.wav"), kWav16, 1, 44100, 1000, [](int i, int) {
        return 0.5f * float(std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0));
    }));
    const int ch = mix.lib.PlaySound(FSOUND_FREE, s);
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    const auto out = mix.render(5000);
    const float maxStep = float(0.5 * 2 * std::numbers::pi * 441.0 / 44100.0) + 1e-3f;
    for (int i = 200; i < 5000; ++i)
        ASSERT_LE(std::abs(out[2 * i] - out[2 * i - 2]), maxStep) << i;
}

TEST_F(SoundLibraryTest, EndedOneShotLeavesAStaleHandleThatTouchesNothing) {
    const int shortSound = constant("short.wav", 0.5f, 0.5f, 1, 1000);
    const int loop = constant("loop.wav", 0.25f, 0.25f, 1, 44100, FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
    const int first = mix.lib.PlaySound(FSOUND_FREE, shortSound);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(mix.lib.IsPlaying(first));
    mix.render(2000);
    EXPECT_FALSE(mix.lib.IsPlaying(first));

    const int second = mix.lib.PlaySound(FSOUND_FREE, loop); // takes the channel the first play had
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_FALSE(mix.lib.SetVolume(first, 0));
    EXPECT_FALSE(mix.lib.SetPan(first, 0));
    EXPECT_FALSE(mix.lib.SetPaused(first, true));
    EXPECT_FALSE(mix.lib.StopSound(first));
    for (const int invalid : {0, -1}) {
        EXPECT_FALSE(mix.lib.SetVolume(invalid, 0));
        EXPECT_FALSE(mix.lib.SetPan(invalid, 0));
        EXPECT_FALSE(mix.lib.SetLoopMode(invalid, FSOUND_LOOP_OFF));
        EXPECT_FALSE(mix.lib.StopSound(invalid));
        EXPECT_EQ(mix.lib.PlaySound(FSOUND_FREE, invalid), -1);
    }
    const auto out = mix.render(2 * kSettled);
    expectLevel(out, kSettled, 2 * kSettled, 0.25, 0.25);
    EXPECT_TRUE(mix.lib.IsPlaying(second));
}

TEST_F(SoundLibraryTest, StopFadesOutQuicklyWithoutAJump) {
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1));
    mix.render(kSettled);
    mix.lib.StopSound(ch);
    const auto out = mix.render(kSettled);
    EXPECT_GT(out[0], 0.49f);
    for (int i = 1; i < kSettled; ++i)
        ASSERT_LE(std::abs(out[2 * i] - out[2 * i - 2]), 0.01f) << i;
    expectLevel(out, 400, kSettled, 0, 0);
    EXPECT_FALSE(mix.lib.IsPlaying(ch));
}

TEST_F(SoundLibraryTest, PausingTheSystemChannelSilencesAndHoldsTheMix) {
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1, 4000));
    mix.render(kSettled);
    EXPECT_TRUE(mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true));
    EXPECT_TRUE(mix.lib.GetPaused(FSOUND_SYSTEMCHANNEL));
    const auto paused = mix.render(44100); // far longer than the sound: it must not run on while paused
    expectLevel(paused, 400, 44100, 0, 0);
    mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, false);
    const auto resumed = mix.render(2 * kSettled);
    expectLevel(resumed, kSettled, 2 * kSettled, 0.5, 0.5);
    EXPECT_TRUE(mix.lib.IsPlaying(ch));
}

TEST_F(SoundLibraryTest, PausedChannelHoldsItsPlace) {
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1, 3000));
    mix.render(kSettled);
    mix.lib.SetPaused(ch, true); // stands still after its 220-frame fade: 1220 of 3000 frames played
    expectLevel(mix.render(10000), 400, 10000, 0, 0);
    for (const int volume : {10, 200, 30, 255, 90}) { // changes while paused do not move it either
        mix.lib.SetVolume(ch, volume);
        mix.render(500);
    }
    EXPECT_TRUE(mix.lib.IsPlaying(ch));
    mix.lib.SetPaused(ch, false);
    mix.render(1600);
    EXPECT_TRUE(mix.lib.IsPlaying(ch));
    mix.render(400);
    EXPECT_FALSE(mix.lib.IsPlaying(ch));
}

TEST_F(SoundLibraryTest, MutedChannelRunsOnSilently) {
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1, 3000));
    mix.render(kSettled);
    EXPECT_TRUE(mix.lib.SetMute(ch, true));
    expectLevel(mix.render(kSettled), 400, kSettled, 0, 0);
    EXPECT_TRUE(mix.lib.SetMute(ch, false));
    EXPECT_EQ(mix.lib.GetVolume(ch), 255);
    expectLevel(mix.render(500), 400, 500, 0.5, 0.5);
    mix.render(600); // 3100 frames in all: it ended on time although muted for a while
    EXPECT_FALSE(mix.lib.IsPlaying(ch));
}

TEST_F(SoundLibraryTest, LoopsAreNeverStolenButOneShotsGiveWay) {
    const int loop = constant("loop.wav", 0.01f, 0.01f, 1, 1000, FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
    const int shot = constant("shot.wav", 0.01f, 0.01f, 1, 44100);
    const int n = mix.lib.GetMaxChannels();
    ASSERT_GE(n, 48); // a full scenario: 34 loops and the random sounds
    std::vector<int> handles;
    for (int i = 0; i < n; ++i)
        handles.push_back(mix.lib.PlaySound(FSOUND_FREE, loop));
    EXPECT_EQ(mix.lib.PlaySound(FSOUND_FREE, shot), -1);
    EXPECT_EQ(mix.lib.GetChannelsPlaying(), n);

    mix.lib.SetLoopMode(handles[5], FSOUND_LOOP_OFF);
    mix.lib.SetLoopMode(handles[9], FSOUND_LOOP_OFF);
    const int taken = mix.lib.PlaySound(FSOUND_FREE, shot);
    EXPECT_GT(taken, 0);
    EXPECT_FALSE(mix.lib.IsPlaying(handles[5])); // the oldest one-shot gave way
    EXPECT_TRUE(mix.lib.IsPlaying(handles[9]));
}

TEST_F(SoundLibraryTest, ManyCommandsBetweenMixesKeepTheirOrder) {
    // More changes than the command ring holds arrive before the mixer runs; the last one must win.
    const int ch = mix.lib.PlaySound(FSOUND_FREE, constant("half.wav", 0.5f, 0.5f, 1));
    for (int i = 0; i < 50000; ++i)
        mix.lib.SetVolume(ch, i % 256);
    mix.lib.SetVolume(ch, 51);
    const auto out = mix.render(2 * kSettled);
    expectLevel(out, kSettled, 2 * kSettled, 0.1, 0.1);
}

TEST_F(SoundLibraryTest, FormatsAreRecognisedByContentAndKeepTheirChannels) {
    struct Case {
        const char* name;
        int format;
        int rate;
    };
    const Case cases[] = {
        {"a.isz", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
        {"b.raz", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"c.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050},
        {"d.isx", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a second of a 1 kHz tone, left twice as loud as right.
        const int s =
            mix.load(writeSound(dir.path(c.name), c.format, 2, c.rate, c.rate / 2, [&](int i, int ch) {
                return (ch == 0 ? 0.4f : 0.2f) * float(std::sin(2 * std::numbers::pi * 1000.0 * i / c.rate));
            }));
        ASSERT_NE(s, 0);
        const int ch = mix.lib.PlaySound(FSOUND_FREE, s);
        const auto out = mix.render(44100);
        EXPECT_NEAR(rms(out, 0, 2000, 20000), 0.4 / std::sqrt(2.0), 0.01);
        EXPECT_NEAR(rms(out, 1, 2000, 20000), 0.2 / std::sqrt(2.0), 0.01);
        // Converted to the mix rate: half a second is 22050 frames whatever the file's rate.
        EXPECT_GT(rms(out, 0, 21000, 22000), 0.2);
        EXPECT_EQ(rms(out, 0, 22050 + kSettled, 44100), 0.0);
        EXPECT_FALSE(mix.lib.IsPlaying(ch));
    }
}

TEST_F(SoundLibraryTest, RateConversionKeepsTheBandAndDropsWhatCannotBeHeld) {
    struct Case {
        int rate;
        double hz;
        double gain; // expected output level relative to the file's
        double tolerance;
    };
    const Case cases[] = {
        {48000, 1000, 1.0, 0.01},  {48000, 15000, 1.0, 0.03}, {22050, 8000, 1.0, 0.03},
        {96000, 12000, 1.0, 0.03}, {96000, 30000, 0.0, 0.01}, // above 22.05 kHz: filtered, not folded down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.rate);
        const auto name = "tone" + std::to_string(c.rate) + "-" + std::to_string(int(c.hz)) + ".wav";
        const int s = mix.load(
            writeSound(dir.path(name), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, c.rate, c.rate, [&](int i, int) {
                return 0.5f * float(std::sin(2 * std::numbers::pi * c.hz * i / c.rate));
            }));
        mix.lib.PlaySound(FSOUND_FREE, s);
        const auto out = mix.render(44100);
        EXPECT_NEAR(rms(out, 0, 2000, 40000) / (0.5 / std::sqrt(2.0)), c.gain, c.tolerance);
    }
}

TEST_F(SoundLibraryTest, LoadingAFileAgainSharesItsSoundUntilTheFileChanges) {
    const auto file = dir.path("slot.wav");
    auto write = [&](float value) {
        writeSound(file, kWav16, 2, 44100, 1000, [=](int, int) { return value; });
    };
    write(0.4f); // two of them stay below the output limiter
    const int once = mix.load(file.string(), FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
    const std::size_t oneCopy = mix.lib.memoryUsed();
    EXPECT_EQ(oneCopy, 1000u * 2 * 2); // two bytes per frame and channel
    const int again = mix.load(file.string());
    EXPECT_NE(again, once);
    EXPECT_EQ(mix.lib.memoryUsed(), oneCopy);

    // Each handle keeps the loop mode it was loaded with.
    const int looping = mix.lib.PlaySound(FSOUND_FREE, once);
    const int single = mix.lib.PlaySound(FSOUND_FREE, again);
    mix.render(1500);
    EXPECT_TRUE(mix.lib.IsPlaying(looping));
    EXPECT_FALSE(mix.lib.IsPlaying(single));
    mix.lib.StopSound(looping);

    write(0.25f); // a changed file is decoded anew
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    const int changed = mix.load(file.string());
    EXPECT_EQ(mix.lib.memoryUsed(), 2 * oneCopy);
    mix.lib.PlaySound(FSOUND_FREE, changed);
    expectLevel(mix.render(900), 400, 900, 0.25, 0.25);
}

// Sounds whose files are given a new date before every load (a sync tool touching them, a re-export saving
// new files under their names), loaded again as a scenario's pages load them: each new decoding takes the
// place of the old one, which goes once the play still sounding it has stopped, so eight loads end holding
// what the first held. A handle of an earlier load plays what the file holds now.
TEST_F(SoundLibraryTest, FilesReDatedBeforeEachLoadTakeThePlaceOfTheirOldDecodings) {
    constexpr int kFrames = 4410;
    constexpr std::size_t kOneSound = std::size_t(kFrames) * 2 * 2; // stereo, two bytes a value
    struct Slot {
        std::string name;
        bool savedAnew; // written to a new file renamed over the old one, not touched in place
        int handle = 0;
        int play = 0;
    };
    std::vector<Slot> slots{{"rain.wav", false}, {"wind.wav", false}, {"sea.wav", true}, {"fire.wav", true}};
    const auto write = [&](const Slot& slot, float value) {
        const auto at = dir.path(slot.name);
        if (!slot.savedAnew) {
            if (!std::filesystem::exists(at))
                writeSound(at, kWav16, 2, 44100, kFrames, [=](int, int) { return value; });
            std::filesystem::last_write_time(at,
                                             std::filesystem::last_write_time(at) + std::chrono::seconds(1));
            return;
        }
        writeSound(dir.path(slot.name + ".new"), kWav16, 2, 44100, kFrames, [=](int, int) { return value; });
        std::filesystem::rename(dir.path(slot.name + ".new"), at);
    };
    int first = 0;
    for (int load = 0; load < 8; ++load) {
        for (Slot& slot : slots) {
            write(slot, 0.1f);
            const int before = slot.play;
            slot.handle = mix.load(dir.path(slot.name).string(), FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
            ASSERT_NE(slot.handle, 0);
            slot.play = mix.lib.PlaySound(FSOUND_FREE, slot.handle);
            mix.lib.StopSound(before);
        }
        if (load == 0) first = slots[0].handle;
        // The plays of the old decodings fade out: what they play is held until they have.
        if (load > 0) EXPECT_EQ(mix.lib.memoryUsed(), 2 * slots.size() * kOneSound);
        mix.render(kSettled);
        EXPECT_EQ(mix.lib.memoryUsed(), slots.size() * kOneSound) << "after load " << load + 1;
    }
    for (const Slot& slot : slots)
        mix.lib.StopSound(slot.play);
    slots[0].savedAnew = true;
    write(slots[0], 0.25f);
    ASSERT_NE(mix.load(dir.path(slots[0].name).string()), 0);
    mix.render(kSettled);
    mix.lib.PlaySound(FSOUND_FREE, first);
    expectLevel(mix.render(900), 400, 900, 0.25, 0.25);
    EXPECT_EQ(mix.lib.memoryUsed(), slots.size() * kOneSound);
}

TEST_F(SoundLibraryTest, FilesThatAreNotSoundGiveNoSample) {
    const auto text = dir.path("notes.wav");
    std::ofstream(text) << "This is not a sound file.\n";
    const auto empty = dir.path("empty.isz");
    std::ofstream{empty};
    const auto truncated = dir.path("cut.wav");
    {
        const auto whole =
            writeSound(dir.path("whole.wav"), kWav16, 1, 44100, 100, [](int, int) { return 0.1f; });
        std::ifstream in(whole, std::ios::binary);
        char header[20];
        in.read(header, sizeof header);
        std::ofstream(truncated, std::ios::binary).write(header, sizeof header);
    }
    const auto noFrames =
        writeSound(dir.path("silence.wav"), kWav16, 1, 44100, 0, [](int, int) { return 0.0f; });
    for (const std::string& path : {text.string(), empty.string(), truncated.string(), noFrames,
                                    dir.path("missing.wav").string(), dir.path("").string()}) {
        EXPECT_EQ(mix.lib.Sample_Load(FSOUND_FREE, path, FSOUND_NORMAL, 0, 0), 0) << path;
    }
    EXPECT_EQ(mix.lib.PlaySound(FSOUND_FREE, 0), -1);
    mix.render(100);
}

// A program that has every descriptor it may have open cannot open a sound: it says so, never that the file
// is missing, and the file loads as it is once descriptors are free again. A sound decoded already needs no
// descriptor to be loaded again, as the pages load theirs at every scenario.
TEST_F(SoundLibraryTest, ASoundThatCannotBeOpenedForWantOfDescriptorsIsNotCalledMissing) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    const auto file =
        writeSound(dir.path("rain.wav"), kWav16, 1, 44100, 1000, [](int, int) { return 0.25f; });
    const auto known =
        writeSound(dir.path("wind.wav"), kWav16, 1, 44100, 1000, [](int, int) { return 0.5f; });
    ASSERT_NE(mix.load(known), 0);
    ::testing::internal::CaptureStderr();
    int sample, again;
    {
        NoFreeDescriptors full;
        sample = mix.lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL, 0, 0);
        again = mix.lib.Sample_Load(FSOUND_FREE, known, FSOUND_NORMAL, 0, 0);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(again, 0) << said;
    mix.lib.PlaySound(FSOUND_FREE, again);
    expectLevel(mix.render(900), 400, 900, 0.5, 0.5);
    EXPECT_EQ(sample, 0);
    EXPECT_NE(said.find("could not open more files"), std::string::npos) << said;
    EXPECT_EQ(said.find("missing"), std::string::npos) << said;
    mix.lib.PlaySound(FSOUND_FREE, mix.load(file));
    expectLevel(mix.render(900), 400, 900, 0.25, 0.25);
}

// A play of a streamed sound opens its file as it starts: one that cannot for want of descriptors says so,
// naming the sound, and does not call it missing.
TEST_F(SoundLibraryTest, AStreamedPlayThatCannotOpenItsFileForWantOfDescriptorsSaysSo) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    mix.lib.setStreamThreshold(1024);
    const auto file =
        writeSound(dir.path("long.wav"), kWav16, 1, 44100, 44100, [](int, int) { return 0.25f; });
    const int sample = mix.load(file, FSOUND_LOOP_NORMAL);
    ASSERT_NE(sample, 0);
    ::testing::internal::CaptureStderr();
    {
        NoFreeDescriptors full;
        mix.lib.PlaySound(FSOUND_FREE, sample);
        mix.render(100); // the play's first frames are read as the mix is rendered
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"" + file + "\" could not be opened: the program could not open more files"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("missing"), std::string::npos) << said;
}

TEST(SoundLibraryLifecycle, CallsBeforeInitAndAfterCloseDoNothing) {
    TempDir dir;
    const auto file = writeSound(dir.path("a.wav"), kWav16, 1, 44100, 100, [](int, int) { return 0.1f; });
    SoundLibrary lib;
    auto expectInert = [&] {
        float out[4];
        EXPECT_EQ(lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL, 0, 0), 0);
        EXPECT_EQ(lib.PlaySound(FSOUND_FREE, 1), -1);
        EXPECT_FALSE(lib.SetVolume(256 + 1, 10));
        EXPECT_FALSE(lib.StopSound(256 + 1));
        EXPECT_FALSE(lib.SetPaused(FSOUND_SYSTEMCHANNEL, true));
        EXPECT_EQ(lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ), -1);
        EXPECT_FALSE(lib.FX_Disable(FSOUND_SYSTEMCHANNEL));
        EXPECT_FALSE(lib.FX_SetParamEQ(1, 1000, 18, 3));
        EXPECT_FALSE(lib.renderOffline(out, 2));
        EXPECT_EQ(lib.GetChannelsPlaying(), 0);
    };
    expectInert();
    lib.Close();
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    const int s = lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL, 0, 0);
    EXPECT_NE(s, 0);
    EXPECT_GT(lib.PlaySound(FSOUND_FREE, s), 0);
    lib.Close();
    lib.Close();
    expectInert();
    // And it starts again after a close.
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    EXPECT_NE(lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL, 0, 0), 0);
}

TEST(SoundLibraryLifecycle, CloseWhileDecodingAndPlaying) {
    TempDir dir;
    const auto file = writeSound(dir.path("long.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000,
                                 48000 * 20, [](int i, int) { return float(i % 100) / 200.0f; });
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    for (int i = 0; i < 4; ++i)
        lib.PlaySound(FSOUND_FREE, lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL, 0, 0));
    lib.Close(); // the decoder and the output stop before the samples go
    EXPECT_EQ(lib.GetChannelsPlaying(), 0);
}

TEST(SoundLibraryDrivers, DefaultFirstSilentLastAndNamesStayValid) {
    SoundLibrary lib;
    const int n = lib.GetNumDrivers();
    ASSERT_GE(n, 2);
    const char* first = lib.GetDriverName(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Default output");
    EXPECT_STREQ(lib.GetDriverName(n - 1), "No sound");
    EXPECT_EQ(lib.GetDriverName(n), nullptr);
    EXPECT_EQ(lib.GetDriverName(-1), nullptr);
    lib.GetNumDrivers();
    EXPECT_STREQ(first, "Default output"); // a pointer handed out earlier still reads
}

// Plays a tenth of a second on a running output and waits for it to end by itself, which only happens when
// the output consumes sound in real time. Generous timeout for a slow machine.
void expectOneShotEnds(SoundLibrary& lib) {
    TempDir dir;
    const int s = lib.Sample_Load(
        FSOUND_FREE, writeSound(dir.path("a.wav"), kWav16, 1, 44100, 4410, [](int, int) { return 0.1f; }),
        FSOUND_NORMAL, 0, 0);
    const int ch = lib.PlaySound(FSOUND_FREE, s);
    EXPECT_TRUE(lib.IsPlaying(ch));
    // A tenth of a second of sound ends by itself; allow a slow machine plenty of time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lib.IsPlaying(ch) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(lib.IsPlaying(ch));
}

TEST(SoundLibraryDrivers, SilentDriverRunsInRealTime) {
    SoundLibrary lib;
    lib.SetDriver(lib.GetNumDrivers() - 1);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    EXPECT_EQ(lib.activeDriverName(), "No sound");
    expectOneShotEnds(lib);
    lib.Close();
}

TEST(SoundLibraryDrivers, DeviceOutputPlaysThroughSdl) {
    // SDL's stand-in device consumes sound in real time like a sound card; it exists on every machine.
    // (Each test runs in its own process, so this choice reaches no other test.)
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundLibrary lib;
    lib.SetBufferSize(100);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    EXPECT_EQ(lib.activeDriverName(), "Default output");
    // Opening the device must leave the termination signals to the program:
    // a caught SIGTERM that nobody acts on keeps the program running.
    struct sigaction term {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &term), 0);
    EXPECT_EQ(term.sa_handler, SIG_DFL);
    expectOneShotEnds(lib);
    lib.Close();
}

TEST(SoundLibraryDrivers, MissingDeviceFallsBackAndInitSucceeds) {
    SoundLibrary lib;
    lib.SetDriver(12345);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    EXPECT_FALSE(lib.activeDriverName().empty());
    lib.Close();
}

} // namespace
