#include "platform/sound/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::sound {

namespace {

float clampOr(float v, float lo, float hi, float fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

double millibelsToGain(double mB) {
    return std::pow(10.0, mB / 2000.0);
}

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Pole of a one-pole low-pass y = (1 - a) x + a y' whose gain is 1 at DC and `ratio` (<= 1) at angular
// frequency w. Solves (1 - a)^2 = ratio^2 |1 - a e^-jw|^2 for the root inside the unit circle.
double onePolePole(double ratio, double w) {
    const double r2 = ratio * ratio;
    if (r2 >= 0.999999) return 0.0;
    const double a = 1.0 - r2;
    const double b = 1.0 - r2 * std::cos(w);
    const double pole = (b - std::sqrt(std::max(0.0, b * b - a * a))) / a;
    return std::clamp(pole, 0.0, 0.9999);
}

// Early reflection pattern after the reflections delay: offsets in ms, level, and left/right weight. Chosen
// irregular so no two taps line up into a flutter.
constexpr float kTapMs[I3dl2Reverb::kTaps] = {0.0f, 3.7f, 6.1f, 9.3f, 12.9f, 16.3f, 21.1f, 26.9f};
constexpr float kTapLevel[I3dl2Reverb::kTaps] = {1.0f, 0.85f, 0.8f, 0.7f, 0.62f, 0.55f, 0.45f, 0.38f};

// Delay-line lengths of the late reverb at 44.1 kHz and full density: mutually prime, 36 to 72 ms, so the
// modes spread evenly. Lower density shortens them, which thins the modal density as I3DL2 describes.
constexpr int kLineLength[I3dl2Reverb::kLines] = {1601, 1867, 2053, 2251, 2399, 2647, 2897, 3163};
constexpr float kMinDensityScale = 0.35f;
// Signs of the input into each line. Each output side sums four lines; with these signs the input adds up
// there as loudly as the lines' uncorrelated recirculation does, so the onset is no louder than the tail.
constexpr float kInSign[I3dl2Reverb::kLines] = {1, 1, 1, -1, -1, 1, 1, 1};

// Schroeder allpass lengths in ms for the input diffusion. They are kept short, and the coefficient below the
// point where an allpass rings, so the diffusers' own decay (under 70 ms) stays below the shortest I3DL2
// decay.
constexpr float kDiffuserMs[I3dl2Reverb::kDiffusers] = {1.3f, 2.1f, 3.4f, 4.7f};
constexpr float kMaxDiffusion = 0.6f;

// A unit that starts (empty) fades its input in over this long with a raised cosine, so that every tap and
// line of the wet sound comes in smoothly rather than with the step of a tone cut in mid-wave.
constexpr float kInputFadeSeconds = 0.02f;

// I3DL2 limits of the pre-delays plus the reflection pattern's spread.
constexpr float kMaxPreDelaySeconds = 0.3f + 0.1f + 0.03f;

} // namespace

ReverbParams clampReverbParams(ReverbParams p) {
    const ReverbParams d;
    p.room = clampOr(p.room, -10000, 0, d.room);
    p.roomHF = clampOr(p.roomHF, -10000, 0, d.roomHF);
    p.roomRolloffFactor = clampOr(p.roomRolloffFactor, 0, 10, d.roomRolloffFactor);
    p.decayTime = clampOr(p.decayTime, 0.1f, 20.0f, d.decayTime);
    p.decayHFRatio = clampOr(p.decayHFRatio, 0.1f, 2.0f, d.decayHFRatio);
    p.reflections = clampOr(p.reflections, -10000, 1000, d.reflections);
    p.reflectionsDelay = clampOr(p.reflectionsDelay, 0, 0.3f, d.reflectionsDelay);
    p.reverb = clampOr(p.reverb, -10000, 2000, d.reverb);
    p.reverbDelay = clampOr(p.reverbDelay, 0, 0.1f, d.reverbDelay);
    p.diffusion = clampOr(p.diffusion, 0, 100, d.diffusion);
    p.density = clampOr(p.density, 0, 100, d.density);
    p.hfReference = clampOr(p.hfReference, 20, 20000, d.hfReference);
    return p;
}

// The usual ranges of a parametric EQ unit: 80 Hz to 16 kHz, 1 to 36 semitones, +-15 dB.
EqParams clampEqParams(EqParams p, float rate) {
    const EqParams d;
    p.center = clampOr(p.center, 80.0f, std::min(16000.0f, 0.45f * rate), d.center);
    p.bandwidth = clampOr(p.bandwidth, 1.0f, 36.0f, d.bandwidth);
    p.gain = clampOr(p.gain, -15.0f, 15.0f, d.gain);
    return p;
}

// Echo ranges: wet share and feedback 0 to 100 %, delays 1 ms to 2 s.
EchoParams clampEchoParams(EchoParams p) {
    const EchoParams d;
    p.wetDryMix = clampOr(p.wetDryMix, 0, 100, d.wetDryMix);
    p.feedback = clampOr(p.feedback, 0, 100, d.feedback);
    p.leftDelay = clampOr(p.leftDelay, 1, 2000, d.leftDelay);
    p.rightDelay = clampOr(p.rightDelay, 1, 2000, d.rightDelay);
    p.panDelay = p.panDelay != 0 ? 1 : 0;
    return p;
}

void ParamEq::set(const EqParams& params, float rate) {
    m_rate = rate;
    m_target = clampEqParams(params, rate);
    if (!m_hasParams) {
        m_current = m_target;
        m_hasParams = true;
    }
    // Centre and bandwidth only change when a chain is built; the gain glides in process().
    m_current.center = m_target.center;
    m_current.bandwidth = m_target.bandwidth;
    compute();
}

void ParamEq::compute() {
    const EqParams& p = m_current;
    const double w0 = 2.0 * std::numbers::pi * p.center / m_rate;
    const double A = std::pow(10.0, p.gain / 40.0);
    const double octaves = p.bandwidth / 12.0;
    const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / std::sin(w0));
    const double a0 = 1.0 + alpha / A;
    // At A == 1 the numerator and denominator are computed by the same expressions, so b == a bit for bit.
    m_b0 = float((1.0 + alpha * A) / a0);
    m_b1 = float(-2.0 * std::cos(w0) / a0);
    m_b2 = float((1.0 - alpha * A) / a0);
    m_a1 = float(-2.0 * std::cos(w0) / a0);
    m_a2 = float((1.0 - alpha / A) / a0);
    m_flat = p.gain == 0.0f;
    if (!m_flat || m_target.gain != 0.0f) m_idle = false;
}

void ParamEq::reset() {
    m_z1[0] = m_z1[1] = m_z2[0] = m_z2[1] = 0;
    m_current = m_target;
    compute();
    m_idle = m_flat;
}

void ParamEq::process(float* lr, int frames) {
    if (m_current.gain != m_target.gain) {
        const float delta = std::clamp(m_target.gain - m_current.gain, -kGlideDb, kGlideDb);
        m_current.gain =
            std::abs(m_target.gain - m_current.gain) <= kGlideDb ? m_target.gain : m_current.gain + delta;
        compute();
    }
    if (m_idle) return;
    const float b0 = m_b0, b1 = m_b1, b2 = m_b2, a1 = m_a1, a2 = m_a2;
    float z1l = m_z1[0], z2l = m_z2[0], z1r = m_z1[1], z2r = m_z2[1];
    for (int i = 0; i < frames; ++i) {
        const float xl = lr[2 * i], xr = lr[2 * i + 1];
        const float yl = b0 * xl + z1l;
        const float yr = b0 * xr + z1r;
        z1l = b1 * xl - a1 * yl + z2l;
        z1r = b1 * xr - a1 * yr + z2r;
        z2l = b2 * xl - a2 * yl;
        z2r = b2 * xr - a2 * yr;
        lr[2 * i] = yl;
        lr[2 * i + 1] = yr;
    }
    m_z1[0] = z1l, m_z2[0] = z2l, m_z1[1] = z1r, m_z2[1] = z2r;
    if (m_flat && std::abs(z1l) + std::abs(z2l) + std::abs(z1r) + std::abs(z2r) < 1e-12f) reset();
}

void I3dl2Reverb::makeDelay(Delay& d, int maxLength) {
    const int size = nextPowerOfTwo(maxLength + 1);
    d.buf.assign(size, 0.0f);
    d.mask = size - 1;
    d.pos = 0;
}

I3dl2Reverb::I3dl2Reverb(float rate)
    : m_rate(rate), m_fadeFrames(std::max(1, int(std::lround(kInputFadeSeconds * rate)))) {
    makeDelay(m_pre, int(std::ceil(kMaxPreDelaySeconds * rate)) + 2);
    for (int i = 0; i < kDiffusers; ++i)
        makeDelay(m_diff[i], int(std::ceil(kDiffuserMs[i] * 0.001f * rate)) + 1);
    for (int i = 0; i < kLines; ++i)
        makeDelay(m_line[i], int(std::ceil(kLineLength[i] * rate / 44100.0f)) + 1);
    set(ReverbParams{});
    reset();
}

void I3dl2Reverb::reset() {
    std::fill(m_pre.buf.begin(), m_pre.buf.end(), 0.0f);
    for (auto& d : m_diff)
        std::fill(d.buf.begin(), d.buf.end(), 0.0f);
    for (auto& d : m_line)
        std::fill(d.buf.begin(), d.buf.end(), 0.0f);
    m_lineState.fill(0.0f);
    m_inState = 0;
    m_fadedIn = 0;
    m_erGain = m_erTarget;
    m_lateGain = m_lateTarget;
    m_lastTapDelay = m_tapDelay;
    m_lastLateDelay = m_lateDelay;
    m_lastLineLength = m_lineLength;
}

void I3dl2Reverb::set(const ReverbParams& params) {
    const ReverbParams p = clampReverbParams(params);
    m_params = p;
    const double hfW = 2.0 * std::numbers::pi * std::min<double>(p.hfReference, 0.45 * m_rate) / m_rate;

    // Room HF: the level of everything reflected at the HF reference, relative to low frequencies.
    m_inCoef = float(onePolePole(millibelsToGain(p.roomHF), hfW));

    // The room rolloff factor scales the reflected sound with the source's distance. The library has no 3D
    // positions: every source sits at the reference distance, where the factor leaves the level unchanged.
    const double room = millibelsToGain(p.room);
    m_erTarget = float(room * millibelsToGain(p.reflections) / 2.5);
    m_lateTarget = float(room * millibelsToGain(p.reverb) * 0.5);

    const int erStart = int(std::lround(p.reflectionsDelay * m_rate));
    for (int t = 0; t < kTaps; ++t) {
        m_tapDelay[t] = std::min(erStart + int(std::lround(kTapMs[t] * 0.001 * m_rate)), m_pre.mask);
        m_tapLeft[t] = kTapLevel[t] * (t % 2 == 0 ? 1.0f : 0.55f);
        m_tapRight[t] = kTapLevel[t] * (t % 2 == 0 ? 0.55f : 1.0f);
    }
    m_lateDelay = std::min(int(std::lround((p.reflectionsDelay + p.reverbDelay) * m_rate)), m_pre.mask);

    for (int i = 0; i < kDiffusers; ++i)
        m_diffLength[i] = std::max(1, int(std::lround(kDiffuserMs[i] * 0.001 * m_rate)));
    m_diffCoef = kMaxDiffusion * p.diffusion / 100.0f;

    const double densityScale = kMinDensityScale + (1.0 - kMinDensityScale) * p.density / 100.0;
    for (int i = 0; i < kLines; ++i) {
        const int len = std::max(1, int(std::lround(kLineLength[i] * densityScale * m_rate / 44100.0)));
        m_lineLength[i] = len;
        // Each pass through a line must lose len / (decay * rate) of 60 dB, at HF against the HF decay time.
        const double g = std::pow(10.0, -3.0 * len / (p.decayTime * m_rate));
        const double gHF = std::pow(10.0, -3.0 * len / (p.decayTime * p.decayHFRatio * m_rate));
        m_lineGain[i] = float(g);
        m_lineDamp[i] = float(onePolePole(std::min(1.0, gHF / g), hfW));
    }
}

void I3dl2Reverb::process(float* lr, int frames) {
    if (m_lastTapDelay == m_tapDelay && m_lastLateDelay == m_lateDelay && m_lastLineLength == m_lineLength) {
        run<false>(lr, frames);
    } else {
        run<true>(lr, frames);
        m_lastTapDelay = m_tapDelay;
        m_lastLateDelay = m_lateDelay;
        m_lastLineLength = m_lineLength;
    }
}

template <bool Glide> void I3dl2Reverb::run(float* lr, int frames) {
    // Reads `delay` frames back; while gliding, blends from the last block's delay to it.
    auto tap = [](const float* buf, int mask, int pos, int last, int delay, float x) {
        const float now = buf[(pos - delay) & mask];
        if constexpr (!Glide) return now;
        const float before = buf[(pos - last) & mask];
        return before + (now - before) * x;
    };
    const float glideStep = 1.0f / float(frames);
    float glide = 0;
    const float erStep = (m_erTarget - m_erGain) / float(frames);
    const float lateStep = (m_lateTarget - m_lateGain) / float(frames);
    const float inCoef = m_inCoef, diffCoef = m_diffCoef;
    float erGain = m_erGain, lateGain = m_lateGain, inState = m_inState;
    float* pre = m_pre.buf.data();
    const int preMask = m_pre.mask;
    int prePos = m_pre.pos;
    constexpr float kInScale = 0.35355339f; // 1 / sqrt(8): spreads the input over the lines without gain

    for (int i = 0; i < frames; ++i) {
        float x = 0.5f * (lr[2 * i] + lr[2 * i + 1]);
        if (m_fadedIn < m_fadeFrames) {
            x *= float(0.5 - 0.5 * std::cos(std::numbers::pi * m_fadedIn / m_fadeFrames));
            ++m_fadedIn;
        }
        inState = x + inCoef * (inState - x);
        pre[prePos] = inState;

        float el = 0, er = 0;
        for (int t = 0; t < kTaps; ++t) {
            const float v = tap(pre, preMask, prePos, m_lastTapDelay[t], m_tapDelay[t], glide);
            el += v * m_tapLeft[t];
            er += v * m_tapRight[t];
        }

        float v = tap(pre, preMask, prePos, m_lastLateDelay, m_lateDelay, glide);
        for (int d = 0; d < kDiffusers; ++d) {
            Delay& ap = m_diff[d];
            const float delayed = ap.buf[(ap.pos - m_diffLength[d]) & ap.mask];
            const float w = v + diffCoef * delayed;
            v = delayed - diffCoef * w;
            ap.buf[ap.pos] = w;
            ap.pos = (ap.pos + 1) & ap.mask;
        }

        float s[kLines];
        for (int l = 0; l < kLines; ++l) {
            const Delay& line = m_line[l];
            const float out =
                tap(line.buf.data(), line.mask, line.pos, m_lastLineLength[l], m_lineLength[l], glide) *
                m_lineGain[l];
            m_lineState[l] = out + m_lineDamp[l] * (m_lineState[l] - out);
            s[l] = m_lineState[l];
        }

        // Feedback through an 8x8 Hadamard matrix (three butterfly stages), scaled to stay lossless.
        for (int h = 1; h < kLines; h <<= 1)
            for (int a = 0; a < kLines; a += 2 * h)
                for (int b = a; b < a + h; ++b) {
                    const float p = s[b], q = s[b + h];
                    s[b] = p + q;
                    s[b + h] = p - q;
                }
        // The output is taken where the lines are fed, so the late reverb starts right at its delay rather
        // than one line length later.
        const float in = v * kInScale;
        float lateL = 0, lateR = 0;
        for (int l = 0; l < kLines; ++l) {
            Delay& line = m_line[l];
            const float w = s[l] * kInScale + kInSign[l] * in;
            line.buf[line.pos] = w;
            line.pos = (line.pos + 1) & line.mask;
            if (l & 1)
                lateR += w;
            else
                lateL += w;
        }

        erGain += erStep;
        lateGain += lateStep;
        if constexpr (Glide) glide += glideStep;
        lr[2 * i] += el * erGain + lateL * lateGain;
        lr[2 * i + 1] += er * erGain + lateR * lateGain;
        prePos = (prePos + 1) & preMask;
    }
    m_pre.pos = prePos;
    m_inState = inState;
    m_erGain = m_erTarget;
    m_lateGain = m_lateTarget;
}

Echo::Echo(float rate) : m_rate(rate) {
    const int size = nextPowerOfTwo(int(std::ceil(2.0f * rate)) + 2);
    for (auto& b : m_buf)
        b.assign(std::size_t(size), 0.0f);
    m_mask = size - 1;
    set(EchoParams{});
}

void Echo::set(const EchoParams& params) {
    const EchoParams p = clampEchoParams(params);
    m_wet = p.wetDryMix / 100.0f;
    // Full feedback would never die away; keep each repeat a little quieter than the last.
    m_feedback = std::min(p.feedback / 100.0f, 0.98f);
    m_delay[0] = std::max(1, int(std::lround(p.leftDelay * 0.001f * m_rate)));
    m_delay[1] = std::max(1, int(std::lround(p.rightDelay * 0.001f * m_rate)));
    m_cross = p.panDelay != 0;
}

void Echo::reset() {
    for (auto& b : m_buf)
        std::fill(b.begin(), b.end(), 0.0f);
}

void Echo::process(float* lr, int frames) {
    const float dry = 1.0f - m_wet;
    for (int i = 0; i < frames; ++i) {
        const float dl = m_buf[0][std::size_t((m_pos - m_delay[0]) & m_mask)];
        const float dr = m_buf[1][std::size_t((m_pos - m_delay[1]) & m_mask)];
        const float xl = lr[2 * i], xr = lr[2 * i + 1];
        m_buf[0][std::size_t(m_pos)] = xl + m_feedback * (m_cross ? dr : dl);
        m_buf[1][std::size_t(m_pos)] = xr + m_feedback * (m_cross ? dl : dr);
        lr[2 * i] = dry * xl + m_wet * dl;
        lr[2 * i + 1] = dry * xr + m_wet * dr;
        m_pos = (m_pos + 1) & m_mask;
    }
}

} // namespace ovalis::sound
