/*
 * Takes level, offset, loudness, leading silence and loop-seam figures from an interleaved buffer
 * without changing it. The public functions share no state and can be called in any order; only
 * the seam report builds on the block power helper. Logarithms of peaks and block powers are
 * floored, so digital silence gives a finite -200 dB there.
 */
#include "measure.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ovalis::content {

namespace {
double toDb(double power) {
    return 10.0 * std::log10(std::max(power, 1e-20));
}

// Mean power over all channels of `count` frames. The caller must keep first + count within the
// buffer.
double blockPowerDb(const Audio& a, size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first * a.channels; i < (first + count) * a.channels; ++i)
        sum += double(a.samples[i]) * a.samples[i];
    return toDb(sum / std::max<size_t>(count * a.channels, 1));
}
} // namespace

double peakDb(const Audio& a) {
    float peak = 0;
    for (float s : a.samples)
        peak = std::max(peak, std::fabs(s));
    return 20.0 * std::log10(std::max<double>(peak, 1e-10));
}

double dcOffset(const Audio& a) {
    double worst = 0;
    for (int c = 0; c < a.channels; ++c) {
        double sum = 0;
        for (size_t i = c; i < a.samples.size(); i += a.channels)
            sum += a.samples[i];
        // The absolute value is taken per channel, so offsets of +0.1 and -0.1 report 0.1 instead
        // of cancelling.
        worst = std::max(worst, std::fabs(sum / std::max<size_t>(a.frames(), 1)));
    }
    return worst;
}

double loudnessLufs(const Audio& a) {
    if (a.channels <= 0 || a.rate <= 0) return -HUGE_VAL;
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(static_cast<unsigned>(a.channels), static_cast<unsigned long>(a.rate), EBUR128_MODE_I),
        [](ebur128_state* st) { ebur128_destroy(&st); });
    if (!meter) return -HUGE_VAL;
    ebur128_add_frames_float(meter.get(), a.samples.data(), a.frames());
    // 400 ms in frames: 17640 at 44100 Hz.
    const size_t block = static_cast<size_t>(a.rate) * 2 / 5;
    if (a.frames() < block) {
        const std::vector<float> silence((block - a.frames()) * a.channels, 0.0f);
        ebur128_add_frames_float(meter.get(), silence.data(), block - a.frames());
    }
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS) return -HUGE_VAL;
    return lufs;
}

double leadingSilenceSeconds(const Audio& a) {
    constexpr float kSilent = 0.001f; // -60 dBFS
    size_t i = 0;
    while (i < a.samples.size() && std::fabs(a.samples[i]) < kSilent)
        ++i;
    // Whole division turns the sample index into a frame: index 7 in stereo is frame 3. An
    // entirely silent sound returns its full length.
    return a.channels && a.rate ? static_cast<double>(i / a.channels) / a.rate : 0.0;
}

SeamReport seamReport(const Audio& a) {
    SeamReport r{};
    const size_t n = a.frames();
    const int ch = a.channels;
    if (n < 2) return r;
    for (int c = 0; c < ch; ++c) {
        r.junctionStep =
            std::max<double>(r.junctionStep, std::fabs(a.samples[c] - a.samples[(n - 1) * ch + c]));
        for (size_t i = 1; i < n; ++i)
            r.maxBodyStep = std::max<double>(r.maxBodyStep,
                                             std::fabs(a.samples[i * ch + c] - a.samples[(i - 1) * ch + c]));
    }
    // At least one frame, since a step of zero would never end the loop below.
    const size_t win = std::max(1, a.rate / 2);
    // Under one second the level fields stay zero, but the sample steps above are kept.
    if (n < 2 * win) return r;
    r.levelStepDb = std::fabs(blockPowerDb(a, 0, win) - blockPowerDb(a, n - win, win));
    double prev = blockPowerDb(a, 0, win);
    // Only full windows count: 2.3 s gives four windows and three comparisons.
    for (size_t f = win; f + win <= n; f += win) {
        const double p = blockPowerDb(a, f, win);
        r.maxBodyLevelStepDb = std::max(r.maxBodyLevelStepDb, std::fabs(p - prev));
        prev = p;
    }
    return r;
}

} // namespace ovalis::content
