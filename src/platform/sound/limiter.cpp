#include "platform/sound/limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::sound {

namespace {

// The detector aims this far under the ceiling, for what it cannot see: the gain still moving across a long
// interpolator's window as it eases into a dip (up to about 0.02 dB on loud noise), the small differences
// between its long filter and another, and single-precision rounding. Material that every meter reads below
// about -1.05 dBTP is left alone.
constexpr double kMarginDb = 0.05;
// Kaiser window of the detector's own interpolator. With 80 taps, this beta gives it the response up to the
// top of the band of a 96-tap Kaiser (beta 10) interpolator: below 0.45 of the rate both stay within 0.003 dB
// of an ideal one, and on broadband noise, whose peaks hang on what lies above that, the two read the same
// peaks within about 0.01 dB.
constexpr double kKaiserBeta = 7.0;

// ITU-R BS.1770 (Annex 2) interpolator: its first two phases at 1/8 and 3/8 of the interval; the other two
// are these reversed. Tap k weighs the sample k frames before the newest of its twelve.
constexpr double kAnnex2Phase0[12] = {0.0017089843750,  0.0109863281250,  -0.0196533203125, 0.0332031250000,
                                      -0.0594482421875, 0.1373291015625,  0.9721679687500,  -0.1022949218750,
                                      0.0476074218750,  -0.0266113281250, 0.0148925781250,  -0.0083007812500};
constexpr double kAnnex2Phase1[12] = {-0.0291748046875, 0.0292968750000,  -0.0517578125000, 0.0891113281250,
                                      -0.1665039062500, 0.4650878906250,  0.7797851562500,  -0.2003173828125,
                                      0.1015625000000,  -0.0582275390625, 0.0330810546875,  -0.0189208984375};

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The 4x upsampling filters of two common meters, as the weight of a sample `d` quarter-frames away from the
// point interpolated (zero outside the filter). Both cut off at the input's Nyquist frequency with a short
// transition band.
// libebur128's true peak: a 49-tap Hann-windowed sinc, not normalised.
double ebur128Weight(int d) {
    constexpr int kHalf = 24;
    if (std::abs(d) > kHalf) return 0;
    const double window = 0.5 * (1 + std::cos(std::numbers::pi * d / kHalf));
    if (d == 0) return window;
    if (d % 4 == 0) return 0;
    const double x = std::numbers::pi * d / 4;
    return std::sin(x) / x * window;
}
// SciPy's resample_poly(x, 4, 1) with its defaults: an 81-tap Kaiser (beta 5) lowpass, here unscaled (it
// scales its taps to sum to 4).
constexpr int kResamplePolyHalf = 40;
double resamplePolyWeight(int d) {
    if (std::abs(d) > kResamplePolyHalf) return 0;
    if (d % 4 == 0 && d != 0) return 0;
    const double r = double(d) / kResamplePolyHalf;
    const double sinc = d == 0 ? 0.25 : std::sin(std::numbers::pi * d / 4) / (std::numbers::pi * d);
    return sinc * besselI0(5.0 * std::sqrt(1 - r * r));
}

// The attack's second average spans this part of the look-ahead, the first the rest. Easing into a dip
// keeps the gain near the dip's across the taps of an interpolator that weigh most; a straight ramp leaves
// them louder, enough for a long interpolator to read a peak some hundredths of a decibel over its dip.
constexpr double kEaseFraction = 0.25;

// Release. The fast stage brings the gain back to the sustained level: quickly, but never faster than
// kFastMaxDbPerSecond, so a deep dip does not swing back within a bass wave.
constexpr double kFastReleaseSeconds = 0.01;
constexpr double kFastMaxDbPerSecond = 100.0;
// The sustained level follows the largest need of each block: up within seconds, down more slowly, so it
// settles where a steady bed's peaks rarely reach past it. A need that lasted through each of the last
// kRecentBlocks blocks (at least 0.3 s) lifts it at once, which a short loud event never does; once the
// programme has needed nothing for kIdleBlocks blocks it falls at kIdleDbPerSecond.
constexpr double kBlockSeconds = 0.05;
constexpr double kRiseSeconds = 1.0;
constexpr double kFallSeconds = 3.0;
constexpr double kLoudestRiseDb = 2.0;
constexpr double kSettleJumpDb = 0.5; // a lift this large starts over the estimate of the new passage
constexpr int kIdleBlocks = 10;
constexpr double kIdleDbPerSecond = 3.0;

constexpr double kNepersPerDb = std::numbers::ln10 / 20.0;

} // namespace

Limiter::Limiter(int rate)
    : m_lookAhead(std::max(1, int(std::lround(kLookAheadSeconds * rate)))),
      m_minRing(std::size_t(m_lookAhead + 2)),
      m_fastCoef(1.0 - std::exp(-1.0 / (kFastReleaseSeconds * rate))),
      m_fastMaxStep(kFastMaxDbPerSecond * kNepersPerDb / rate),
      m_glideCoef(1.0 - std::exp(-1.0 / (kBlockSeconds * rate))),
      m_blockFrames(std::max(1, int(std::lround(kBlockSeconds * rate)))),
      m_riseCoef(1.0 - std::exp(-double(m_blockFrames) / rate / kRiseSeconds)),
      m_fallCoef(1.0 - std::exp(-double(m_blockFrames) / rate / kFallSeconds)),
      m_idleStep(kIdleDbPerSecond * kNepersPerDb * m_blockFrames / rate),
      m_delay(std::size_t(2 * latency()), 0.0f) {
    const int ease = int(std::lround(m_lookAhead * kEaseFraction));
    m_attack.ring.resize(std::size_t(m_lookAhead - ease + 1));
    m_ease.ring.resize(std::size_t(ease + 1));
    // Kaiser-windowed sinc interpolators for the seven points inside the interval between history frames
    // kDetectorHalf - 1 and kDetectorHalf, each normalised to pass a constant unchanged.
    double largestSum = 0;
    for (int p = 1; p < kLanes; ++p) {
        const double t = kDetectorHalf - 1 + double(p) / kLanes;
        double w[kDetectorTaps];
        double sum = 0;
        for (int j = 0; j < kDetectorTaps; ++j) {
            const double x = t - j;
            const double r = x / kDetectorHalf;
            const double window = std::abs(r) >= 1 ? 0 : besselI0(kKaiserBeta * std::sqrt(1 - r * r));
            w[j] = std::sin(std::numbers::pi * x) / (std::numbers::pi * x) * window;
            sum += w[j];
        }
        double absSum = 0;
        for (int j = 0; j < kDetectorTaps; ++j) {
            m_weights[std::size_t(j * kLanes + p)] = float(w[j] / sum);
            absSum += std::abs(w[j] / sum);
        }
        largestSum = std::max(largestSum, absSum);
    }
    // The meters' lanes, over a window that starts kMeterBefore frames before the interval's first sample.
    double polySum = 0;
    for (int d = -kResamplePolyHalf; d <= kResamplePolyHalf; ++d)
        polySum += resamplePolyWeight(d);
    for (int j = 0; j < kMeterTaps; ++j) {
        const int e = j - kMeterBefore; // frames from the interval's first sample
        float* lane = &m_meter[std::size_t(j * kMeterLanes)];
        // BS.1770's twelve taps run from five frames before the interval's first sample to six after it.
        const int k = 6 - e;
        if (k >= 0 && k < 12) {
            lane[0] = float(kAnnex2Phase0[k]);
            lane[1] = float(kAnnex2Phase1[k]);
            lane[2] = float(kAnnex2Phase1[11 - k]);
            lane[3] = float(kAnnex2Phase0[11 - k]);
        }
        // The others at quarters of the interval, a sample e frames on being 4e - p quarters from point p.
        for (int p = 1; p < 4; ++p)
            lane[3 + p] = float(ebur128Weight(4 * e - p));
        for (int p = 0; p < 4; ++p)
            lane[7 + p] = float(4 * resamplePolyWeight(4 * e - p) / polySum);
    }
    for (int p = 0; p < kMeterLanes; ++p) {
        double absSum = 0;
        for (int j = 0; j < kMeterTaps; ++j)
            absSum += std::abs(m_meter[std::size_t(j * kMeterLanes + p)]);
        largestSum = std::max(largestSum, absSum);
    }
    m_aim = float(kCeiling * std::exp(-kMarginDb * kNepersPerDb));
    // Every interpolated point is a weighted sum of its window: with every sample under this, none can reach
    // the aim.
    m_quiet = float(m_aim / largestSum);
    reset();
}

void Limiter::reset() {
    for (auto& h : m_hist)
        h.fill(0.0f);
    m_histPos = 0;
    m_loudLeft = 0;
    m_lastInterval = 0;
    m_minHead = m_minCount = 0;
    m_index = 0;
    m_attenuation = 0;
    m_sustained = 0;
    m_glided = 0;
    m_blockCount = 0;
    m_blockNeed = 0;
    m_recent.fill(0.0);
    m_recentPos = 0;
    m_settling = 0;
    m_idleBlocks = 0;
    m_attack.reset();
    m_ease.reset();
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    m_delayPos = 0;
}

// Peak of the reconstructed signal around the sample kDetectorHalf - 1 frames back: the sample itself and
// the intervals on either side of it.
float Limiter::detect(float left, float right) {
    const float in[2] = {left, right};
    const int pos = m_histPos;
    m_histPos = pos + 1 == kDetectorTaps ? 0 : pos + 1;
    if (std::abs(left) >= m_quiet || std::abs(right) >= m_quiet) m_loudLeft = kDetectorTaps;
    float peak = 0;
    float interval = 0;
    for (int c = 0; c < 2; ++c) {
        auto& h = m_hist[std::size_t(c)];
        h[std::size_t(pos)] = h[std::size_t(pos + kDetectorTaps)] = in[c];
        const float* x = &h[std::size_t(pos + 1)]; // the last kDetectorTaps frames, oldest first
        peak = std::max(peak, std::abs(x[kDetectorHalf - 1]));
        if (m_loudLeft == 0) continue;
        // Every lane at once, so the compiler can keep them in vector registers.
        float v[kLanes] = {};
        const float* w = m_weights.data();
        for (int j = 0; j < kDetectorTaps; ++j, w += kLanes) {
            const float xj = x[j];
            for (int p = 0; p < kLanes; ++p)
                v[p] += w[p] * xj;
        }
        float m[kMeterLanes] = {};
        const float* xm = x + kDetectorHalf - 1 - kMeterBefore;
        const float* wm = m_meter.data();
        for (int j = 0; j < kMeterTaps; ++j, wm += kMeterLanes) {
            const float xj = xm[j];
            for (int p = 0; p < kMeterLanes; ++p)
                m[p] += wm[p] * xj;
        }
        for (float value : v)
            interval = std::max(interval, std::abs(value));
        for (float value : m)
            interval = std::max(interval, std::abs(value));
    }
    if (m_loudLeft > 0) --m_loudLeft;
    peak = std::max({peak, interval, m_lastInterval});
    m_lastInterval = interval;
    return peak;
}

void Limiter::endBlock() {
    // Limiting starts after none at all: the estimate starts young too.
    if (m_sustained == 0 && m_blockNeed > 0 && m_settling == 0) m_settling = 1;
    double rise = m_riseCoef, fall = m_fallCoef;
    if (m_settling > 0) {
        // Just after a jump the estimate of the new passage is young: average it plainly until the usual
        // pace is the faster one.
        const double young = 1.0 / double(m_settling + 1);
        if (young > rise) {
            fall = young * fall / rise;
            rise = young;
            ++m_settling;
        } else {
            m_settling = 0;
        }
    }
    // A block far above the level counts as only so far above: one loud moment says little about the bed.
    const double above = std::min(m_blockNeed - m_sustained, kLoudestRiseDb * kNepersPerDb);
    m_sustained += above > 0 ? above * rise : (m_blockNeed - m_sustained) * fall;

    m_recent[std::size_t(m_recentPos)] = m_blockNeed;
    m_recentPos = (m_recentPos + 1) % kRecentBlocks;
    const double lasting = *std::min_element(m_recent.begin(), m_recent.end());
    if (lasting > m_sustained + kSettleJumpDb * kNepersPerDb) m_settling = 1;
    m_sustained = std::max(m_sustained, lasting);

    m_idleBlocks = m_blockNeed == 0 ? m_idleBlocks + 1 : 0;
    if (m_idleBlocks > kIdleBlocks) m_sustained = std::max(0.0, m_sustained - m_idleStep);
    if (m_sustained < 1e-6) m_sustained = 0;
    m_blockNeed = 0;
    m_blockCount = 0;
}

float Limiter::gainFor(float required) {
    const long long index = m_index++;
    const int capacity = int(m_minRing.size());
    // Sliding minimum: later entries that are no lower than the new one can never be the minimum again.
    while (m_minCount > 0 && m_minRing[std::size_t((m_minHead + m_minCount - 1) % capacity)].gain >= required)
        --m_minCount;
    m_minRing[std::size_t((m_minHead + m_minCount) % capacity)] = {required, index};
    ++m_minCount;
    while (m_minRing[std::size_t(m_minHead)].index < index - m_lookAhead) {
        m_minHead = (m_minHead + 1) % capacity;
        --m_minCount;
    }
    const float lowest = m_minRing[std::size_t(m_minHead)].gain;

    const double need = lowest < 1.0f ? -std::log(double(lowest)) : 0.0;
    m_blockNeed = std::max(m_blockNeed, need);
    if (++m_blockCount == m_blockFrames) endBlock();

    // The sustained level moves once a block; glide after it, so its steps never show.
    m_glided += (m_sustained - m_glided) * m_glideCoef;
    if (std::abs(m_sustained - m_glided) < 1e-6) m_glided = m_sustained;
    // Down at once; up quickly to the sustained level (or the need, when that is higher), then no further.
    const double floor = std::max(need, m_glided);
    if (need >= m_attenuation) {
        m_attenuation = need;
    } else {
        const double step = std::min((m_attenuation - floor) * m_fastCoef, m_fastMaxStep);
        m_attenuation = std::max(floor, m_attenuation - step);
        if (m_attenuation - floor < 1e-6) m_attenuation = floor;
    }
    const float released = m_attenuation == 0 ? 1.0f : std::min(lowest, float(std::exp(-m_attenuation)));

    // Each gain the two averages take in for the look-ahead's span before the judged sample leaves the delay
    // is no higher than the gain that sample needs, so what they give it is no higher either.
    return m_ease.push(m_attack.push(released));
}

void Limiter::MovingAverage::reset() {
    std::fill(ring.begin(), ring.end(), 1.0f);
    pos = 0;
    sum = double(ring.size());
    belowOne = 0;
}

float Limiter::MovingAverage::push(float value) {
    float& slot = ring[std::size_t(pos)];
    if (slot < 1.0f) --belowOne;
    sum += double(value) - double(slot);
    slot = value;
    if (slot < 1.0f) ++belowOne;
    pos = pos + 1 == int(ring.size()) ? 0 : pos + 1;
    if (belowOne == 0) {
        sum = double(ring.size()); // no drift left over from earlier limiting
        return 1.0f;
    }
    return float(sum / double(ring.size()));
}

void Limiter::process(float* lr, int frames) {
    const int length = latency();
    const float aim = m_aim;
    for (int i = 0; i < frames; ++i) {
        const float l = lr[2 * i], r = lr[2 * i + 1];
        const float peak = detect(l, r);
        const float gain = gainFor(peak > aim ? aim / peak : 1.0f);
        float* slot = &m_delay[std::size_t(2 * m_delayPos)];
        float outL = slot[0], outR = slot[1];
        slot[0] = l;
        slot[1] = r;
        m_delayPos = m_delayPos + 1 == length ? 0 : m_delayPos + 1;
        if (gain != 1.0f) {
            outL *= gain;
            outR *= gain;
        }
        // The ceiling holds for every signal the estimate follows; this only guards against the impossible.
        lr[2 * i] = std::clamp(outL, -1.0f, 1.0f);
        lr[2 * i + 1] = std::clamp(outR, -1.0f, 1.0f);
    }
}

} // namespace ovalis::sound
