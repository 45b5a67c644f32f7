// The mixer's real-time hand-over, driven directly: what the device thread sees while the UI thread is
// between two calls that belong together.
#include "platform/sound/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

using namespace ovalis::sound;

namespace {

constexpr int kFrames = 2048;

class MixerHandOverTest : public ::testing::Test {
protected:
    MixerHandOverTest() {
        sample.capacity = 44100;
        sample.channels = 1;
        sample.data = allocateSampleMemory(sample.capacity);
        std::fill_n(sample.data.get(), sample.capacity, std::int16_t(16384)); // 0.5
        sample.ready = sample.capacity;
        sample.complete = true;
    }
    void send(CommandType type, std::uint8_t flag = 0) {
        Command c;
        c.type = type;
        c.flag = flag;
        c.voice = 0;
        c.playId = 1;
        if (type == CommandType::Play) c.play = {&sample, nullptr, 1.0f, 1.0f, Mixer::nowNs()};
        if (type == CommandType::SetGains) c.gains[0] = c.gains[1] = 0.1f;
        ASSERT_TRUE(mixer->commands.push(c));
    }
    // Level of the last frame of a real-time render.
    float renderLevel() {
        mixer->render(out.data(), kFrames, true);
        return out[2 * kFrames - 2];
    }
    // The lowest and the highest level of a real-time render of `frames` frames.
    std::pair<float, float> renderRange(int frames) {
        mixer->render(out.data(), frames, true);
        const auto [low, high] = std::minmax_element(out.begin(), out.begin() + 2 * frames);
        return {*low, *high};
    }
    static void pastGrace() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

    Sample sample;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>(44100, 8);
    std::vector<float> out = std::vector<float>(2 * kFrames);
};

// What the start grace and the hold decide is taken as a render begins (its drain), so each try times only
// that: a render of a few frames, then what came of it shows in the next renders, through the limiter's
// delay. A render of a whole device period takes longer than the hold under a sanitizer on a slow machine.
constexpr int kDecidingFrames = 16;

TEST_F(MixerHandOverTest, NewPlayWaitsForTheVolumeSetRightAfterIt) {
    // The device thread comes in between PlaySound and SetVolume. A busy machine can take this thread away
    // for longer than the start grace between the two steps, and then the play is rightly heard; such a try
    // shows nothing, so the play is tried again, on a mixer of its own (a late try leaves its sound in the
    // limiter's delay), until one comes inside the grace.
    float loudest = 0;
    bool within = false;
    for (int attempt = 0; attempt < 200 && !within; ++attempt) {
        mixer = std::make_unique<Mixer>(44100, 8);
        const std::int64_t sent = Mixer::nowNs();
        send(CommandType::Play);
        loudest = renderRange(kDecidingFrames).second;
        within = Mixer::nowNs() - sent < Mixer::kStartGraceNs;
    }
    ASSERT_TRUE(within) << "no try stayed inside the start grace";
    send(CommandType::SetGains);
    pastGrace();
    // First heard at the volume set after it (0.1 x 0.5), never on its way to the default volume: a start
    // at that volume passes this one within the grace.
    loudest = std::max(loudest, renderRange(kFrames).second);
    EXPECT_FLOAT_EQ(out[2 * kFrames - 2], 0.05f);
    EXPECT_NEAR(loudest, 0.05f, 1e-4f);
}

TEST_F(MixerHandOverTest, PauseResumeBracketIsSeenWholeOrNotAtAll) {
    send(CommandType::Play, 1); // looped, so however many tries it takes the sound is still there
    pastGrace();
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f);

    // A try where this thread was away longer than the hold shows nothing (the pause has rightly gone
    // through), so the bracket is tried again until one comes inside it.
    bool within = false;
    for (int attempt = 0; attempt < 200 && !within; ++attempt) {
        const std::int64_t began = Mixer::nowNs();
        mixer->beginHold(began);
        send(CommandType::SystemPause, 1);
        float quietest = renderRange(kDecidingFrames).first; // mid-bracket
        within = Mixer::nowNs() - began < Mixer::kHoldNs;
        send(CommandType::SystemPause, 0);
        mixer->endHold();
        quietest = std::min(quietest, renderRange(kFrames).first);
        if (within) EXPECT_NEAR(quietest, 0.5f, 1e-4f); // no gap in the sound, not even a dip
        EXPECT_FLOAT_EQ(out[2 * kFrames - 2], 0.5f);
    }
    ASSERT_TRUE(within) << "no try stayed inside the hold";
}

TEST_F(MixerHandOverTest, PauseWithoutResumeStillSilencesTheMix) {
    send(CommandType::Play);
    pastGrace();
    renderLevel();
    mixer->beginHold(Mixer::nowNs());
    send(CommandType::SystemPause, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(renderLevel(), 0.0f);
}

TEST_F(MixerHandOverTest, PlayOfASampleStillDecodingWaitsInPlaceForMore) {
    // A ramp 0, 1, 2 ... so every frame shows where in the sample it came from.
    for (std::uint32_t i = 0; i < sample.capacity; ++i)
        sample.data[i] = std::int16_t(i % 30000);
    sample.ready = 1000;
    sample.complete = false;
    send(CommandType::Play);
    pastGrace();
    const int lag = mixer->latency(); // the output limiter's look-ahead
    mixer->render(out.data(), kFrames, true);
    EXPECT_EQ(out[2 * (999 + lag)], 999.0f / 32768); // up to what is decoded
    EXPECT_EQ(out[2 * (1000 + lag)], 0.0f);          // then it waits
    sample.ready = 3000;
    mixer->render(out.data(), kFrames, true);
    EXPECT_EQ(out[2 * lag], 1000.0f / 32768); // and goes on where it stopped, nothing skipped
    EXPECT_EQ(out[2 * (1899 + lag)], 2899.0f / 32768);
}

} // namespace
