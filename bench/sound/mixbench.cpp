// The mixer against sox on the same work: the same decoded input files (34 stereo sounds of 20 s, a full
// scenario), mixed for their whole length with a volume and a pan per sound, ten EQ bands and a reverb, each
// side pinned to one core. Printed: the render-only time of each side (sox's is its whole run less what it
// takes to open the same files and effects and stop at once) and the whole-process time of each side (ours
// is this program run again as a child that loads, decodes and renders), and the ratio of both.
//
//   sound_mix_bench            (sox on the PATH for the comparison)
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSounds = 34;
constexpr int kSeconds = 20;
constexpr int kRate = 44100;
constexpr float kCentres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
constexpr float kGains[10] = {4, -3, 2, -2, 3, -4, 2, 5, -3, 3};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Volume 0..255 and pan 0..255 of each sound, the same for both sides.
struct Voice {
    int volume, pan;
};
std::vector<Voice> voices() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pan(5, 250), vol(15, 50);
    std::vector<Voice> v;
    for (int i = 0; i < kSounds; ++i)
        v.push_back({vol(rng), pan(rng)});
    return v;
}

std::string fileOf(const std::string& dir, int i) {
    return dir + "/sound" + std::to_string(i) + ".wav";
}

// The child: load, decode, set up and render, printing the render time.
int renderChild(const std::string& dir) {
    bench::pinToOneCore();
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    std::vector<int> samples;
    for (int i = 0; i < kSounds; ++i)
        samples.push_back(lib.Sample_Load(FSOUND_FREE, fileOf(dir, i), FSOUND_NORMAL, 0, 0));
    lib.waitForDecoding();
    const auto v = voices();
    for (int i = 0; i < kSounds; ++i) {
        const int ch = lib.PlaySound(FSOUND_FREE, samples[std::size_t(i)]);
        lib.SetVolume(ch, v[std::size_t(i)].volume);
        lib.SetPan(ch, v[std::size_t(i)].pan);
    }
    for (int b = 0; b < 10; ++b)
        lib.FX_SetParamEQ(lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ), kCentres[b], 18.0f,
                          kGains[b]);
    lib.FX_SetI3DL2Reverb(lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB), -1000, 0, 0.0f, 1.5f,
                          0.83f, -2602, 0.007f, 11, 0.001f, 100.0f, 100.0f, 5000.0f);
    constexpr int kBlock = 4096;
    std::vector<float> out(2 * kBlock);
    const int total = kSeconds * kRate;
    const auto start = Clock::now();
    for (int done = 0; done < total; done += kBlock)
        lib.renderOffline(out.data(), std::min(kBlock, total - done));
    std::printf("render %.6f\n", seconds(Clock::now() - start));
    return 0;
}

// Runs a command line through the shell (the files are ours, in our own temporary folder); the seconds it
// took, or -1.
double timeCommand(const std::string& cmd) {
    const auto start = Clock::now();
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? seconds(Clock::now() - start) : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return renderChild(argv[2]);

    bench::BenchDir dir;
    for (int i = 0; i < kSounds; ++i)
        if (!bench::writeAmbient(fileOf(dir.path.string(), i), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kSeconds,
                                 unsigned(i + 1))) {
            std::fprintf(stderr, "cannot write the test sounds\n");
            return 1;
        }
    std::printf("Work: %d stereo sounds of %d s (16-bit WAV), volume and pan each, 10 EQ bands, reverb, one "
                "core\n",
                kSounds, kSeconds);

    // Ours, as a child process on one core: whole process timed here, render time reported by it.
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string child =
        "'" + self + "' --child '" + dir.path.string() + "' > '" + dir.path.string() + "/child.txt'";
    const double oursWhole = timeCommand(child);
    double oursRender = -1;
    if (FILE* f = std::fopen((dir.path.string() + "/child.txt").c_str(), "r")) {
        if (std::fscanf(f, "render %lf", &oursRender) != 1) oursRender = -1;
        std::fclose(f);
    }
    if (oursWhole < 0 || oursRender <= 0) {
        std::fprintf(stderr, "the render child failed\n");
        return 1;
    }
    std::printf("ovalis: render %.3f s (%.0fx real time), whole process %.3f s\n", oursRender,
                kSeconds / oursRender, oursWhole);

    if (std::system("command -v sox >/dev/null 2>&1 && command -v taskset >/dev/null 2>&1") != 0) {
        std::printf("sox or taskset not installed: comparison skipped\n");
        return 0;
    }
    // sox merges the files into one many-channel stream and remixes it to two with each sound's left and
    // right gain: one process, the same per-sound volume and pan.
    std::string inputs, left, right;
    const auto v = voices();
    for (int i = 0; i < kSounds; ++i) {
        inputs += " '" + fileOf(dir.path.string(), i) + "'";
        double l = 0, r = 0;
        bench::balance(v[std::size_t(i)].volume, v[std::size_t(i)].pan, l, r);
        left += (i ? "," : "") + std::to_string(2 * i + 1) + "v" + std::to_string(l);
        right += (i ? "," : "") + std::to_string(2 * i + 2) + "v" + std::to_string(r);
    }
    std::string effects = " remix " + left + " " + right;
    for (int b = 0; b < 10; ++b)
        effects +=
            " equalizer " + std::to_string(int(kCentres[b])) + " 1.5o " + std::to_string(int(kGains[b]));
    effects += " reverb 50 50 100";
    const std::string sox = "taskset -c " + std::to_string(bench::oneCore()) +
                            " sox --single-threaded -q -M" + inputs + " -t f32 /dev/null" + effects;
    const double soxWhole = timeCommand(sox);
    const double soxSetup = timeCommand(sox + " trim 0 0.01");
    if (soxWhole < 0 || soxSetup < 0) {
        std::printf("sox failed: comparison skipped\n");
        return 0;
    }
    const double soxRender = soxWhole - soxSetup;
    std::printf("sox:    render %.3f s (%.0fx real time), whole process %.3f s (set-up alone %.3f s)\n",
                soxRender, kSeconds / soxRender, soxWhole, soxSetup);
    std::printf("ovalis ahead of sox: %.2fx rendering, %.2fx whole process\n", soxRender / oursRender,
                soxWhole / oursWhole);
    return 0;
}
