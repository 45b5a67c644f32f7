#include "measure.h"

#include <algorithm>
#include <cmath>

namespace ovalis::content {

namespace {
double toDb(double power) {
    return 10.0 * std::log10(std::max(power, 1e-20));
}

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
        worst = std::max(worst, std::fabs(sum / std::max<size_t>(a.frames(), 1)));
    }
    return worst;
}

double loudnessDb(const Audio& a) {
    const size_t block = std::max(1, a.rate / 10);
    std::vector<double> powers;
    for (size_t f = 0; f + block <= a.frames(); f += block)
        powers.push_back(blockPowerDb(a, f, block));
    if (powers.empty()) return blockPowerDb(a, 0, a.frames());
    const double gate = *std::max_element(powers.begin(), powers.end()) - 20.0;
    double sum = 0;
    size_t n = 0;
    for (double p : powers)
        if (p >= gate) {
            sum += std::pow(10.0, p / 10.0);
            ++n;
        }
    return toDb(sum / n);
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
    const size_t win = std::max(1, a.rate / 2);
    if (n < 2 * win) return r;
    r.levelStepDb = std::fabs(blockPowerDb(a, 0, win) - blockPowerDb(a, n - win, win));
    double prev = blockPowerDb(a, 0, win);
    for (size_t f = win; f + win <= n; f += win) {
        const double p = blockPowerDb(a, f, win);
        r.maxBodyLevelStepDb = std::max(r.maxBodyLevelStepDb, std::fabs(p - prev));
        prev = p;
    }
    return r;
}

} // namespace ovalis::content
