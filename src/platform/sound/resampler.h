#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ovalis::sound {

// Sample-rate conversion by windowed sinc: kTaps input frames around each output position, weights from a
// table of kPhases fractional positions (interpolated between neighbours). The cut-off follows the lower of
// the two rates, so a file above the mix rate is low-passed before it is thinned out and nothing aliases.
constexpr int kHalfTaps = 16;
constexpr int kTaps = 2 * kHalfTaps;
constexpr int kPhases = 256;

class SincTable {
public:
    SincTable(int inRate, int outRate) : m_weights(std::size_t((kPhases + 1) * kTaps)) {
        // 0.95 of the lower Nyquist frequency leaves room for the window's transition band.
        const double cutoff = 0.95 * std::min(1.0, double(outRate) / inRate);
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = double(p) / kPhases;
            double sum = 0;
            float* row = &m_weights[std::size_t(p * kTaps)];
            for (int j = 0; j < kTaps; ++j) {
                const double x = frac + (kHalfTaps - 1) - j; // distance from input frame j to the position
                const double arg = std::numbers::pi * cutoff * x;
                const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
                const double w = std::abs(x) >= kHalfTaps
                                     ? 0.0
                                     : 0.42 + 0.5 * std::cos(std::numbers::pi * x / kHalfTaps) +
                                           0.08 * std::cos(2 * std::numbers::pi * x / kHalfTaps);
                row[j] = float(sinc * w);
                sum += sinc * w;
            }
            for (int j = 0; j < kTaps; ++j)
                row[j] = float(row[j] / sum); // unity gain at DC for every phase
        }
    }
    // Weighted sum of kTaps frames starting at `first` (interleaved, `ch` channels) for a fraction in [0, 1).
    float apply(const float* first, int ch, double frac) const {
        const double pos = frac * kPhases;
        const int p = std::min(int(pos), kPhases - 1);
        const float t = float(pos - p);
        const float* a = &m_weights[std::size_t(p * kTaps)];
        const float* b = a + kTaps;
        float acc = 0;
        for (int j = 0; j < kTaps; ++j)
            acc += first[j * ch] * (a[j] + (b[j] - a[j]) * t);
        return acc;
    }

private:
    std::vector<float> m_weights;
};

} // namespace ovalis::sound
