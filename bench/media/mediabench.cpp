// The media player on a long MP3: a 60-minute VBR file (written here with libsndfile's MP3 encoder), opened
// until its exact length is known, then decoded from end to end as the stream worker would, on one core.
// Targets: the open under 200 ms, decoding at 200x real time or faster.
//
//   media_bench [minutes]        (default 60)
#include "platform/mediaplayer.h"
#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"

#include <QCoreApplication>

#include <sndfile.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

// The file, the library and the stream reader all get this one rate, so a count of decoded frames
// divided by it is seconds of sound.
constexpr int kRate = 44100;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Returns false when sf_open refuses the path or the format, as a libsndfile built without MP3
// support does; main then ends with 1.
bool writeMp3(const std::string& path, int minutes) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    int mode = SF_BITRATE_MODE_VARIABLE;
    // The mode has to be set before the first frames are written, since the encoder is set up with
    // it.
    sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    // Music-like content whose loudness and brightness change, so the bit rate varies.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> block(2 * 4410);
    // A whole number of 4410-frame blocks for any count of minutes: one minute is 2,646,000
    // frames, or 600 blocks, so the last block needs no shortening.
    const long total = long(minutes) * 60 * kRate;
    for (long done = 0; done < total; done += 4410) {
        const double t = double(done) / kRate;
        // Level (0.05 to 0.35) and hiss (0.02 to 0.07) are set once per block, every 0.1 s. The
        // highest peak stays below 0.35 * 1.5 + 0.07 = 0.595, so nothing clips.
        const float level = float(0.2 + 0.15 * std::sin(t / 7.0));
        const float hiss = float(0.02 + 0.05 * (0.5 + 0.5 * std::sin(t / 3.0)));
        for (int i = 0; i < 4410; ++i) {
            // Time counts from the start of the file, not of the block, so the tones run on across
            // block edges without a jump in phase.
            const double s = double(done + i) / kRate;
            const float tone =
                level * float(std::sin(2 * M_PI * 220 * s) + 0.5 * std::sin(2 * M_PI * 331 * s));
            block[std::size_t(2 * i)] = tone + hiss * noise(rng);
            block[std::size_t(2 * i + 1)] = 0.8f * tone + hiss * noise(rng);
        }
        sf_writef_float(f, block.data(), 4410);
    }
    sf_close(f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    // Pid 0 means the calling thread. Threads it starts from here on inherit the mask, so this
    // comes before the library and the player are made.
    sched_setaffinity(0, sizeof(set), &set);

    const auto path = std::filesystem::temp_directory_path() / "ovalis-media-bench.mp3";
    std::printf("writing a %d-minute VBR MP3...\n", minutes);
    if (!writeMp3(path.string(), minutes)) {
        std::fprintf(stderr, "this libsndfile cannot write MP3\n");
        return 1;
    }
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
    MediaPlayer player(lib);
    auto start = Clock::now();
    const bool opened = player.setFileName(QString::fromStdString(path.string()));
    // Asked for before the clock is read, so any work needed to find the length counts towards the
    // open time.
    const double duration = player.Duration();
    const double openMs = 1000 * seconds(Clock::now() - start);
    player.Stop();
    if (!opened) {
        std::fprintf(stderr, "the player could not open it\n");
        return 1;
    }

    std::int64_t frames = 0;
    // Opened before the clock is restarted: the decode figure covers reading only.
    auto reader = sound::openFileStream(path.string(), kRate, frames);
    std::vector<float> buf(2 * 4096);
    std::int64_t decoded = 0;
    start = Clock::now();
    // Each read asks for up to 4096 stereo frames, which fill the 8192 floats of buf; a result of
    // zero or less ends the loop.
    for (int got; (got = reader->read(buf.data(), 4096)) > 0;)
        decoded += got;
    const double decodeSeconds = seconds(Clock::now() - start);
    // The reader still exists here; on Linux, removing an open file only takes away its name.
    std::filesystem::remove(path);

    std::printf("open until Duration is known: %.1f ms (Duration %.3f s; target under 200 ms)\n", openMs,
                duration);
    // Sound seconds over wall seconds: 60 minutes decoded in 18 s is 3600 / 18 = 200x.
    std::printf("decode: %lld frames in %.2f s = %.0fx real time on one core (target 200x)\n",
                static_cast<long long>(decoded), decodeSeconds, double(decoded) / kRate / decodeSeconds);
    // The targets are only printed; a slow run also ends with 0.
    return 0;
}
