#pragma once

// Level and seam measurements shared by the generator (which normalises with them) and the checks (which
// verify the written files with them). Samples are interleaved floats in [-1, 1].

#include <cstddef>
#include <vector>

namespace ovalis::content {

struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

double peakDb(const Audio& a);
// The largest mean of a channel, as a fraction of full scale.
double dcOffset(const Audio& a);
// Gated RMS in dBFS: 100 ms blocks, the power of all channels together, keeping the blocks within 20 dB of
// the loudest one, so the pauses inside a call or between waves do not count.
double loudnessDb(const Audio& a);

struct SeamReport {
    double junctionStep;       // largest jump of a channel from the last frame to the first
    double maxBodyStep;        // largest jump between neighbouring frames inside the loop
    double levelStepDb;        // level change from the last half second to the first
    double maxBodyLevelStepDb; // largest level change between neighbouring half seconds inside the loop
};
SeamReport seamReport(const Audio& a);

} // namespace ovalis::content
