/*
 * Gives benchmarks scratch space, synthetic sounds and a way to measure another program's cost.
 * Sounds are written through libsndfile block by block, so a longer one needs no more memory. A
 * measured program runs as a child process, and the kernel reports its CPU time and peak memory
 * when it is reaped. Pinning the calling thread first also confines children it starts later,
 * since affinity passes through fork and exec.
 */
#include "benchsounds.h"

#include <sched.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace ovalis::bench {

BenchDir::BenchDir() {
    path =
        std::filesystem::temp_directory_path() / ("ovalis-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
}

BenchDir::~BenchDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

bool writeAmbient(const std::filesystem::path& file, int format, double seconds, unsigned seed) {
    constexpr int kRate = 44100;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    // Seed 3 gives 80 + 120 = 200 Hz here and 300 + 3 = 303 Hz below.
    const double f1 = 80.0 + double(40 * seed % 400);
    const double f2 = f1 * 1.5 + double(seed % 7);
    const std::int64_t frames = std::int64_t(seconds * kRate);
    std::vector<float> block(2 * 4096);
    float lowL = 0, lowR = 0;
    for (std::int64_t done = 0; done < frames;) {
        const int n = int(std::min<std::int64_t>(4096, frames - done));
        for (int i = 0; i < n; ++i) {
            const double t = double(done + i) / kRate;
            // Low-passed noise; its state carries across blocks, so no jump falls at their edges.
            // Peaks stay within 0.5 + 0.25 = 0.75, short of clipping.
            lowL += 0.05f * (uni(rng) - lowL);
            lowR += 0.05f * (uni(rng) - lowR);
            const float tone = float(0.15 * std::sin(2 * std::numbers::pi * f1 * t) +
                                     0.1 * std::sin(2 * std::numbers::pi * f2 * t + 0.3 * std::sin(t)));
            block[std::size_t(2 * i)] = 0.5f * lowL + tone;
            block[std::size_t(2 * i + 1)] = 0.5f * lowR + 0.8f * tone;
        }
        sf_writef_float(f, block.data(), n);
        done += n;
    }
    // Read before closing, which frees the handle.
    const bool ok = sf_error(f) == SF_ERR_NO_ERROR;
    sf_close(f);
    return ok;
}

int oneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) return cpu;
    return 0;
}

void pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(oneCore(), &set);
    sched_setaffinity(0, sizeof(set), &set);
}

void balance(int volume, int pan, double& left, double& right) {
    const double g = volume / 255.0;
    // Pan 128 leaves both sides at full gain; 64 halves the right, 255 silences the left.
    left = g * (pan <= 128 ? 1.0 : (255 - pan) / 127.0);
    right = g * (pan >= 128 ? 1.0 : pan / 128.0);
}

Usage run(const std::vector<std::string>& args) {
    // Puts the text buffered so far ahead of the child's output.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; 127 then leaves ok false.
        _exit(127);
    }
    Usage u;
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return u;
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    u.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.peakMb = double(ru.ru_maxrss) / 1024.0; // kilobytes on Linux
    return u;
}

} // namespace ovalis::bench
