#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// What a program run to its end used: its CPU time (user and system) and its peak memory.
struct Usage {
    bool ok = false; // started, and ended with status 0
    double cpuSeconds = 0;
    double peakMb = 0;
};
// Runs a program (found on PATH when `args[0]` has no slash) to its end, on this process's core.
Usage run(const std::vector<std::string>& args);

// The library's balance law (full level in both ears at the centre), so sox can be given the same gains:
// volume and pan 0..255.
void balance(int volume, int pan, double& left, double& right);

} // namespace ovalis::bench
