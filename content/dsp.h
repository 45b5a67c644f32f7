#pragma once

// The synthesis toolkit the sound models are built from: a seeded random
// generator, noise colours, filters, envelopes, oscillators, event scheduling,
// formant filters and a small room reverb. Everything is deterministic: the
// same seed gives the same samples on every build.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ovalis::content {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Mono = std::vector<float>;

inline size_t frames(double seconds) {
    return static_cast<size_t>(seconds * kRate + 0.5);
}
inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// xoshiro256** seeded through splitmix64: fast, well mixed, the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t next();
    double uni() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double sym() { return 2.0 * uni() - 1.0; }                                              // [-1, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uni(); }
    int pick(int n) { return static_cast<int>(uni() * n); }
    bool chance(double p) { return uni() < p; }
    // A new generator whose stream does not overlap this one's in practice.
    Rng fork() { return Rng(next()); }

private:
    uint64_t m_s[4];
};

uint64_t hashName(const char* text);

// Two channels of equal length.
struct Stereo {
    Mono l, r;
    explicit Stereo(size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    size_t size() const { return l.size(); }
    // Constant-power pan, pan in [-1, 1].
    void addMono(const Mono& src, double pan, double gain = 1.0, long offset = 0);
    // A source that moves: pan and gain are given across the source, x from 0 to 1.
    void addMoving(const Mono& src, const std::function<double(double)>& pan,
                   const std::function<double(double)>& gain);
    void scale(double g);
};

inline void panGains(double pan, double& gl, double& gr) {
    const double a = (pan + 1.0) * 0.25 * kPi;
    gl = std::cos(a);
    gr = std::sin(a);
}

// Noise colours. Pink by Paul Kellet's refined filter; brown as leaky integrated white noise.
Mono whiteNoise(size_t n, Rng& rng);
Mono pinkNoise(size_t n, Rng& rng);
Mono brownNoise(size_t n, Rng& rng);

// RBJ biquad; coefficients may be changed between samples for swept filters.
class Biquad {
public:
    void lowpass(double f, double q);
    void highpass(double f, double q);
    void bandpass(double f, double q); // 0 dB at the centre
    void peak(double f, double q, double gainDb);
    float process(float x) {
        const double y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return static_cast<float>(y);
    }
    void run(Mono& buf) {
        for (auto& s : buf)
            s = process(s);
    }

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0, m_z1 = 0, m_z2 = 0;
};

// Topology-preserving state-variable filter: stays stable under fast cutoff sweeps.
class Svf {
public:
    struct Out {
        float lp, bp, hp;
    };
    void set(double f, double q) {
        f = std::fmin(f, kRate * 0.45);
        m_g = std::tan(kPi * f / kRate);
        m_k = 1.0 / q;
        m_a1 = 1.0 / (1.0 + m_g * (m_g + m_k));
    }
    Out process(float x) {
        const double v3 = x - m_ic2;
        const double v1 = m_a1 * m_ic1 + m_g * m_a1 * v3;
        const double v2 = m_ic2 + m_g * v1;
        m_ic1 = 2 * v1 - m_ic1;
        m_ic2 = 2 * v2 - m_ic2;
        const double hp = x - m_k * v1 - v2;
        return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(hp)};
    }

private:
    double m_g = 0.1, m_k = 1, m_a1 = 1, m_ic1 = 0, m_ic2 = 0;
};

class OnePole {
public:
    void lowpass(double f) { m_a = 1.0 - std::exp(-kTwoPi * f / kRate); }
    float lp(float x) { return m_y += static_cast<float>(m_a) * (x - m_y); }

private:
    double m_a = 1;
    float m_y = 0;
};

// Smooth random control signal: cosine interpolation between random points set `rate` times a second,
// values in [-1, 1].
class Wander {
public:
    Wander(Rng& rng, double rate)
        : m_rng(rng.fork()), m_step(rate / kRate), m_a(m_rng.sym()), m_b(m_rng.sym()) {}
    float next() {
        m_pos += m_step;
        if (m_pos >= 1.0) {
            m_pos -= 1.0;
            m_a = m_b;
            m_b = m_rng.sym();
        }
        const double w = 0.5 - 0.5 * std::cos(kPi * m_pos);
        return static_cast<float>(m_a + (m_b - m_a) * w);
    }

private:
    Rng m_rng;
    double m_step, m_pos = 0, m_a, m_b;
};

// Envelopes.
inline double attackDecay(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return std::sin(0.5 * kPi * t / attack);
    return std::exp(-(t - attack) / decay);
}
// Raised-cosine hump from 0 to len seconds, shaped by `skew` (the peak's place as a fraction of len).
inline double hump(double t, double len, double skew = 0.5) {
    if (t <= 0 || t >= len) return 0;
    const double x = t / len;
    const double u = x < skew ? 0.5 * x / skew : 0.5 + 0.5 * (x - skew) / (1.0 - skew);
    return 0.5 - 0.5 * std::cos(kTwoPi * u);
}
// Fade in and out over `edge` seconds.
void fadeEdges(Mono& buf, double edge);

// Event times of a Poisson process of the given mean rate (events per second) over [0, seconds).
std::vector<double> poissonTimes(Rng& rng, double seconds, double rate);

// A decaying sine chirp: the sound of one bubble in water (Minnaert resonance, damping after van den Doel).
void addBubble(Mono& out, double t0, double f0, double amp, double rise, Rng& rng);

// A short noise burst through a resonant band: one click, drop or crackle.
void addClick(Mono& out, double t0, double freq, double q, double amp, double decay, Rng& rng);

// A resonator bank excited by whatever is in `in`: ringing metal, wood, glass.
struct Mode {
    double freq, decay, gain;
};
Mono resonate(const Mono& in, const std::vector<Mode>& modes);

// A glottal-like source: band-limited sawtooth with soft spectral tilt and some breath noise.
// f0 gives the pitch per sample; the returned buffer has f0.size() samples.
Mono glottal(const std::vector<float>& f0, double breath, double tilt, Rng& rng);

// Parallel formant filter: each formant a band-pass; centre frequencies may move over time.
struct Formant {
    double freq, q, gainDb;
};
Mono formants(const Mono& in, const std::vector<Formant>& from, const std::vector<Formant>& to,
              const std::function<double(double)>& morph);

// FM tone: carrier following `freq` per sample, modulator at ratio with index `index`, amplitude `amp`.
void addFmTone(Mono& out, long start, const std::vector<float>& freq, const std::vector<float>& amp,
               double ratio, double index);

// Stereo room: a feedback delay network of eight lines with damping.
void addRoom(Stereo& s, double size, double decay, double damping, double wet, uint64_t seed);

void highpass(Mono& buf, double f);
void lowpass(Mono& buf, double f);
void bandpass(Mono& buf, double f, double q);

} // namespace ovalis::content
