// The output limiter on the built-in background loops at full volume: loops 1-17, and 1-17 with 51-67, each
// at volume 255, mixed for 20 s. The mix before the limiter is the same scene rendered at volume 8, where
// nothing is limited, scaled back up. Printed for each: the true peak before and after (BS.1770 4x, a long
// windowed sinc at 4x and 8x, libebur128 and SciPy's resample_poly at 4x), how much the gain moves between 1
// and 20 Hz, the mean gain, and the limiter's own speed on that mix and on the quiet one (one core, times
// real time).
//
//   sound_limiter_bench [program folder]      (the build's program folder by default)
#include "platform/sound/limiter.h"
#include "platform/sound/soundlibrary.h"
#include "soundmeasures.h"

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace ovalis;
using testing::dB;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 20;
constexpr int kQuietVolume = 8;

// The scene at one volume, as the device would get it.
std::vector<float> render(const std::string& bin, const std::vector<int>& loops, int volume) {
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(kRate, 64, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    std::vector<int> samples;
    for (int k : loops)
        samples.push_back(lib.Sample_Load(FSOUND_FREE, bin + "/" + std::to_string(k) + ".isz",
                                          FSOUND_NORMAL | FSOUND_LOOP_NORMAL, 0, 0));
    lib.waitForDecoding();
    for (int s : samples)
        lib.SetVolume(lib.PlaySound(FSOUND_FREE, s), volume);
    std::vector<float> out(2 * std::size_t(kSeconds * kRate));
    lib.renderOffline(out.data(), kSeconds * kRate);
    return out;
}

double speed(std::vector<float> lr) {
    sound::Limiter limiter(kRate);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < lr.size() / 2; done += 256)
        limiter.process(lr.data() + 2 * done, int(std::min<std::size_t>(256, lr.size() / 2 - done)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(lr.size() / 2) / kRate / seconds;
}

} // namespace

int main(int argc, char** argv) {
    // One core: the first of those this process may use.
    cpu_set_t allowed, one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) {
                CPU_SET(c, &one);
                sched_setaffinity(0, sizeof(one), &one);
                break;
            }
    const std::string bin = (argc > 1 ? std::string(argv[1]) : std::string(OVALIS_PROGRAM_DIR)) + "/bin";
    if (!std::filesystem::exists(bin + "/1.isz")) {
        std::fprintf(stderr, "no built-in loops in %s\n", bin.c_str());
        return 1;
    }
    std::vector<int> loops;
    for (int k = 1; k <= 17; ++k)
        loops.push_back(k);
    for (int scene = 0; scene < 2; ++scene) {
        if (scene == 1)
            for (int k = 51; k <= 67; ++k)
                loops.push_back(k);
        auto before = render(bin, loops, kQuietVolume);
        const std::vector<float> quiet = before;
        for (float& v : before)
            v *= 255.0f / kQuietVolume;
        const auto after = render(bin, loops, 255);
        const testing::TruePeak in = testing::truePeak(before), out = testing::truePeak(after);
        // Both renders trail the voices by the same latency, so they line up frame for frame.
        const auto gain = testing::gainOf(before, after, 0);
        double mean = 0;
        for (std::size_t i = kRate; i < gain.size(); ++i)
            mean += dB(gain[i]) / double(gain.size() - kRate);
        std::printf("%zu loops at full volume, %d s\n", loops.size(), kSeconds);
        std::printf(
            "  true peak before: %+6.2f dBFS (BS.1770), %+6.2f (4x), %+6.2f (8x), %+6.2f (libebur128), "
            "%+6.2f (resample_poly)\n",
            dB(in.bs1770), dB(in.at4), dB(in.at8), dB(in.ebur128), dB(in.resamplePoly));
        std::printf(
            "  true peak after:  %+6.2f dBFS (BS.1770), %+6.2f (4x), %+6.2f (8x), %+6.2f (libebur128), "
            "%+6.2f (resample_poly)\n",
            dB(out.bs1770), dB(out.at4), dB(out.at8), dB(out.ebur128), dB(out.resamplePoly));
        std::printf("  gain: mean %+.2f dB, moving %.3f dB rms between 1 and 20 Hz (after the first second)\n",
                    mean, testing::gainModulation(gain, kRate));
        std::printf("  limiter alone, one core: %.0fx real time on this mix, %.0fx on it at volume %d\n",
                    speed(before), speed(quiet), kQuietVolume);
    }
    return 0;
}
