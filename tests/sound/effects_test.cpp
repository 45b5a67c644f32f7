#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

using namespace ovalis;
using namespace ovalis::testing;

namespace {

constexpr int kSecond = 44100;

std::string sineFile(const TempDir& dir, double hz, float amplitude) {
    return writeSound(
        dir.path("sine" + std::to_string(int(hz)) + ".wav"), kWav16, 1, 44100, kSecond,
        [=](int i, int) { return amplitude * float(std::sin(2 * std::numbers::pi * hz * i / 44100)); });
}

// Plays a looping sine (whole periods in one second) through ten bands of 18 semitones, as the effects window
// sets them, with `gainAt` giving each band's gain; returns one settled second.
std::vector<float> renderThroughEq(const TempDir& dir, double hz, const std::function<float(int)>& gainAt,
                                   bool withEq) {
    static constexpr float kCentres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    OfflineLibrary mix;
    const int ch = mix.lib.PlaySound(FSOUND_FREE, mix.load(sineFile(dir, hz, 0.1f)));
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    if (withEq) {
        int ids[10];
        for (int& id : ids)
            id = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
        for (int b = 0; b < 10; ++b)
            EXPECT_TRUE(mix.lib.FX_SetParamEQ(ids[b], kCentres[b], 18.0f, gainAt(b)));
    }
    mix.render(kSecond / 2);
    return mix.render(kSecond);
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

TEST(ParamEqTest, GainAtTheCentreIsTheSetGain) {
    TempDir dir;
    struct Case {
        int band;
        double hz;
        float gain;
    };
    for (const Case c : {Case{4, 1000, 6}, Case{4, 1000, -10}, Case{6, 6000, 12}, Case{1, 170, -15},
                         Case{9, 16000, 15}, Case{0, 80, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz " << c.gain << " dB");
        const auto dry = renderThroughEq(
            dir, c.hz, [](int) { return 0.0f; }, false);
        const auto wet = renderThroughEq(
            dir, c.hz, [&](int b) { return b == c.band ? c.gain : 0.0f; }, true);
        EXPECT_NEAR(db(rms(wet, 0, 0, kSecond) / rms(dry, 0, 0, kSecond)), c.gain, 0.5);
    }
}

TEST(ParamEqTest, ZeroDecibelsIsAnExactPassThrough) {
    TempDir dir;
    const auto dry = renderThroughEq(
        dir, 1000, [](int) { return 0.0f; }, false);
    const auto flat = renderThroughEq(
        dir, 1000, [](int) { return 0.0f; }, true);
    EXPECT_EQ(dry, flat);
}

TEST(ParamEqTest, BandBackToZeroBecomesExactAgain) {
    TempDir dir;
    OfflineLibrary mix;
    const int ch = mix.lib.PlaySound(FSOUND_FREE, mix.load(sineFile(dir, 1000, 0.1f)));
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    const int eq = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    mix.lib.FX_SetParamEQ(eq, 1000, 18, 9);
    mix.render(kSecond / 4);
    mix.lib.FX_SetParamEQ(eq, 1000, 18, 0);
    mix.render(kSecond / 4);
    const auto out = mix.render(kSecond / 4);
    // Quarter-second marks are whole periods of 1 kHz, so the unfiltered tone repeats itself exactly.
    OfflineLibrary ref;
    const int rc = ref.lib.PlaySound(FSOUND_FREE, ref.load(sineFile(dir, 1000, 0.1f)));
    ref.lib.SetLoopMode(rc, FSOUND_LOOP_NORMAL);
    ref.render(kSecond / 2);
    EXPECT_EQ(out, ref.render(kSecond / 4));
}

// Decay time measured on the energy decay curve (backward integration) from -5 to -25 dB.
double measuredDecaySeconds(const std::vector<float>& out, int from) {
    std::vector<double> energy(out.size() / 2 - std::size_t(from) + 1, 0.0);
    for (std::size_t i = energy.size() - 1; i-- > 0;) {
        const std::size_t f = i + std::size_t(from);
        energy[i] = energy[i + 1] + double(out[2 * f]) * out[2 * f] + double(out[2 * f + 1]) * out[2 * f + 1];
    }
    auto timeAt = [&](double dbDown) {
        for (std::size_t i = 0; i < energy.size(); ++i)
            if (10 * std::log10(energy[i] / energy[0]) <= dbDown) return double(i) / kSecond;
        return -1.0;
    };
    return 3.0 * (timeAt(-25) - timeAt(-5));
}

struct ReverbSetup {
    ReverbSetup(const TempDir& dir) {
        impulse =
            mix.load(writeSound(dir.path("impulse.wav"), kWav16, 1, 44100, 1, [](int, int) { return 0.9f; }));
        unit = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
    }
    std::vector<float> impulseResponse(int frames) {
        mix.render(2000); // let the new chain come in
        mix.lib.PlaySound(FSOUND_FREE, impulse);
        return mix.renderFromNow(frames);
    }
    OfflineLibrary mix;
    int impulse;
    int unit;
};

TEST(I3dl2ReverbTest, DecayTimeFollowsTheSetting) {
    TempDir dir;
    for (const float decay : {0.3f, 1.0f, 2.5f, 6.0f}) {
        SCOPED_TRACE(decay);
        ReverbSetup r(dir);
        r.mix.lib.FX_SetI3DL2Reverb(r.unit, 0, 0, 0, decay, 1.0f, -10000, 0.0f, 0, 0.0f, 100, 100, 5000);
        const auto out = r.impulseResponse(int(2.5 * decay * kSecond) + kSecond / 2);
        EXPECT_NEAR(measuredDecaySeconds(out, 200), decay, 0.2 * decay);
    }
}

TEST(I3dl2ReverbTest, HighFrequencyControlsDarkenTheWetSound) {
    TempDir dir;
    // Share of the high band in the wet sound from `from` to the end: sample-to-sample differences stand for
    // the high band, the signal itself for the whole.
    auto highShare = [&](int roomHF, float hfRatio, int from) {
        ReverbSetup r(dir);
        r.mix.lib.FX_SetI3DL2Reverb(r.unit, 0, roomHF, 0, 2.0f, hfRatio, -10000, 0.0f, 0, 0.0f, 100, 100,
                                    2000);
        const auto out = r.impulseResponse(kSecond);
        double hf = 0, all = 0;
        for (int i = from; i < kSecond; ++i) {
            const double d = out[2 * i] - out[2 * i - 2];
            hf += d * d;
            all += double(out[2 * i]) * out[2 * i];
        }
        return hf / all;
    };
    // A low decay HF ratio: the high band dies faster, so the late tail is darker.
    EXPECT_LT(highShare(0, 0.2f, kSecond / 2), 0.25 * highShare(0, 1.0f, kSecond / 2));
    // Room HF at -20 dB: the whole reverb is darker from the start.
    EXPECT_LT(highShare(-2000, 1.0f, 200), 0.25 * highShare(0, 1.0f, 200));
}

TEST(I3dl2ReverbTest, DiffusionThickensTheEchoesAndDensityKeepsTheDecay) {
    TempDir dir;
    // Crest factor (peak over RMS) of the first 100 ms of late reverb: a sparse train of echoes is peaky,
    // a dense diffuse one is not.
    auto crest = [&](float diffusion, float density) {
        ReverbSetup r(dir);
        r.mix.lib.FX_SetI3DL2Reverb(r.unit, 0, 0, 0, 2.0f, 1.0f, -10000, 0.0f, 0, 0.0f, diffusion, density,
                                    5000);
        const auto out = r.impulseResponse(kSecond / 10);
        double peak = 0;
        for (int i = 200; i < kSecond / 10; ++i)
            peak = std::max(peak, double(std::abs(out[2 * i])));
        return peak / rms(out, 0, 200, kSecond / 10);
    };
    EXPECT_GT(crest(0, 100), 1.5 * crest(100, 100));

    // Low density shortens the delay lines; the decay time must not change with them.
    ReverbSetup r(dir);
    r.mix.lib.FX_SetI3DL2Reverb(r.unit, 0, 0, 0, 1.5f, 1.0f, -10000, 0.0f, 0, 0.0f, 100, 0, 5000);
    EXPECT_NEAR(measuredDecaySeconds(r.impulseResponse(4 * kSecond), 200), 1.5, 0.3);
}

TEST(I3dl2ReverbTest, LevelsAndDelaysShapeTheResponse) {
    TempDir dir;
    struct Case {
        const char* what;
        int room, reflections, reverb;
        float reflectionsDelay, reverbDelay;
        int firstEcho; // frame of the first wet output after the impulse, -1 for none
    };
    const Case cases[] = {
        {"reflections after their delay", 0, 0, -10000, 0.05f, 0.0f, 2205},
        {"late reverb after both delays", 0, -10000, 0, 0.02f, 0.05f, 3087},
        {"room at -100 dB silences both", -10000, 1000, 2000, 0.0f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReverbSetup r(dir);
        r.mix.lib.FX_SetI3DL2Reverb(r.unit, c.room, 0, 0, 1.0f, 1.0f, c.reflections, c.reflectionsDelay,
                                    c.reverb, c.reverbDelay, 100, 100, 5000);
        const auto out = r.impulseResponse(kSecond / 4);
        int first = -1;
        for (int i = 10; i < kSecond / 4 && first < 0; ++i)
            if (std::abs(out[2 * i]) > 1e-4f) first = i;
        if (c.firstEcho < 0)
            EXPECT_EQ(first, -1);
        else
            EXPECT_NEAR(first, c.firstEcho, 30);
    }
}

TEST(I3dl2ReverbTest, ParametersOutsideTheirRangesAreClamped) {
    TempDir dir;
    ReverbSetup r(dir);
    // As the effects window can send them: rolloff -10, a decay of 0.01 s, delays beyond the limits, huge
    // levels.
    EXPECT_TRUE(r.mix.lib.FX_SetI3DL2Reverb(r.unit, 5000, 5000, -10.0f, 0.01f, 50.0f, 20000, 3.0f, 90000,
                                            2.0f, 1000, -5, 1e9f));
    const auto out = r.impulseResponse(kSecond);
    for (const float v : out)
        ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f);
}

TEST(EchoTest, RepeatsAtTheDelayAndCrossesSidesWithPanDelay) {
    TempDir dir;
    OfflineLibrary mix;
    const int burst =
        mix.load(writeSound(dir.path("burst.wav"), kWav16, 1, 44100, 441, [](int, int) { return 0.8f; }));
    const int echo = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_ECHO);
    ASSERT_GT(echo, 0);
    ASSERT_TRUE(mix.lib.FX_SetEcho(echo, 50, 50, 100, 100, 1));
    mix.render(2000);
    mix.lib.SetPan(mix.lib.PlaySound(FSOUND_FREE, burst), 0); // left only
    const auto out = mix.renderFromNow(kSecond / 4);
    struct Window {
        int from;
        double left, right;
    };
    // Dry half at once, the first repeat on the left after 100 ms, the second, half as loud, on the right.
    for (const Window w :
         {Window{100, 0.4, 0}, Window{4510, 0.4, 0}, Window{8920, 0, 0.2}, Window{6000, 0, 0}}) {
        SCOPED_TRACE(w.from);
        EXPECT_NEAR(rms(out, 0, w.from, w.from + 300), w.left, 1e-3);
        EXPECT_NEAR(rms(out, 1, w.from, w.from + 300), w.right, 1e-3);
    }
}

TEST(EffectChainTest, RebuildingTheSameChainKeepsTheTailWithoutAClick) {
    TempDir dir;
    ReverbSetup r(dir);
    auto rebuild = [&](float decay) {
        // What the effects window does on every reverb slider step.
        r.mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        r.mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
        r.mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        r.mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
        int eq[10];
        for (int& id : eq)
            id = r.mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
        for (int b = 0; b < 10; ++b)
            r.mix.lib.FX_SetParamEQ(eq[b], 1000, 18, 0);
        r.unit = r.mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
        r.mix.lib.FX_SetI3DL2Reverb(r.unit, 0, 0, 0, decay, 1.0f, -10000, 0.0f, 0, 0.0f, 100, 100, 5000);
        r.mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, false);
    };
    rebuild(3.0f);
    const auto before = r.impulseResponse(kSecond / 2);
    rebuild(3.1f);
    const auto after = r.mix.render(kSecond / 4);
    const double levelBefore = rms(before, 0, kSecond / 2 - 2000, kSecond / 2);
    EXPECT_GT(rms(after, 0, 0, 2000), 0.7 * levelBefore); // the tail goes on through the rebuild
    float maxStep = 0;
    for (int i = kSecond / 2 - 2000; i < kSecond / 2; ++i)
        maxStep = std::max(maxStep, std::abs(before[2 * i] - before[2 * i - 2]));
    EXPECT_LE(std::abs(after[0] - before[before.size() - 2]), 2 * maxStep);
}

TEST(EffectChainTest, SwitchingEffectsOnAndOffNeverInterruptsTheDrySignal) {
    // The effects window's rebuild with the equaliser and the reverb toggled in turn, ten times; the bands
    // sit at 0 dB and the reverb's levels at -10000 mB, so whatever the chain, the dry tone is all that is
    // heard.
    TempDir dir;
    OfflineLibrary mix;
    const int ch = mix.lib.PlaySound(FSOUND_FREE, mix.load(sineFile(dir, 1000, 0.3f)));
    mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    auto apply = [&](bool eqOn, bool reverbOn) {
        mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
        mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
        if (eqOn) {
            int ids[10];
            for (int& id : ids)
                id = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
            for (int b = 0; b < 10; ++b)
                mix.lib.FX_SetParamEQ(ids[b], 1000, 18, 0);
        }
        if (reverbOn) {
            const int rev = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
            mix.lib.FX_SetI3DL2Reverb(rev, -10000, 0, 0, 1.0f, 0.83f, -10000, 0.007f, -10000, 0.001f, 100,
                                      100, 5000);
        }
        mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, false);
    };
    std::vector<float> out = mix.render(kSecond / 10);
    for (int k = 0; k < 20; ++k) {
        apply(k % 4 == 0 || k % 4 == 1, k % 4 == 1 || k % 4 == 2);
        const auto part = mix.render(441 * 3); // 30 ms between switches
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto tail = mix.render(kSecond / 20);
    out.insert(out.end(), tail.begin(), tail.end());
    constexpr int kMs = 44; // one period of the tone
    std::vector<double> windows;
    for (int f = kSecond / 20; f + kMs <= int(out.size() / 2); f += kMs)
        windows.push_back(db(rms(out, 0, f, f + kMs)));
    for (std::size_t w = 1; w + 1 < windows.size(); ++w)
        ASSERT_GT(windows[w], std::max(windows[w - 1], windows[w + 1]) - 1.0) << "window " << w;
}

// The largest second difference of either channel over [begin, end) frames: how sharply the waveform bends.
double sharpestBend(const std::vector<float>& lr, int begin, int end) {
    double most = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = begin + 1; i + 1 < end; ++i) {
            const auto at = [&](int k) { return double(lr[std::size_t(2 * k + c)]); };
            most = std::max(most, std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
        }
    return most;
}

TEST(EffectChainTest, TurningTheReverbOnAddsNoClick) {
    // A steady 200 Hz tone, and a Bwaves tone (200 Hz in the left ear, 208 Hz in the right), each with the
    // effects window turning the reverb on, its sliders at rest or with a long decay. While the reverb comes
    // in, the waveform bends no more sharply than twice as much as the steady sound with the reverb does.
    TempDir dir;
    struct Case {
        const char* name;
        double beat;
        float decay;
    };
    for (const Case c : {Case{"sine", 0, 0.2f}, Case{"sine, long decay", 0, 1.5f}, Case{"Bwaves tone", 8, 0.2f},
                         Case{"Bwaves tone, long decay", 8, 1.5f}}) {
        SCOPED_TRACE(c.name);
        OfflineLibrary mix;
        const std::string tone = writeSound(dir.path("tone" + std::to_string(int(c.beat)) + ".wav"), kWav16, 2,
                                            44100, kSecond, [&](int i, int side) {
                                                return 0.5f * float(std::sin(2 * std::numbers::pi *
                                                                             (200 + side * c.beat) * i / 44100));
                                            });
        const int ch = mix.lib.PlaySound(FSOUND_FREE, mix.load(tone));
        mix.lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
        mix.render(kSecond / 2);
        mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, true);
        mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
        const int rev = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
        mix.lib.FX_SetI3DL2Reverb(rev, -1000, 0, 0.0f, c.decay, 0.83f, -2602, 0.007f, 11, 0.001f, 100, 100, 5000);
        mix.lib.SetPaused(FSOUND_SYSTEMCHANNEL, false);
        const auto out = mix.renderFromNow(3 * kSecond);
        const double onset = sharpestBend(out, 0, kSecond), steady = sharpestBend(out, 2 * kSecond, 3 * kSecond);
        std::printf("%-24s switching the reverb on: largest second difference %.2f times the steady sound's\n",
                    c.name, onset / steady);
        EXPECT_LT(onset, 2 * steady);
    }
}

TEST(EffectChainTest, ChainListsItsUnitsInOrderWithTheSettingsAsPassed) {
    OfflineLibrary mix;
    const int eq = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    const int rev = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
    mix.lib.FX_SetParamEQ(eq, 16000, 18, -15);
    mix.lib.FX_SetI3DL2Reverb(rev, -1000, 0, -10.0f, 0.2f, 0.83f, -10000, 0.007f, 11, 0.001f, 100, 100, 5000);
    const auto chain = mix.lib.fxChain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].handle, eq);
    EXPECT_EQ(chain[0].type, FSOUND_FX_PARAMEQ);
    EXPECT_EQ(chain[0].eq.center, 16000);
    EXPECT_EQ(chain[0].eq.gain, -15);
    EXPECT_EQ(chain[1].type, FSOUND_FX_I3DL2REVERB);
    EXPECT_EQ(chain[1].reverb.roomRolloffFactor, -10.0f); // as passed, although the mixer clamps it
    EXPECT_EQ(chain[1].reverb.reflections, -10000);
    mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL);
    EXPECT_TRUE(mix.lib.fxChain().empty());
}

TEST(EffectChainTest, HandlesAreStaleAfterDisableAndOnlyTheSystemChannelTakesEffects) {
    OfflineLibrary mix;
    const int eq = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    const int rev = mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
    EXPECT_GT(eq, 0);
    EXPECT_GT(rev, 0);
    EXPECT_NE(eq, rev);
    EXPECT_FALSE(mix.lib.FX_SetParamEQ(rev, 1000, 18, 3)); // a handle of the other kind
    EXPECT_TRUE(mix.lib.FX_SetParamEQ(eq, 1000, 18, 3));
    EXPECT_TRUE(mix.lib.FX_Disable(FSOUND_SYSTEMCHANNEL));
    EXPECT_FALSE(mix.lib.FX_SetParamEQ(eq, 1000, 18, 3));
    EXPECT_FALSE(mix.lib.FX_SetI3DL2Reverb(rev, 0, 0, 0, 1, 1, 0, 0, 0, 0, 100, 100, 5000));
    EXPECT_EQ(mix.lib.FX_Enable(0, FSOUND_FX_PARAMEQ), -1);
    EXPECT_EQ(mix.lib.FX_Enable(FSOUND_SYSTEMCHANNEL, 0), -1); // chorus: not offered
    mix.render(100);
}

} // namespace
