#include "platform/sound/limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::sound {

Limiter::Limiter(int rate)
    : m_lookAhead(std::max(1, int(std::lround(kLookAheadSeconds * rate)))),
      m_releaseCoef(float(1.0 - std::exp(-1.0 / (kReleaseSeconds * rate)))),
      m_minRing(std::size_t(m_lookAhead + 2)), m_avgRing(std::size_t(m_lookAhead + 1), 1.0f),
      m_delay(std::size_t(2 * latency()), 0.0f) {
    // Hann-windowed sinc interpolators for the points between history frames 3 and 4, each normalised to pass
    // a constant unchanged.
    for (int p = 0; p < kPhases; ++p) {
        const double t = kDetectorDelay - 1 + (p + 1) / double(kPhases + 1);
        double sum = 0;
        for (int j = 0; j < kDetectorTaps; ++j) {
            const double x = t - j;
            const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double window = 0.5 * (1.0 + std::cos(std::numbers::pi * x / kDetectorDelay));
            m_weights[p][j] = float(sinc * window);
            sum += sinc * window;
        }
        for (float& w : m_weights[p])
            w = float(w / sum);
    }
    reset();
}

void Limiter::reset() {
    for (auto& h : m_hist)
        std::fill(std::begin(h), std::end(h), 0.0f);
    m_lastInterval = 0;
    m_minHead = m_minCount = 0;
    m_index = 0;
    m_release = 1.0;
    std::fill(m_avgRing.begin(), m_avgRing.end(), 1.0f);
    m_avgPos = 0;
    m_avgSum = double(m_avgRing.size());
    m_belowOne = 0;
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    m_delayPos = 0;
}

// Peak of the reconstructed signal around the sample kDetectorDelay - 1 frames back: the sample itself and
// the intervals on either side of it.
float Limiter::detect(float left, float right) {
    float peak = 0;
    float interval = 0;
    const float in[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float* h = m_hist[c];
        std::copy(h + 1, h + kDetectorTaps, h);
        h[kDetectorTaps - 1] = in[c];
        peak = std::max(peak, std::abs(h[kDetectorDelay - 1]));
        for (int p = 0; p < kPhases; ++p) {
            float v = 0;
            for (int j = 0; j < kDetectorTaps; ++j)
                v += m_weights[p][j] * h[j];
            interval = std::max(interval, std::abs(v));
        }
    }
    peak = std::max({peak, interval, m_lastInterval});
    m_lastInterval = interval;
    return peak;
}

float Limiter::smoothedGain(float required) {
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

    // Down at once, up slowly; the last ten-thousandth (-80 dB, far below hearing) is closed outright so the
    // gain comes back to exactly 1 within a second.
    if (lowest <= m_release) {
        m_release = lowest;
    } else {
        m_release += (lowest - m_release) * m_releaseCoef;
        if (lowest - m_release < 1e-4) m_release = lowest;
    }

    // The average over look-ahead + 1 frames of gains that are each no higher than the gain the judged
    // sample needs is no higher either, by the time that sample leaves the delay.
    float& slot = m_avgRing[std::size_t(m_avgPos)];
    if (slot < 1.0f) --m_belowOne;
    const float released = float(m_release);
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
    for (int i = 0; i < frames; ++i) {
        const float l = lr[2 * i], r = lr[2 * i + 1];
        const float peak = detect(l, r);
        const float gain = smoothedGain(peak > kCeiling ? kCeiling / peak : 1.0f);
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
