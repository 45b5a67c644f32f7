// What a sound whose header lies costs while it plays, and how long closing the library takes with many
// streamed sounds playing.
//
// 1. A 2 ms stereo FLAC at 48 kHz whose header claims 5 h 47 min: by its header it is far too long to hold,
//    so it is streamed, yet every pass through it is over in a few frames. It loops for 10 s in real time on
//    the silent driver, in a process on one core, and the process's CPU time is printed next to that of the
//    same 2 ms FLAC with a true header (held whole and looped: the same sound heard, the least work there
//    is).
// 2. 17 plays of a streamed 10 s FLAC at 48 kHz (streamed by a low threshold), and then 17 of the lying one,
//    play for a second in real time; then Close is timed.
//
//   taskset -c 4-7 sound_header_bench
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFileRate = 48000;
constexpr int kPlaySeconds = 10;
constexpr int kStreams = 17;

bool writeFlac(const std::string& file, int frames) {
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> data(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        data[std::size_t(2 * i)] = data[std::size_t(2 * i + 1)] = float(0.3 * std::sin(0.05 * i));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return true;
}

// Rewrites the total sample count of a FLAC file's stream info (36 bits at byte 21, after the "fLaC" marker,
// the block header and the block and frame sizes, sharing its first byte with the bit depth).
bool claimFrames(const std::string& file, std::uint64_t frames) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char b[26];
    if (!f.read(reinterpret_cast<char*>(b), sizeof b) || std::memcmp(b, "fLaC", 4) != 0) return false;
    b[21] = static_cast<unsigned char>((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(b), sizeof b);
    return bool(f);
}

// Loops the file for kPlaySeconds in real time.
int playChild(const std::string& file) {
    bench::pinToOneCore();
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND);
    lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    const int s = lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL | FSOUND_LOOP_NORMAL, 0, 0);
    if (lib.PlaySound(FSOUND_FREE, s) <= 0) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(kPlaySeconds));
    return lib.GetChannelsPlaying() == 1 ? 0 : 1;
}

// Plays the file kStreams times at once for a second, then times Close.
int exitChild(const std::string& file) {
    bench::pinToOneCore();
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND);
    lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    lib.setStreamThreshold(1 << 20);
    const int s = lib.Sample_Load(FSOUND_FREE, file, FSOUND_NORMAL | FSOUND_LOOP_NORMAL, 0, 0);
    for (int i = 0; i < kStreams; ++i)
        if (lib.PlaySound(FSOUND_FREE, s) <= 0) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto t0 = Clock::now();
    lib.Close();
    std::printf("Close with %d plays of %s: %.1f ms\n", kStreams, file.c_str(),
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return 0;
}

// CPU seconds of a run of this program, or -1 when it failed.
double cpuOf(const std::vector<std::string>& args) {
    const bench::Usage u = bench::run(args);
    return u.ok ? u.cpuSeconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--play") == 0) return playChild(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--exit") == 0) return exitChild(argv[2]);
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    bench::BenchDir dir;
    const std::string lying = (dir.path / "lying.flac").string();
    const std::string honest = (dir.path / "honest.flac").string();
    const std::string tenSeconds = (dir.path / "ten.flac").string();
    const std::uint64_t claimed = (5 * 3600 + 47 * 60) * std::uint64_t(kFileRate);
    if (!writeFlac(lying, kFileRate / 500) || !claimFrames(lying, claimed) ||
        !writeFlac(honest, kFileRate / 500) || !writeFlac(tenSeconds, 10 * kFileRate)) {
        std::fprintf(stderr, "cannot write the FLAC files\n");
        return 1;
    }
    bench::pinToOneCore();
    std::printf("Work: a 2 ms stereo FLAC (48 kHz) looping for %d s in real time, one process on core %d\n",
                kPlaySeconds, bench::oneCore());
    const double lyingCpu = cpuOf({self, "--play", lying});
    const double honestCpu = cpuOf({self, "--play", honest});
    if (lyingCpu < 0 || honestCpu < 0) {
        std::fprintf(stderr, "a play failed\n");
        return 1;
    }
    std::printf("header claiming 5 h 47 min: %6.2f %% of one core\n", 100.0 * lyingCpu / kPlaySeconds);
    std::printf("true header (held whole):   %6.2f %% of one core\n", 100.0 * honestCpu / kPlaySeconds);
    for (const std::string& file : {tenSeconds, lying})
        if (cpuOf({self, "--exit", file}) < 0) std::fprintf(stderr, "the exit run failed\n");
    return 0;
}
