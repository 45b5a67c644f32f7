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
    send(CommandType::Play);
    EXPECT_EQ(renderLevel(), 0.0f); // the device thread came in between PlaySound and SetVolume
    send(CommandType::SetGains);
    pastGrace();
    EXPECT_FLOAT_EQ(renderLevel(), 0.25f); // first heard at the volume set after it
}

TEST_F(MixerHandOverTest, PauseResumeBracketIsSeenWholeOrNotAtAll) {
    send(CommandType::Play);
    pastGrace();
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f);

    mixer.beginHold(Mixer::nowNs());
    send(CommandType::SystemPause, 1);
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f); // mid-bracket: no gap in the sound
    send(CommandType::SystemPause, 0);
    mixer.endHold();
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f);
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
