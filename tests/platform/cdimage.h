#pragma once
// A small audio CD image for tests: a .bin of raw 16-bit stereo sectors and its .cue sheet. Track n holds a
// sine of ToneDisc::toneFrequency(n), so what plays tells which track it is.
#include "platform/cd/cddevice.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace ovalis::test {

// Writes <folder>/<name>.bin and .cue with tracks of the given lengths in sectors; returns the .cue's path.
inline std::string writeCdImage(const std::string& folder, const std::string& name,
                                const std::vector<int>& trackSectors) {
    std::ofstream bin(folder + "/" + name + ".bin", std::ios::binary);
    std::ofstream cue(folder + "/" + name + ".cue");
    cue << "FILE \"" << name << ".bin\" BINARY\n";
    int start = 0;
    for (std::size_t t = 0; t < trackSectors.size(); ++t) {
        const int track = int(t) + 1;
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", track,
                      start / 75 / 60, start / 75 % 60, start % 75);
        cue << line;
        const double f = cd::ToneDisc::toneFrequency(track);
        std::vector<std::int16_t> samples(std::size_t(trackSectors[t]) * cd::kSectorFrames * 2);
        for (std::size_t i = 0; i < samples.size() / 2; ++i) {
            const double v =
                cd::ToneDisc::kAmplitude * std::sin(2 * std::numbers::pi * f * double(i) / cd::kCdRate);
            const auto s = std::int16_t(std::lround(v * 32767));
            // Little-endian, as image files hold CD audio.
            samples[2 * i] = samples[2 * i + 1] = s;
        }
        bin.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        start += trackSectors[t];
    }
    return folder + "/" + name + ".cue";
}

// The frequency of the left channel of interleaved stereo over [begin, end) frames, by zero crossings.
inline double toneOf(const std::vector<float>& lr, int begin, int end, int rate = cd::kCdRate) {
    int crossings = 0;
    for (int i = begin + 1; i < end; ++i)
        if ((lr[std::size_t(2 * i - 2)] < 0) != (lr[std::size_t(2 * i)] < 0)) ++crossings;
    return crossings / 2.0 * rate / (end - begin);
}

} // namespace ovalis::test
