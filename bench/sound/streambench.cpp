// Long recordings streamed from their files: four one-hour stereo Ogg Vorbis files (made here, 44.1 kHz),
// each looping with its own volume and pan, mixed for 60 s. Printed for the library and for sox decoding
// and mixing the same four files for the same 60 s with the same gains, each a process on one core: the
// peak memory (resident set) and the CPU time per second of audio. With --ten-hours it also plays one
// one-hour and one ten-hour file alone and prints the peak memory of each (writing the ten-hour file takes
// about ten minutes).
//
//   taskset -c 4-7 sound_stream_bench [--ten-hours]
//
// The files are written on every core allowed, then everything runs on the first of them. sox (with its Ogg
// format: Debian's sox and libsox-fmt-all) on the PATH for the comparison. Not a test: it writes about 150 MB
// of files (550 MB more with --ten-hours) in the temporary folder and takes a few minutes.
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis;

namespace {

constexpr int kRate = 44100;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr double kHour = 3600.0;
constexpr int kMixSeconds = 60;
struct Gain {
    int volume, pan;
};
constexpr Gain kGains[4] = {{200, 40}, {150, 128}, {180, 220}, {120, 90}};

// Mixes `seconds` of the files, each looping at its gain, in device-sized pieces.
int playChild(int seconds, const std::vector<std::string>& files) {
    bench::pinToOneCore();
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int s = lib.Sample_Load(FSOUND_FREE, files[i], FSOUND_NORMAL | FSOUND_LOOP_NORMAL, 0, 0);
        const int ch = lib.PlaySound(FSOUND_FREE, s);
        if (ch <= 0) {
            std::fprintf(stderr, "cannot play %s\n", files[i].c_str());
            return 1;
        }
        lib.SetVolume(ch, kGains[i % 4].volume);
        lib.SetPan(ch, kGains[i % 4].pan);
    }
    constexpr int kPiece = 2048;
    std::vector<float> out(2 * kPiece);
    std::size_t most = 0;
    for (long done = 0; done < long(seconds) * kRate; done += kPiece) {
        lib.renderOffline(out.data(), kPiece);
        most = std::max(most, lib.memoryUsed());
    }
    std::printf("  (the library held at most %.1f MB of decoded sound)\n", double(most) / (1 << 20));
    return lib.GetChannelsPlaying() == int(files.size()) ? 0 : 1;
}

void print(const char* who, const bench::Usage& u, double audioSeconds) {
    if (!u.ok) {
        std::printf("%s: failed\n", who);
        return;
    }
    std::printf("%s peak memory %7.1f MB, CPU %6.2f ms per second of audio (%.2f %% of one core)\n", who,
                u.peakMb, 1000.0 * u.cpuSeconds / audioSeconds, 100.0 * u.cpuSeconds / audioSeconds);
}

bool writeFiles(const std::vector<std::string>& files, double seconds) {
    std::vector<std::thread> writers;
    std::vector<char> ok(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        writers.emplace_back(
            [&, i] { ok[i] = bench::writeAmbient(files[i], kOgg, seconds, unsigned(i + 1)); });
    for (auto& t : writers)
        t.join();
    for (const char k : ok)
        if (!k) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return playChild(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    const bool tenHours = argc == 2 && std::strcmp(argv[1], "--ten-hours") == 0;
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";

    bench::BenchDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back((dir.path / ("hour" + std::to_string(i + 1) + ".ogg")).string());
    std::printf("Writing four one-hour stereo Vorbis files...\n");
    if (!writeFiles(files, kHour)) {
        std::fprintf(stderr, "cannot write Ogg Vorbis files\n");
        return 1;
    }
    bench::pinToOneCore(); // the files are written on every core allowed, the work is measured on one
    std::printf(
        "Work: four one-hour stereo Vorbis files (44.1 kHz), each looping with its own volume and pan, "
        "%d s of mix, one process on core %d\n",
        kMixSeconds, bench::oneCore());

    std::vector<std::string> ours{self, "--child", std::to_string(kMixSeconds)};
    ours.insert(ours.end(), files.begin(), files.end());
    print("ovalis:", bench::run(ours), kMixSeconds);

    if (std::system("sox -h 2>/dev/null | grep -qw vorbis") != 0) {
        std::printf("sox with Ogg Vorbis not installed: comparison skipped\n");
    } else {
        // sox merges the four into one eight-channel stream and remixes it to two with each file's left and
        // right gain, the library's balance law: the same decoding and the same mix.
        std::string left, right;
        for (int i = 0; i < 4; ++i) {
            double l = 0, r = 0;
            bench::balance(kGains[i].volume, kGains[i].pan, l, r);
            left += (i ? "," : "") + std::to_string(2 * i + 1) + "v" + std::to_string(l);
            right += (i ? "," : "") + std::to_string(2 * i + 2) + "v" + std::to_string(r);
        }
        std::vector<std::string> sox{"sox", "--single-threaded", "-q", "-M"};
        sox.insert(sox.end(), files.begin(), files.end());
        for (const char* a : {"-t", "f32", "/dev/null", "remix"})
            sox.push_back(a);
        sox.push_back(left);
        sox.push_back(right);
        for (const char* a : {"trim", "0", "60"})
            sox.push_back(a);
        print("sox:   ", bench::run(sox), kMixSeconds);
    }

    if (tenHours) {
        const std::string ten = (dir.path / "ten.ogg").string();
        std::printf("Writing a ten-hour stereo Vorbis file...\n");
        if (!bench::writeAmbient(ten, kOgg, 10 * kHour, 9)) {
            std::fprintf(stderr, "cannot write the ten-hour file\n");
            return 1;
        }
        std::printf("One file alone, looping, %d s of mix:\n", kMixSeconds);
        print("one hour: ", bench::run({self, "--child", std::to_string(kMixSeconds), files[0]}),
              kMixSeconds);
        print("ten hours:", bench::run({self, "--child", std::to_string(kMixSeconds), ten}), kMixSeconds);
    }
    return 0;
}
