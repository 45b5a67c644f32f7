// Insects, lizards and frogs: pulse trains at their carrier frequencies, buzzing wings, pulsed formants.

#include "models.h"

#include <algorithm>

namespace ovalis::content {

namespace {

// One stridulation pulse: a short sine burst at the carrier, falling slightly in pitch as the file scrapes.
void addPulse(Mono& out, double t0, double dur, double freq, double amp, double noise, Rng& rng) {
    const long start = static_cast<long>(t0 * kRate);
    const long n = static_cast<long>(dur * kRate);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        const long j = start + i;
        if (j < 0) continue;
        if (j >= static_cast<long>(out.size())) break;
        const double x = static_cast<double>(i) / n;
        phase += kTwoPi * freq * (1.0 - 0.03 * x) / kRate;
        const double env = std::sin(kPi * x);
        // noise crossfades from a pure tone at 0 to pure noise at 1. The squared half sine starts
        // and ends at zero, so even very short pulses have soft edges, and adding lets pulses
        // overlap.
        out[j] += static_cast<float>(amp * env * env * ((1 - noise) * std::sin(phase) + noise * rng.sym()));
    }
}

// The lowest of the three lines wins, so a track shorter than attack plus release never reaches 1.
// For 5 s with attack 0.3 and release 1.0, it holds 1 from 0.3 to 4.0 s. Both times must be above
// zero.
Mono envelopeTrack(size_t n, double attack, double release) {
    Mono e(n);
    const double len = static_cast<double>(n) / kRate;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        e[i] = static_cast<float>(std::min({1.0, t / attack, (len - t) / release}));
    }
    return e;
}

} // namespace

// chirpRate counts chirps a second, and each chirp is a run of pulses. With one pulse per chirp
// and equal rates, as in the calls with 45, 1, 45, the chirps merge into an even trill. For
// separate chirps, pulses / pulseRate has to stay below 0.9 / chirpRate: five pulses at 25 a
// second take 0.2 s, against 0.3 s for three chirps a second.
Mono cricketTrack(Rng& rng, size_t n, double freq, double chirpRate, int pulses, double pulseRate) {
    Mono out(n, 0.0f);
    const double seconds = static_cast<double>(n) / kRate;
    // A random start within the first chirp period keeps insects that are mixed together from
    // beginning in step.
    double t = rng.uni() / chirpRate;
    while (t < seconds) {
        // Each pulse fills 0.6 of its slot, which at 30 pulses a second is 20 ms of sound and 13
        // ms of silence.
        for (int k = 0; k < pulses; ++k)
            addPulse(out, t + k / pulseRate, 0.6 / pulseRate, freq * rng.range(0.995, 1.005), 1.0, 0.05, rng);
        t += (1.0 / chirpRate) * rng.range(0.9, 1.1);
    }
    return out;
}

// The envelope sets the output's length as well as its loudness, so the caller shapes the song and
// this adds the pulses and the pitch.
Mono cicadaTrack(Rng& rng, const std::vector<float>& envelope, double freq, double pulseRate) {
    const size_t n = envelope.size();
    Mono noise = whiteNoise(n, rng);
    Svf band;
    band.set(freq, 10.0);
    Mono out(n);
    double pulsePhase = 0, tonePhase = 0;
    for (size_t i = 0; i < n; ++i) {
        pulsePhase += pulseRate * (1.0 + 0.02 * std::sin(i * 0.0003)) / kRate;
        // Wrapping to below 1 restarts the decay that follows: the click is about 1 at the start
        // of each pulse and exp(-4), about 0.018, by its end.
        pulsePhase -= std::floor(pulsePhase);
        tonePhase += kTwoPi * freq / kRate;
        // Each tymbal buckle gives a sharp click that rings at the body's resonance.
        const double click = std::exp(-pulsePhase * 4.0);
        const double tone = std::sin(tonePhase) * 0.8 + band.process(noise[i]).bp * 1.0;
        out[i] = static_cast<float>(envelope[i] * click * tone);
    }
    return out;
}

namespace {

Stereo crickets(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    const int count = variant == 0 ? 7 : 9;
    for (int k = 0; k < count; ++k) {
        const double freq = variant == 0 ? rng.range(4200, 5000) : rng.range(3600, 7000);
        const double dist = rng.uni();
        Mono c = cricketTrack(rng, n, freq, rng.range(1.2, 3.0), 3 + rng.pick(3), rng.range(25, 40));
        out.addMono(c, rng.range(-0.9, 0.9), 0.25 * (1.0 - 0.7 * dist));
    }
    // A tree cricket trilling on and on in the background.
    Mono trill = cricketTrack(rng, n, variant == 0 ? 2900 : 3300, 45, 1, 45);
    out.addMono(trill, rng.range(-0.5, 0.5), 0.08);
    if (variant == 1) {
        // Grasshoppers' rasps in the daytime grass.
        for (int k = 0; k < 3; ++k) {
            Mono rasp(n, 0.0f);
            // Each rasp is 20 pulses 50 ms apart, about a second long. It may overlap another or
            // pass the end, where addPulse drops the rest.
            for (double t : poissonTimes(rng, seconds, 0.4))
                for (int p = 0; p < 20; ++p)
                    addPulse(rasp, t + p * 0.05, 0.03, rng.range(7000, 11000), 0.6, 0.9, rng);
            out.addMono(rasp, rng.range(-0.8, 0.8), 0.15);
        }
    }
    // The night (or the field) itself: very quiet air.
    Mono air = pinkNoise(n, rng);
    lowpass(air, 1200);
    out.addMono(air, 0.0, 0.03);
    addRoom(out, 1.2, variant == 0 ? 1.5 : 0.6, 0.6, 0.2, rng.next());
    return out;
}

Stereo cicadas(Rng& rng, int variant, double seconds) {
    const size_t n = frames(seconds);
    Stereo out(n);
    const int count = variant == 0 ? 4 : 5;
    for (int k = 0; k < count; ++k) {
        std::vector<float> env(n);
        Wander w(rng, 0.1);
        // All four are drawn whatever the variant, though the unbroken Indian song uses none of
        // them. offset gives each insect its own place in the cycle; fmod below accepts it even
        // when it is longer than a phrase.
        const double phrase = rng.range(0.45, 0.7), duty = rng.range(0.5, 0.7), swell = rng.range(6, 11),
                     offset = rng.uni() * swell;
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double e;
            if (variant == 0) // Indian: a shrill, unbroken song that wavers
                e = 0.8 + 0.2 * w.next();
            else if (variant == 1) { // African: rhythmic pulsing phrases
                // With a phrase of 0.5 s and a duty of 0.6, each phrase sounds for 0.3 s and rests
                // for 0.2 s. The square root gives the sound steep edges and a broad top.
                const double x = std::fmod(t + offset, phrase) / phrase;
                e = x < duty ? std::pow(std::sin(kPi * x / duty), 0.5) : 0.0;
                e *= 0.7 + 0.3 * w.next();
            } else { // Western: long swells that rise and fade
                const double x = std::fmod(t + offset, swell) / swell;
                // Squaring does the reverse: a quarter of the way in, the sine is 0.71 but the
                // loudness 0.5, so the swell lingers near silence.
                e = std::pow(std::sin(kPi * x), 2.0) * (0.8 + 0.2 * w.next());
            }
            env[i] = static_cast<float>(e);
        }
        const double freq = variant == 0   ? rng.range(6000, 7000)
                            : variant == 1 ? rng.range(4200, 5200)
                                           : rng.range(5000, 6200);
        const double pulses = variant == 0   ? rng.range(180, 240)
                              : variant == 1 ? rng.range(90, 140)
                                             : rng.range(110, 160);
        out.addMono(cicadaTrack(rng, env, freq, pulses), rng.range(-0.8, 0.8), 0.3 * rng.range(0.5, 1.0));
    }
    Mono air = pinkNoise(n, rng);
    lowpass(air, 2000);
    out.addMono(air, 0.0, 0.04);
    addRoom(out, 1.5, 0.8, 0.5, 0.15, rng.next());
    return out;
}

Stereo cicadaCall(Rng& rng, int variant, double) {
    struct P {
        double len, freq, pulses, attack, release;
        bool pulsed;
    };
    static const P params[5] = {{5.0, 4600, 120, 0.3, 1.0, true},
                                {6.0, 5400, 150, 2.0, 2.5, false},
                                {4.0, 7200, 90, 0.8, 1.2, false},
                                {5.0, 6500, 210, 0.5, 1.5, false},
                                {4.5, 3900, 80, 1.0, 1.5, true}};
    // variant indexes the table directly and so has to be 0 to 4.
    const P& p = params[variant];
    const size_t n = frames(p.len * rng.range(0.9, 1.1));
    Mono env = envelopeTrack(n, p.attack, p.release);
    // The comparison yields 0 or 1, so the gain jumps between 0.2 and 1.0, 2.2 times a second. The
    // threshold of -0.2 keeps it high for about 56 percent of each cycle.
    if (p.pulsed)
        for (size_t i = 0; i < n; ++i)
            env[i] *= static_cast<float>(0.2 + 0.8 * (std::sin(kTwoPi * 2.2 * i / kRate) > -0.2));
    Mono s = cicadaTrack(rng, env, p.freq, p.pulses);
    lowpass(s, 12000);
    Stereo out(n);
    out.addMono(s, rng.range(-0.3, 0.3));
    addRoom(out, 1.0, 0.6, 0.5, 0.15, rng.next());
    fadeEdges(out.l, 0.02);
    fadeEdges(out.r, 0.02);
    return out;
}

// Crickets, katydids and the like heard on their own.
Stereo chirper(Rng& rng, int variant, double) {
    // s starts empty, so each case has to size it before adding pulses; addPulse writes nothing
    // past the end and would leave silence.
    Mono s;
    switch (variant) {
    case 0: { // tree cricket: a steady trill
        s = cricketTrack(rng, frames(4.0), 2800, 50, 1, 50);
        break;
    }
    case 1: { // raspy cricket: noisy rasps in groups
        s.assign(frames(3.5), 0.0f);
        for (double t = 0.1; t < 3.2; t += rng.range(0.5, 0.8))
            for (int p = 0; p < 12; ++p)
                addPulse(s, t + p * 0.022, 0.016, 6200, 0.8, 0.7, rng);
        break;
    }
    case 2: { // creek hopper: dry ticks that speed up
        s.assign(frames(3.0), 0.0f);
        double gap = 0.18, t = 0.05;
        // t moves by the current gap before the gap shrinks: the ticks fall at 0.05, 0.23 and
        // about 0.40 s. The last gap is still about 36 ms, longer than the 30 ms tick.
        for (int k = 0; k < 24; ++k, t += gap, gap *= 0.93)
            addPulse(s, t, 0.03, 4800, 1.0, 0.4, rng);
        break;
    }
    case 3: { // leaf cricket: soft short chirps
        s = cricketTrack(rng, frames(3.0), 6000, 2.2, 2, 30);
        break;
    }
    case 4: { // Indian cricket: a high trill in bursts
        s.assign(frames(4.0), 0.0f);
        for (double t = 0.1; t < 3.5; t += 0.9) {
            Mono burst = cricketTrack(rng, frames(0.55), 5200, 60, 1, 60);
            for (size_t i = 0; i < burst.size() && i + frames(t) < s.size(); ++i)
                s[i + frames(t)] += burst[i];
        }
        break;
    }
    case 5: { // spotted katydid: thin high lisps
        s.assign(frames(3.0), 0.0f);
        for (double t = 0.1; t < 2.6; t += rng.range(0.35, 0.55))
            for (int p = 0; p < 4; ++p)
                addPulse(s, t + p * 0.012, 0.01, 9500, 0.8, 0.5, rng);
        break;
    }
    case 6: { // common katydid: "ka-ty-did", three rasps, twice
        s.assign(frames(3.0), 0.0f);
        for (int phrase = 0; phrase < 2; ++phrase) {
            double t = 0.1 + phrase * 1.4;
            for (int syl = 0; syl < 3; ++syl, t += 0.2)
                for (int p = 0; p < 6; ++p)
                    addPulse(s, t + p * 0.018, 0.012, 4800, 0.9, 0.6, rng);
        }
        break;
    }
    default: { // leaf roller: soft scratching ticks
        s.assign(frames(3.0), 0.0f);
        for (double t : poissonTimes(rng, 2.6, 4))
            for (int k = 0; k < 8; ++k)
                addClick(s, t + 0.1 + k * 0.012, rng.range(2500, 6000), 1.5, rng.range(0.3, 1.0), 0.004, rng);
        break;
    }
    }
    Stereo out(s.size());
    fadeEdges(s, 0.01);
    out.addMono(s, rng.range(-0.3, 0.3));
    addRoom(out, 0.8, 0.5, 0.5, 0.12, rng.next());
    return out;
}

// Insects in flight: the wing beat is a buzzing pulse train with rich harmonics; flying past moves its
// loudness, its pitch (Doppler) and its place.
Stereo buzz(Rng& rng, int variant, double) {
    struct P {
        double len, f0, wobble, bright;
    };
    static const P params[6] = {{4.0, 190, 0.03, 1500}, {3.5, 270, 0.06, 3000}, {3.0, 220, 0.08, 2500},
                                {3.5, 180, 0.05, 2000}, {2.5, 300, 0.1, 3000},  {4.0, 240, 0.04, 2200}};
    // As in cicadaCall, variant is a direct index, here from 0 to 5.
    const P& p = params[variant];
    const double len = p.len * rng.range(0.9, 1.1);
    const size_t n = frames(len);
    std::vector<float> f0(n);
    Wander w(rng, variant >= 2 ? 2.5 : 1.2);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        // The cosine runs from 1 to -1: a 190 Hz wing beat starts at 197.6 Hz, passes 190 in the
        // middle and ends near 182.4, before the wobble is applied.
        const double doppler = 1.0 + 0.04 * std::cos(kPi * x); // approaching, then receding
        f0[i] = static_cast<float>(p.f0 * doppler * (1.0 + p.wobble * w.next()));
    }
    Mono s = glottal(f0, 0.15, p.bright, rng);
    Biquad body;
    // Lifts the region round the third harmonic, 570 Hz for a 190 Hz wing beat. It is set once and
    // does not follow the Doppler shift.
    body.peak(p.f0 * 3, 1.0, 6);
    body.run(s);
    highpass(s, 100);
    Stereo out(n);
    const double from = rng.range(-1.0, -0.3), to = rng.range(0.3, 1.0);
    out.addMoving(
        s, [=](double x) { return from + (to - from) * x; }, [](double x) { return hump(x, 1.0, 0.5); });
    return out;
}

// Geckos and lizards: bursts of clicks with a vocal ring.
Stereo gecko(Rng& rng, int variant, double) {
    Mono s(frames(3.0), 0.0f);
    switch (variant) {
    case 0:
    case 1: { // house gecko: "chik-chik-chik", slowing and fading
        const double f = variant == 0 ? 3000 : 3400;
        double t = 0.1, gap = 0.11;
        const int count = 6 + rng.pick(4);
        for (int k = 0; k < count; ++k, t += gap, gap *= 1.06) {
            const double a = 1.0 - 0.06 * k;
            addPulse(s, t, 0.03, f, a, 0.35, rng);
            // A weaker partial a little above the octave, 6300 Hz over 3000 rather than 6000,
            // makes the chik rougher than a true harmonic would.
            addPulse(s, t, 0.03, f * 2.1, a * 0.3, 0.35, rng);
        }
        break;
    }
    case 2: { // a lizard climbing a branch: claws scratching bark in spurts
        for (double t = 0.1; t < 2.6; t += rng.range(0.3, 0.7))
            for (int k = 0; k < 10; ++k)
                addClick(s, t + k * rng.range(0.01, 0.03), rng.range(1500, 5000), 1.0, rng.range(0.3, 1.0),
                         0.008, rng);
        break;
    }
    default: { // tree lizard: a few soft, low clucks
        for (int k = 0; k < 4; ++k)
            addPulse(s, 0.1 + k * 0.35, 0.05, 1600, 1.0 - 0.1 * k, 0.25, rng);
        break;
    }
    }
    Stereo out(s.size());
    out.addMono(s, rng.range(-0.3, 0.3));
    addRoom(out, 0.7, 0.5, 0.5, 0.15, rng.next());
    return out;
}

Stereo frog(Rng& rng, int variant, double) {
    // Six tree frog calls with the longest pauses put t at 0.1 + 6 * 0.62 = 3.82, and the 0.2 s
    // tail makes 4.02, just over this buffer. The trim below therefore takes the smaller length.
    Mono s(frames(4.0), 0.0f);
    // Kinds 1 and 2 are called once because frogCall already builds a whole run of croaks for
    // them.
    const int calls = variant == 0 ? 2 : variant <= 2 ? 1 : 6;
    double t = 0.1;
    for (int c = 0; c < calls; ++c) {
        Mono call = frogCall(rng, variant);
        const size_t at = frames(t);
        for (size_t i = 0; i < call.size() && at + i < s.size(); ++i)
            s[at + i] += call[i];
        // The pause is counted from the real length of the call, since that can vary from draw to
        // draw. Variant 0 waits 1.0 to 1.3 s in all.
        t += static_cast<double>(call.size()) / kRate + rng.range(0.2, 0.5);
        if (variant == 0) t += 0.8;
    }
    // Trim to the calls plus a short tail.
    s.resize(std::min(s.size(), frames(t + 0.2)));
    fadeEdges(s, 0.01);
    Stereo out(s.size());
    out.addMono(s, rng.range(-0.3, 0.3));
    addRoom(out, 1.0, 0.6, 0.5, 0.2, rng.next());
    return out;
}

} // namespace

// Each kind drives a glottal source through formants and shapes its loudness, returning a mono
// call that frog and the scenes then place in their own space. 0 is the green frog, 1 and 2 are
// marsh frogs, 3 is the lower tree frog, and numbers above 3 give the higher one.
Mono frogCall(Rng& rng, int kind) {
    if (kind == 0) {
        // Green frog: a single plucked "gunk", like a loose banjo string.
        const size_t n = frames(0.3);
        std::vector<float> f0(n);
        for (size_t i = 0; i < n; ++i)
            f0[i] = static_cast<float>(150 - 20.0 * i / n);
        Mono src = glottal(f0, 0.1, 3000, rng);
        // The blend t / 0.3 goes from 0 to 1 over the call, sliding the formants from the first
        // set down to the second: 400 to 350 Hz and 1150 to 900.
        Mono s = formants(src, {{400, 5, 0}, {1150, 6, -3}}, {{350, 5, 0}, {900, 6, -6}},
                          [](double t) { return t / 0.3; });
        for (size_t i = 0; i < n; ++i)
            s[i] *= static_cast<float>(attackDecay(static_cast<double>(i) / kRate, 0.01, 0.07));
        return s;
    }
    if (kind <= 2) {
        // Marsh frog: a laughing "re-re-re-re", groups of pulses rising then falling in pitch.
        const int groups = 8 + rng.pick(5);
        const double gap = kind == 1 ? 0.13 : 0.16;
        const size_t n = frames(groups * gap + 0.2);
        Mono src(n, 0.0f);
        for (int g = 0; g < groups; ++g) {
            const double x = static_cast<double>(g) / groups;
            // The sine lifts the pitch by a quarter midway: with 8 groups, the fifth has x = 0.5
            // and sounds at 137.5 Hz. Each group holds one pitch, so the laugh moves in steps.
            const double pitch = 1.0 + 0.25 * std::sin(kPi * x);
            const size_t at = frames(g * gap);
            const size_t len = frames(0.07);
            std::vector<float> f0(len, static_cast<float>(110 * pitch));
            Mono p = glottal(f0, 0.2, 4000, rng);
            for (size_t i = 0; i < len && at + i < n; ++i)
                src[at + i] += p[i] * static_cast<float>(hump(static_cast<double>(i) / kRate, 0.07, 0.3));
        }
        const double shift = kind == 1 ? 1.0 : 1.15;
        return formants(src, {{1200 * shift, 4, 0}, {2400 * shift, 5, -4}},
                        {{1200 * shift, 4, 0}, {2400 * shift, 5, -4}}, [](double) { return 0.0; });
    }
    // Tree frog: a short, bright "crek".
    const size_t n = frames(0.12);
    std::vector<float> f0(n, static_cast<float>(kind == 3 ? 200 : 240));
    Mono src = glottal(f0, 0.3, 6000, rng);
    Mono s = formants(src, {{2000, 5, 0}, {3100, 5, -4}}, {{2200, 5, 0}, {3300, 5, -4}},
                      [](double t) { return t / 0.12; });
    for (size_t i = 0; i < n; ++i)
        s[i] *= static_cast<float>(hump(static_cast<double>(i) / kRate, 0.12, 0.2));
    return s;
}

// findModel asks this family before birdModel, and nullptr sends it on to the next one. The model
// functions are local to this file, so a new one is reachable only once it has a name here.
Model insectModel(const std::string& name) {
    if (name == "crickets") return crickets;
    if (name == "cicadas") return cicadas;
    if (name == "cicadacall") return cicadaCall;
    if (name == "chirper") return chirper;
    if (name == "buzz") return buzz;
    if (name == "gecko") return gecko;
    if (name == "frog") return frog;
    return nullptr;
}

} // namespace ovalis::content
