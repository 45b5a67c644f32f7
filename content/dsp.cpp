/*
 * Makes sound from seeded random numbers (noise, bubbles, clicks, voice-like pulses) and from FM
 * tones, and shapes it with filters, resonators, fades and a room. Random draws come from the Rng
 * a caller passes in, so the same seed gives the same samples only while the order and number of
 * draws stay the same; addRoom seeds its own. The add functions mix into a buffer that already has
 * its final length and never extend it. Mono material gets its place in a Stereo through panning,
 * and addRoom then reworks that Stereo in place.
 */
#include "dsp.h"

#include <algorithm>

namespace ovalis::content {

namespace {
// Advances the caller's x as well as returning a mixed word, so repeated calls give a sequence.
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Valid for k from 1 to 63; with 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

// Filling the state through splitmix keeps it from being all zero, even for seed 0. From an
// all-zero state next() would return 0 forever.
Rng::Rng(uint64_t seed) {
    for (auto& s : m_s)
        s = splitmix(seed);
}

// One xoshiro256** step. The result and t are taken from the old m_s[1], and the XORs build on
// each other, so reordering lines changes every sound made from a given seed.
uint64_t Rng::next() {
    const uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

uint64_t hashName(const char* text) {
    uint64_t h = 1469598103934665603ull; // FNV-1a offset basis
    for (; *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return h;
}

// A negative offset drops the start of src: with -100, its first 100 samples are skipped and
// sample 100 lands at index 0.
void Stereo::addMono(const Mono& src, double pan, double gain, long offset) {
    double gl, gr;
    panGains(pan, gl, gr);
    gl *= gain;
    gr *= gain;
    const long n = static_cast<long>(size());
    for (size_t i = 0; i < src.size(); ++i) {
        const long j = offset + static_cast<long>(i);
        if (j < 0) continue;
        if (j >= n) break;
        l[j] += static_cast<float>(gl * src[i]);
        r[j] += static_cast<float>(gr * src[i]);
    }
}

// Both functions receive the position within src as a fraction from 0 up to 1, not seconds. Source
// samples beyond the end of this buffer are dropped.
void Stereo::addMoving(const Mono& src, const std::function<double(double)>& pan,
                       const std::function<double(double)>& gain) {
    double gl = 0, gr = 0, g = 0;
    for (size_t i = 0; i < src.size() && i < size(); ++i) {
        if (i % 64 == 0) { // pan and gain move slowly; recomputing them now and then is enough
            const double x = static_cast<double>(i) / src.size();
            panGains(pan(x), gl, gr);
            g = gain(x);
        }
        l[i] += static_cast<float>(g * gl * src[i]);
        r[i] += static_cast<float>(g * gr * src[i]);
    }
}

void Stereo::scale(double g) {
    for (auto& v : l)
        v = static_cast<float>(v * g);
    for (auto& v : r)
        v = static_cast<float>(v * g);
}

Mono whiteNoise(size_t n, Rng& rng) {
    Mono out(n);
    for (auto& s : out)
        s = static_cast<float>(rng.sym());
    return out;
}

Mono pinkNoise(size_t n, Rng& rng) {
    Mono out(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& s : out) {
        const double w = rng.sym();
        // Each b is noise smoothed over a different span, and their sum approximates a pink
        // spectrum. A factor nearer 1 remembers longer: 0.99886 spans about 877 samples, 0.55
        // about two.
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        s = static_cast<float>((b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.18);
        // Set after the output is formed, so b6 adds the previous sample's noise, not the current
        // one.
        b6 = w * 0.115926;
    }
    return out;
}

Mono brownNoise(size_t n, Rng& rng) {
    Mono out(n);
    double y = 0;
    for (auto& s : out) {
        // The 0.998 leak forgets over about 500 samples; a plain running sum would wander off
        // without limit.
        y = 0.998 * y + 0.04 * rng.sym();
        s = static_cast<float>(y * 2.5);
    }
    return out;
}

// Dividing by a0 here leaves five coefficients for processing, so a0 must not be 0.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
    m_b0 = b0 / a0;
    m_b1 = b1 / a0;
    m_b2 = b2 / a0;
    m_a1 = a1 / a0;
    m_a2 = a2 / a0;
}

// The cap at 0.45 of the sample rate keeps w below pi, where the sine is still positive, and q
// must be above 0. The b terms and the a terms both sum to 2 - 2c, so the gain at 0 Hz is 1.
void Biquad::lowpass(double f, double q) {
    const double w = kTwoPi * std::fmin(f, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

// The b terms sum to zero, which removes any constant offset.
void Biquad::highpass(double f, double q) {
    const double w = kTwoPi * std::fmin(f, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

// The gain is 1 at the centre frequency whatever q is, so a narrow band passes less noise in
// total.
void Biquad::bandpass(double f, double q) {
    const double w = kTwoPi * std::fmin(f, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    set(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

void Biquad::peak(double f, double q, double gainDb) {
    // Dividing by 40 gives the square root of the gain, because A acts once in the numerator and
    // once in the denominator. For 6 dB, A is about 1.41 and the peak about 2; 0 dB leaves the
    // signal unchanged.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = kTwoPi * std::fmin(f, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    set(1 + a * A, -2 * c, 1 - a * A, 1 + a / A, -2 * c, 1 - a / A);
}

void fadeEdges(Mono& buf, double edge) {
    // Capping at half the buffer keeps the two fades from overlapping. The first and last samples
    // become 0 whenever n is at least 1.
    const size_t n = std::min(frames(edge), buf.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        const float w = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / n));
        buf[i] *= w;
        buf[buf.size() - 1 - i] *= w;
    }
}

std::vector<double> poissonTimes(Rng& rng, double seconds, double rate) {
    std::vector<double> times;
    if (rate <= 0) return times;
    // Gaps follow an exponential distribution: a draw of 0.5 at rate 10 gives about 0.069 s. Using
    // 1 - uni() avoids the logarithm of 0 when the draw is 0.
    double t = -std::log(1.0 - rng.uni()) / rate;
    while (t < seconds) {
        times.push_back(t);
        t += -std::log(1.0 - rng.uni()) / rate;
    }
    return times;
}

void addBubble(Mono& out, double t0, double f0, double amp, double rise, Rng& rng) {
    // Higher bubbles die faster: 1000 Hz gives a damping near 358 per second and lasts about 17
    // ms, by when the level is e^-6 of amp. At 100 Hz the 0.25 s cap applies. f0 must be above 0.
    const double damp = 0.13 * f0 + 0.0072 * std::pow(f0, 1.5);
    const double len = std::min(6.0 / damp, 0.25);
    const long start = static_cast<long>(t0 * kRate);
    const long n = static_cast<long>(len * kRate);
    // A rotating phasor instead of a sine per sample: bubbles come by the hundred thousand.
    const double phase = rng.uni() * 0.2;
    double c = std::cos(phase), s = std::sin(phase), cr = 1, sr = 0;
    double env = amp;
    const double decay = std::exp(-damp / kRate);
    for (long i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (i % 32 == 0) { // the chirp moves slowly; its step is renewed now and then
            const double w = kTwoPi * f0 * (1.0 + rise * damp * t) / kRate;
            cr = std::cos(w);
            sr = std::sin(w);
        }
        // The new cosine waits in nc because the sine update still needs the old one.
        const double nc = c * cr - s * sr;
        s = s * cr + c * sr;
        c = nc;
        const long j = start + i;
        if (j >= static_cast<long>(out.size())) break;
        const double attack = std::min(1.0, t * f0 / 2.0); // a couple of cycles to soften the onset
        // A negative start writes nothing yet, but phase and envelope keep advancing, so the
        // audible part enters where it should.
        if (j >= 0) out[j] += static_cast<float>(env * attack * s);
        env *= decay;
    }
}

void addClick(Mono& out, double t0, double freq, double q, double amp, double decay, Rng& rng) {
    Biquad bp;
    bp.bandpass(freq, q);
    const long start = static_cast<long>(t0 * kRate);
    // The 4 * q / freq term lets the filter ring out after the burst: 2000 Hz, q 10 and decay
    // 0.001 give 0.006 + 0.002 + 0.02 = 0.028 s.
    const long n = static_cast<long>((decay * 6 + 0.002 + 4.0 * q / freq) * kRate);
    for (long i = 0; i < n; ++i) {
        const long j = start + i;
        const double t = static_cast<double>(i) / kRate;
        const double x = t < decay * 6 ? rng.sym() * std::exp(-t / decay) : 0.0;
        const float y = bp.process(static_cast<float>(x));
        // Tested after filtering, so a click that starts before the buffer has the right filter
        // state at index 0.
        if (j < 0) continue;
        if (j >= static_cast<long>(out.size())) break;
        out[j] += static_cast<float>(amp) * y;
    }
}

// The modes ring in parallel, each fed by the whole input, and their outputs are summed; no modes
// gives silence.
Mono resonate(const Mono& in, const std::vector<Mode>& modes) {
    Mono out(in.size(), 0.0f);
    for (const auto& m : modes) {
        // Two-pole resonator with the pole radius set by the decay time.
        const double r = std::exp(-1.0 / (m.decay * kRate));
        const double w = kTwoPi * m.freq / kRate;
        const double a1 = -2 * r * std::cos(w), a2 = r * r;
        // A longer decay puts r nearer 1 and lets more energy build up; the factor 1 - r offsets
        // that.
        const double g = m.gain * (1 - r);
        double y1 = 0, y2 = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const double y = g * in[i] - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            out[i] += static_cast<float>(y);
        }
    }
    return out;
}

Mono glottal(const std::vector<float>& f0, double breath, double tilt, Rng& rng) {
    Mono out(f0.size());
    double phase = rng.uni();
    OnePole tiltFilter, breathFilter;
    tiltFilter.lowpass(tilt);
    breathFilter.lowpass(tilt * 1.5);
    float prev = 0;
    for (size_t i = 0; i < f0.size(); ++i) {
        const double f = f0[i];
        phase += f / kRate;
        // Phase counts cycles, so dropping the whole part keeps it in [0, 1) while f0 changes from
        // sample to sample.
        phase -= std::floor(phase);
        // Rosenberg-like pulse: slow opening, fast closing, closed phase.
        double g;
        // The pulse rises until phase 0.42, falls to 0 at 0.6 and stays closed for the rest; the
        // pieces meet at 1 and at 0, without jumps.
        const double open = 0.6;
        if (phase < open * 0.7)
            g = 0.5 - 0.5 * std::cos(kPi * phase / (open * 0.7));
        else if (phase < open)
            g = std::cos(0.5 * kPi * (phase - open * 0.7) / (open * 0.3));
        else
            g = 0;
        // The pulse's derivative is what radiates from the mouth; the breath is turbulence, strongest while
        // the folds are open.
        const float pulse = tiltFilter.lp(static_cast<float>(g));
        // The step between samples grows with pitch, so dividing by f0 keeps the level roughly
        // even. The floor of 1 Hz prevents division by zero.
        const float d = (pulse - prev) * static_cast<float>(kRate / (kPi * std::max(f0[i], 1.0f)));
        prev = pulse;
        const double noise = breathFilter.lp(static_cast<float>(rng.sym())) * breath * (0.25 + g) * 1.5;
        out[i] = static_cast<float>(d + noise);
    }
    return out;
}

// Runs band filters side by side and sums them. Here morph receives seconds, and its result is
// used unclamped: 0 gives from, 1 gives to. Extra entries in the longer list are ignored.
Mono formants(const Mono& in, const std::vector<Formant>& from, const std::vector<Formant>& to,
              const std::function<double(double)>& morph) {
    Mono out(in.size(), 0.0f);
    const size_t nf = std::min(from.size(), to.size());
    std::vector<Svf> filters(nf);
    std::vector<double> gains(nf);
    for (size_t i = 0; i < in.size(); ++i) {
        if (i % 32 == 0) {
            const double m = morph(static_cast<double>(i) / kRate);
            for (size_t k = 0; k < nf; ++k) {
                const double f = from[k].freq + (to[k].freq - from[k].freq) * m;
                const double q = from[k].q + (to[k].q - from[k].q) * m;
                filters[k].set(f, q);
                // Gain is blended in decibels: halfway from 0 to -12 dB is -6 dB.
                gains[k] = dbToGain(from[k].gainDb + (to[k].gainDb - from[k].gainDb) * m);
            }
        }
        double y = 0;
        for (size_t k = 0; k < nf; ++k)
            y += gains[k] * filters[k].process(in[i]).bp;
        out[i] = static_cast<float>(y);
    }
    return out;
}

// The modulator runs at ratio times freq and shifts the carrier's phase by up to index radians; an
// index of 0 leaves a plain sine.
void addFmTone(Mono& out, long start, const std::vector<float>& freq, const std::vector<float>& amp,
               double ratio, double index) {
    double pc = 0, pm = 0;
    for (size_t i = 0; i < freq.size() && i < amp.size(); ++i) {
        const long j = start + static_cast<long>(i);
        pc += kTwoPi * freq[i] / kRate;
        pm += kTwoPi * freq[i] * ratio / kRate;
        // Removing whole turns leaves the sine unchanged and stops a long tone from losing
        // precision.
        if (pc > 1e4) pc = std::fmod(pc, kTwoPi);
        if (pm > 1e4) pm = std::fmod(pm, kTwoPi);
        if (j < 0) continue;
        if (j >= static_cast<long>(out.size())) break;
        out[j] += static_cast<float>(amp[i] * std::sin(pc + index * std::sin(pm)));
    }
}

void addRoom(Stereo& s, double size, double decay, double damping, double wet, uint64_t seed) {
    // Eight mutually prime delay lengths scaled by the room size, mixed through a Householder matrix.
    static const int base[8] = {1153, 1327, 1511, 1669, 1831, 1999, 2137, 2293};
    Rng rng(seed);
    std::vector<std::vector<float>> lines(8);
    std::vector<size_t> pos(8, 0);
    std::vector<double> fb(8), lp(8, 0.0);
    for (int k = 0; k < 8; ++k) {
        const size_t len = static_cast<size_t>(base[k] * size * (1.0 + 0.02 * rng.sym()));
        lines[k].assign(std::max<size_t>(len, 16), 0.0f);
        // Longer lines lose more per pass, so all fall by 60 dB in decay seconds. For 1153 samples
        // at 48 kHz and decay 2, the factor is about 0.92.
        fb[k] = std::pow(10.0, -3.0 * static_cast<double>(lines[k].size()) / (decay * kRate));
    }
    // At a damping of 1 the smoothing below would take in nothing and the echoes would stop
    // circulating.
    const double damp = std::clamp(damping, 0.0, 0.95);
    for (size_t i = 0; i < s.size(); ++i) {
        double outs[8], sum = 0;
        // All eight outputs are read before any line is written, because each line's new input
        // depends on their sum.
        for (int k = 0; k < 8; ++k) {
            outs[k] = lines[k][pos[k]];
            sum += outs[k];
        }
        const double h = sum * 0.25; // Householder: x - 2/N * sum
        const double inL = s.l[i], inR = s.r[i];
        double yl = 0, yr = 0;
        for (int k = 0; k < 8; ++k) {
            double v = (outs[k] - h) * fb[k];
            // This low-pass sits inside the loop, so high frequencies fade a little more on each
            // pass.
            lp[k] = v * (1 - damp) + lp[k] * damp;
            // Even lines take the left input and odd lines the right; the shared sum carries
            // echoes across.
            v = lp[k] + ((k & 1) ? inR : inL) * 0.35;
            lines[k][pos[k]] = static_cast<float>(v);
            if (++pos[k] == lines[k].size()) pos[k] = 0;
            if (k & 1)
                yr += outs[k];
            else
                yl += outs[k];
        }
        // The dry signal stays at full level. Echoes past the end of s are lost, so a tail needs
        // silence already in the buffer.
        s.l[i] = static_cast<float>(inL + wet * yl * 0.5);
        s.r[i] = static_cast<float>(inR + wet * yr * 0.5);
    }
}

// Each call starts a fresh filter, so filtering a sound in pieces would not match one call on the
// whole. A q of 0.7071 gives no bump at the cutoff.
void highpass(Mono& buf, double f) {
    Biquad b;
    b.highpass(f, 0.7071);
    b.run(buf);
}

void lowpass(Mono& buf, double f) {
    Biquad b;
    b.lowpass(f, 0.7071);
    b.run(buf);
}

void bandpass(Mono& buf, double f, double q) {
    Biquad b;
    b.bandpass(f, q);
    b.run(buf);
}

} // namespace ovalis::content
