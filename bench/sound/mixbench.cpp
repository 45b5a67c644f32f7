// Renders one minute of a full soundscape offline on one core and compares it with sox doing the same kind of
// work: 34 looping stereo sounds, 14 one-shots retriggered, ten EQ bands and the reverb on.
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"

#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLoops = 34;
constexpr int kOneShots = 14;
constexpr double kLoopSeconds = 10.0;
constexpr double kShotSeconds = 2.0;
constexpr int kRenderSeconds = 60;
constexpr int kRate = 44100;
constexpr float kCentres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
constexpr float kGains[10] = {4, -3, 2, -2, 3, -4, 2, 5, -3, 3};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main() {
    bench::BenchDir dir;
    std::vector<std::string> loops, shots;
    for (int i = 0; i < kLoops + kOneShots; ++i) {
        const bool loop = i < kLoops;
        const auto file = dir.path / ((loop ? "loop" : "shot") + std::to_string(i) + ".wav");
        if (!bench::writeAmbient(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, loop ? kLoopSeconds : kShotSeconds,
                                 unsigned(i + 1))) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        (loop ? loops : shots).push_back(file.string());
    }

    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    std::vector<int> loopSamples, shotSamples;
    for (const auto& f : loops)
        loopSamples.push_back(lib.Sample_Load(FSOUND_FREE, f, FSOUND_NORMAL, 0, 0));
    for (const auto& f : shots)
        shotSamples.push_back(lib.Sample_Load(FSOUND_FREE, f, FSOUND_NORMAL, 0, 0));
    lib.waitForDecoding();

    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pan(5, 250), vol(60, 200);
    for (const int s : loopSamples) {
        const int ch = lib.PlaySound(FSOUND_FREE, s);
        lib.SetPan(ch, pan(rng));
        lib.SetVolume(ch, vol(rng) / 4);
        lib.SetLoopMode(ch, FSOUND_LOOP_NORMAL);
    }
    for (int b = 0; b < 10; ++b)
        lib.FX_SetParamEQ(lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ), kCentres[b], 18.0f,
                          kGains[b]);
    // The effects window's resting reverb, with a longer decay so the tail has work to do.
    lib.FX_SetI3DL2Reverb(lib.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB), -1000, 0, 0.0f, 1.5f,
                          0.83f, -2602, 0.007f, 11, 0.001f, 100.0f, 100.0f, 5000.0f);

    // Every one-shot is retriggered every 1.5 s (staggered), so all fourteen overlap most of the time.
    constexpr int kBlock = 4096;
    std::vector<float> out(2 * kBlock);
    const int total = kRenderSeconds * kRate;
    const int retrigger = kRate * 3 / 2;
    std::vector<int> nextShot(kOneShots);
    for (int i = 0; i < kOneShots; ++i)
        nextShot[std::size_t(i)] = i * retrigger / kOneShots;
    double peak = 0;
    const auto start = Clock::now();
    for (int done = 0; done < total; done += kBlock) {
        for (int i = 0; i < kOneShots; ++i) {
            if (nextShot[std::size_t(i)] <= done) {
                const int ch = lib.PlaySound(FSOUND_FREE, shotSamples[std::size_t(i)]);
                lib.SetPan(ch, pan(rng));
                lib.SetVolume(ch, vol(rng) / 3);
                nextShot[std::size_t(i)] += retrigger;
            }
        }
        lib.renderOffline(out.data(), std::min(kBlock, total - done));
        peak = std::max(peak, double(std::abs(out[100])));
    }
    const double ours = seconds(Clock::now() - start);
    const int playing = lib.GetChannelsPlaying();
    lib.Close();

    std::printf(
        "Soundscape: %d looping stereo sounds, %d one-shots retriggered every 1.5 s, 10 EQ bands, reverb\n",
        kLoops, kOneShots);
    std::printf("Channels playing at the end: %d (peak sample seen %.2f)\n", playing, peak);
    std::printf("ovalis mixer: %d s rendered in %.3f s on one core = %.0fx real time\n", kRenderSeconds, ours,
                kRenderSeconds / ours);

    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        std::printf("sox: not installed, comparison skipped\n");
        return 0;
    }
    // sox mixes the same files once (10 s, the loops' length), repeats the mix to one minute, then runs the
    // ten equalizer bands and its reverb over the whole minute. It mixes less than we do, which favours it.
    std::string cmd = "sox --single-threaded -q -m";
    for (const auto& f : loops)
        cmd += " '" + f + "'";
    for (const auto& f : shots)
        cmd += " '" + f + "'";
    cmd += " -n repeat " + std::to_string(int(kRenderSeconds / kLoopSeconds) - 1);
    for (int b = 0; b < 10; ++b)
        cmd += " equalizer " + std::to_string(int(kCentres[b])) + " 1.5o " + std::to_string(int(kGains[b]));
    cmd += " reverb 50 50 100";
    const auto soxStart = Clock::now();
    const int rc = std::system(cmd.c_str());
    const double sox = seconds(Clock::now() - soxStart);
    if (rc != 0) {
        std::printf("sox: failed (exit %d), comparison skipped\n", rc);
        return 0;
    }
    std::printf("sox (same files, equalizer x10, reverb): %.3f s = %.0fx real time\n", sox,
                kRenderSeconds / sox);
    std::printf("ovalis is %.1fx faster than sox\n", sox / ours);
    return 0;
}
