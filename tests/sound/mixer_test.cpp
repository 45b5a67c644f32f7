// The mixer's real-time hand-over, driven directly: what the device thread sees while the UI thread is
// between two calls that belong together.
#include "platform/sound/mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
        if (type == CommandType::SetGains) c.gains[0] = c.gains[1] = 0.5f;
        ASSERT_TRUE(mixer.commands.push(c));
    }
    // Level of the last frame of a real-time render.
    float renderLevel() {
        mixer.render(out.data(), kFrames, true);
        return out[2 * kFrames - 2];
    }
    static void pastGrace() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

    Sample sample;
    Mixer mixer{44100, 8};
    std::vector<float> out = std::vector<float>(2 * kFrames);
};

TEST_F(MixerHandOverTest, NewPlayWaitsForTheVolumeSetRightAfterIt) {
    // The device thread comes in between PlaySound and SetVolume. A busy machine can take this thread away
    // for longer than the start grace between the two steps, and then the play is rightly heard; such a try
    // shows nothing, so the play is sent again (which starts it over) until one whole try, the render
    // included, stays inside the grace.
    bool within = false;
    for (int attempt = 0; attempt < 200 && !within; ++attempt) {
        const std::int64_t sent = Mixer::nowNs();
        send(CommandType::Play);
        const float level = renderLevel();
        within = Mixer::nowNs() - sent < Mixer::kStartGraceNs;
        if (within) EXPECT_EQ(level, 0.0f);
    }
    ASSERT_TRUE(within) << "no try stayed inside the start grace";
    send(CommandType::SetGains);
    pastGrace();
    EXPECT_FLOAT_EQ(renderLevel(), 0.25f); // first heard at the volume set after it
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
        mixer.beginHold(began);
        send(CommandType::SystemPause, 1);
        const float level = renderLevel();
        within = Mixer::nowNs() - began < Mixer::kHoldNs;
        if (within) EXPECT_FLOAT_EQ(level, 0.5f); // mid-bracket: no gap in the sound
        send(CommandType::SystemPause, 0);
        mixer.endHold();
        EXPECT_FLOAT_EQ(renderLevel(), 0.5f);
    }
    ASSERT_TRUE(within) << "no try stayed inside the hold";
}

TEST_F(MixerHandOverTest, PauseWithoutResumeStillSilencesTheMix) {
    send(CommandType::Play);
    pastGrace();
    renderLevel();
    mixer.beginHold(Mixer::nowNs());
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
    const int lag = mixer.latency(); // the output limiter's look-ahead
    mixer.render(out.data(), kFrames, true);
    EXPECT_EQ(out[2 * (999 + lag)], 999.0f / 32768); // up to what is decoded
    EXPECT_EQ(out[2 * (1000 + lag)], 0.0f);          // then it waits
    sample.ready = 3000;
    mixer.render(out.data(), kFrames, true);
    EXPECT_EQ(out[2 * lag], 1000.0f / 32768); // and goes on where it stopped, nothing skipped
    EXPECT_EQ(out[2 * (1899 + lag)], 2899.0f / 32768);
}

} // namespace
