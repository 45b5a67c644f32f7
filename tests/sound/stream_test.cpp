// Stream buses: sound decoded as it plays, mixed after the effects and outside the system pause.
#include "platform/sound/stream.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>

using namespace ovalis;
using namespace ovalis::testing;

namespace {

// Writes small sound files to a temporary directory, plays them as streams through an offline
// library that renders on request, and compares the interleaved stereo it returns with values
// worked out from the source signal. The fixture opens a reader, hands it to the library and
// counts end callbacks, so tests can tell a stream that ran out from one that was stopped. The
// last tests drive the reader directly, without a mixer, to check its lengths against the frames
// it really delivers for converted, damaged and refused files.
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

float sine(int i, double hz, int rate, float amplitude) {
    return amplitude * float(std::sin(2 * std::numbers::pi * hz * i / rate));
}

// Members are destroyed in reverse order, so the library is gone before the directory holding the
// files it streams.
class StreamTest : public ::testing::Test {
protected:
    // Returns the stream's handle, or -1 when the file gives no reader. The length is passed out
    // before that check, so a caller gets it for a refused file too.
    int start(const std::string& path, float gain, std::int64_t* frames = nullptr) {
        std::int64_t length = 0;
        auto reader = sound::openFileStream(path, kRate, length);
        if (frames) *frames = length;
        if (!reader) return -1;
        return mix.lib.Stream_Start(std::move(reader), 0, gain, [this] { ++ended; });
    }
    TempDir dir;
    OfflineLibrary mix;
    int ended = 0;
};

TEST_F(StreamTest, AnMp3IsHeardAtItsGainAndEndsOnce) {
    const auto file = writeSound(dir.path("song.mp3"), kMp3, 2, kRate, kRate,
                                 [](int i, int) { return sine(i, 1000, kRate, 0.5f); });
    std::int64_t frames = 0;
    const int s = start(file, 0.5f, &frames);
    ASSERT_GT(s, 0);
    EXPECT_EQ(frames, kRate); // the exact length, known at the open
    const auto out = mix.render(kRate / 2);
    // A peak of 0.5 at gain 0.5 is 0.25, and a sine's RMS is its peak over the square root of 2,
    // about 0.177.
    EXPECT_NEAR(rms(out, 0, 1000, kRate / 2), 0.25 / std::sqrt(2.0), 0.01);
    EXPECT_TRUE(mix.lib.Stream_IsPlaying(s));
    mix.render(kRate);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(mix.lib.Stream_IsPlaying(s));
    // The file is already over, so this further second would show an end reported twice.
    mix.render(kRate);
    EXPECT_EQ(ended, 1);
}

TEST_F(StreamTest, TheEffectsAndTheSystemPauseLeaveTheStreamAlone) {
    // Two seconds of song against one second rendered: no run reaches the song's end.
    const auto song = writeSound(dir.path("song.wav"), kWav16, 2, kRate, 2 * kRate,
                                 [](int i, int) { return sine(i, 440, kRate, 0.3f); });
    const auto bed = writeSound(dir.path("bed.wav"), kWav16, 1, kRate, kRate,
                                [](int i, int) { return sine(i, 1000, kRate, 0.05f); });
    // One library per setting, the same work in each.
    struct Setting {
        bool effects, bed, paused;
    };
    // Each run builds a fresh library and sets everything before the first render, so two runs can
    // be compared sample for sample.
    auto run = [&](Setting st) {
        OfflineLibrary m;
        std::int64_t length = 0;
        m.lib.Stream_Start(sound::openFileStream(song, kRate, length), 0, 1.0f);
        if (st.bed) {
            const int ch = m.lib.PlaySound(FSOUND_FREE, m.load(bed, FSOUND_NORMAL | FSOUND_LOOP_NORMAL));
            m.lib.SetVolume(ch, 100);
        }
        if (st.effects) {
            static constexpr float kCentres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
            for (float c : kCentres)
                m.lib.FX_SetParamEQ(m.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ), c, 18, 15);
            m.lib.FX_SetI3DL2Reverb(m.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB), 0, 0, 0,
                                    2.0f, 0.83f, 0, 0.007f, 1000, 0.011f, 100, 100, 5000);
        }
        if (st.paused) m.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        auto out = m.render(kRate);
        // The buffer is interleaved, so 2 * 1000 values are 1000 frames. They are dropped from
        // every run, paused or not, to keep the results the same length and aligned.
        out.erase(out.begin(), out.begin() + 2 * 1000); // after the pause's fade-out
        return out;
    };
    // The ten bands at +15 dB and a reverb with its levels up beside the stream change nothing of it.
    const auto plain = run({false, false, false});
    EXPECT_EQ(run({true, false, false}), plain); // the effects do not reach the stream
    EXPECT_EQ(run({false, true, true}), plain);  // the pause silences the panel's loop, not the stream
    // Without this check the first comparison would also pass if the effects did nothing at all.
    EXPECT_NE(run({true, true, false}), run({false, true, false})); // while the loop beside it does change
}

TEST_F(StreamTest, PositionAdvancesAndASeekGoesOnFromThereWithoutAClick) {
    // A slow ramp, so every frame tells where in the file it came from.
    const auto file = writeSound(dir.path("ramp.wav"), kWav16, 1, kRate, 4 * kRate,
                                 [](int i, int) { return float(i) / (8 * kRate); });
    const int s = start(file, 1.0f);
    const int lag = mix.lib.outputLatency();
    mix.render(kRate);
    EXPECT_EQ(mix.lib.Stream_Position(s), kRate + lag); // what the mixer took, the look-ahead included
    // The jump from about 1 s to 3 s moves the ramp from about 0.125 to 0.375; a hard cut would be
    // a step of 0.25, far over the 0.01 allowed below.
    ASSERT_TRUE(mix.lib.Stream_Seek(s, 3 * kRate));
    EXPECT_EQ(mix.lib.Stream_Position(s), 3 * kRate);
    // Frame k of this output is file frame 3 * kRate + k, while the position read afterwards is
    // still ahead of it by the lag.
    const auto out = mix.renderFromNow(kRate / 2);
    // The old place fades out as the new one fades in, within a few milliseconds.
    for (int i = 1; i < kRate / 2; ++i)
        ASSERT_LE(std::abs(out[2 * i] - out[2 * i - 2]), 0.01f) << i;
    EXPECT_NEAR(out[2 * 1000], (3 * kRate + 1000) / (8.0 * kRate), 1e-4);
    EXPECT_EQ(mix.lib.Stream_Position(s), 3 * kRate + kRate / 2 + lag);
    // Half a second of the file is left after the seek, so a full second runs past its end.
    mix.render(kRate);
    EXPECT_EQ(ended, 1);
}

TEST_F(StreamTest, GainChangesAndStopsGlideAndAStoppedStreamDoesNotReportAnEnd) {
    const auto file =
        writeSound(dir.path("flat.wav"), kWav16, 2, kRate, kRate / 2, [](int, int) { return 0.5f; });
    const int s = start(file, 1.0f);
    mix.render(1000);
    mix.lib.Stream_SetGain(s, 0.5f);
    auto out = mix.renderFromNow(2000);
    // The glide starts from the old gain: 0.5 at gain 1 is still heard in the first frame, and
    // only later falls to 0.5 * 0.5 = 0.25.
    EXPECT_GT(out[0], 0.49f);
    for (int i = 1; i < 2000; ++i)
        ASSERT_LE(std::abs(out[2 * i] - out[2 * i - 2]), 0.01f) << i;
    EXPECT_FLOAT_EQ(out[2 * 1999], 0.25f);
    mix.lib.Stream_Stop(s);
    out = mix.renderFromNow(2000);
    EXPECT_GT(out[0], 0.24f);
    EXPECT_EQ(out[2 * 1999], 0.0f);
    // Renders past the point where the half-second file would have ended, so an end still pending
    // after the stop would be counted.
    mix.render(kRate);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(mix.lib.Stream_IsPlaying(s));
}

TEST_F(StreamTest, OtherRatesAndChannelCountsComeOutAsStereoAtTheMixRate) {
    struct Case {
        int rate, channels, frames;
    };
    for (const Case c : {Case{48000, 1, 48000}, Case{22050, 2, 11025}, Case{44100, 4, 4410}}) {
        SCOPED_TRACE(c.rate);
        // Channels beyond the first two hold a constant 0.9, so any of it mixed into the stereo
        // output would push the RMS checks off.
        const auto file =
            writeSound(dir.path("tone" + std::to_string(c.rate) + ".wav"), kWav16, c.channels, c.rate,
                       c.frames, [&](int i, int ch) { return ch < 2 ? sine(i, 500, c.rate, 0.4f) : 0.9f; });
        std::int64_t frames = 0;
        auto reader = sound::openFileStream(file, kRate, frames);
        ASSERT_TRUE(reader);
        // The length is in frames at the mix rate: 11025 frames at 22050 Hz last half a second, so
        // kRate / 2 are expected.
        EXPECT_EQ(frames, std::llround(double(c.frames) * kRate / c.rate));
        std::vector<float> all;
        std::vector<float> buf(2 * 1000);
        // read counts frames, not floats, so 1000 frames fill the 2000 floats of the buffer; zero
        // or less ends the loop.
        for (int got; (got = reader->read(buf.data(), 1000)) > 0;)
            all.insert(all.end(), buf.begin(), buf.begin() + 2 * got);
        EXPECT_EQ(std::int64_t(all.size() / 2), frames);
        EXPECT_NEAR(rms(all, 0, 100, int(frames) - 100), 0.4 / std::sqrt(2.0), 0.01);
        // For the mono file this shows that its one channel reaches the right side at the same
        // level.
        EXPECT_NEAR(rms(all, 1, 100, int(frames) - 100), 0.4 / std::sqrt(2.0), 0.01);
    }
    std::int64_t frames = 0;
    EXPECT_FALSE(sound::openFileStream(dir.path("missing.mp3").string(), kRate, frames));
}

TEST_F(StreamTest, ADamagedMp3IsReadPastItsDamageToTheLengthMeasuredAndOneBeyondSavingSaysSo) {
    struct Case {
        const char* name;
        int rate;
        std::function<void(std::string&)> damage;
        double shortest; // seconds of the 4 the header gives
        bool failed;
    };
    // Keeps 45% of the bytes, roughly 1.8 s of the 4 if they are spread evenly; the bound of 1.2 s
    // leaves room for uneven coding.
    const auto cut = [](std::string& d) { d.resize(d.size() * 45 / 100); };
    const Case cases[] = {
        {"cut.mp3", kRate, cut, 1.2, false},
        {"cut48.mp3", 48000, cut, 1.2, false}, // converted to the mix rate: no silence after the cut
        {"hole.mp3", kRate,
         [](std::string& d) {
             for (int i = 0; i < 2000; ++i)
                 d[d.size() * 4 / 10 + std::size_t(i)] = char(i * 37);
         },
         3.0, false},
        {"dead.mp3", kRate, [](std::string& d) { d.insert(d.size() / 2, std::string(200000, '\0')); }, 1.2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = writeSound(dir.path(c.name), kMp3, 2, c.rate, 4 * c.rate,
                                     [&](int i, int) { return sine(i, 440, c.rate, 0.5f); });
        std::string bytes;
        {
            // The inner scope closes the file before it is truncated and rewritten below.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.damage(bytes);
        // The temporary stream is flushed and closed at the end of this statement, so the reader
        // opened next sees all the damaged bytes.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        std::int64_t header = 0;
        sound::FileStreamState state;
        auto reader = sound::openFileStream(file, kRate, header, &state);
        ASSERT_TRUE(reader);
        EXPECT_TRUE(state.lengthIsEstimate);
        std::vector<float> buf(2 * 4096);
        std::int64_t read = 0;
        for (int got; (got = reader->read(buf.data(), 4096)) > 0;)
            read += got;
        const std::atomic<bool> cancel{false};
        // Measuring must count exactly the frames that reading delivers, damage included, or a
        // measured length would disagree with playback.
        EXPECT_EQ(sound::measureFileStream(file, kRate, cancel), read);
        EXPECT_GT(read, c.shortest * kRate);
        // The reader must come up at least a twentieth of a second short of the header's length,
        // which proves that the damage cost some sound.
        EXPECT_LT(read, header - kRate / 20);
        // A file that merely ends early, or has a hole the reader gets past, is no failure; only
        // the long run of zeros is reported as one. The flag is looked at after reading has
        // finished.
        EXPECT_EQ(state.failed->load(), c.failed);
    }
}

TEST_F(StreamTest, AFileWhoseLengthCannotBeToldIsRefusedNotGivenANegativeLength) {
    // Bytes after an Ogg file's last page: libsndfile cannot tell its length
    // and gives the largest count.
    const auto file = writeSound(dir.path("tone.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate, 4410,
                                 [](int i, int) { return sine(i, 500, kRate, 0.4f); });
    {
        // Appends, leaving the Ogg data itself intact, and closes the file with the scope before
        // it is opened for streaming.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << std::string(5000, '\0');
    }
    std::int64_t frames = 0;
    EXPECT_FALSE(sound::openFileStream(file, kRate, frames));
    EXPECT_GE(frames, 0);
}

} // namespace
