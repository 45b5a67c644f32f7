#pragma once

#include <filesystem>
#include <string>

namespace ovalis::bench {

// A temporary folder that removes itself.
struct BenchDir {
    BenchDir();
    ~BenchDir();
    std::filesystem::path path;
};

// Writes `seconds` of a stereo ambient-like sound (a few drifting tones over filtered noise, different for
// every seed) in the given libsndfile format. Returns false when the format cannot be written here.
bool writeAmbient(const std::filesystem::path& file, int format, double seconds, unsigned seed);

// Keeps the calling process (and what it starts) on one core: the first of those it may run on, so a
// `taskset` around the benchmark chooses the core.
void pinToOneCore();
// That core's number.
int oneCore();

// The library's balance law (full level in both ears at the centre), so sox can be given the same gains:
// volume and pan 0..255.
void balance(int volume, int pan, double& left, double& right);

} // namespace ovalis::bench
