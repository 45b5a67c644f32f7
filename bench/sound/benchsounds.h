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

} // namespace ovalis::bench
