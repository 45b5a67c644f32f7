// Water: surf and single waves, lapping shores and harbours, fountains, streams and rivers.

#include "models.h"

#include <algorithm>

namespace ovalis::content {

namespace {

struct WaveShape {
    double rise, crash, wash; // seconds
    double lowCut, highCut;   // the band the noise opens to at the crash
    double shingle;           // pebble clatter in the backwash
};

// One wave: a noise swell whose spectrum opens as it builds, is widest as it breaks and closes as the water
// washes back; on a shingle beach the backwash drags pebbles.
void addWave(Stereo& out, Rng& rng, double t0, double amp, const WaveShape& w, double pan) {
    const double len = w.rise + w.crash + w.wash;
    const size_t n = frames(len);
    Mono noise = pinkNoise(n, rng);
    Mono white = whiteNoise(n, rng);
    Svf f;
    Mono s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env, open;
        if (t < w.rise) {
            const double x = t / w.rise;
            env = x * x;
            open = x;
        } else if (t < w.rise + w.crash) {
            env = 1.0;
            open = 1.0;
        } else {
            const double x = (t - w.rise - w.crash) / w.wash;
            env = std::pow(1.0 - x, 1.6);
            open = 1.0 - 0.8 * x;
        }
        if (i % 16 == 0) f.set(w.lowCut + (w.highCut - w.lowCut) * open * open, 0.6);
        const Svf::Out o = f.process(noise[i] + 0.3f * white[i] * static_cast<float>(open));
        s[i] = static_cast<float>(env * (o.lp + 0.5 * o.bp));
    }
    if (w.shingle > 0) {
        // The backwash: thousands of pebbles knocking, thinning out as the water drains.
        Mono clatter(n, 0.0f);
        const double start = w.rise + w.crash * 0.5;
        for (double t : poissonTimes(rng, w.wash, 900)) {
            const double x = t / w.wash;
            const double a = std::sin(kPi * std::min(1.0, x * 1.6)) * (1.0 - x) * rng.uni();
            addClick(clatter, start + t, rng.range(2000, 8000), rng.range(1, 3), 12.0 * a * w.shingle, 0.0006,
                     rng);
        }
        for (size_t i = 0; i < n; ++i)
            s[i] += clatter[i];
    }
    out.addMono(s, pan, amp, static_cast<long>(t0 * kRate));
}

Stereo sea(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    struct P {
        double period, jitter, rise, crash, wash, low, high, shingle, bed, bedCut;
    };
    static const P params[4] = {
        {7.0, 2.0, 2.0, 0.8, 4.5, 150, 3500, 0.5, 0.25, 400},  // shingle ocean
        {4.5, 1.5, 1.8, 1.5, 4.5, 100, 6000, 0.0, 0.8, 600},   // rough sea
        {9.0, 2.5, 3.0, 1.0, 5.5, 120, 1600, 0.0, 0.2, 300},   // gentle ocean
        {3.0, 1.2, 0.8, 0.3, 1.8, 200, 1500, 0.15, 0.08, 500}, // lake shore
    };
    const P& p = params[variant];
    double t = -p.rise;
    while (t < seconds) {
        const WaveShape w{p.rise * rng.range(0.8, 1.2), p.crash * rng.range(0.7, 1.3),
                          p.wash * rng.range(0.8, 1.2), p.low,
                          p.high * rng.range(0.8, 1.2), p.shingle};
        addWave(out, rng, std::max(0.0, t), rng.range(0.6, 1.0), w, rng.range(-0.5, 0.5));
        t += p.period + rng.sym() * p.jitter;
    }
    // The sea behind the breakers: a steady low roar.
    for (int ch = 0; ch < 2; ++ch) {
        Mono bed = brownNoise(n, rng);
        lowpass(bed, p.bedCut);
        out.addMono(bed, ch == 0 ? -0.7 : 0.7, p.bed);
    }
    if (variant == 3) {
        out.addMono(lapping(rng, n, 1.5, 700), -0.3, 0.6);
        out.addMono(lapping(rng, n, 1.2, 900), 0.4, 0.5);
    }
    return out;
}

Stereo wave(Rng& rng, int variant, double) {
    struct P {
        double rise, crash, wash, low, high, shingle, amp;
    };
    static const P params[8] = {
        {1.6, 0.7, 4.0, 150, 3500, 0.7, 1.0}, // shingle wave
        {1.0, 0.4, 2.6, 180, 3000, 0.5, 0.8}, // small shingle wave
        {1.0, 0.4, 2.2, 160, 2200, 0.0, 0.8}, {1.2, 0.5, 2.5, 150, 2500, 0.0, 0.8},
        {0.9, 0.3, 2.0, 200, 2000, 0.0, 0.8}, {1.3, 0.4, 2.8, 140, 2800, 0.0, 0.8},
        {1.1, 0.5, 2.4, 170, 2400, 0.0, 0.8}, {2.2, 1.5, 4.0, 80, 6000, 0.1, 1.0}, // large wave
    };
    const P& p = params[variant];
    const WaveShape w{
        p.rise * rng.range(0.9, 1.1), p.crash, p.wash * rng.range(0.9, 1.1), p.low, p.high, p.shingle};
    Stereo out(frames(w.rise + w.crash + w.wash + 0.1));
    // Each wave breaks along the shore: two slightly offset parts spread it in space.
    addWave(out, rng, 0.0, p.amp, w, rng.range(-0.5, -0.1));
    addWave(out, rng, rng.range(0.02, 0.12), p.amp * 0.8, w, rng.range(0.1, 0.5));
    fadeEdges(out.l, 0.02);
    fadeEdges(out.r, 0.02);
    return out;
}

Stereo harbour(Rng& rng, int, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    // Water slapping against hulls and the quay: hollow, resonant laps.
    for (int k = 0; k < 2; ++k) {
        Mono lap = lapping(rng, n, 1.8, 500);
        Biquad hull;
        hull.peak(rng.range(180, 260), 3.0, 9.0);
        hull.run(lap);
        out.addMono(lap, k == 0 ? -0.5 : 0.5, 0.7);
    }
    // Mooring ropes and timbers creak as the boats move.
    for (double t : poissonTimes(rng, seconds, 0.2)) {
        const double len = rng.range(0.5, 1.3);
        std::vector<float> f0(frames(len));
        const double base = rng.range(25, 60);
        for (size_t i = 0; i < f0.size(); ++i)
            f0[i] = static_cast<float>(base * (1 + 0.3 * std::sin(kPi * i / f0.size())));
        Mono creak = glottal(f0, 0.3, 4000, rng);
        bandpass(creak, rng.range(700, 1400), 3.0);
        for (size_t i = 0; i < creak.size(); ++i)
            creak[i] *= static_cast<float>(hump(static_cast<double>(i) / kRate, len, 0.4));
        out.addMono(creak, rng.range(-0.8, 0.8), 0.5, static_cast<long>(t * kRate));
    }
    // Gulls over the water, far off.
    scatter(out, rng, 0.08, 0.25, 0.4, [](Rng& r) { return gullCall(r, r.range(0.9, 1.1)); });
    // The open water outside the harbour wall.
    Mono bed = brownNoise(n, rng);
    lowpass(bed, 350);
    out.addMono(bed, 0.0, 0.2);
    addRoom(out, 1.5, 1.2, 0.5, 0.25, rng.next());
    return out;
}

// Water running over stones: a bed of noise and a steady population of bubbles.
Stereo water(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    struct P {
        double rate, fLow, fHigh, bubbleAmp, bedLevel, bedLow, bedHigh, roar, splash;
    };
    static const P params[3] = {
        {700, 1500, 5000, 0.25, 0.25, 1500, 10000, 0.0, 0.5}, // fountain
        {500, 500, 4000, 0.4, 0.12, 600, 6000, 0.03, 0.0},    // stream
        {900, 200, 2000, 0.35, 0.4, 250, 5000, 0.08, 0.0},    // river
    };
    const P& p = params[variant];
    for (int ch = 0; ch < 2; ++ch) {
        Mono s(n, 0.0f);
        Wander flow(rng, 0.2);
        for (double t : poissonTimes(rng, seconds, p.rate)) {
            const double f = p.fLow * std::pow(p.fHigh / p.fLow, rng.uni());
            addBubble(s, t, f, p.bubbleAmp * std::pow(rng.uni(), 1.5) * std::sqrt(1000.0 / f),
                      rng.range(0.0, 0.2), rng);
        }
        Mono bed = pinkNoise(n, rng);
        highpass(bed, p.bedLow);
        lowpass(bed, p.bedHigh);
        Mono roar = brownNoise(n, rng);
        lowpass(roar, 400);
        Mono splash = whiteNoise(n, rng);
        highpass(splash, 2500);
        Mono& side = ch == 0 ? out.l : out.r;
        Wander drops(rng, 30.0);
        for (size_t i = 0; i < n; ++i) {
            const double fl = 1.0 + 0.2 * flow.next();
            const double d = std::max(0.0f, drops.next());
            side[i] = static_cast<float>(fl * (s[i] + p.bedLevel * bed[i] + p.roar * roar[i]) +
                                         p.splash * splash[i] * (0.2 + d));
        }
    }
    return out;
}

} // namespace

Mono lapping(Rng& rng, size_t n, double rate, double centre) {
    Mono out(n, 0.0f);
    const double seconds = static_cast<double>(n) / kRate;
    for (double t : poissonTimes(rng, seconds, rate)) {
        const double len = rng.range(0.25, 0.7);
        Mono slap = pinkNoise(frames(len), rng);
        bandpass(slap, centre * rng.range(0.7, 1.4), 1.2);
        const double a = rng.range(0.4, 1.0);
        for (size_t i = 0; i < slap.size(); ++i)
            slap[i] *= static_cast<float>(a * hump(static_cast<double>(i) / kRate, len, 0.2));
        for (int b = 0; b < 3; ++b)
            addBubble(slap, rng.range(0.05, len * 0.6), rng.range(500, 1500), a * 0.3, 0.1, rng);
        const size_t at = static_cast<size_t>(t * kRate);
        for (size_t i = 0; i < slap.size() && at + i < n; ++i)
            out[at + i] += slap[i];
    }
    return out;
}

Model waterModel(const std::string& name) {
    if (name == "sea") return sea;
    if (name == "wave") return wave;
    if (name == "harbour") return harbour;
    if (name == "water") return water;
    return nullptr;
}

} // namespace ovalis::content
