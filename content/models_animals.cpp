// Farm animals and geese: a glottal source with a pitch contour and vibrato through moving formants;
// horses' hooves as filtered impacts in the rhythm of their gait.

#include "models.h"

#include <algorithm>

namespace ovalis::content {

namespace {

// The recipe for one call, read by voice(). Models brace-initialise `len` and `f0` in this order
// and assign the rest by name, so new fields belong after these two. `morph` has no usable default
// and must be set before rendering.
struct Voice {
    double len;
    std::function<double(double)> f0; // Hz across x in [0, 1]
    // `vibDepth` and `jitter` are fractions of the pitch: 0.01 means 1% either way.
    double vibRate = 0, vibDepth = 0, jitter = 0.01, breath = 0.2, tilt = 3000;
    std::vector<Formant> from{}, to{};
    std::function<double(double)> morph{}; // 0 = from, 1 = to, across x in [0, 1]
    // Ramp lengths in seconds. Both are divisors in voice(), so neither may be zero.
    double attack = 0.05, release = 0.15;
};

// Renders a recipe in three stages: a pitch value for every sample drives the glottal source, the
// moving formants colour it, and a gain ramp shapes both ends.
Mono voice(Rng& rng, const Voice& v) {
    const size_t n = frames(v.len);
    std::vector<float> f0(n);
    // Wander forks the generator, which uses up one draw. Moving this line past another use of
    // `rng` would change the samples made from the same seed.
    Wander jit(rng, 30);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n, t = static_cast<double>(i) / kRate;
        // Vibrato and jitter add up before scaling the pitch: 100 Hz with depths 0.02 and 0.01
        // stays between 97 and 103 Hz.
        f0[i] = static_cast<float>(
            v.f0(x) * (1.0 + v.vibDepth * std::sin(kTwoPi * v.vibRate * t) + v.jitter * jit.next()));
    }
    Mono src = glottal(f0, v.breath, v.tilt, rng);
    const double len = v.len;
    auto morph = v.morph;
    // The recipe's morph runs over 0 to 1 while the filter asks in seconds, hence the division:
    // 0.6 s into a 1.2 s call is 0.5.
    Mono s = formants(src, v.from, v.to, [len, morph](double t) { return morph(t / len); });
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The lowest of full level, rising ramp and falling ramp wins. When attack and release
        // together exceed the length, the ramps cross below 1 and the call never reaches full
        // level.
        s[i] *= static_cast<float>(std::min({1.0, t / v.attack, (v.len - t) / v.release}));
    }
    return s;
}

// Two straight lines, from `a` up to `peak` at position `at`, then on to `b`. With 90, 135, 100
// and 0.3, x = 0.15 gives 112.5 and x = 0.65 gives 117.5. The values are captured by copy because
// the returned function outlives this call.
std::function<double(double)> arch(double a, double peak, double b, double at = 0.4) {
    return
        [=](double x) { return x < at ? a + (peak - a) * x / at : peak + (b - peak) * (x - at) / (1 - at); };
}

// Adds `s` starting at `t` seconds, which must not be negative. The target grows with silence as
// needed, and overlapping sounds sum.
void mixAt(Mono& into, const Mono& s, double t) {
    const size_t at = frames(t);
    if (into.size() < at + s.size()) into.resize(at + s.size(), 0.0f);
    for (size_t i = 0; i < s.size(); ++i)
        into[at + i] += s[i];
}

Stereo cow(Rng& rng, int variant, double) {
    // Variant 1 is the reference; variant 0 is 12% lower and variant 2 is 12% higher.
    const double pitch = 1.0 + 0.12 * (variant - 1);
    Voice v{rng.range(1.8, 2.6), arch(90 * pitch, 135 * pitch, 100 * pitch, 0.3)};
    v.vibRate = 4;
    v.vibDepth = 0.01;
    v.breath = 0.25;
    v.tilt = 1800;
    v.from = {{260, 4, 0}, {750, 5, -8}, {2300, 6, -18}};
    v.to = {{650, 4, 0}, {1050, 5, -4}, {2500, 6, -12}};
    // The mouth opens fully during the first quarter, then closes halfway: 0.75 at x = 0.625 and
    // 0.5 at the end.
    v.morph = [](double x) { return x < 0.25 ? x / 0.25 : 1.0 - 0.5 * (x - 0.25) / 0.75; };
    v.attack = 0.15;
    v.release = 0.5;
    Mono s = voice(rng, v);
    return placeInRoom(std::move(s), rng, 2.0, 1.0, 0.2);
}

Stereo cat(Rng& rng, int variant, double) {
    Voice v{variant == 0 ? 0.9 : 1.2, arch(520, variant == 0 ? 760 : 680, 460, 0.35)};
    v.vibRate = 6;
    v.vibDepth = 0.02;
    v.breath = 0.15;
    v.tilt = 5000;
    v.from = {{450, 5, 0}, {1900, 6, -4}, {3400, 6, -10}};
    v.to = {{950, 5, 0}, {1450, 6, -2}, {3000, 6, -8}};
    // Opens until x is about 0.38 and is closed again by about 0.77. The cap keeps the sine from
    // going negative, where a power of 0.7 would give NaN.
    v.morph = [](double x) { return std::pow(std::sin(kPi * std::min(1.0, x * 1.3)), 0.7); };
    v.attack = 0.08;
    v.release = 0.3;
    return placeInRoom(voice(rng, v), rng, 1.0, 0.5, 0.15);
}

Stereo rooster(Rng& rng, int variant, double) {
    // "cock-a-doodle-doo": four short syllables and a long falling last one.
    const double durs[5] = {0.16, 0.12, 0.2, 0.14, variant == 0 ? 0.9 : 1.1};
    const double p = variant == 0 ? 1.0 : 0.9;
    const double pitches[5] = {560, 600, 680, 720, 740};
    Mono s;
    double t = 0.05;
    for (int k = 0; k < 5; ++k) {
        const double f = pitches[k] * p;
        // The first four syllables peak in the middle. The last falls: in variant 0 from 740 Hz
        // over 777 to 518.
        Voice v{durs[k], k < 4 ? arch(f * 0.9, f, f * 0.95, 0.5) : arch(f, f * 1.05, f * 0.7, 0.3)};
        v.vibRate = 30;
        v.vibDepth = 0.02;
        v.jitter = 0.04;
        v.breath = 0.45;
        v.tilt = 5000;
        v.from = {{750, 4, 0}, {1800, 5, -2}, {3000, 6, -8}};
        v.to = {{900, 4, 0}, {1500, 5, -2}, {2900, 6, -8}};
        v.morph = [](double x) { return x; };
        v.attack = 0.02;
        // A release of 0.3 on the 0.12 s syllable would hold its gain below 0.4.
        v.release = k < 4 ? 0.04 : 0.3;
        mixAt(s, voice(rng, v), t);
        // Leaves 30 ms between syllables, so variant 0 starts them at 0.05, 0.24, 0.39, 0.62 and
        // 0.79 s.
        t += durs[k] + 0.03;
    }
    return placeInRoom(std::move(s), rng, 2.0, 1.2, 0.25);
}

Stereo dog(Rng& rng, int variant, double) {
    // `size` is relative to a dog of 1.0 and sets pitch, bark length and formants together; `gap`
    // is the silence between barks in seconds.
    struct P {
        int barks;
        double size, gap, wet;
    };
    static const P params[5] = {{1, 1.0, 0.0, 0.2},
                                {2, 1.3, 0.45, 0.2},
                                {3, 0.7, 0.25, 0.15},
                                {2, 1.0, 0.6, 0.5},
                                {4, 0.9, 0.35, 0.2}};
    // The variant is used as an index without a check, so it must lie between 0 and 4.
    const P& p = params[variant];
    Mono s;
    double t = 0.05;
    for (int b = 0; b < p.barks; ++b) {
        // Pitch falls in proportion to size: 1.3 centres on about 323 Hz and 0.7 on 600, with 8%
        // variation per bark.
        const double f = 420 / p.size * rng.range(0.92, 1.08);
        Voice v{0.2 * std::sqrt(p.size), arch(f * 0.8, f * 1.25, f * 0.7, 0.25)};
        v.jitter = 0.06;
        v.breath = 0.6;
        v.tilt = 4000;
        // Formants follow the square root of size, a gentler change than the pitch: size 0.7
        // raises them by about 20% but the pitch by 43%.
        const double k = 1.0 / std::sqrt(p.size);
        v.from = {{500 * k, 4, 0}, {1300 * k, 5, -3}, {2600 * k, 5, -10}};
        v.to = {{750 * k, 4, 0}, {1500 * k, 5, -3}, {2700 * k, 5, -10}};
        v.morph = [](double x) { return std::sin(kPi * x); };
        v.attack = 0.008;
        v.release = 0.1;
        mixAt(s, voice(rng, v), t);
        t += v.len + p.gap * rng.range(0.8, 1.2);
    }
    if (variant == 3) lowpass(s, 2000); // a dog across the valley
    return placeInRoom(std::move(s), rng, variant == 3 ? 3.0 : 1.5, variant == 3 ? 2.0 : 0.8, p.wet);
}

// Shared by sheep and goat. `vibRate` drives both the pitch vibrato and a gain swinging between
// 0.5 and 1, in step, so the louder moments are also the higher ones.
Mono bleat(Rng& rng, double f, double len, double vibRate, double vibDepth, double breath, bool nasal) {
    Voice v{len, arch(f * 0.95, f * 1.05, f * 0.85, 0.3)};
    v.vibRate = vibRate;
    v.vibDepth = vibDepth;
    v.jitter = 0.03;
    v.breath = breath;
    v.tilt = 4000;
    v.from = {{300, 4, 0}, {1000, 5, -6}, {2500, 6, -12}};
    v.to = nasal ? std::vector<Formant>{{600, 4, 0}, {1900, 5, 0}, {2900, 6, -6}}
                 : std::vector<Formant>{{800, 4, 0}, {1700, 5, -2}, {2600, 6, -8}};
    // The mouth is fully open after a sixth of the call and stays open.
    v.morph = [](double x) { return std::min(1.0, x * 6.0); };
    v.attack = 0.04;
    v.release = 0.25;
    Mono s = voice(rng, v);
    // The bleat's quaver is in the loudness too.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= static_cast<float>(0.75 + 0.25 * std::sin(kTwoPi * vibRate * i / kRate));
    return s;
}

Stereo sheep(Rng& rng, int variant, double) {
    static const double pitch[5] = {520, 260, 300, 340, 280};
    static const double len[5] = {0.8, 1.3, 1.1, 1.0, 0.9};
    Mono s;
    // Variant 4 is two bleats starting 1.4 s apart; at 0.9 s each, half a second of silence
    // separates them.
    const int count = variant == 4 ? 2 : 1;
    for (int k = 0; k < count; ++k)
        mixAt(s, bleat(rng, pitch[variant], len[variant], rng.range(6.5, 8.5), 0.05, 0.3, false),
              0.05 + k * 1.4);
    return placeInRoom(std::move(s), rng, 2.0, 1.0, 0.2);
}

Stereo goat(Rng& rng, int variant, double) {
    Mono s;
    const int count = variant == 0 ? 1 : 2;
    for (int k = 0; k < count; ++k)
        mixAt(s, bleat(rng, variant == 0 ? 380 : 430, 1.0, 11, 0.09, 0.45, true), 0.05 + k * 1.3);
    return placeInRoom(std::move(s), rng, 1.5, 0.8, 0.2);
}

Mono snortSound(Rng& rng, double len) {
    // Air blown hard through the nostrils, the lips fluttering.
    Mono n = pinkNoise(frames(len), rng);
    // Noise takes the place of the glottal source here, so the snort has formants but no pitch.
    Mono s = formants(n, {{500, 3, 0}, {1400, 4, -3}}, {{450, 3, 0}, {1200, 4, -3}},
                      [len](double t) { return t / len; });
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The hump is zero at both ends, which avoids clicks, and peaks at 15% of the length. The
        // 28 Hz flutter moves the gain between 0.2 and 1 of that hump.
        s[i] *= static_cast<float>(2.0 * hump(t, len, 0.15) * (0.6 + 0.4 * std::sin(kTwoPi * 28 * t)));
    }
    return s;
}

Stereo whinny(Rng& rng, int variant, double) {
    // Rises from 950 to 1100 Hz over the first 15%, then drops to 450. The exponent below 1 makes
    // the fall steepest at its start.
    Voice v{variant == 0 ? 1.6 : 1.3, [](double x) {
                return x < 0.15 ? 950 + 150 * x / 0.15 : 1100 - 650 * std::pow((x - 0.15) / 0.85, 0.7);
            }};
    v.vibRate = 11;
    v.vibDepth = 0.07;
    v.jitter = 0.03;
    v.breath = 0.35;
    v.tilt = 5000;
    v.from = {{800, 4, 0}, {1700, 5, -3}, {2900, 6, -8}};
    v.to = {{600, 4, 0}, {1400, 5, -4}, {2700, 6, -10}};
    v.morph = [](double x) { return x; };
    v.attack = 0.06;
    v.release = 0.4;
    Mono s = voice(rng, v);
    // Variant 1 adds a snort 0.15 s after the whinny has ended.
    if (variant == 1) mixAt(s, snortSound(rng, 0.5), v.len + 0.15);
    return placeInRoom(std::move(s), rng, 2.0, 1.2, 0.25);
}

Stereo snort(Rng& rng, int, double) {
    Mono s;
    mixAt(s, snortSound(rng, 0.55), 0.05);
    mixAt(s, snortSound(rng, 0.4), 0.9);
    return placeInRoom(std::move(s), rng, 1.0, 0.6, 0.15);
}

// One hoof strike: a hard click for the shoe on the road and a low thump for the weight behind it.
void addHoof(Mono& s, double t, double amp, Rng& rng) {
    addClick(s, t, rng.range(700, 1200), 4.0, amp * 3.0, 0.004, rng); // the hollow "clop" of the hoof wall
    addClick(s, t + 0.002, rng.range(2500, 4000), 2.0, amp * 0.8, 0.001, rng);
    addBubble(s, t, rng.range(110, 150), amp * 1.2, -0.05, rng);
}

Stereo hooves(Rng& rng, int variant, double) {
    const double len = variant == 0 ? 6.0 : 6.5;
    const size_t n = frames(len);
    Mono s(n, 0.0f);
    double t = 0.1;
    if (variant == 0) {
        // Trot: two beats per stride, each a diagonal pair landing almost together.
        const double stride = 0.62;
        while (t < len - 0.3) {
            for (int beat = 0; beat < 2; ++beat) {
                const double at = t + beat * stride / 2;
                // The pair's second hoof lands 10 to 30 ms later and softer, so the two are heard
                // as one beat.
                addHoof(s, at, 0.9, rng);
                addHoof(s, at + rng.range(0.01, 0.03), 0.6, rng);
            }
            // The stride varies by up to 3%, here 0.60 to 0.64 s, so the rhythm is not mechanical.
            t += stride * rng.range(0.97, 1.03);
        }
    } else {
        // Canter: three beats and a moment of suspension.
        const double stride = variant == 1 ? 0.5 : 0.45;
        while (t < len - 0.3) {
            // Four strikes make three beats, the middle two nearly together. At a 0.5 s stride
            // they fall at 0, 0.11, 0.13 and 0.225 s, leaving more than half the stride silent.
            addHoof(s, t, 0.8, rng);
            addHoof(s, t + stride * 0.22, 0.9, rng);
            addHoof(s, t + stride * 0.26, 0.6, rng);
            addHoof(s, t + stride * 0.45, 1.0, rng);
            t += stride * rng.range(0.97, 1.03);
        }
    }
    // The extra 0.4 s holds the reverberation after the last hoof.
    Stereo out(n + frames(0.4));
    // Passing by: the horse approaches, passes close and goes away, brighter and louder as it passes.
    const double from = variant == 0 ? -0.3 : -0.95, to = variant == 0 ? 0.3 : 0.95;
    // The trot stays between -0.3 and 0.3 with a gain of at least 0.6; the canters cross almost
    // the full width, starting and ending at 0.15.
    out.addMoving(
        s, [=](double x) { return from + (to - from) * x; },
        [variant](double x) {
            return variant == 0 ? 0.6 + 0.4 * std::sin(kPi * x)
                                : 0.15 + 0.85 * std::pow(std::sin(kPi * x), 2.0);
        });
    // The room seed is drawn from the model's generator, so it stays repeatable. The fades come
    // afterwards because they must also cut the reverberation tail to silence.
    addRoom(out, 1.5, 0.6, 0.5, 0.15, rng.next());
    fadeEdges(out.l, 0.05);
    fadeEdges(out.r, 0.05);
    return out;
}

Stereo geese(Rng& rng, int variant, double) {
    const double len = 4.5 + variant * 0.5;
    const int birds = 3 + variant;
    Stereo out(frames(len + 0.5));
    for (int b = 0; b < birds; ++b) {
        // Pitch and place are drawn once per bird, so each goose keeps its own voice through all
        // its honks.
        const double pitch = rng.range(300, 420);
        const double pan = rng.range(-0.8, 0.8);
        // Steps run from start to start and exceed the longest honk of 0.24 s, so no bird overlaps
        // itself. The last start lies 0.4 s before `len`, which keeps each honk inside the buffer.
        for (double t = rng.range(0.0, 0.6); t < len - 0.4; t += rng.range(0.35, 0.9)) {
            Voice v{rng.range(0.14, 0.24), arch(pitch * 0.9, pitch * 1.15, pitch * 0.85, 0.3)};
            v.jitter = 0.05;
            v.breath = 0.4;
            v.tilt = 5000;
            v.from = {{600, 5, 0}, {1500, 6, 0}, {2900, 6, -6}};
            v.to = {{700, 5, 0}, {1400, 6, 0}, {2800, 6, -6}};
            v.morph = [](double x) { return x; };
            v.attack = 0.01;
            v.release = 0.06;
            Mono h = voice(rng, v);
            const double x = t / len;
            const double near = 0.3 + 0.7 * std::sin(kPi * x);
            // The flock drifts from left to right. The clamp is needed because a bird placed at
            // 0.8 would pass 1 once x exceeds 0.75.
            out.addMono(h, std::clamp(pan + (x - 0.5) * 0.8, -1.0, 1.0), near * rng.range(0.6, 1.0),
                        static_cast<long>(t * kRate));
        }
    }
    addRoom(out, 2.5, 1.5, 0.5, 0.3, rng.next());
    fadeEdges(out.l, 0.05);
    fadeEdges(out.r, 0.05);
    return out;
}

} // namespace

// The way into this file's models, which are otherwise private to it. Names must match exactly;
// for others the result is nullptr, which the caller has to test before calling.
Model animalModel(const std::string& name) {
    if (name == "cow") return cow;
    if (name == "cat") return cat;
    if (name == "rooster") return rooster;
    if (name == "dog") return dog;
    if (name == "sheep") return sheep;
    if (name == "goat") return goat;
    if (name == "whinny") return whinny;
    if (name == "snort") return snort;
    if (name == "hooves") return hooves;
    if (name == "geese") return geese;
    return nullptr;
}

} // namespace ovalis::content
