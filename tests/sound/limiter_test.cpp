// The output limiter: what it does to a mix that is too loud, and that it does nothing to one that is not.
#include "platform/sound/limiter.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace ovalis;
using namespace ovalis::testing;
using ovalis::sound::Limiter;

namespace {

constexpr int kRate = 44100;
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::vector<float> runLimiter(Limiter& lim, std::vector<float> lr) {
    // In blocks of uneven size, as a device asks for them.
    for (std::size_t done = 0, step = 97; done < lr.size() / 2; done += step, step = step * 7 % 500 + 1)
        lim.process(lr.data() + 2 * done, int(std::min(step, lr.size() / 2 - done)));
    return lr;
}

// Peak of the waveform between the samples too, by 8x band-limited interpolation.
double truePeak(const std::vector<float>& lr) {
    constexpr int kOver = 8, kHalf = 32;
    double peak = 0;
    const int n = int(lr.size() / 2);
    for (int c = 0; c < 2; ++c)
        for (int i = kHalf; i + kHalf < n; ++i)
            for (int p = 0; p < kOver; ++p) {
                const double t = double(p) / kOver;
                double v = 0;
                for (int j = -kHalf + 1; j <= kHalf; ++j) {
                    const double x = t - j;
                    const double w = 0.5 * (1 + std::cos(std::numbers::pi * x / kHalf));
                    v += lr[std::size_t(2 * (i + j) + c)] *
                         (x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x)) * w;
                }
                peak = std::max(peak, std::abs(v));
            }
    return peak;
}

TEST(LimiterTest, BelowTheCeilingTheOutputIsTheInputLaterBitForBit) {
    // Three noise beds at volume 100 of 255: a quiet scene.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    std::vector<float> in(2 * kRate);
    for (float& v : in)
        v = (noise(rng) + noise(rng) + noise(rng)) * 100.0f / 255.0f;
    Limiter lim(kRate);
    const auto out = runLimiter(lim, in);
    const std::size_t lag = std::size_t(lim.latency());
    EXPECT_GT(lag, 40u); // at least a millisecond of look-ahead
    EXPECT_LT(lag, 5u * kRate / 1000);
    for (std::size_t i = 0; i < 2 * lag; ++i)
        ASSERT_EQ(out[i], 0.0f);
    for (std::size_t i = 2 * lag; i < out.size(); ++i)
        ASSERT_EQ(out[i], in[i - 2 * lag]) << i;
}

TEST(LimiterTest, LoudSignalsStayUnderTheCeilingBetweenSamplesToo) {
    struct Case {
        const char* name;
        std::function<float(int, int)> signal;
    };
    std::mt19937 rng(3);
    std::normal_distribution<float> gauss(0.0f, 1.2f);
    std::vector<float> noise(2 * kRate);
    for (float& v : noise)
        v = gauss(rng);
    const Case cases[] = {
        {"loud noise", [&](int i, int c) { return noise[std::size_t(2 * i + c)]; }},
        // A quarter of the rate with a phase that puts every sample beside the crest: the waveform peaks
        // 3 dB above its samples.
        {"intersample peaks",
         [](int i, int) { return 1.4f * float(std::sin(std::numbers::pi * (i / 2.0 + 0.25))); }},
        {"bass",
         [](int i, int c) {
             return (c ? 3.0f : 2.0f) * float(std::sin(2 * std::numbers::pi * 60 * i / kRate));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> in(2 * kRate / 2);
        for (int i = 0; i < kRate / 2; ++i)
            for (int ch = 0; ch < 2; ++ch)
                in[std::size_t(2 * i + ch)] = c.signal(i, ch);
        Limiter lim(kRate);
        const auto out = runLimiter(lim, in);
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, Limiter::kCeiling * 1.0001f);
        const double between = truePeak(out);
        EXPECT_LE(between, 1.0);                     // no overs in what the converter makes of it
        EXPECT_GT(between, 0.8 * Limiter::kCeiling); // limited, not muted
    }
}

TEST(LimiterTest, GainRampsIntoALoudPassageAndRecoversWithoutSteps) {
    // A steady level, then four times as loud for a quarter second, then the first level again. A steady
    // level shows the gain in every frame.
    auto level = [](int i) { return i < kRate / 4 ? 0.4f : i < kRate / 2 ? 1.6f : 0.4f; };
    std::vector<float> in(std::size_t(2 * 2 * kRate));
    for (int i = 0; i < 2 * kRate; ++i)
        in[std::size_t(2 * i)] = in[std::size_t(2 * i + 1)] = level(i);
    Limiter lim(kRate);
    const auto out = runLimiter(lim, in);
    const int lag = lim.latency();
    float maxStep = 0, minGain = 1;
    for (int i = lag + 1; i < 2 * kRate; ++i) {
        const float g = out[std::size_t(2 * i)] / in[std::size_t(2 * (i - lag))];
        const float before = out[std::size_t(2 * i - 2)] / in[std::size_t(2 * (i - 1 - lag))];
        maxStep = std::max(maxStep, std::abs(g - before));
        minGain = std::min(minGain, g);
    }
    EXPECT_LE(minGain, Limiter::kCeiling / 1.6f);
    EXPECT_GT(minGain, 0.85f * Limiter::kCeiling / 1.6f);
    // A ramp over the look-ahead, never a jump: no click at the onset.
    EXPECT_LT(maxStep, 1.5f * (1.0f - minGain) / float(lag - 4));
    // Back to the first level a second later: exactly the input again.
    EXPECT_EQ(out[std::size_t(2 * (2 * kRate - 1))], 0.4f);
}

TEST(LimiterTest, AFullBankWithEveryBandRaisedNeverLeavesTheRange) {
    // Seventeen loud noise loops at full volume with ten bands at +15 dB: far beyond full scale before the
    // limiter.
    TempDir dir;
    OfflineLibrary mix;
    static constexpr float kCentres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    int ids[10];
    for (int& id : ids)
        id = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    for (int b = 0; b < 10; ++b)
        mix.lib.FX_SetParamEQ(ids[b], kCentres[b], 18.0f, 15.0f);
    for (int k = 0; k < 17; ++k) {
        std::mt19937 rng{unsigned(k)};
        std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
        const int s = mix.load(writeSound(dir.path("bed" + std::to_string(k) + ".wav"), kWav16, 2, kRate,
                                          kRate / 2, [&](int, int) { return noise(rng); }),
                               FSOUND_NORMAL | FSOUND_LOOP_NORMAL);
        const int ch = mix.lib.PlaySound(FSOUND_FREE, s);
        mix.lib.SetVolume(ch, 255);
    }
    const auto out = mix.render(kRate);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, Limiter::kCeiling * 1.0001f);
    EXPECT_GT(rms(out, 0, kRate / 2, kRate), 0.1); // loud, as asked
}

} // namespace
