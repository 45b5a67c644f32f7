// Weather: rain, hail, wind, leaves in the wind, gusts, thunder, and fire.

#include "models.h"

#include <algorithm>

namespace ovalis::content {

// Pink noise runs through a band filter whose centre and loudness follow one slowly moving
// strength value. When strengthOut is given it is resized to n and receives that value for each
// sample, so a caller can drive rustle with the same gusts that shape this bed.
Mono windBed(Rng& rng, size_t n, const WindParams& p, std::vector<float>* strengthOut) {
    Mono src = pinkNoise(n, rng);
    // Generated even when whistle is 0. Skipping it in that case would shift the random draws that
    // follow and change the rendered sound.
    Mono white = whiteNoise(n, rng);
    Wander slow(rng, p.gustRate), fast(rng, p.gustRate * 4.0), flutter(rng, 3.0);
    Svf band, whistleA, whistleB;
    Mono out(n);
    if (strengthOut) strengthOut->resize(n);
    double s = 0.5;
    for (size_t i = 0; i < n; ++i) {
        // The clamp holds the target within 0 and 1 whatever the wanderers return. Since s starts
        // at 0.5 and only moves towards the target, it stays in that range too, and strength stays
        // between floor and 1.
        const double target = std::clamp(
            0.55 + 0.45 * slow.next() * (0.6 + 0.4 * p.depth) + 0.2 * fast.next() * p.depth, 0.0, 1.0);
        // One-pole smoothing: each sample closes 1/2000 of the gap, so a step in the target takes
        // about 2000 samples to be 63% followed. Without it, the fast wanderer would be heard as
        // abrupt changes in level and pitch.
        s += (target - s) * 0.0005;
        const double strength = p.floor + (1.0 - p.floor) * s;
        // Retuning every 16th sample saves coefficient work, and strength barely moves in between.
        // Sample 0 is included, so the filters are tuned before their first use. Squaring holds
        // the band low until a gust is strong: for 250 to 1400 at strength 0.5 the centre is 250 +
        // 1150 * 0.25 = 537.5 Hz.
        if (i % 16 == 0) {
            band.set(p.low + (p.high - p.low) * strength * strength, p.q);
            // Two narrow resonances glide upwards with strength, reaching 1400 and 2120 Hz at full
            // strength.
            whistleA.set(500 + 900 * strength, 25);
            whistleB.set(820 + 1300 * strength, 30);
        }
        const Svf::Out o = band.process(src[i]);
        double y = (o.bp * 1.2 + o.lp * 0.5) * (0.25 + strength * strength) * (1.0 + 0.08 * flutter.next());
        if (p.whistle > 0) {
            // The cube confines the howl to the gusts: at strength 0.5 only an eighth of the
            // whistle level remains.
            const double w = std::pow(strength, 3.0) * p.whistle;
            y += w * (whistleA.process(white[i]).bp * 3.0 + whistleB.process(white[i]).bp * 2.0);
        }
        out[i] = static_cast<float>(y);
        if (strengthOut) (*strengthOut)[i] = static_cast<float>(strength);
    }
    return out;
}

// Grains are placed at random times whose density follows strength, then their summed envelope
// shapes a single noise signal. The result is as long as strength; an empty strength gives an
// empty result, because the loop is never entered and n - 1 is not evaluated.
Mono rustle(Rng& rng, const std::vector<float>& strength, double maxRate, double centre, double q) {
    const size_t n = strength.size();
    // Envelope of many short grains: every leaf that flicks adds a brief decaying burst.
    Mono env(n, 0.0f);
    double t = 0;
    const double seconds = static_cast<double>(n) / kRate;
    while (t < seconds) {
        // The time is still inside the sound here, but the index is capped in case rounding would
        // carry it to n.
        const size_t i = std::min(n - 1, static_cast<size_t>(t * kRate));
        const double s = strength[i];
        // The cube makes leaves burst out in gusts: with maxRate 900, strength 0.5 gives 117.5
        // grains a second and strength 1 gives 905. The constant 5 keeps the divisor below above
        // zero and the gaps in a lull short enough to notice the next gust.
        const double rate = 5.0 + maxRate * s * s * s;
        // An exponentially distributed gap with mean 1/rate: at 117.5 grains a second, a draw of
        // 0.5 gives about 5.9 ms. The step comes before the grain is placed, so start may lie past
        // the end; the bound on the grain loop then drops it.
        t += -std::log(1.0 - rng.uni()) / rate;
        const size_t start = static_cast<size_t>(t * kRate);
        const double amp = (0.3 + rng.uni()) * (0.4 + s);
        // This is the decay constant, not the full length. A grain runs for three of them, by
        // which point it has fallen to about 5%.
        const size_t len = static_cast<size_t>(rng.range(0.002, 0.012) * kRate);
        for (size_t k = 0; k < len * 3 && start + k < n; ++k)
            env[start + k] += static_cast<float>(amp * std::exp(-static_cast<double>(k) / len));
    }
    Mono noise = whiteNoise(n, rng);
    Biquad bp, hp;
    bp.bandpass(centre, q);
    hp.highpass(centre * 0.4, 0.7);
    // The envelope is applied before the filters, so they also soften the abrupt start of each
    // grain.
    for (size_t i = 0; i < n; ++i)
        noise[i] = hp.process(bp.process(noise[i] * env[i]));
    return noise;
}

// Poisson-timed copies of whatever make returns, each at its own random pan and at half to full
// gain.
void scatter(Stereo& out, Rng& rng, double rate, double gain, double distance,
             const std::function<Mono(Rng&)>& make) {
    const double seconds = static_cast<double>(out.size()) / kRate;
    for (double t : poissonTimes(rng, seconds, rate)) {
        // Each sound gets its own forked generator, so the number of draws make uses cannot alter
        // the pan and gain of the sounds after it.
        Rng local = rng.fork();
        Mono s = make(local);
        if (distance > 0) {
            // Distance takes the highs away first.
            Biquad lp;
            // At distance 0.4 the cutoff is 5400 Hz. From about 0.91 onwards the 800 Hz floor
            // holds, which also keeps the cutoff positive for distances of 1 or more.
            lp.lowpass(std::max(800.0, 9000.0 * (1.0 - distance)), 0.7);
            lp.run(s);
        }
        out.addMono(s, rng.range(-0.9, 0.9), gain * rng.range(0.5, 1.0), static_cast<long>(t * kRate));
    }
}

// The sound is taken by value, so the first fade leaves the caller's copy alone. The output is
// longer by half the decay time to leave room for the reverberation, and the final fades keep the
// cut tail from clicking.
Stereo placeInRoom(Mono s, Rng& rng, double roomSize, double decay, double wet) {
    fadeEdges(s, 0.005);
    Stereo out(s.size() + frames(decay * 0.5));
    out.addMono(s, rng.range(-0.4, 0.4));
    addRoom(out, roomSize, decay, 0.5, wet, rng.next());
    fadeEdges(out.l, 0.05);
    fadeEdges(out.r, 0.05);
    return out;
}

namespace {

// Filled by position in the calls below. Nearly all fields are doubles, so reordering them would
// still compile and would silently change every rain sound.
struct RainParams {
    double dropRate, bedLevel, bedLow, bedHigh, clickLow, clickHigh, clickQ, clickDecay, bubbleChance;
    std::vector<Mode> surface; // ringing of what the drops strike, empty for none
    // Share of the ringing in the mix: 0 is only the drops, 1 only the ring. Not used when surface
    // is empty.
    double surfaceMix;
};

// Both channels use the same parameters but draw their own drops, bed and swell, which gives width
// without any panning.
Stereo rainSound(Rng& rng, double seconds, const RainParams& p) {
    const size_t n = frames(seconds);
    Stereo out(n);
    for (int ch = 0; ch < 2; ++ch) {
        Mono drops(n, 0.0f);
        Wander intensity(rng, 0.05);
        for (double t : poissonTimes(rng, seconds, p.dropRate)) {
            // The power makes most drops faint and a few loud: a draw of 0.5 gives about 0.19 in a
            // range of 0.05 to 0.85.
            const double amp = std::pow(rng.uni(), 2.5) * 0.8 + 0.05;
            // Interpolates by ratio, so each octave is equally likely; between 1500 and 7000 a
            // draw of 0.5 gives about 3240 Hz. clickLow must be above zero.
            const double f = p.clickLow * std::pow(p.clickHigh / p.clickLow, rng.uni());
            addClick(drops, t, f, p.clickQ, amp, p.clickDecay * rng.range(0.5, 1.5), rng);
            if (rng.chance(p.bubbleChance))
                addBubble(drops, t + 0.002, rng.range(1200, 4000), amp * 0.4, 0.1, rng);
        }
        if (!p.surface.empty()) {
            // The whole drop track excites the modes at once, so overlapping drops ring together.
            // On the car roof 15% of the direct drops stay beside 85% ring.
            Mono ring = resonate(drops, p.surface);
            for (size_t i = 0; i < n; ++i)
                drops[i] = static_cast<float>(drops[i] * (1 - p.surfaceMix) + ring[i] * p.surfaceMix);
        }
        Mono bed = pinkNoise(n, rng);
        highpass(bed, p.bedLow);
        lowpass(bed, p.bedHigh);
        Mono& side = ch == 0 ? out.l : out.r;
        for (size_t i = 0; i < n; ++i) {
            // One swell scales drops and bed together, so the shower grows and eases as a whole.
            const double swell = 1.0 + 0.15 * intensity.next();
            side[i] = static_cast<float>(swell * (drops[i] + p.bedLevel * bed[i]));
        }
    }
    return out;
}

Stereo rain(Rng& rng, int variant, double seconds) {
    switch (variant) {
    case 0: // light rain: sparse, soft drops over a quiet hiss
        return rainSound(rng, seconds, {70, 0.08, 500, 9000, 1500, 7000, 1.5, 0.0008, 0.3, {}, 0});
    case 1: { // on a car roof: drops drum on thin sheet metal
        const std::vector<Mode> roof = {
            {190, 0.1, 1.0}, {430, 0.08, 0.8}, {770, 0.06, 0.6}, {1240, 0.05, 0.5}, {1900, 0.04, 0.4}};
        return rainSound(rng, seconds, {150, 0.08, 300, 7000, 800, 5000, 1.2, 0.0005, 0.05, roof, 0.85});
    }
    case 2: // heavy rain: a dense broadband texture
        return rainSound(rng, seconds, {2200, 1.2, 250, 12000, 800, 9000, 0.9, 0.0004, 0.3, {}, 0});
    case 3: // on leaves: softer, lower patter
        return rainSound(rng, seconds, {500, 0.3, 400, 6000, 600, 3200, 2.5, 0.0015, 0.02, {}, 0});
    default: // on pavement: bright splashes
        return rainSound(rng, seconds, {800, 0.6, 1200, 12000, 2500, 10000, 0.8, 0.0012, 0.1, {}, 0});
    }
}

Stereo hail(Rng& rng, int, double seconds) {
    // Tin sheet rings long and high.
    const std::vector<Mode> tin = {{410, 0.25, 0.8},  {1130, 0.2, 0.9}, {1870, 0.15, 0.8},
                                   {2720, 0.12, 0.7}, {3910, 0.1, 0.6}, {5230, 0.08, 0.5}};
    const RainParams p{45, 0.06, 300, 9000, 2000, 9000, 1.0, 0.0003, 0.0, tin, 0.55};
    Stereo s = rainSound(rng, seconds, p);
    // The odd heavier stone.
    for (int ch = 0; ch < 2; ++ch) {
        Mono big(s.size(), 0.0f);
        for (double t : poissonTimes(rng, seconds, 8))
            addClick(big, t, rng.range(1500, 4000), 1.0, rng.range(0.8, 1.6), 0.0004, rng);
        // These modes differ from the tin sheet's, so the heavy stones stand out from the steady
        // patter.
        Mono ring = resonate(big, {{520, 0.3, 1.0}, {1390, 0.25, 0.8}, {2310, 0.2, 0.7}, {3450, 0.15, 0.5}});
        Mono& side = ch == 0 ? s.l : s.r;
        for (size_t i = 0; i < s.size(); ++i)
            side[i] += 0.5f * big[i] + 0.6f * ring[i];
    }
    return s;
}

Stereo wind(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    WindParams p;
    switch (variant) {
    case 0: // winter wind: cold, high, with howls in the gusts
        p = {250, 1400, 1.2, 0.15, 0.9, 0.35, 0.25};
        break;
    case 1: // light breeze: soft and low
        p = {220, 900, 0.6, 0.12, 0.5, 0.0, 0.35};
        break;
    default: // gusty wind
        p = {180, 1100, 0.8, 0.25, 1.0, 0.1, 0.15};
        break;
    }
    Stereo out(n);
    // Forked before the first bed is drawn, giving the two sides independent gusts.
    Rng r2 = rng.fork();
    out.addMono(windBed(rng, n, p), -0.5);
    out.addMono(windBed(r2, n, p), 0.5);
    return out;
}

Stereo foliage(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    // Indexed directly by variant, as are the tables below, so variant must be 0 to 2.
    static const WindParams base[3] = {{150, 500, 0.7, 0.12, 0.8, 0.0, 0.2},
                                       {160, 600, 0.7, 0.1, 0.8, 0.0, 0.25},
                                       {120, 700, 0.6, 0.08, 0.9, 0.05, 0.15}};
    static const double rustleRate[3] = {900, 1500, 2500}, centre[3] = {4200, 3000, 2500},
                        bedGain[3] = {0.5, 0.6, 1.0};
    Stereo out(n);
    for (int side = 0; side < 2; ++side) {
        std::vector<float> strength;
        // The same strength must go to rustle on the next line, or the leaves would no longer
        // swell with their own wind.
        Mono bed = windBed(rng, n, base[variant], &strength);
        Mono leaves = rustle(rng, strength, rustleRate[variant], centre[variant], 0.9);
        const double pan = side == 0 ? -0.6 : 0.6;
        out.addMono(bed, pan, bedGain[variant]);
        // The leaves sit slightly towards the opposite side from their bed, at 0.18 against -0.6,
        // so the two wind sides overlap near the centre.
        out.addMono(leaves, -pan * 0.3, 0.6);
    }
    return out;
}

// The requested duration is ignored; each variant, 0 to 8, has its own length.
Stereo gust(Rng& rng, int variant, double) {
    // Length, band, whistle and leaves for each gust.
    struct G {
        double len, low, high, whistle, leaves, rate;
    };
    static const G gusts[9] = {
        {5.5, 150, 700, 0.0, 1.0, 2000}, {3.5, 180, 800, 0.0, 0.8, 1400},  {2.5, 200, 800, 0.0, 0.0, 0},
        {4.0, 180, 1000, 0.05, 0.0, 0},  {6.5, 150, 1500, 0.3, 0.3, 2500}, {5.5, 250, 1800, 0.4, 0.0, 0},
        {6.0, 220, 1600, 0.5, 0.0, 0},   {4.5, 160, 1200, 0.1, 0.4, 1500}, {5.0, 140, 1300, 0.15, 0.2, 1200}};
    const G& g = gusts[variant];
    const size_t n = frames(g.len);
    WindParams p{g.low, g.high, 0.8, 0.6, 0.5, g.whistle, 0.0};
    Mono bed = windBed(rng, n, p);
    // Filled from the gust's envelope rather than taken from windBed, so the leaves peak with the
    // gust as it is heard.
    std::vector<float> strength(n);
    const double skew = rng.range(0.35, 0.55);
    for (size_t i = 0; i < n; ++i) {
        const double e = hump(static_cast<double>(i) / kRate, g.len, skew);
        strength[i] = static_cast<float>(e);
        // Mostly squared, for a steep rise and fall: an envelope of 0.5 gives 0.4, and 1 gives
        // 1.55.
        bed[i] *= static_cast<float>(e * e * 1.5 + 0.05 * e);
    }
    Stereo out(n);
    // The ranges meet at zero, so the sweep runs from the negative side to the positive one,
    // whatever is drawn.
    const double panFrom = rng.range(-0.8, 0.0), panTo = rng.range(0.0, 0.8);
    // The gust sweeps across the field.
    out.addMoving(
        bed, [=](double x) { return panFrom + (panTo - panFrom) * x; }, [](double) { return 1.0; });
    if (g.leaves > 0) out.addMono(rustle(rng, strength, g.rate, 3500, 0.9), 0.0, g.leaves * 0.6);
    return out;
}

// Variants 0 to 3 are plain claps, 4 to 7 roll for longer with more bursts, and 8 upwards open
// with a sharp crack. Length is drawn here and the requested duration is ignored.
Stereo thunder(Rng& rng, int variant, double) {
    const bool rolling = variant >= 4 && variant < 8;
    const bool crack = variant >= 8;
    const double len = rolling ? rng.range(7.0, 8.0) : crack ? rng.range(5.5, 7.0) : rng.range(4.5, 6.5);
    const size_t n = frames(len);
    Stereo out(n);
    const uint64_t burstSeed = rng.next(); // both channels share the bursts' timing, not their noise
    for (int ch = 0; ch < 2; ++ch) {
        Rng r = rng.fork();
        // Low rumble with a rougher band above it, where the sound's crackle and roll are heard.
        Mono rumble = brownNoise(n, r);
        Mono rough = pinkNoise(n, r);
        Biquad lp, lp2, rlp, rhp;
        lp.lowpass(rolling ? 220 : 160, 0.8);
        lp2.lowpass(rolling ? 300 : 240, 0.6);
        rlp.lowpass(crack ? 1500 : 800, 0.7);
        rhp.highpass(60, 0.7);
        for (size_t i = 0; i < n; ++i)
            rumble[i] = lp2.process(lp.process(rumble[i])) + 0.6f * rhp.process(rlp.process(rough[i]));
        // The envelope: a few overlapping bursts, as the sound arrives from different parts of the bolt.
        std::vector<float> env(n, 0.0f);
        const int bursts = rolling ? 7 : crack ? 3 : 4;
        // Built afresh from the same seed for each channel, so every draw from er must be the same
        // in both. Noise and echoes draw from r instead.
        Rng er(burstSeed);
        for (int b = 0; b < bursts; ++b) {
            // For a crack the first burst starts at exactly 0.1 s, the second by 0.5 s and the
            // third by 0.9 s. Otherwise bursts start within the first 55% of the sound, leaving
            // time for them to die away.
            const double start = crack ? 0.1 + b * 0.4 * er.uni() : er.range(0.0, len * 0.55);
            const double width = er.range(1.2, rolling ? 3.5 : 2.5);
            const double amp = er.range(0.4, 1.0);
            for (size_t i = 0; i < n; ++i)
                env[i] += static_cast<float>(amp * hump(static_cast<double>(i) / kRate - start, width, 0.25));
        }
        Mono& side = ch == 0 ? out.l : out.r;
        for (size_t i = 0; i < n; ++i)
            side[i] = rumble[i] * env[i] * 2.0f;
        if (crack) {
            // The crack: a tearing burst of broadband clicks, then a sharp bang.
            Mono c(n, 0.0f);
            const double t0 = 0.05;
            for (double t : poissonTimes(r, 0.35, 500))
                addClick(c, t0 + t, r.range(500, 6000), 0.7, r.range(0.2, 0.8) * std::exp(-t / 0.15), 0.0008,
                         r);
            Mono bang = whiteNoise(frames(0.5), r);
            // A 60 ms decay leaves almost nothing by the end of the half second, so the bang needs
            // no fade.
            for (size_t i = 0; i < bang.size(); ++i)
                bang[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / (0.06 * kRate)));
            lowpass(bang, 3000);
            // Shifted by the same 0.05 s as the clicks, which puts the bang just ahead of the
            // first rumble burst.
            for (size_t i = 0; i < bang.size() && i + frames(t0) < n; ++i)
                c[i + frames(t0)] += 1.2f * bang[i];
            for (size_t i = 0; i < n; ++i)
                side[i] += c[i];
        }
        // Echoes from hills: later, softer, duller copies.
        Mono dry(side);
        // Echoes read from the dry copy, taken after the crack was mixed in. Reading from side
        // while writing to it would make echoes of echoes.
        for (int e = 0; e < 3; ++e) {
            const long d = static_cast<long>(r.range(0.3, 1.4) * kRate);
            const double g = r.range(0.25, 0.45);
            Biquad elp;
            elp.lowpass(r.range(150, 400), 0.7);
            for (size_t i = 0; i + d < n; ++i)
                side[i + d] += static_cast<float>(g * elp.process(dry[i]));
        }
    }
    fadeEdges(out.l, 0.02);
    fadeEdges(out.r, 0.02);
    return out;
}

// Variant 0 is a small fire with sparse crackles and small clusters; any other value gives the
// livelier one.
Stereo fire(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    const double crackleRate = variant == 0 ? 3.0 : 9.0;
    for (int ch = 0; ch < 2; ++ch) {
        Mono rumble = brownNoise(n, rng);
        lowpass(rumble, 180);
        Mono hiss = whiteNoise(n, rng);
        highpass(hiss, 2500);
        lowpass(hiss, 9000);
        Wander flicker(rng, 2.0), breath(rng, 0.3);
        Mono c(n, 0.0f);
        // Crackles come in clusters: a pocket of sap or gas bursts and spits a handful of sparks.
        for (double t : poissonTimes(rng, seconds, crackleRate)) {
            const int count = 1 + rng.pick(variant == 0 ? 5 : 12);
            // Drawn once for each cluster, so its sparks share a loudness; the power keeps big
            // bursts rare.
            const double big = std::pow(rng.uni(), 2.0);
            for (int k = 0; k < count; ++k) {
                // Larger clusters spread over more time: 4 sparks fall within 80 ms, 12 within 240
                // ms.
                const double tt = t + rng.range(0.0, 0.08 * count / 4.0);
                addClick(c, tt, rng.range(1200, 7000), rng.range(0.7, 2.0),
                         3.0 * (0.2 + big) * rng.range(0.3, 1.0), rng.range(0.0002, 0.0008), rng);
            }
        }
        // Now and then a log snaps.
        for (double t : poissonTimes(rng, seconds, variant == 0 ? 0.25 : 0.4))
            addClick(c, t, rng.range(600, 1800), 3.0, rng.range(2.0, 4.0), 0.003, rng);
        Mono& side = ch == 0 ? out.l : out.r;
        for (size_t i = 0; i < n; ++i) {
            const double f = 0.8 + 0.2 * flicker.next();
            // Flicker moves only the rumble and breath only the hiss; the crackles keep their full
            // level.
            side[i] =
                static_cast<float>(rumble[i] * 0.3 * f + hiss[i] * 0.03 * (1 + 0.5 * breath.next()) + c[i]);
        }
    }
    return out;
}

} // namespace

// Names must match exactly. An unknown name gives nullptr, so the caller has to test the result
// before calling it.
Model weatherModel(const std::string& name) {
    if (name == "rain") return rain;
    if (name == "hail") return hail;
    if (name == "wind") return wind;
    if (name == "foliage") return foliage;
    if (name == "gust") return gust;
    if (name == "thunder") return thunder;
    if (name == "fire") return fire;
    return nullptr;
}

} // namespace ovalis::content
