// Birds: frequency-modulated chirps with each species' pitch contours and rhythm; owls, doves and loons as
// soft whistled tones; gulls and barn owls as harsh calls.

#include "models.h"

#include <algorithm>

namespace ovalis::content {

namespace {

using Contour = std::function<double(double)>; // pitch in Hz for x in [0, 1] across the syllable

// One syllable: a sine following the contour, with some harmonics and an optional vibrato.
void addSyllable(Mono& out, double t0, double dur, const Contour& pitch, double amp, double harm = 0.1,
                 double vibRate = 0, double vibDepth = 0, double attack = 0.15) {
    const long start = static_cast<long>(t0 * kRate);
    const long n = static_cast<long>(dur * kRate);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const long j = start + i;
        if (j >= static_cast<long>(out.size())) break;
        const double x = static_cast<double>(i) / n;
        const double t = static_cast<double>(i) / kRate;
        const double f = pitch(x) * (1.0 + vibDepth * std::sin(kTwoPi * vibRate * t));
        // The phase is summed from the momentary frequency instead of being computed as f times t,
        // which keeps the wave unbroken while the pitch moves.
        phase += kTwoPi * f / kRate;
        // Rises over the share of the syllable given by attack and falls over the last 30 percent;
        // the square below softens both ends. With attack 0.15, x = 0.075 gives 0.5 and so a gain
        // of 0.25. attack must be above zero, since x starts at 0.
        const double env = std::min(1.0, x / attack) * std::min(1.0, (1.0 - x) / 0.3);
        const double v = std::sin(phase) + harm * std::sin(2 * phase) + harm * 0.5 * std::sin(3 * phase);
        // Samples before the buffer's start are skipped only after the phase has moved on, so the
        // audible part comes in at the right pitch and phase. Adding rather than assigning lets
        // syllables overlap.
        if (j >= 0) out[j] += static_cast<float>(amp * env * env * v);
    }
}

// The ends are captured by value because the returned function outlives this call. sweep(7200,
// 6900) gives 7050 Hz at x = 0.5.
Contour sweep(double a, double b) {
    return [a, b](double x) { return a + (b - a) * x; };
}
// Two straight lines that meet at x = 0.5: arch(4000, 4600, 2500) passes 4300 Hz at 0.25, 4600 at
// 0.5 and 3550 at 0.75.
Contour arch(double a, double peak, double b) {
    return
        [a, peak, b](double x) { return x < 0.5 ? a + (peak - a) * 2 * x : peak + (b - peak) * (2 * x - 1); };
}

// The smaller of the two lengths is taken so that a short buffer is not padded out. The fade has
// to come after the cut, or it would shape an end that is then thrown away.
Mono trimmed(Mono s, double end) {
    s.resize(std::min(s.size(), frames(end)));
    fadeEdges(s, 0.005);
    return s;
}

} // namespace

// Each case writes its notes from t onwards and leaves t at or after the end of its last sound,
// because the final line cuts the buffer at t + 0.1. Numbers without a case of their own, such as
// 9, 10 and 12, sing as larks. Every draw moves rng on, so adding or reordering draws changes the
// rest of the song for a given seed.
Mono birdSong(Rng& rng, int species) {
    // Room for the longest song: a thrush with three-note motifs, each sung three times, ends near
    // 7.3 s. The wheezes are added by direct indexing, without addSyllable's end check, so they
    // depend on this margin.
    Mono s(frames(10.0), 0.0f);
    double t = 0.05;
    switch (species) {
    case 0: { // finch: quick twittering, then a drawn-out nasal wheeze
        const int n = 12 + rng.pick(8);
        for (int k = 0; k < n; ++k, t += rng.range(0.09, 0.13)) {
            const double a = rng.range(3000, 5000), b = a * rng.range(0.7, 1.4);
            addSyllable(s, t, rng.range(0.04, 0.07), sweep(a, b), rng.range(0.6, 1.0));
        }
        // Built in a buffer of its own so that the 70 Hz tremolo does not also chop the twittering
        // already in s.
        Mono wheeze(frames(0.9), 0.0f);
        addSyllable(wheeze, 0, 0.9, sweep(3500, 4200), 0.7, 0.4);
        for (size_t i = 0; i < wheeze.size(); ++i)
            wheeze[i] *= static_cast<float>(0.5 + 0.5 * std::sin(kTwoPi * 70 * i / kRate));
        for (size_t i = 0; i < wheeze.size(); ++i)
            s[frames(t + 0.2) + i] += wheeze[i];
        t += 1.2;
        break;
    }
    case 1: { // blue tit: two thin high notes and a trill
        for (int k = 0; k < 2; ++k, t += 0.22)
            addSyllable(s, t, 0.1, sweep(7200, 6900), 0.8);
        for (int k = 0; k < 8; ++k, t += 0.075)
            addSyllable(s, t, 0.045, sweep(4600, 3100), 1.0, 0.2);
        break;
    }
    case 2:
    case 3:
    case 8: { // starlings: whistles, clicks, rattles and wheezes in any order
        // len limits when the last figure may start, not when it ends; one begun just before it
        // still plays in full.
        const double len = rng.range(3.0, 4.5);
        while (t < len) {
            // Species 8 draws from 0 to 2 and so never reaches the default case, the wheeze.
            switch (rng.pick(species == 8 ? 3 : 4)) {
            case 0: { // sliding whistle
                const double d = rng.range(0.15, 0.4);
                addSyllable(s, t, d, sweep(rng.range(2000, 6000), rng.range(2000, 6000)), 0.8, 0.05);
                t += d + 0.05;
                break;
            }
            case 1: { // clicks
                for (int k = 0; k < 4; ++k)
                    addClick(s, t + k * 0.03, rng.range(2000, 5000), 2, 0.8, 0.0005, rng);
                t += 0.18;
                break;
            }
            case 2: { // rattle
                // One pitch is drawn for the whole rattle; drawn inside the loop, it would turn
                // the eight strokes into unrelated notes. The strokes last 18 ms at 25 ms steps,
                // which leaves 7 ms between them.
                const double f = rng.range(2500, 4000);
                for (int k = 0; k < 8; ++k)
                    addSyllable(s, t + k * 0.025, 0.018, sweep(f, f * 0.8), 0.7, 0.5);
                t += 0.25;
                break;
            }
            default: { // wheeze
                Mono w = whiteNoise(frames(0.3), rng);
                bandpass(w, rng.range(3000, 5000), 4);
                for (size_t i = 0; i < w.size(); ++i)
                    s[frames(t) + i] += 1.5f * w[i] * static_cast<float>(hump(double(i) / kRate, 0.3));
                t += 0.35;
                break;
            }
            }
            t += rng.range(0.02, 0.12);
        }
        break;
    }
    case 4: { // robin: liquid phrases of varied notes
        for (int phrase = 0; phrase < 2; ++phrase) {
            const int n = 6 + rng.pick(5);
            for (int k = 0; k < n; ++k) {
                const double d = rng.range(0.03, 0.12);
                const double a = rng.range(2500, 7000), b = rng.range(2500, 7000);
                // When the vibrato rate comes out as 0, the sine in addSyllable stays at 0 and the
                // depth of 0.05 has no effect.
                addSyllable(s, t, d, rng.chance(0.5) ? sweep(a, b) : arch(a, rng.range(3000, 7500), b),
                            rng.range(0.5, 1.0), 0.05, rng.chance(0.3) ? 40 : 0, 0.05);
                t += d + rng.range(0.01, 0.05);
            }
            t += rng.range(0.8, 1.2);
        }
        break;
    }
    case 5: { // chaffinch: a descending, quickening trill and the flourish at its end
        for (int k = 0; k < 5; ++k, t += 0.12)
            addSyllable(s, t, 0.07, sweep(6200 - 100 * k, 5200 - 100 * k), 0.8);
        for (int k = 0; k < 5; ++k, t += 0.085)
            addSyllable(s, t, 0.05, sweep(4800, 3600), 0.9, 0.1);
        addSyllable(s, t, 0.12, sweep(5200, 2600), 1.0, 0.1);
        addSyllable(s, t + 0.14, 0.1, sweep(2600, 4200), 0.9);
        addSyllable(s, t + 0.26, 0.16, arch(4000, 4600, 2500), 0.9);
        // The flourish's three notes are placed relative to a fixed t and the last ends 0.42 s
        // after it, so 0.5 clears them all.
        t += 0.5;
        break;
    }
    case 6: { // sparrow: repeated harsh cheeps
        const int n = 6 + rng.pick(4);
        for (int k = 0; k < n; ++k, t += rng.range(0.25, 0.45))
            addSyllable(s, t, 0.12, arch(3300, rng.range(4300, 4800), 3200), 1.0, 0.5);
        break;
    }
    case 7: { // song thrush: each motif repeated two or three times
        for (int m = 0; m < 3; ++m) {
            const int notes = 2 + rng.pick(2);
            // Pitch and length pairs are drawn once and then replayed, which is what makes the
            // repeats match.
            std::vector<std::pair<double, double>> motif;
            for (int k = 0; k < notes; ++k)
                motif.emplace_back(rng.range(1800, 5000), rng.range(0.06, 0.15));
            const int reps = 2 + rng.pick(2);
            for (int r = 0; r < reps; ++r) {
                for (auto [f, d] : motif) {
                    addSyllable(s, t, d, sweep(f, f * 0.92), 0.9, 0.1);
                    t += d + 0.04;
                }
                t += 0.12;
            }
            t += 0.35;
        }
        break;
    }
    case 11: { // kingfisher: shrill, piercing whistles
        const int n = 4 + rng.pick(3);
        for (int k = 0; k < n; ++k, t += rng.range(0.28, 0.4))
            addSyllable(s, t, 0.15, sweep(7400, 6600), 1.0, 0.05);
        break;
    }
    default: { // larks: a long outpouring of warbles and trills
        // Species 10 sings lower and for a shorter time; species 12 keeps the longer song but has
        // its warbled notes cut to 0.8 of their length.
        const double len = species == 10 ? 5.5 : 7.0;
        const double lo = species == 10 ? 2200 : 2800, hi = species == 10 ? 5000 : 6500;
        while (t < len) {
            if (rng.chance(0.25)) {
                const double f = rng.range(lo, hi);
                for (int k = 0; k < 6; ++k, t += 0.03)
                    addSyllable(s, t, 0.022, sweep(f, f * 1.15), 0.7);
            } else {
                const double d = rng.range(0.03, 0.09) * (species == 12 ? 0.8 : 1.0);
                addSyllable(s, t, d, sweep(rng.range(lo, hi), rng.range(lo, hi)), rng.range(0.5, 1.0), 0.05);
                t += d + rng.range(0.005, 0.03);
            }
        }
        break;
    }
    }
    return trimmed(std::move(s), t + 0.1);
}

// pitch scales only the voice's fundamental; the formants stay put, so calls at different pitches
// keep the same colour. The longest call has six laughs and lasts 0.45 + 6 * 0.22 + 0.2 = 1.97 s.
Mono gullCall(Rng& rng, double pitch) {
    // A long "kyow" and a few laughing "ha"s: a harsh voice through open formants.
    const int notes = 3 + rng.pick(4);
    const size_t n = frames(0.45 + notes * 0.22 + 0.2);
    std::vector<float> f0(n, 0.0f);
    std::vector<float> amp(n, 0.0f);
    auto note = [&](double t0, double dur, double a, double b) {
        for (size_t i = frames(t0); i < frames(t0 + dur) && i < n; ++i) {
            const double x = (static_cast<double>(i) / kRate - t0) / dur;
            // A quarter sine moves quickly at first and then levels off: going from 650 to 900, it
            // is already at about 827 halfway.
            f0[i] = static_cast<float>(pitch * (a + (b - a) * std::sin(kPi * 0.5 * x)));
            amp[i] = static_cast<float>(hump(x, 1.0, 0.25));
        }
    };
    note(0.0, 0.4, 650, 900);
    for (int k = 0; k < notes; ++k)
        note(0.45 + k * 0.22, 0.16, 820, 700);
    // Samples outside the notes still hold 0. They get a plain pitch so that glottal is not handed
    // a zero frequency, and amp, being 0 there, keeps them silent.
    for (auto& f : f0)
        if (f == 0) f = static_cast<float>(600 * pitch);
    Mono src = glottal(f0, 0.25, 5000, rng);
    for (size_t i = 0; i < n; ++i)
        src[i] *= amp[i];
    return formants(src, {{1100, 4, 0}, {2300, 5, -3}, {3500, 5, -8}},
                    {{1100, 4, 0}, {2300, 5, -3}, {3500, 5, -8}}, [](double) { return 0.0; });
}

namespace {

Stereo song(Rng& rng, int variant, double) {
    return placeInRoom(birdSong(rng, variant), rng, 1.2, 0.8, 0.2);
}

Stereo screech(Rng& rng, int variant, double) {
    // Barn owl: a long, harsh, hissing scream.
    const int count = variant == 0 ? 1 : 2;
    Mono s(frames(count * 2.2 + 0.3), 0.0f);
    for (int c = 0; c < count; ++c) {
        const double len = variant == 0 ? 1.8 : 1.2;
        const size_t n = frames(len);
        Mono noise = whiteNoise(n, rng);
        Svf a, b, d;
        Wander rough(rng, 50), glide(rng, 1.5);
        const size_t at = frames(0.1 + c * 1.8);
        for (size_t i = 0; i < n; ++i) {
            const double g = 1.0 + 0.08 * glide.next();
            // glide moves on with every sample, but the filters are retuned only on every
            // sixteenth. Starting at i = 0 sets them before their first sample.
            if (i % 16 == 0) {
                a.set(2800 * g, 4);
                b.set(4600 * g, 5);
                d.set(7200 * g, 5);
            }
            const double v =
                a.process(noise[i]).bp + 0.7 * b.process(noise[i]).bp + 0.4 * d.process(noise[i]).bp;
            const double env =
                std::min({1.0, static_cast<double>(i) / (0.12 * kRate), (len - double(i) / kRate) / 0.5});
            s[at + i] += static_cast<float>(v * env * (0.7 + 0.3 * rough.next()) * 2.0);
        }
    }
    return placeInRoom(std::move(s), rng, 2.0, 1.5, 0.3);
}

Stereo hoot(Rng& rng, int variant, double) {
    Mono s(frames(7.0), 0.0f);
    double t = 0.1;
    auto tone = [&](double at, double dur, const Contour& c, double vib) {
        addSyllable(s, at, dur, c, 1.0, 0.12, vib > 0 ? 9.0 : 0, vib, 0.25);
        Mono breath = whiteNoise(frames(dur), rng);
        bandpass(breath, c(0.5), 6);
        for (size_t i = 0; i < breath.size(); ++i)
            s[frames(at) + i] += 0.4f * breath[i] * static_cast<float>(hump(double(i) / kRate, dur));
    };
    if (variant == 0) { // tawny owl: "hoo-oo" ... "hu, hu-hu-huuuuu"
        tone(t, 0.7, arch(780, 820, 740), 0);
        t += 2.2;
        tone(t, 0.12, sweep(760, 760), 0);
        t += 0.35;
        for (int k = 0; k < 3; ++k, t += 0.17)
            tone(t, 0.1, sweep(800, 780), 0);
        tone(t, 1.2, sweep(800, 720), 0.03);
        t += 1.3;
    } else { // long-eared owl: low, spaced "oo"s
        for (int k = 0; k < 3; ++k, t += 2.0)
            tone(t, 0.4, arch(370, 400, 360), 0);
        // The loop leaves t at 6.1, 2 s after the last call began at 4.1. Stepping back to 4.6
        // keeps a short tail after that call ends at 4.5 and drops the silence.
        t -= 1.5;
    }
    s.resize(frames(t + 0.2));
    return placeInRoom(std::move(s), rng, 2.5, 2.0, 0.35);
}

Stereo wings(Rng& rng, int variant, double) {
    const int flaps = variant == 0 ? 10 : 7;
    Mono s(frames(3.0), 0.0f);
    double t = 0.05, gap = variant == 0 ? 0.11 : 0.16;
    for (int k = 0; k < flaps; ++k) {
        const double a = 1.0 - 0.05 * k;
        Mono f = pinkNoise(frames(0.09), rng);
        lowpass(f, variant == 0 ? 1500 : 1000);
        for (size_t i = 0; i < f.size(); ++i)
            s[frames(t) + i] += static_cast<float>(a * 2.0 * f[i] * hump(double(i) / kRate, 0.09, 0.3));
        if (variant == 1 && k < 2)
            addClick(s, t, 1200, 1.0, 1.0, 0.002, rng); // the wing clap of a pigeon taking off
        // The jitter applies to this step alone, while gap itself grows 5 percent a flap, so the
        // beat slows steadily instead of drifting at random.
        t += gap * rng.range(0.9, 1.1);
        gap *= 1.05;
    }
    s.resize(frames(t + 0.2));
    return placeInRoom(std::move(s), rng, 1.0, 0.5, 0.15);
}

Stereo dove(Rng& rng, int variant, double) {
    // Seven seconds hold the longest case, three collared dove phrases of 1.5 s with 0.6 s after
    // each, which ends at 6.4 s.
    Mono s(frames(7.0), 0.0f);
    double t = 0.1;
    const int reps = 2 + (variant == 1);
    for (int r = 0; r < reps; ++r) {
        if (variant == 2) { // wood pigeon: "coo-COO-coo, coo-coo"
            const double d[5] = {0.3, 0.5, 0.3, 0.25, 0.3};
            const double f[5] = {420, 460, 410, 420, 400};
            for (int k = 0; k < 5; ++k) {
                addSyllable(s, t, d[k], arch(f[k] * 0.95, f[k], f[k] * 0.93), 1.0, 0.25, 0, 0, 0.3);
                t += d[k] + (k == 2 ? 0.25 : 0.08);
            }
        } else { // collared dove: "coo-COOO-coo"
            const double base = variant == 0 ? 500 : 540;
            addSyllable(s, t, 0.25, sweep(base, base * 0.97), 0.8, 0.25, 0, 0, 0.3);
            addSyllable(s, t + 0.33, 0.6, arch(base * 1.06, base * 1.08, base * 0.95), 1.0, 0.25, 0, 0, 0.2);
            addSyllable(s, t + 1.05, 0.35, sweep(base * 0.9, base * 0.86), 0.8, 0.25, 0, 0, 0.3);
            t += 1.5;
        }
        t += 0.6;
    }
    lowpass(s, 2500);
    s.resize(frames(t));
    return placeInRoom(std::move(s), rng, 1.5, 1.0, 0.25);
}

Stereo gull(Rng& rng, int variant, double) {
    if (variant == 0) return placeInRoom(gullCall(rng, 1.0), rng, 2.0, 1.2, 0.25);
    // Several gulls calling over each other.
    const int birds = variant == 1 ? 3 : 4;
    Stereo out(frames(5.0));
    for (int b = 0; b < birds; ++b) {
        Mono c = gullCall(rng, rng.range(0.85, 1.2));
        fadeEdges(c, 0.005);
        out.addMono(c, rng.range(-0.8, 0.8), rng.range(0.5, 1.0),
                    static_cast<long>(rng.range(0.0, 2.5) * kRate));
    }
    // The room is added once to the finished mix, so the birds share one space. The fades come
    // afterwards so that they also cover the echoes at the buffer's end.
    addRoom(out, 2.0, 1.2, 0.5, 0.25, rng.next());
    fadeEdges(out.l, 0.05);
    fadeEdges(out.r, 0.05);
    return out;
}

Stereo loon(Rng& rng, int variant, double) {
    Mono s(frames(6.0), 0.0f);
    double t = 0.1;
    if (variant == 0) { // the wail: a slow glide up and a long held note
        addSyllable(s, t, 1.2, sweep(620, 940), 1.0, 0.3, 0, 0, 0.3);
        addSyllable(s, t + 1.2, 1.4, sweep(940, 920), 1.0, 0.3, 5, 0.01, 0.05);
        addSyllable(s, t + 2.7, 1.3, sweep(1120, 1060), 0.9, 0.3, 5, 0.015, 0.15);
        t += 4.2;
    } else if (variant == 1) { // the tremolo: a quavering laugh
        const size_t at = frames(t);
        Mono q(frames(2.2), 0.0f);
        addSyllable(q, 0, 2.2, arch(880, 1000, 900), 1.0, 0.3, 0, 0, 0.05);
        // The gain swings between 0.1 and 1.0, 8.5 times a second, so the voice dips without ever
        // falling silent.
        for (size_t i = 0; i < q.size(); ++i)
            s[at + i] += q[i] * static_cast<float>(0.55 + 0.45 * std::sin(kTwoPi * 8.5 * i / kRate));
        t += 2.4;
    } else { // the yodel: rising, then repeated undulating phrases
        addSyllable(s, t, 0.8, sweep(700, 1050), 1.0, 0.3, 0, 0, 0.3);
        t += 0.85;
        for (int k = 0; k < 3; ++k, t += 0.6) {
            addSyllable(s, t, 0.3, sweep(1150, 1000), 1.0, 0.3);
            addSyllable(s, t + 0.3, 0.25, sweep(1000, 1150), 0.9, 0.3);
        }
    }
    s.resize(frames(t + 0.1));
    return placeInRoom(std::move(s), rng, 3.5, 2.5, 0.45);
}

} // namespace

// An unknown name gives nullptr rather than an error: findModel asks each family in turn and takes
// the first answer, so a name should belong to one family only.
Model birdModel(const std::string& name) {
    if (name == "song") return song;
    if (name == "screech") return screech;
    if (name == "hoot") return hoot;
    if (name == "wings") return wings;
    if (name == "dove") return dove;
    if (name == "gull") return gull;
    if (name == "loon") return loon;
    return nullptr;
}

} // namespace ovalis::content
