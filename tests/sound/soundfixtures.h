#pragma once

#include "../support/polling.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ovalis::testing {

// The rate the tests' sounds are written at, as the program mixes, and their usual file format.
inline constexpr int kRate = 44100;
inline constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A temporary folder that removes itself.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::filesystem::path path(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes a sound file with libsndfile; value(frame, channel) gives each sample in -1..1. format is a
// libsndfile major|minor format, e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
std::string writeSound(const std::filesystem::path& file, int format, int channels, int rate, int frames,
                       const std::function<float(int, int)>& value);

// Rewrites the total frame count in a FLAC file's stream info, so its header claims `frames` whatever it
// holds.
void claimFlacFrames(const std::filesystem::path& file, std::uint64_t frames);

// A library mixing offline at 44100 Hz, as the program initialises it.
struct OfflineLibrary {
    OfflineLibrary();
    // Loads and waits until the whole file is decoded, so a render sees all of it.
    int load(const std::string& path, unsigned mode = FSOUND_NORMAL);
    // Renders frames of interleaved stereo, aligned with the mix: the first render runs ahead by the output
    // limiter's look-ahead, so a sound started before it is heard from frame 0 as the voices play it.
    std::vector<float> render(int frames);
    // Renders frames from the point where what was sent since the last render is first heard.
    std::vector<float> renderFromNow(int frames);

    SoundLibrary lib;
    bool m_aligned = false;
};

// Root mean square of one channel over [begin, end) frames of interleaved stereo.
double rms(const std::vector<float>& lr, int channel, int begin, int end);

} // namespace ovalis::testing
