// Sample-rate conversion: the 32-tap windowed sinc this program used to convert with, against libsoxr at its
// high quality as the program now uses it (sound::Resampler), on 48 kHz -> 44.1 kHz and on 22.05 kHz ->
// 44.1 kHz. For each:
//  - passband ripple: the spread of the gain (dB) of tones from 20 Hz to 0.907 of the lower Nyquist frequency
//    (20 kHz for 48 kHz in, 10 kHz for 22.05 kHz in), and the gain at that edge;
//  - stopband rejection: the loudest thing that is not the tone itself (the alias or image of a tone, from
//    20 Hz up to 0.99 of the input's Nyquist frequency), below the tone's level;
//  - speed: CPU time to convert the same 60 s of stereo noise, whole, on one core.
// Every converter gets the same mono tones of one second and the same noise, and is asked for the same number
// of frames (the input's length at the new rate), so the figures compare like with like.
//
//   taskset -c 4 sound_resample_bench
#include "benchsounds.h"

#include "platform/sound/resampler.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace ovalis;

namespace {

using Signal = std::vector<float>;
using Converter = std::function<Signal(const Signal& in, int channels, int inRate, int outRate)>;

std::int64_t outLength(std::int64_t inFrames, int inRate, int outRate) {
    return std::llround(double(inFrames) * outRate / inRate);
}

// The hand-written converter, as it stood: kTaps input frames around each output position, weights from a
// table of 256 fractional positions, interpolated between neighbours, Blackman window, cut-off at 0.95 of the
// lower Nyquist frequency.
class WindowedSinc {
public:
    static constexpr int kHalfTaps = 16;
    static constexpr int kTaps = 2 * kHalfTaps;
    static constexpr int kPhases = 256;

    WindowedSinc(int inRate, int outRate) : m_weights(std::size_t((kPhases + 1) * kTaps)) {
        const double cutoff = 0.95 * std::min(1.0, double(outRate) / inRate);
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = double(p) / kPhases;
            double sum = 0;
            float* row = &m_weights[std::size_t(p * kTaps)];
            for (int j = 0; j < kTaps; ++j) {
                const double x = frac + (kHalfTaps - 1) - j;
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
                row[j] = float(row[j] / sum);
        }
    }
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

Signal convertSinc(const Signal& in, int ch, int inRate, int outRate) {
    const WindowedSinc sinc(inRate, outRate);
    const std::int64_t frames = std::int64_t(in.size()) / ch;
    const std::int64_t out = outLength(frames, inRate, outRate);
    // Silence before the first frame and after the last for their windows.
    Signal padded(std::size_t((frames + 2 * WindowedSinc::kHalfTaps + 1) * ch), 0.0f);
    std::copy(in.begin(), in.end(), padded.begin() + (WindowedSinc::kHalfTaps - 1) * ch);
    Signal result(std::size_t(out * ch));
    std::int64_t pos = 0, rem = 0;
    const std::int64_t stepWhole = inRate / outRate, stepRem = inRate % outRate;
    for (std::int64_t k = 0; k < out; ++k) {
        const float* first = &padded[std::size_t(pos * ch)];
        const double frac = double(rem) / outRate;
        for (int c = 0; c < ch; ++c)
            result[std::size_t(k * ch + c)] = sinc.apply(first + c, ch, frac);
        pos += stepWhole;
        rem += stepRem;
        if (rem >= outRate) {
            rem -= outRate;
            ++pos;
        }
    }
    return result;
}

// The program's converter (libsoxr), read in pieces of 65536 frames as the decoder does; padded to the same
// length as the above.
Signal convertSoxr(const Signal& in, int ch, int inRate, int outRate) {
    sound::Resampler resampler(ch, inRate, outRate, 65536);
    const std::size_t frames = in.size() / std::size_t(ch);
    const std::size_t want = std::size_t(outLength(std::int64_t(frames), inRate, outRate));
    std::size_t fed = 0;
    const auto source = [&](float* dst, std::size_t n) {
        n = std::min(n, frames - fed);
        std::copy_n(&in[fed * std::size_t(ch)], n * std::size_t(ch), dst);
        fed += n;
        return n;
    };
    Signal result((want + 65536) * std::size_t(ch), 0.0f);
    for (std::size_t done = 0, got;
         done < want && (got = resampler.read(&result[done * std::size_t(ch)], 65536, source)) > 0;)
        done += got;
    result.resize(want * std::size_t(ch), 0.0f);
    return result;
}

struct Fit {
    double gain;  // of the tone
    double other; // rms of the rest, relative to the tone's input rms
};

// Least-squares fit of a sine and cosine at hz over the middle of `out` (the ends hold the filter's run-in).
Fit measure(const Signal& out, int rate, double hz, double amplitude) {
    const std::size_t from = 4000, to = out.size() - 4000;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    const bool held = hz < rate / 2.0;
    for (std::size_t i = from; i < to && held; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, ys += out[i] * s, yc += out[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = held ? (ys * cc - yc * sc) / det : 0, b = held ? (yc * ss - ys * sc) / det : 0;
    double rest = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double e = out[i] - (a * std::sin(w) + b * std::cos(w));
        rest += e * e;
    }
    return {std::hypot(a, b) / amplitude, std::sqrt(rest / double(to - from)) / (amplitude / std::sqrt(2.0))};
}

double db(double v) {
    return 20 * std::log10(std::max(v, 1e-12));
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void report(const char* name, const Converter& convert, int inRate, int outRate) {
    constexpr int kOut = 44100;
    const double lowerNyquist = std::min(inRate, outRate) / 2.0;
    const double edge = 0.907 * lowerNyquist;
    constexpr double kAmplitude = 0.5;
    double most = -1e9, least = 1e9, edgeGain = 0, worstOther = 0, worstInBand = 0;
    // Tones on a log scale up to the edge, then evenly to just below the input's Nyquist frequency.
    std::vector<double> tones;
    for (double hz = 20; hz < edge; hz *= 1.15)
        tones.push_back(hz);
    tones.push_back(edge);
    for (int i = 1; i <= 60; ++i)
        tones.push_back(edge + (0.99 * inRate / 2 - edge) * i / 60);
    for (double hz : tones) {
        Signal in(static_cast<std::size_t>(inRate));
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = float(kAmplitude * std::sin(2 * std::numbers::pi * hz * double(i) / inRate));
        const Fit f = measure(convert(in, 1, inRate, outRate), kOut, hz, kAmplitude);
        if (hz <= edge) {
            most = std::max(most, db(f.gain));
            least = std::min(least, db(f.gain));
            worstInBand = std::max(worstInBand, f.other);
        }
        if (hz == edge) edgeGain = db(f.gain);
        worstOther = std::max(worstOther, f.other);
    }

    // Speed: 60 s of stereo noise, converted whole; the best of three runs.
    Signal noise(std::size_t(60 * inRate * 2));
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (float& v : noise)
        v = dist(gen);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double t0 = cpuSeconds();
        const Signal out = convert(noise, 2, inRate, outRate);
        best = std::min(best, cpuSeconds() - t0);
        if (out.size() != std::size_t(outLength(60 * inRate, inRate, outRate) * 2))
            std::printf("  (wrong length)\n");
    }
    std::printf(
        "  %-22s ripple %7.3f dB, edge %7.2f dB | rejection %6.1f dB (in band %6.1f dB) | %6.2f ms CPU "
        "per second of stereo\n",
        name, most - least, edgeGain, -db(worstOther), -db(worstInBand), best * 1000 / 60);
}

} // namespace

int main() {
    bench::pinToOneCore();
    std::printf("Rate conversion on core %d: passband 20 Hz to 0.907 of the lower Nyquist frequency\n",
                bench::oneCore());
    for (const auto& [inRate, outRate] : {std::pair{48000, 44100}, std::pair{22050, 44100}}) {
        std::printf("%d Hz -> %d Hz\n", inRate, outRate);
        report("32-tap windowed sinc", convertSinc, inRate, outRate);
        report("libsoxr (Resampler)", convertSoxr, inRate, outRate);
    }
    return 0;
}
