// What a scenario load costs the UI thread: 20 compressed 30 s stereo loops switched on one after the other
// (Sample_Load, PlaySound, SetPan, SetVolume, SetLoopMode each), with the silent driver mixing meanwhile.
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 20;
constexpr double kSeconds = 30.0;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Each call builds its own library, so the memory figure and the timings of one format do not
// include the loops of the format before it.
void run(const char* label, const std::vector<std::string>& files) {
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND);
    lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    double total = 0, worst = 0;
    int started = 0;
    const auto begin = Clock::now();
    for (const auto& f : files) {
        // Only the five calls for this loop are timed. The 100 ms target over 20 loops leaves 5 ms
        // on average for each switch-on.
        const auto t0 = Clock::now();
        const int s = lib.Sample_Load(FSOUND_FREE, f, FSOUND_NORMAL, 0, 0);
        const int ch = lib.PlaySound(FSOUND_FREE, s);
        lib.SetPan(ch, 128);
        lib.SetVolume(ch, 40);
        lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
        const double spent = ms(Clock::now() - t0);
        total += spent;
        worst = std::max(worst, spent);
        // A loop counts as started only when PlaySound gives a channel above 0; the timing above
        // includes it either way.
        started += ch > 0 ? 1 : 0;
    }
    // The wait has to come before the clock and memoryUsed() are read, or loops still being
    // decoded would be missed by both figures. The decoding time runs from the first load, so it
    // includes the switch-ons.
    lib.waitForDecoding();
    const double decoded = ms(Clock::now() - begin);
    std::printf(
        "%s: %d of %d loops started; UI thread busy %.1f ms in all (target < 100 ms), worst switch-on "
        "%.2f ms; all decoded in the background after %.0f ms; %.0f MB of 16-bit PCM\n",
        label, started, kFiles, total, worst, decoded, double(lib.memoryUsed()) / (1024.0 * 1024.0));
    lib.Close();
}

} // namespace

int main() {
    bench::BenchDir dir;
    struct Format {
        const char* label;
        int format;
    };
    for (const Format fmt : {Format{"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                             Format{"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                             Format{"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        // The label doubles as the extension, which keeps names apart between formats in the
        // shared folder: copy_file throws if its target already exists.
        const auto first = dir.path / (std::string("loop0.") + fmt.label);
        if (!bench::writeAmbient(first, fmt.format, kSeconds, 1)) {
            std::printf("%s: cannot be written by this libsndfile, skipped\n", fmt.label);
            continue;
        }
        std::vector<std::string> files{first.string()};
        // The sound is encoded once and copied 19 times, giving 20 separate paths with the same
        // content.
        for (int i = 1; i < kFiles; ++i) {
            const auto copy = dir.path / ("loop" + std::to_string(i) + "." + fmt.label);
            std::filesystem::copy_file(first, copy);
            files.push_back(copy.string());
        }
        run(fmt.label, files);
    }
    return 0;
}
