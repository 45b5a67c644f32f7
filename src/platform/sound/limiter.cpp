#include "platform/sound/limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::sound {

namespace {

// The detector aims this far under the ceiling: near the top of the band, where a long filter and a short
// one disagree by about a tenth of a decibel on broadband noise, neither may read above the ceiling.
constexpr double kMarginDb = 0.12;
// Kaiser window of the detector's interpolator: a flat passband far up, at the price of a little ripple.
constexpr double kKaiserBeta = 4.0;

// ITU-R BS.1770 (Annex 2) interpolator: its first two phases at 1/8 and 3/8 of the interval; the other two
// are these reversed. Tap k weighs the sample k frames before the newest of its twelve.
constexpr double kMeterPhase0[12] = {0.0017089843750,  0.0109863281250, -0.0196533203125, 0.0332031250000,
                                     -0.0594482421875, 0.1373291015625, 0.9721679687500,  -0.1022949218750,
                                     0.0476074218750,  -0.0266113281250, 0.0148925781250, -0.0083007812500};
constexpr double kMeterPhase1[12] = {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250,
                                     -0.1665039062500, 0.4650878906250, 0.7797851562500,  -0.2003173828125,
                                     0.1015625000000,  -0.0582275390625, 0.0330810546875, -0.0189208984375};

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

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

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
      m_avgRing(std::size_t(m_lookAhead + 1), 1.0f), m_delay(std::size_t(2 * latency()), 0.0f) {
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
    // The meter's window ends five frames after the interval's first sample.
    for (int j = 0; j < kMeterTaps; ++j) {
        const int k = kMeterTaps - 1 - j;
        const double phase[kMeterPhases] = {kMeterPhase0[k], kMeterPhase1[k], kMeterPhase1[kMeterTaps - 1 - k],
                                            kMeterPhase0[kMeterTaps - 1 - k]};
        for (int p = 0; p < kMeterPhases; ++p)
            m_meter[std::size_t(j * kMeterPhases + p)] = float(phase[p]);
    }
    for (int p = 0; p < kMeterPhases; ++p) {
        double absSum = 0;
        for (int j = 0; j < kMeterTaps; ++j)
            absSum += std::abs(m_meter[std::size_t(j * kMeterPhases + p)]);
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
    std::fill(m_avgRing.begin(), m_avgRing.end(), 1.0f);
    m_avgPos = 0;
    m_avgSum = double(m_avgRing.size());
    m_belowOne = 0;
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
        float m[kMeterPhases] = {};
        const float* xm = x + kDetectorHalf - 6;
        const float* wm = m_meter.data();
        for (int j = 0; j < kMeterTaps; ++j, wm += kMeterPhases) {
            const float xj = xm[j];
            for (int p = 0; p < kMeterPhases; ++p)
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

    // The average over look-ahead + 1 frames of gains that are each no higher than the gain the judged
    // sample needs is no higher either, by the time that sample leaves the delay.
    float& slot = m_avgRing[std::size_t(m_avgPos)];
    if (slot < 1.0f) --m_belowOne;
    m_avgSum += double(released) - double(slot);
    slot = released;
    if (slot < 1.0f) ++m_belowOne;
    m_avgPos = (m_avgPos + 1) % int(m_avgRing.size());
    if (m_belowOne == 0) {
        m_avgSum = double(m_avgRing.size()); // no drift left over from earlier limiting
        return 1.0f;
    }
    return float(m_avgSum / double(m_avgRing.size()));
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
