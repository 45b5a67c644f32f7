// What sounds given a new date before every load cost: four 30 s stereo loops, playing, loaded again eight
// times as a scenario's page loads them (the old plays stopped, the new ones started), each time after a sync
// tool touched them, or after a re-export saved new files under their names. Prints the sound held by the
// library and the process's resident memory after the first load and after the eighth load after it.
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis;

namespace {

constexpr int kSounds = 4;
constexpr int kLoads = 8;
constexpr double kSeconds = 30.0;

double residentMb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double mb(std::size_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

void run(const char* label, const std::vector<std::filesystem::path>& files, bool savedAnew) {
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND);
    lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    std::vector<int> plays(files.size(), 0);
    double heldFirst = 0, residentFirst = 0;
    for (int load = 0; load <= kLoads; ++load) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (load > 0 && savedAnew) {
                auto fresh = files[k];
                fresh += ".new";
                std::filesystem::copy_file(files[k], fresh);
                std::filesystem::rename(fresh, files[k]);
            } else if (load > 0) {
                std::filesystem::last_write_time(files[k], std::filesystem::last_write_time(files[k]) +
                                                               std::chrono::seconds(1));
            }
            const int sample = lib.Sample_Load(FSOUND_FREE, files[k].string(), FSOUND_LOOP_NORMAL, 0, 0);
            lib.StopSound(plays[k]);
            plays[k] = lib.PlaySound(FSOUND_FREE, sample);
        }
        lib.waitForDecoding();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the old plays fade out
        lib.update();
        if (load == 0) {
            heldFirst = mb(lib.memoryUsed());
            residentFirst = residentMb();
        }
    }
    std::printf("%s: after the first load %.1f MB held, %.1f MB resident; after %d loads more %.1f MB held, "
                "%.1f MB resident (%+.1f MB)\n",
                label, heldFirst, residentFirst, kLoads, mb(lib.memoryUsed()), residentMb(),
                residentMb() - residentFirst);
    lib.Close();
}

} // namespace

int main() {
    bench::BenchDir dir;
    std::vector<std::filesystem::path> files;
    for (int k = 0; k < kSounds; ++k) {
        files.push_back(dir.path / ("custom" + std::to_string(k) + ".wav"));
        if (!bench::writeAmbient(files.back(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSeconds, unsigned(k + 1))) {
            std::printf("the sounds cannot be written here\n");
            return 1;
        }
    }
    run("Touched before each load", files, false);
    run("Saved anew before each load", files, true);
    return 0;
}
