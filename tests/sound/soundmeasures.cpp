/*
 * Generates seeded stereo noise and measures audio: true peak, the gain between an input and its
 * output, how that gain wobbles, and how steady the level is. Sound buffers are interleaved
 * floats, left then right, so frame i of channel c sits at 2 * i + c. Peaks are linear amplitudes,
 * while the two variation measures return dB. The per-frame gains that gainOf recovers have the
 * form gainModulation takes, whereas levelVariation works on the sound itself.
 */
#include "soundmeasures.h"
#include "soundfixtures.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace ovalis::testing {

// For amplitudes, not powers: 0.5 gives about -6.02. Zero gives minus infinity and a negative
// value NaN.
double dB(double x) {
    return 20 * std::log10(x);
}

// The rms is the spread of the distribution, so the buffer's measured rms only comes close to it;
// pinkNoise rescales to hit its target.
std::vector<float> whiteNoise(double seconds, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> gauss(0.0f, float(rms));
    std::vector<float> lr(std::size_t(2 * seconds * kRate));
    for (float& v : lr)
        v = gauss(rng);
    return lr;
}

// Noise falling at 3 dB per octave (a sum of one-pole filters), each channel its own.
std::vector<float> pinkNoise(double seconds, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> lr(std::size_t(2 * seconds * kRate));
    static constexpr double kPole[6] = {0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616};
    static constexpr double kIn[6] = {0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898};
    for (int c = 0; c < 2; ++c) {
        // The filter memory restarts for each channel while the generator runs on, which makes the
        // right channel differ from the left.
        double state[6] = {};
        double last = 0;
        for (std::size_t i = std::size_t(c); i < lr.size(); i += 2) {
            const double w = gauss(rng);
            double sum = last + 0.5362 * w;
            for (int k = 0; k < 6; ++k) {
                state[k] = kPole[k] * state[k] + kIn[k] * w;
                sum += state[k];
            }
            // Kept for the next sample's sum, so this share of the white input arrives one sample
            // late.
            last = 0.115926 * w;
            lr[i] = float(sum);
        }
    }
    double power = 0;
    for (float v : lr)
        power += double(v) * v;
    // One factor for both channels together: the whole buffer gets the requested rms, and each
    // channel may sit slightly to either side.
    const double scale = rms / std::sqrt(power / double(lr.size()));
    for (float& v : lr)
        v = float(v * scale);
    return lr;
}

namespace {

// Modified Bessel function of order zero, by its power series, for the Kaiser windows below. Each
// term is the last times (x / 2k) squared; at the largest argument used here, 10, the terms have
// long vanished by k = 39.
double i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Takes the louder channel of libebur128's own true peak, as a linear value. The library counts
// frames, hence half the buffer's size.
double ebur128Peak(const std::vector<float>& lr, int rate) {
    ebur128_state* state = ebur128_init(2, unsigned(rate), EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(state, lr.data(), lr.size() / 2);
    double peak[2] = {0, 0};
    for (unsigned c = 0; c < 2; ++c)
        ebur128_true_peak(state, c, &peak[c]);
    ebur128_destroy(&state);
    return std::max(peak[0], peak[1]);
}

// SciPy's resample_poly(x, 4, 1): zeros stuffed between the samples, then filtered by firwin(81, 1/4,
// window=('kaiser', 5.0)) scaled by 4.
double resamplePolyPeak(const std::vector<float>& lr) {
    constexpr int kUp = 4, kHalf = 10 * kUp, kTaps = 2 * kHalf + 1;
    double h[kTaps];
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
        const int m = k - kHalf;
        const double r = double(m) / kHalf;
        const double sinc =
            m == 0 ? 1.0 / kUp : std::sin(std::numbers::pi * m / kUp) / (std::numbers::pi * m);
        h[k] = sinc * i0(5.0 * std::sqrt(1 - r * r)) / i0(5.0);
        sum += h[k];
    }
    // Only one stuffed sample in four is nonzero, so the taps must sum to 4 for a constant input
    // to keep its level.
    for (double& v : h)
        v *= kUp / sum;
    const int n = int(lr.size() / 2);
    double peak = 0;
    for (int c = 0; c < 2; ++c)
        for (int o = 0; o < n * kUp; ++o) {
            // Output o is the stuffed input at o + kHalf - k, nonzero where that is a multiple of kUp.
            double v = 0;
            // Steps only over taps that meet a real sample. For o = 5, k starts at 45 % 4 = 1 and
            // reads frame 11, then k = 5 reads frame 10, down to frame 0 at k = 45. Frames outside
            // the buffer count as zero.
            for (int k = (o + kHalf) % kUp; k < kTaps && k <= o + kHalf; k += kUp) {
                const int i = (o + kHalf - k) / kUp;
                if (i < n) v += h[k] * lr[std::size_t(2 * i + c)];
            }
            peak = std::max(peak, std::abs(v));
        }
    return peak;
}

} // namespace

double TruePeak::highest() const {
    return std::max({bs1770, at4, at8, ebur128, resamplePoly});
}

// Runs five estimates over the same buffer, which highest() reduces to the largest. The
// Kaiser-windowed sinc table holds one row per eighth of a sample; row 0 stays unfilled, since
// that point is the sample itself.
TruePeak truePeak(const std::vector<float>& lr, int rate) {
    static constexpr double kPhase0[12] = {0.0017089843750,  0.0109863281250,  -0.0196533203125,
                                           0.0332031250000,  -0.0594482421875, 0.1373291015625,
                                           0.9721679687500,  -0.1022949218750, 0.0476074218750,
                                           -0.0266113281250, 0.0148925781250,  -0.0083007812500};
    static constexpr double kPhase1[12] = {-0.0291748046875, 0.0292968750000,  -0.0517578125000,
                                           0.0891113281250,  -0.1665039062500, 0.4650878906250,
                                           0.7797851562500,  -0.2003173828125, 0.1015625000000,
                                           -0.0582275390625, 0.0330810546875,  -0.0189208984375};
    constexpr int kOver = 8, kHalf = 48;
    constexpr double kBeta = 10;
    double sinc[kOver][2 * kHalf];
    for (int p = 1; p < kOver; ++p)
        for (int j = 0; j < 2 * kHalf; ++j) {
            // Distance from tap j's sample, frame i - 47 + j, to the point p / 8 after frame i.
            // With p = 4, taps 47 and 48 lie at 0.5 and -0.5. As p is never 0, x is never 0 and
            // the division holds.
            const double x = double(p) / kOver + kHalf - 1 - j;
            const double r = x / kHalf;
            sinc[p][j] = std::sin(std::numbers::pi * x) / (std::numbers::pi * x) *
                         (std::abs(r) < 1 ? i0(kBeta * std::sqrt(1 - r * r)) / i0(kBeta) : 0.0);
        }
    TruePeak peak{0, 0, 0, ebur128Peak(lr, rate), resamplePolyPeak(lr)};
    const int n = int(lr.size() / 2);
    for (int c = 0; c < 2; ++c) {
        auto at = [&](int i) { return double(lr[std::size_t(2 * i + c)]); };
        // Twelve taps reach back to frame i - 11, so this is the first frame with a full history.
        for (int i = 11; i < n; ++i)
            for (int p = 0; p < 4; ++p) {
                double v = 0;
                // Phases 2 and 3 are phases 1 and 0 with the taps reversed, so two tables serve
                // all four.
                for (int k = 0; k < 12; ++k)
                    v += (p == 0 ? kPhase0[k] : p == 1 ? kPhase1[k] : p == 2 ? kPhase1[11 - k] : kPhase0[11 - k]) *
                         at(i - k);
                peak.bs1770 = std::max(peak.bs1770, std::abs(v));
            }
        for (int i = 0; i < n; ++i) {
            peak.at4 = std::max(peak.at4, std::abs(at(i)));
            // The sinc needs 47 frames before and 48 after. Nearer the ends only the samples
            // themselves count, which is why they are taken first.
            if (i < kHalf - 1 || i + kHalf >= n) continue;
            for (int p = 1; p < kOver; ++p) {
                double v = 0;
                for (int j = 0; j < 2 * kHalf; ++j)
                    v += sinc[p][j] * at(i - kHalf + 1 + j);
                // Even eighths are the quarter points, so one pass serves both rates.
                if (p % 2 == 0) peak.at4 = std::max(peak.at4, std::abs(v));
                peak.at8 = std::max(peak.at8, std::abs(v));
            }
        }
    }
    // Brings in the plain samples, which the loop gave only to at4.
    peak.at8 = std::max(peak.at8, peak.at4);
    return peak;
}

// The gain the limiter applied to each frame: output over the input it delayed (both channels get the same
// gain, and a product of floats divides back to it within a few parts in ten million).
std::vector<double> gainOf(const std::vector<float>& in, const std::vector<float>& out, int lag) {
    std::vector<double> gain(in.size() / 2, 1.0);
    double last = 1.0;
    for (std::size_t i = std::size_t(lag); i < gain.size(); ++i) {
        // Frame i of the output belongs to frame i - lag of the input: with lag 2, out[10] is
        // divided by in[6]. Near-silent input would make the quotient meaningless, so the last
        // gain is held; the first lag frames stay at 1.
        const float x = in[2 * (i - std::size_t(lag))];
        if (std::abs(x) > 1e-6f) last = double(out[2 * i]) / x;
        gain[i] = last;
    }
    return gain;
}

// How much the gain moves between 1 and 20 Hz, from frame `from` on: the rms, in dB, of that band of the
// gain in dB averaged over 10 ms.
double gainModulation(const std::vector<double>& gain, int from) {
    // Ten milliseconds of frames, giving a series at 100 values per second. Gains must be above
    // zero, as their logarithm is averaged.
    constexpr int kStep = kRate / 100;
    std::vector<double> series;
    for (std::size_t i = std::size_t(from); i + kStep <= gain.size(); i += kStep) {
        double sum = 0;
        for (int j = 0; j < kStep; ++j)
            sum += dB(gain[i + std::size_t(j)]);
        series.push_back(sum / kStep);
    }
    const int n = int(series.size());
    double power = 0;
    for (int k = 1; k < n / 2; ++k) {
        // Bin k of n values at 100 Hz: with n = 500, bins 5 to 100 cover 1 to 20 Hz. Starting at k
        // = 1 leaves out the mean, so a constant gain measures zero.
        const double hz = k * 100.0 / n;
        if (hz < 1 || hz > 20) continue;
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t)
            sum += series[std::size_t(t)] * std::polar(1.0, -2 * std::numbers::pi * k * t / n);
        // The 2 counts the mirrored negative frequency. A sine of amplitude A on a bin has a sum
        // of size A * n / 2, adding A * A / 2, its mean square.
        power += 2 * std::norm(sum) / (double(n) * n);
    }
    return std::sqrt(power);
}

// The standard deviation, in dB, of the level of successive 50 ms stretches from frame `from` on.
double levelVariation(const std::vector<float>& lr, int from) {
    constexpr int kStretch = kRate / 20;
    std::vector<double> levels;
    for (std::size_t i = std::size_t(from); i + kStretch <= lr.size() / 2; i += kStretch) {
        double sum = 0;
        for (std::size_t j = 2 * i; j < 2 * (i + kStretch); ++j)
            sum += double(lr[j]) * lr[j];
        // Mean square over both channels, hence 10 rather than 20. A stretch of pure silence has
        // no finite level, so each needs some signal.
        levels.push_back(10 * std::log10(sum / (2 * kStretch)));
    }
    double mean = 0, var = 0;
    for (double l : levels)
        mean += l / double(levels.size());
    // Deviations are from the mean level, so scaling the whole sound leaves the result unchanged.
    for (double l : levels)
        var += (l - mean) * (l - mean) / double(levels.size());
    return std::sqrt(var);
}

} // namespace ovalis::testing
