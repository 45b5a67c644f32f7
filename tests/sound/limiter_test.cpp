// The output limiter: what it does to a mix that is too loud, and that it does nothing to one that is not.
#include "platform/sound/limiter.h"
#include "soundfixtures.h"
#include "soundmeasures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>

using namespace ovalis;
using namespace ovalis::testing;
using ovalis::sound::Limiter;

namespace {

std::vector<float> runLimiter(Limiter& lim, std::vector<float> lr) {
    // In blocks of uneven size, as a device asks for them.
    for (std::size_t done = 0, step = 97; done < lr.size() / 2; done += step, step = step * 7 % 500 + 1)
        lim.process(lr.data() + 2 * done, int(std::min(step, lr.size() / 2 - done)));
    return lr;
}

TEST(LimiterTest, BelowTheCeilingTheOutputIsTheInputLaterBitForBit) {
    // Three noise beds at volume 80 of 255: a quiet scene, its waveform peaking near -3 dBFS.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    std::vector<float> in(2 * kRate);
    for (float& v : in)
        v = (noise(rng) + noise(rng) + noise(rng)) * 80.0f / 255.0f;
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
        std::vector<float> in;
    };
    auto tone = [](const std::function<float(int, int)>& value) {
        std::vector<float> lr(kRate);
        for (int i = 0; i < kRate / 2; ++i)
            for (int c = 0; c < 2; ++c)
                lr[std::size_t(2 * i + c)] = value(i, c);
        return lr;
    };
    const Case cases[] = {
        // Broadband noise from 5 dB to 17 dB over full scale: energy right up to the top of the band, where
        // the waveform rises furthest above its samples.
        {"white noise at -6 dBFS rms", whiteNoise(0.5, 0.5, 1)},
        {"white noise at 0 dBFS rms", whiteNoise(0.5, 1.0, 2)},
        {"white noise at +6 dBFS rms", whiteNoise(0.5, 2.0, 3)},
        {"pink noise at -6 dBFS rms", pinkNoise(0.5, 0.5, 4)},
        {"pink noise at 0 dBFS rms", pinkNoise(0.5, 1.0, 5)},
        // A quarter of the rate with a phase that puts every sample beside the crest: the waveform peaks
        // 3 dB above its samples.
        {"intersample peaks",
         tone([](int i, int) { return 1.4f * float(std::sin(std::numbers::pi * (i / 2.0 + 0.25))); })},
        {"bass",
         tone([](int i, int c) { return (c ? 3.0f : 2.0f) * float(std::sin(2 * std::numbers::pi * 60 * i / kRate)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter lim(kRate);
        const TruePeak before = truePeak(c.in);
        const TruePeak after = truePeak(runLimiter(lim, c.in));
        std::printf("%-28s true peak %+6.2f dBFS before; after: %+6.2f (BS.1770), %+6.2f (4x), %+6.2f (8x)\n",
                    c.name, dB(before.at8), dB(after.bs1770), dB(after.at4), dB(after.at8));
        EXPECT_LE(after.bs1770, Limiter::kCeiling);
        EXPECT_LE(after.at4, Limiter::kCeiling);
        EXPECT_LE(after.at8, Limiter::kCeiling);
        EXPECT_GT(after.at8, 0.9 * Limiter::kCeiling); // limited, not muted
    }
}

TEST(LimiterTest, EveryMeterReadsTheOutputAtTheCeilingAndWhatIsUnderItKeepsItsLevel) {
    // Material with energy up to the top of the band, where meters part ways, at both usual rates. Each has
    // silence before and after it, so every meter reads its onset and the limiter plays all of it out.
    struct Material {
        const char* name;
        std::function<std::vector<float>(int rate)> make;
    };
    auto stereo = [](int rate, const std::function<float(int, int)>& value) {
        std::vector<float> lr(std::size_t(2 * rate / 2));
        for (int i = 0; i < rate / 2; ++i)
            for (int c = 0; c < 2; ++c)
                lr[std::size_t(2 * i + c)] = value(i, c);
        return lr;
    };
    const Material materials[] = {
        {"white noise", [](int) { return whiteNoise(0.5, 0.3, 21); }},
        {"pink noise", [](int) { return pinkNoise(0.5, 0.3, 22); }},
        // Rising towards the top of the band, where short meters read the furthest from a long one.
        {"noise at the top of the band",
         [&](int rate) {
             std::mt19937 rng(23);
             std::normal_distribution<float> gauss(0.0f, 0.3f);
             float last[2] = {0, 0};
             return stereo(rate, [&](int i, int c) {
                 const float w = gauss(rng), sum = w + last[c];
                 last[c] = w;
                 return i % 2 ? -sum : sum;
             });
         }},
        {"sweep across a quarter of the rate",
         [&](int rate) {
             return stereo(rate, [rate](int i, int c) {
                 const double t = double(i) / rate; // 1.5 kHz either side of rate / 4 in half a second
                 const double phase = 2 * std::numbers::pi * ((rate / 4.0 - 1500) * t + 3000 * t * t);
                 return float(std::sin(phase + 0.4 * c));
             });
         }},
        {"square-ish at full scale",
         [&](int rate) {
             return stereo(rate, [rate](int i, int c) {
                 const double s = 4 * std::sin(2 * std::numbers::pi * 150 * i / rate + 1);
                 return float(std::clamp(c ? -s : s, -1.0, 1.0));
             });
         }},
    };
    for (int rate : {44100, 48000})
        for (const Material& m : materials) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(rate) + " Hz");
            auto base = m.make(rate);
            base.insert(base.begin(), std::size_t(2 * rate / 10), 0.0f);
            base.resize(base.size() + std::size_t(2 * rate / 10), 0.0f);
            const double highest = truePeak(base, rate).highest();
            auto scaled = [&](double dBTP) {
                auto lr = base;
                const float k = float(std::pow(10, dBTP / 20) / highest);
                for (float& v : lr)
                    v *= k;
                return lr;
            };
            // Every meter reads it under -1.1 dBTP: at most 0.1 dB may come off it.
            double takenOff = 0;
            for (double dBTP : {-1.2, -1.11}) {
                const auto in = scaled(dBTP);
                Limiter lim(rate);
                for (double g : gainOf(in, runLimiter(lim, in), lim.latency()))
                    takenOff = std::max(takenOff, -dB(g));
            }
            EXPECT_LE(takenOff, 0.1);
            // Driven 12 and 20 dB into limiting: no meter reads the output over the ceiling.
            for (double over : {12.0, 20.0}) {
                SCOPED_TRACE(over);
                Limiter lim(rate);
                const TruePeak after = truePeak(runLimiter(lim, scaled(dB(Limiter::kCeiling) + over)), rate);
                std::printf(
                    "%-36s %d Hz: %.3f dB off under -1.1 dBTP; %2.0f dB over, out at %+.3f (BS.1770), %+.3f "
                    "(4x), %+.3f (8x), %+.3f (libebur128), %+.3f (resample_poly) dBTP\n",
                    m.name, rate, takenOff, over, dB(after.bs1770), dB(after.at4), dB(after.at8),
                    dB(after.ebur128), dB(after.resamplePoly));
                EXPECT_LE(after.bs1770, Limiter::kCeiling);
                EXPECT_LE(after.at4, Limiter::kCeiling);
                EXPECT_LE(after.at8, Limiter::kCeiling);
                EXPECT_LE(after.ebur128, Limiter::kCeiling);
                EXPECT_LE(after.resamplePoly, Limiter::kCeiling);
                EXPECT_GT(after.at8, 0.97 * Limiter::kCeiling); // limited, not muted
            }
        }
}

TEST(LimiterTest, ASteadyLoudBedGetsASteadyGain) {
    // Eight seconds of each bed; the first second lets the limiter find its level.
    struct Case {
        const char* name;
        std::vector<float> in;
    };
    const Case cases[] = {
        {"pink noise at -6 dBFS rms", pinkNoise(8, 0.5, 6)},
        {"white noise at -12 dBFS rms", whiteNoise(8, 0.25, 8)},
        {"white noise at 0 dBFS rms", whiteNoise(8, 1.0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter lim(kRate);
        const auto out = runLimiter(lim, c.in);
        const int lag = lim.latency();
        const double modulation = gainModulation(gainOf(c.in, out, lag), kRate);
        // The input as the output is aligned, for its own level variation.
        std::vector<float> in(c.in.size(), 0.0f);
        std::copy(c.in.begin(), c.in.end() - 2 * lag, in.begin() + 2 * lag);
        const double variationIn = levelVariation(in, kRate), variationOut = levelVariation(out, kRate);
        std::printf("%-28s gain modulation 1-20 Hz %.3f dB rms; 50 ms level variation %.3f dB in, %.3f dB out\n",
                    c.name, modulation, variationIn, variationOut);
        EXPECT_LT(modulation, 0.3);
        EXPECT_LT(variationOut, variationIn + 0.15);
    }
}

TEST(LimiterTest, AShortLoudEventCostsTheBedNothingOnceItHasPassed) {
    // A steady bed that needs limiting, with a tenth of a second twice as loud every three seconds.
    auto in = pinkNoise(12, 0.5, 10);
    for (std::size_t i = 0; i < in.size() / 2; ++i)
        if (i > std::size_t(kRate) && i % (3 * kRate) < std::size_t(kRate / 10)) {
            in[2 * i] *= 2;
            in[2 * i + 1] *= 2;
        }
    Limiter lim(kRate);
    const int lag = lim.latency();
    const auto gain = gainOf(in, runLimiter(lim, in), lag);
    auto level = [&](int from) { // mean gain in dB over 50 ms
        double sum = 0;
        for (int j = 0; j < kRate / 20; ++j)
            sum += dB(gain[std::size_t(from + lag + j)]);
        return sum / (kRate / 20);
    };
    for (int event = 3 * kRate; event + 2 * kRate < int(gain.size()); event += 3 * kRate) {
        SCOPED_TRACE(event / kRate);
        const double before = level(event - kRate / 10);
        EXPECT_LT(level(event + kRate / 20), before - 3.0); // the event itself is limited
        EXPECT_NEAR(level(event + kRate / 10 + kRate / 2), before, 0.5);
    }
}

TEST(LimiterTest, GainRampsIntoALoudPassageAndRecoversWithoutSteps) {
    // A steady level, then four times as loud for two seconds, then the first level again. A steady level
    // shows the gain in every frame.
    auto level = [](int i) { return i < kRate / 4 ? 0.4f : i < 9 * kRate / 4 ? 1.6f : 0.4f; };
    std::vector<float> in(std::size_t(2 * 6 * kRate));
    for (int i = 0; i < 6 * kRate; ++i)
        in[std::size_t(2 * i)] = in[std::size_t(2 * i + 1)] = level(i);
    Limiter lim(kRate);
    const auto out = runLimiter(lim, in);
    const int lag = lim.latency();
    const int ramp = int(std::lround(Limiter::kLookAheadSeconds * kRate)) + 1;
    float maxStep = 0, minGain = 1;
    for (int i = lag + 1; i < 6 * kRate; ++i) {
        const float g = out[std::size_t(2 * i)] / in[std::size_t(2 * (i - lag))];
        const float before = out[std::size_t(2 * i - 2)] / in[std::size_t(2 * (i - 1 - lag))];
        maxStep = std::max(maxStep, std::abs(g - before));
        minGain = std::min(minGain, g);
    }
    EXPECT_LE(minGain, Limiter::kCeiling / 1.6f);
    EXPECT_GT(minGain, 0.85f * Limiter::kCeiling / 1.6f);
    // Eased in over the look-ahead, never a jump: no click at the onset, nor on the way back. Easing makes
    // the middle of the way steeper than a straight ramp would be, but no step is more than a fraction of the
    // depth that is spread over two thirds of the look-ahead.
    EXPECT_LT(maxStep, (1.0f - minGain) / (2.0f / 3.0f * float(ramp)));
    // Back to the first level within three seconds: exactly the input again.
    for (int i = 5 * kRate + 1; i < 6 * kRate; ++i)
        ASSERT_EQ(out[std::size_t(2 * i)], 0.4f) << i;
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
