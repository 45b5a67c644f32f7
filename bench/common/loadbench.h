#pragma once
// What the load benchmarks share: sound files written on the spot and the
// report of the times.
#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ovalis::bench {

// `seconds` of a soft stereo chord on `hz`, Ogg Vorbis.
inline bool writeOgg(const QString& path, double hz, int seconds = 30) {
    constexpr int kRate = 44100;
    const int frames = kRate * seconds;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> block(2 * 4096);
    for (int start = 0; start < frames; start += 4096) {
        const int n = std::min(4096, frames - start);
        for (int i = 0; i < n; ++i) {
            const double t = double(start + i) / kRate;
            block[std::size_t(2 * i)] = float(0.2 * std::sin(2 * M_PI * hz * t));
            block[std::size_t(2 * i + 1)] = float(0.2 * std::sin(2 * M_PI * hz * 1.5 * t));
        }
        sf_writef_float(file, block.data(), n);
    }
    sf_close(file);
    return true;
}

// Prints the first load's time (files not decoded yet) beside the median and
// worst of the later ones (decoded), in ms, under the heading `what`.
inline void reportLoads(const char* what, const std::vector<double>& times) {
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    std::printf(
        "%s: first load (not decoded yet) %.1f ms; later loads (decoded) median %.1f ms, worst %.1f ms "
        "over %d runs (target < 100 ms)\n",
        what, times.front(), later[later.size() / 2], later.back(), int(later.size()));
}

} // namespace ovalis::bench
