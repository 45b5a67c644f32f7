// Drop-outs of the program's sound on a machine whose every core is busy, beside plain players on the same
// sound server in the same minutes. A PulseAudio server of the benchmark's own (as the tests start one, at
// the nice level a desktop's server takes) has one null sink for each player; each player is a process of its
// own playing a steady 441 Hz tone (100 frames a cycle at 44.1 kHz) into its sink, and the benchmark records
// every sink's monitor at once and counts what broke the tone: a moment of silence (the stream ran dry) or a
// frame that is not the one a cycle before. The players:
//   - the program: the sound library as the program sets it up (a 100-ms buffer asked for), through SDL;
//     with --program-queues, more of it, each told by PULSE_LATENCY_MSEC to keep that queue instead;
//   - plain players (a libpulse stream written as fast as the server takes sound, as paplay does) whose whole
//     buffer is each of the sizes given: 2000 ms is paplay's own, 100 ms about what the program asked of the
//     server before (one 93-ms period); the sizes between draw the curve of drop-outs against the buffer.
// Every core is kept busy meanwhile by a spinning process each, at normal priority, over whatever else runs.
// The program runs as a user's program does without RealtimeKit: it may not raise its audio thread's
// priority, which SDL asks for; run as root, the benchmark adds the program as a desktop's RealtimeKit lets
// it run, its audio thread's priority raised as SDL asks. It prints what each stream keeps queued at the
// server (a change the program makes is heard after that, and one period of its mix); the null sink plays
// from a few milliseconds of its own, where a sound card's takes its share of what a stream asks for.
//
//   sound_dropout_bench [--seconds N] [--rounds R] [--plain 100,200,...] [--program-queues 250,...]
//                       [--idle]
//
// Prints, for each round and in total, each player's drop-outs (the longest, the sound lost) and the jumps
// in its tone with no silence (one in every stream at once is the recording's, not a player's). Skips, saying
// why, where no private sound server can be started (no pulseaudio). Takes rounds x seconds (default 3 x
// 120) and a few seconds more.
#include "benchsounds.h"
#include "platform/sound/soundlibrary.h"
#include "support/privatesoundserver.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace ovalis;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kCycle = 100; // frames of one cycle of the tone
constexpr float kAmplitude = 0.5f;
// A frame counts as silent under this; the tone, half a frame off its zero crossings, never is.
constexpr float kSilent = 1e-4f;
// Frames that differ from the frame a cycle before by more than this break the tone (the server's 16-bit
// sink rounds each the same way every cycle).
constexpr float kBroken = 1e-3f;
// Breaks closer than this are one drop-out.
constexpr int kMergeFrames = kRate / 100;

float tone(long long frame) {
    return kAmplitude * float(std::sin(2 * std::numbers::pi * (double(frame % kCycle) + 0.5) / kCycle));
}

// Ends this process with its parent, so nothing it starts outlives the benchmark.
void endWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
}

// Gives every thread of `pid` the nice level a desktop's sound server takes for itself (PulseAudio's
// high-priority, where it is not made real-time outright); false where this process may not.
bool raiseServer(pid_t pid) {
    bool ok = true;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec))
        ok = setpriority(PRIO_PROCESS, id_t(std::stoi(task.path().filename().string())), -11) == 0 && ok;
    return ok && !ec;
}

[[noreturn]] void spin() {
    endWithParent();
    volatile unsigned long x = 0;
    for (;;)
        x = x + 1;
}

// A plain player: a stream whose whole buffer is `bufferMs`, written as fast as the server takes sound.
[[noreturn]] void playPlain(int bufferMs) {
    endWithParent();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(std::int64_t(kRate) * bufferMs / 1000 * 2 * sizeof(float));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bench", PA_STREAM_PLAYBACK, nullptr, "plain player", &spec,
                                      nullptr, &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "plain player: %s\n", pa_strerror(error));
        _exit(1);
    }
    std::vector<float> block(2 * std::size_t(kRate / 100));
    long long frame = 0;
    for (;;) {
        for (std::size_t i = 0; i < block.size(); i += 2)
            block[i] = block[i + 1] = tone(frame++);
        if (pa_simple_write(stream, block.data(), block.size() * sizeof(float), &error) < 0) _exit(1);
    }
}

// Takes from this process (where it runs as root) the right to raise its threads' priority, which a user's
// program does not have unless a desktop's RealtimeKit grants it: SDL asks for it for its audio thread.
void mayNotRaisePriority() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    data[CAP_TO_INDEX(CAP_SYS_NICE)].permitted &= ~CAP_TO_MASK(CAP_SYS_NICE);
    if (syscall(SYS_capset, &header, data) != 0) std::perror("capset");
}

// The program's sound library playing the tone (a looped file of whole cycles), as the program sets it up.
[[noreturn]] void playProgram(int bufferMs, const fs::path& toneFile, bool raised) {
    endWithParent();
    if (!raised) mayNotRaisePriority();
    SoundLibrary lib;
    lib.SetBufferSize(bufferMs);
    if (!lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX)) _exit(1);
    const int channel =
        lib.PlaySound(FSOUND_FREE, lib.Sample_Load(FSOUND_FREE, toneFile.string(), FSOUND_LOOP_NORMAL, 0, 0));
    if (channel <= 0) _exit(1);
    for (;;) {
        lib.update();
        std::this_thread::sleep_for(50ms);
    }
}

bool writeTone(const fs::path& file) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> frames(kRate);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = tone(static_cast<long long>(i));
    const bool ok = sf_writef_float(f, frames.data(), sf_count_t(frames.size())) == sf_count_t(frames.size());
    sf_close(f);
    return ok;
}

struct Player {
    std::string label;
    std::string sink;
    std::vector<std::string> args; // the mode and its figures, after the program's path
    std::string env;               // one more variable of its own, if any
    pid_t pid = -1;
};

pid_t startSelf(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env)
        if (!e.empty()) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
}

// What broke the tone in one stretch of a sink's monitor.
struct Breaks {
    int dropouts = 0;        // the tone stopped: a break with silence in it
    int discontinuities = 0; // the tone jumped, with no silence
    double longestMs = 0;    // the longest drop-out, from its first broken frame to its last
    double lostMs = 0;       // silent frames
};

// Reads a sink's monitor, round after round, counting breaks once the tone has begun.
class Listener {
public:
    Listener(const std::string& server, const std::string& sink) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
        pa_buffer_attr attr{};
        // Room for many seconds: the listener is starved like every other process, and the server keeps
        // what it has not read yet.
        attr.maxlength = std::uint32_t(kRate * 2 * sizeof(float) * 30);
        attr.fragsize = std::uint32_t(kRate / 20 * 2 * sizeof(float));
        int error = 0;
        const std::string monitor = sink + ".monitor";
        m_stream = pa_simple_new(server.c_str(), "bench", PA_STREAM_RECORD, monitor.c_str(), "listener",
                                 &spec, nullptr, &attr, &error);
        if (!m_stream) std::fprintf(stderr, "listener on %s: %s\n", sink.c_str(), pa_strerror(error));
    }
    ~Listener() {
        if (m_stream) pa_simple_free(m_stream);
    }
    bool ok() const { return m_stream != nullptr; }

    // Waits (up to `patience`) for the tone to begin, and lets it settle for a second (a player's fade-in).
    bool awaitTone(std::chrono::seconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        std::vector<float> block(2 * std::size_t(kRate / 100));
        while (std::chrono::steady_clock::now() < deadline) {
            if (!read(block)) return false;
            bool heard = false;
            for (std::size_t i = 0; i < block.size(); i += 2, ++m_at) {
                m_history[std::size_t(m_at % kCycle)] = block[i];
                heard = heard || std::fabs(block[i]) > 0.1f;
            }
            if (heard) {
                for (int settle = 0; settle < 100; ++settle) {
                    if (!read(block)) return false;
                    for (std::size_t i = 0; i < block.size(); i += 2, ++m_at)
                        m_history[std::size_t(m_at % kCycle)] = block[i];
                }
                return true;
            }
        }
        return false;
    }

    // Listens for `seconds` of sound (the tone begun).
    Breaks listen(int seconds) {
        Breaks b;
        std::vector<float> block(2 * std::size_t(kRate / 10));
        long long lastBreak = -2 * kMergeFrames, breakStart = 0, silentInBreak = 0, silent = 0;
        bool inBreak = false;
        auto endBreak = [&] {
            if (silentInBreak > 0) {
                ++b.dropouts;
                b.longestMs = std::max(b.longestMs, 1000.0 * double(lastBreak + 1 - breakStart) / kRate);
            } else {
                ++b.discontinuities;
            }
            inBreak = false;
        };
        const long long end = m_at + static_cast<long long>(seconds) * kRate;
        while (m_at < end) {
            if (!read(block)) break;
            for (std::size_t i = 0; i < block.size(); i += 2, ++m_at) {
                const float x = block[i];
                float& cycleBefore = m_history[std::size_t(m_at % kCycle)];
                const bool quiet = std::fabs(x) < kSilent && std::fabs(block[i + 1]) < kSilent;
                const bool broken = quiet || std::fabs(x - cycleBefore) > kBroken;
                cycleBefore = x;
                if (inBreak && !broken && m_at - lastBreak > kMergeFrames) endBreak();
                if (!broken) continue;
                if (!inBreak) {
                    inBreak = true;
                    breakStart = m_at;
                    silentInBreak = 0;
                }
                lastBreak = m_at;
                if (quiet) ++silentInBreak, ++silent;
            }
        }
        if (inBreak) endBreak();
        b.lostMs = 1000.0 * double(silent) / kRate;
        return b;
    }

private:
    bool read(std::vector<float>& block) {
        int error = 0;
        return pa_simple_read(m_stream, block.data(), block.size() * sizeof(float), &error) == 0;
    }

    pa_simple* m_stream = nullptr;
    long long m_at = 0;
    // The last cycle heard, to tell a frame that continues the tone from one that does not.
    float m_history[kCycle] = {};
};

// What the server holds of each sink's stream ahead of what the sink plays (its buffer and the sink's), in
// ms, by sink name, as pactl lists it now; empty without pactl.
std::map<std::string, double> queuedAhead(const std::string& pactl) {
    std::map<std::string, double> out;
    if (pactl.empty()) return out;
    std::map<std::string, std::string> sinkNames; // by index
    if (FILE* f = popen((pactl + " list short sinks 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            char index[32] = {}, name[256] = {};
            if (std::sscanf(line, "%31s %255s", index, name) == 2) sinkNames[index] = name;
        }
        pclose(f);
    }
    if (FILE* f = popen((pactl + " list sink-inputs 2>/dev/null").c_str(), "r")) {
        char line[512];
        std::string sink;
        double usec = 0;
        while (std::fgets(line, sizeof line, f)) {
            char index[32] = {};
            double v = 0;
            if (std::sscanf(line, " Sink: %31s", index) == 1) {
                sink = sinkNames[index];
                usec = 0;
            } else if (std::sscanf(line, " Buffer Latency: %lf usec", &v) == 1) {
                usec += v;
            } else if (std::sscanf(line, " Sink Latency: %lf usec", &v) == 1) {
                usec += v;
                if (!sink.empty()) out[sink] = usec / 1000;
            }
        }
        pclose(f);
    }
    return out;
}

void say(const std::string& player, const Breaks& b) {
    std::printf("  %-36s %4d drop-outs (longest %5.1f ms, %7.1f ms silent), %3d discontinuities\n",
                player.c_str(), b.dropouts, b.longestMs, b.lostMs, b.discontinuities);
}

std::vector<int> figures(const char* list) {
    std::vector<int> out;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        out.push_back(int(v));
        p = *end ? end + 1 : end;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--spin") == 0) spin();
    if (argc >= 3 && std::strcmp(argv[1], "--play-plain") == 0) playPlain(std::atoi(argv[2]));
    if (argc >= 5 && std::strcmp(argv[1], "--play-program") == 0)
        playProgram(std::atoi(argv[2]), argv[3], std::strcmp(argv[4], "raised") == 0);

    int seconds = 120, rounds = 3;
    bool idle = false;
    std::vector<int> plain{2000, 100, 200, 300, 350, 400, 500}, queues;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--seconds")
            seconds = std::max(1, std::atoi(next)), ++i;
        else if (a == "--rounds")
            rounds = std::max(1, std::atoi(next)), ++i;
        else if (a == "--plain")
            plain = figures(next), ++i;
        else if (a == "--program-queues")
            queues = figures(next), ++i;
        else if (a == "--idle")
            idle = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--seconds N] [--rounds R] [--plain ms,...] [--program-queues ms,...] "
                         "[--idle]\n",
                         argv[0]);
            return 2;
        }
    }

    const std::string pulseaudio = testing::findProgram("pulseaudio");
    if (pulseaudio.empty()) {
        std::printf("skipped: PulseAudio is not installed (scripts/setup.sh installs it)\n");
        return 0;
    }
    const bench::BenchDir benchDir;
    const fs::path& dir = benchDir.path;
    const fs::path toneFile = dir / "tone.wav";
    if (!writeTone(toneFile)) {
        std::fprintf(stderr, "cannot write %s\n", toneFile.c_str());
        return 1;
    }

    std::vector<Player> players;
    players.push_back({"program", {}, {"--play-program", "100", toneFile.string(), "plain"}, {}});
    if (geteuid() == 0)
        players.push_back(
            {"program, its priority raised", {}, {"--play-program", "100", toneFile.string(), "raised"}, {}});
    for (const int ms : queues)
        players.push_back({"program, " + std::to_string(ms) + "-ms queue",
                           {},
                           {"--play-program", "100", toneFile.string(), "plain"},
                           "PULSE_LATENCY_MSEC=" + std::to_string(ms)});
    for (const int ms : plain)
        players.push_back({"plain player, " + std::to_string(ms) + "-ms buffer",
                           {},
                           {"--play-plain", std::to_string(ms)},
                           {}});
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < players.size(); ++i)
        outputs.push_back("bench" + std::to_string(i));

    int status = 0;
    {
        testing::PrivateSoundServer server(dir / "server");
        if (!server.start(pulseaudio, outputs)) {
            std::printf("skipped: no private sound server could be started here:\n%s\n",
                        server.log().c_str());
            return 0;
        }
        const bool serverRaised = raiseServer(server.pid());
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            p.sink = testing::PrivateSoundServer::sinkName(outputs[i]);
            p.pid = startSelf(p.args, {"PULSE_SERVER=" + server.address(), "PULSE_SINK=" + p.sink,
                                       "PULSE_CLIENTCONFIG=" + server.clientConfig().string(),
                                       "PULSE_RUNTIME_PATH=" + server.runtime().string(),
                                       "SDL_AUDIODRIVER=pulseaudio", p.env});
        }
        std::vector<std::unique_ptr<Listener>> listeners;
        bool ready = true;
        for (const Player& p : players) {
            listeners.push_back(std::make_unique<Listener>(server.address(), p.sink));
            if (!listeners.back()->ok() || !listeners.back()->awaitTone(30s)) {
                std::fprintf(stderr, "no tone from the %s\n", p.label.c_str());
                ready = false;
            }
        }
        // What each stream keeps queued, looked at over two seconds: a change the program makes is heard
        // after what its stream holds then, and at most one period of its mix more.
        std::vector<double> fewest(players.size(), 1e9), most(players.size(), 0);
        if (ready) {
            setenv("PULSE_SERVER", server.address().c_str(), 1);
            setenv("PULSE_CLIENTCONFIG", server.clientConfig().c_str(), 1);
            const std::string pactl = testing::findProgram("pactl");
            for (int look = 0; look < 20; ++look) {
                const auto queued = queuedAhead(pactl);
                for (std::size_t i = 0; i < players.size(); ++i) {
                    const auto it = queued.find(players[i].sink);
                    if (it == queued.end()) continue;
                    fewest[i] = std::min(fewest[i], it->second);
                    most[i] = std::max(most[i], it->second);
                }
                std::this_thread::sleep_for(100ms);
            }
            if (pactl.empty()) std::printf("(no pactl here: what each stream keeps queued is not shown)\n");
            for (std::size_t i = 0; i < players.size(); ++i)
                if (most[i] > 0)
                    std::printf("  %-40s keeps %5.0f to %5.0f ms queued at the server\n",
                                players[i].label.c_str(), fewest[i], most[i]);
        }
        std::vector<pid_t> spinners;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        if (ready && !idle)
            for (unsigned i = 0; i < cores; ++i)
                spinners.push_back(startSelf({"--spin"}, {}));
        if (ready) {
            std::printf("%zu players on one private sound server (%s), %s, %d round(s) of %d s\n",
                        players.size(),
                        serverRaised ? "at nice -11, as a desktop's" : "at normal priority: not allowed more",
                        idle ? "the machine as it is" : (std::to_string(cores) + " cores kept busy").c_str(),
                        rounds, seconds);
            std::vector<Breaks> total(players.size());
            for (int r = 0; r < rounds; ++r) {
                std::vector<Breaks> got(players.size());
                std::vector<std::thread> threads;
                for (std::size_t i = 0; i < players.size(); ++i)
                    threads.emplace_back([&, i] { got[i] = listeners[i]->listen(seconds); });
                for (std::thread& t : threads)
                    t.join();
                double load = 0;
                if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
                    std::fclose(f);
                }
                std::printf("round %d (load %.1f):\n", r + 1, load);
                for (std::size_t i = 0; i < players.size(); ++i) {
                    const Breaks& b = got[i];
                    say(players[i].label, b);
                    total[i].dropouts += b.dropouts;
                    total[i].longestMs = std::max(total[i].longestMs, b.longestMs);
                    total[i].lostMs += b.lostMs;
                    total[i].discontinuities += b.discontinuities;
                }
                std::fflush(stdout);
            }
            std::printf("total over %d s:\n", rounds * seconds);
            for (std::size_t i = 0; i < players.size(); ++i)
                say(players[i].label, total[i]);
        } else {
            status = 1;
        }
        for (const pid_t pid : spinners)
            kill(pid, SIGKILL);
        for (const Player& p : players)
            if (p.pid > 0) kill(p.pid, SIGKILL);
        for (const pid_t pid : spinners)
            waitpid(pid, nullptr, 0);
        for (const Player& p : players)
            if (p.pid > 0) waitpid(p.pid, nullptr, 0);
        listeners.clear();
    }
    return status;
}
