// Composite scenes (forests, meadow, lake, jungles, rainforest), the binaural tones and the alarm.

#include "catalog.h"
#include "models.h"

#include <algorithm>

namespace ovalis::content {

Model weatherModel(const std::string& name);
Model waterModel(const std::string& name);
Model insectModel(const std::string& name);
Model birdModel(const std::string& name);
Model animalModel(const std::string& name);

namespace {

// A whistled call: frequency and loudness given per syllable as (start Hz, end Hz, seconds, gap after).
struct Note {
    double from, to, dur, gap;
};
Mono whistle(const std::vector<Note>& notes, double harm) {
    double total = 0.05;
    for (const Note& n : notes)
        total += n.dur + n.gap;
    Mono s(frames(total + 0.05), 0.0f);
    double t = 0.02;
    for (const Note& n : notes) {
        const size_t len = frames(n.dur);
        std::vector<float> f(len), a(len);
        for (size_t i = 0; i < len; ++i) {
            const double x = static_cast<double>(i) / len;
            f[i] = static_cast<float>(n.from + (n.to - n.from) * x);
            a[i] = static_cast<float>(hump(x, 1.0, 0.3));
        }
        addFmTone(s, static_cast<long>(t * kRate), f, a, 2.0, harm);
        t += n.dur + n.gap;
    }
    return s;
}

// Calls of tropical birds that the songbird set has no place for.
Mono tropicalCall(Rng& rng, int kind) {
    switch (kind) {
    case 0: { // a descending series of clear whistles
        std::vector<Note> notes;
        double f = rng.range(2200, 3200);
        for (int k = 0; k < 6; ++k, f *= 0.92)
            notes.push_back({f, f * 0.97, 0.12, 0.1});
        return whistle(notes, 0.1);
    }
    case 1: { // koel: "ku-oo", rising with each repeat
        std::vector<Note> notes;
        double f = rng.range(700, 850);
        for (int k = 0; k < 4; ++k, f *= 1.08) {
            notes.push_back({f * 0.9, f, 0.18, 0.02});
            notes.push_back({f * 1.25, f * 1.3, 0.3, 0.45});
        }
        return whistle(notes, 0.2);
    }
    case 2: { // peafowl: a loud, nasal wail
        std::vector<float> f0(frames(0.8));
        for (size_t i = 0; i < f0.size(); ++i)
            f0[i] = static_cast<float>(650 + 250 * std::sin(kPi * i / f0.size()));
        Mono src = glottal(f0, 0.3, 5000, rng);
        Mono s = formants(src, {{900, 4, 0}, {2000, 5, -2}}, {{1100, 4, 0}, {2300, 5, -2}},
                          [](double t) { return t / 0.8; });
        for (size_t i = 0; i < s.size(); ++i)
            s[i] *= static_cast<float>(hump(double(i) / kRate, 0.8, 0.2));
        return s;
    }
    default: { // hornbill-like honks, deep and hollow
        std::vector<Note> notes;
        const double f = rng.range(380, 500);
        for (int k = 0; k < 4; ++k)
            notes.push_back({f, f * 0.9, 0.15, 0.25});
        return whistle(notes, 1.2);
    }
    }
}

Mono drumming(Rng& rng) {
    // A woodpecker: a burst of fast knocks on hollow wood, slowing slightly.
    Mono s(frames(1.2), 0.0f);
    double t = 0.02, gap = 1.0 / 17;
    for (int k = 0; k < 16; ++k, t += gap, gap *= 1.01)
        addClick(s, t, 900, 6, 1.0 - 0.03 * k, 0.001, rng);
    return s;
}

Stereo scene(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    auto breeze = [&](double low, double high, double gain, double leaves, double centre) {
        for (int side = 0; side < 2; ++side) {
            std::vector<float> strength;
            Mono bed = windBed(rng, n, {low, high, 0.7, 0.08, 0.7, 0.0, 0.3}, &strength);
            out.addMono(bed, side ? 0.6 : -0.6, gain);
            if (leaves > 0) out.addMono(rustle(rng, strength, 1200, centre, 0.8), side ? -0.3 : 0.3, leaves);
        }
    };
    auto birds = [&](double rate, double gain, double distance, std::vector<int> species) {
        scatter(out, rng, rate, gain, distance,
                [species](Rng& r) { return birdSong(r, species[r.pick(int(species.size()))]); });
    };
    switch (variant) {
    case 0: // pine forest: the hiss of wind in needles, a few birds, a woodpecker
        breeze(250, 900, 0.15, 0.12, 6000);
        birds(0.3, 0.6, 0.4, {4, 7, 1});
        scatter(out, rng, 0.05, 0.4, 0.4, drumming);
        addRoom(out, 2.5, 1.8, 0.6, 0.3, rng.next());
        break;
    case 1: // woodland birds: a chorus of songbirds in a light breeze
        breeze(150, 500, 0.05, 0.05, 4000);
        birds(0.9, 0.5, 0.3, {4, 5, 1, 7, 0, 6});
        birds(0.5, 0.3, 0.7, {4, 5, 7});
        addRoom(out, 2.0, 1.2, 0.6, 0.25, rng.next());
        break;
    case 2: { // country meadow: skylarks overhead, grasshoppers, a breeze over the grass
        breeze(200, 700, 0.07, 0.06, 5000);
        birds(0.35, 0.6, 0.3, {12, 9, 10});
        for (int k = 0; k < 4; ++k)
            out.addMono(cricketTrack(rng, n, rng.range(5000, 7500), rng.range(1.0, 2.5), 4, 30),
                        rng.range(-0.8, 0.8), 0.05);
        addRoom(out, 1.0, 0.5, 0.6, 0.1, rng.next());
        break;
    }
    case 3: { // country lake: water at the reeds, frogs, birds across the water
        out.addMono(lapping(rng, n, 1.2, 700), -0.4, 0.5);
        out.addMono(lapping(rng, n, 1.0, 850), 0.4, 0.45);
        breeze(150, 500, 0.05, 0.0, 0);
        scatter(out, rng, 0.2, 0.35, 0.3, [](Rng& r) { return frogCall(r, r.pick(3)); });
        birds(0.3, 0.3, 0.5, {4, 6, 11});
        addRoom(out, 3.0, 1.5, 0.6, 0.3, rng.next());
        break;
    }
    case 4:   // African jungle: pulsing insects, strange calls echoing under the canopy
    case 5: { // Indian jungle: shrill cicadas, koels and peafowl
        const bool india = variant == 5;
        for (int k = 0; k < 3; ++k) {
            std::vector<float> env(n);
            Wander w(rng, 0.1);
            const double rate = rng.range(1.5, 3.0);
            for (size_t i = 0; i < n; ++i)
                env[i] = static_cast<float>(
                    india ? 0.7 + 0.3 * w.next()
                          : 0.5 + 0.5 * std::max(0.0, std::sin(kTwoPi * rate * i / kRate)) *
                                      (0.6 + 0.4 * w.next()));
            out.addMono(cicadaTrack(rng, env, india ? rng.range(6000, 7000) : rng.range(3500, 5000),
                                    rng.range(120, 220)),
                        rng.range(-0.8, 0.8), 0.04);
        }
        for (int k = 0; k < 4; ++k)
            out.addMono(cricketTrack(rng, n, rng.range(3500, 5500), rng.range(1.5, 3), 3, 35),
                        rng.range(-0.9, 0.9), 0.06);
        scatter(out, rng, 0.3, 0.6, 0.3,
                [india](Rng& r) { return tropicalCall(r, india ? 1 + r.pick(2) : (r.chance(0.5) ? 0 : 3)); });
        birds(0.25, 0.25, 0.5, {4, 6, 11});
        breeze(120, 400, 0.04, 0.03, 3500);
        addRoom(out, 3.0, 2.2, 0.6, 0.35, rng.next());
        break;
    }
    default: { // rainforest: drips from the canopy, frogs and insects in the wet
        for (int side = 0; side < 2; ++side) {
            Mono drip(n, 0.0f);
            for (double t : poissonTimes(rng, seconds, 25)) {
                const double a = std::pow(rng.uni(), 2.0);
                addClick(drip, t, rng.range(800, 3000), 2.0, a, 0.001, rng);
                if (rng.chance(0.4)) addBubble(drip, t, rng.range(600, 2000), a * 0.5, 0.15, rng);
            }
            Mono hiss = pinkNoise(n, rng);
            highpass(hiss, 800);
            for (size_t i = 0; i < n; ++i)
                drip[i] += 0.1f * hiss[i];
            out.addMono(drip, side ? 0.7 : -0.7, 0.5);
        }
        scatter(out, rng, 1.5, 0.3, 0.3, [](Rng& r) { return frogCall(r, 3 + r.pick(2)); });
        for (int k = 0; k < 3; ++k)
            out.addMono(cricketTrack(rng, n, rng.range(4000, 6000), rng.range(1.5, 3), 3, 35),
                        rng.range(-0.9, 0.9), 0.05);
        scatter(out, rng, 0.12, 0.3, 0.5, [](Rng& r) { return tropicalCall(r, r.pick(4)); });
        addRoom(out, 3.0, 2.0, 0.6, 0.35, rng.next());
        break;
    }
    }
    return out;
}

// Binaural beats: a pure carrier in each ear, the right one higher by the band's beat frequency. Every
// frequency is a whole number of cycles over the loop, so the loop joins without a seam.
Stereo binaural(Rng&, int variant, double) {
    static const double beats[16] = {8.0,  9.5,  11.0, 12.5, // alpha
                                     14.0, 18.0, 22.0, 26.0, // beta
                                     4.5,  5.5,  6.5,  7.5,  // theta
                                     1.0,  1.8,  2.6,  3.4}; // delta
    const double left = 200.0, right = left + beats[variant];
    const size_t n = frames(kToneSeconds);
    Stereo out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        out.l[i] = static_cast<float>(std::sin(kTwoPi * std::fmod(left * t, 1.0)));
        out.r[i] = static_cast<float>(std::sin(kTwoPi * std::fmod(right * t, 1.0)));
    }
    return out;
}

// The alarm: soft bells climbing a pentatonic scale, twice, the second time answered from above.
Stereo alarm(Rng& rng, int, double) {
    const double notes[] = {523.25, 659.25, 783.99, 1046.5, 880.0, 783.99, 1046.5, 1318.5};
    const double len = 6.0;
    Stereo out(frames(len));
    for (int k = 0; k < 8; ++k) {
        const double t0 = 0.05 + k * 0.32 + (k >= 4 ? 0.6 : 0.0);
        const double dur = len - t0 - 0.05;
        const size_t m = frames(dur);
        std::vector<float> f(m, static_cast<float>(notes[k])), a(m);
        Mono s(m, 0.0f);
        for (size_t i = 0; i < m; ++i) {
            const double t = static_cast<double>(i) / kRate;
            a[i] = static_cast<float>(std::min(1.0, t / 0.004) * std::exp(-t / 0.9) *
                                      std::min(1.0, (dur - t) / 0.3));
        }
        addFmTone(s, 0, f, a, 3.5, 1.2);
        out.addMono(s, (k % 2 ? 0.3 : -0.3), 1.0, static_cast<long>(t0 * kRate));
    }
    addRoom(out, 1.2, 1.0, 0.5, 0.2, rng.next());
    fadeEdges(out.l, 0.05);
    fadeEdges(out.r, 0.05);
    return out;
}

} // namespace

Model findModel(const std::string& name) {
    if (name == "scene") return scene;
    if (name == "binaural") return binaural;
    if (name == "alarm") return alarm;
    for (auto family : {weatherModel, waterModel, insectModel, birdModel, animalModel})
        if (Model m = family(name)) return m;
    return nullptr;
}

} // namespace ovalis::content
