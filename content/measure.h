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
// Integrated loudness in LUFS as ITU-R BS.1770 defines it (K-weighted, gated), measured with libebur128, so
// a bass-heavy sound and a shrill one of the same value sound equally loud. A sound shorter than the
// meter's 400 ms block is measured as if followed by silence up to it.
double loudnessLufs(const Audio& a);

// Length of the silence (below -60 dBFS on every channel) before a sound's first audible frame, in seconds.
double leadingSilenceSeconds(const Audio& a);

struct SeamReport {
    double junctionStep;       // largest jump of a channel from the last frame to the first
    double maxBodyStep;        // largest jump between neighbouring frames inside the loop
    double levelStepDb;        // level change from the last half second to the first
    double maxBodyLevelStepDb; // largest level change between neighbouring half seconds inside the loop
};
SeamReport seamReport(const Audio& a);

} // namespace ovalis::content
