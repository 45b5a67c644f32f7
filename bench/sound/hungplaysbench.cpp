// What a file whose reads hang (a share gone quiet) costs in threads when its sound is switched off and on
// again: a long background streamed from the tests' hanging disk, played, then stopped and played again,
// N plays in all (N = 1, 12, 50), a new play every 0.3 s. A second later, printed for each N beside the
// plays asked for: the threads left to stuck reads, the pool's threads alive (healthy and stuck), every
// thread of the process, and the share of real time a stream from the local disk played meanwhile (100 %:
// it never fell silent).
//
//   sound_hungplays_bench
//
// Needs a FUSE mount (fuse3, /dev/fuse); says so and ends where the machine allows none. Not a test: it
// takes about thirty seconds.
#include "benchsounds.h"
#include "hangingmount.h"
#include "platform/disk/answerpatience.h"
#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"
#include "platform/disk/watchedpool.h"

#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;

bool writeTone(const std::filesystem::path& file, double seconds) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> frames(std::size_t(2 * seconds * kRate));
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.05f * float(std::sin(2 * std::numbers::pi * 330 * double(i / 2) / kRate));
    sf_writef_float(f, frames.data(), sf_count_t(frames.size() / 2));
    sf_close(f);
    return true;
}

// Every thread of the process: the pool's, and the mixer's, the output's and the fill worker's own.
int processThreads() {
    int n = 0;
    for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

struct Figures {
    int stuck = 0, alive = 0, process = 0;
    double localShare = 0;
};

Figures playAgainAndAgain(int plays, const std::filesystem::path& localFile) {
    testing::HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) {
        std::fprintf(stderr, "no hanging disk here: %s\n", disk.unavailable().c_str());
        std::exit(1);
    }
    writeTone(disk.source("hang.wav"), 8.0);
    Figures f;
    {
        SoundLibrary lib;
        lib.SetDriver(lib.GetNumDrivers() - 1); // the silent driver, mixing in real time
        lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
        lib.setStreamThreshold(std::size_t(256) << 10);
        setAnswerPatience(2s);
        std::int64_t frames = 0;
        const int local =
            lib.Stream_Start(sound::openFileStream(localFile.string(), kRate, frames), 0, 1.0f);
        const int sample = lib.Sample_Load(FSOUND_FREE, disk.path("hang.wav").string(), FSOUND_LOOP_NORMAL, 0, 0);
        const std::int64_t from = lib.Stream_Position(local);
        const auto start = Clock::now();
        int channel = -1;
        for (int k = 0; k < plays; ++k) {
            if (channel > 0) lib.StopSound(channel);
            channel = lib.PlaySound(FSOUND_FREE, sample);
            std::this_thread::sleep_for(300ms);
        }
        std::this_thread::sleep_for(1s);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        f.localShare = double(lib.Stream_Position(local) - from) / kRate / elapsed;
        f.stuck = WatchedPool::shared().counts().stuck;
        f.alive = WatchedPool::shared().threadCount();
        f.process = processThreads();
    }
    disk.release();
    // The reads come back: the stuck threads end or rejoin before the next round.
    for (int i = 0; i < 500 && WatchedPool::shared().counts().stuck > 0; ++i)
        std::this_thread::sleep_for(10ms);
    return f;
}

} // namespace

int main() {
    bench::BenchDir dir;
    const auto local = dir.path / "local.wav";
    if (!writeTone(local, 30.0)) return 1;
    std::printf("%6s %14s %18s %17s %20s\n", "plays", "stuck threads", "pool threads alive",
                "process threads", "local stream played");
    for (const int plays : {1, 12, 50}) {
        const Figures f = playAgainAndAgain(plays, local);
        std::printf("%6d %14d %18d %17d %18.0f %%\n", plays, f.stuck, f.alive, f.process, 100 * f.localShare);
    }
    return 0;
}
