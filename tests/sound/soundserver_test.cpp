// The sound against a real PulseAudio server of the test's own: the server is killed while the mix plays and
// started again, stops answering for a while, suspends its sink, is not there yet when the program starts or
// is stopped then; each time the program's stream is back on the server once it can be, carrying sound, and
// nothing piles up meanwhile.
#include "platform/sound/output.h"
#include "platform/sound/soundlibrary.h"
#include "soundfixtures.h"
#include "support/privatesoundserver.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace ovalis;
using namespace ovalis::testing;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ovalis::testing::findProgram;
using ovalis::testing::kSink;
using ovalis::testing::PrivateSoundServer;

// How long the tests listen for what the sink sends before giving up: a server and a test process that share
// two loaded cores with a sanitizer's run may take seconds to deliver a moment's sound.
constexpr auto kListenPatience = std::chrono::seconds(30);

// Asks the server, the way pactl does, within a deadline: what plays on it, and what its sink sends.
class ServerProbe {
public:
    explicit ServerProbe(const std::string& server) {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "ovalis test probe");
        if (pa_context_connect(m_context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        runUntil([this] {
            const auto s = pa_context_get_state(m_context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        m_ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }
    ~ServerProbe() {
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_mainloop_free(m_loop);
    }

    bool ready() const { return m_ready; }

    // The playback streams on the server; -1 when it does not answer.
    int playbackStreams() {
        int n = 0;
        return eachStream([&](const pa_sink_input_info&) { ++n; }) ? n : -1;
    }

    // The output (its sink's description) of each playback stream on the server; empty when none plays or the
    // server does not answer.
    std::vector<std::string> streamOutputs() {
        if (!m_ready) return {};
        struct Lists {
            std::map<std::uint32_t, std::string> sinks;
            std::vector<std::uint32_t> streams;
            int done = 0;
        } lists;
        pa_operation* sinks = pa_context_get_sink_info_list(
            m_context,
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* l = static_cast<Lists*>(data);
                if (eol)
                    ++l->done;
                else if (info)
                    l->sinks[info->index] = info->description ? info->description : "";
            },
            &lists);
        pa_operation* streams = pa_context_get_sink_input_info_list(
            m_context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* l = static_cast<Lists*>(data);
                if (eol)
                    ++l->done;
                else if (info)
                    l->streams.push_back(info->sink);
            },
            &lists);
        if (sinks && streams) runUntil([&] { return lists.done == 2; });
        for (pa_operation* op : {sinks, streams})
            if (op) pa_operation_unref(op);
        std::vector<std::string> outputs;
        if (lists.done == 2)
            for (const std::uint32_t sink : lists.streams)
                outputs.push_back(lists.sinks[sink]);
        return outputs;
    }

    // What the server holds of each playback stream ahead of what its sink plays now: the stream's buffer
    // and the sink's own. Empty when none plays or the server does not answer.
    std::vector<std::chrono::microseconds> queuedAhead() {
        std::vector<std::chrono::microseconds> each;
        eachStream([&](const pa_sink_input_info& info) { each.emplace_back(info.buffer_usec + info.sink_usec); });
        return each;
    }

    // The loudest sample `sink` sends over `length`, read from its monitor; -1 when it sends nothing.
    float peakSent(std::chrono::milliseconds length, const std::string& sink = kSink) {
        if (!m_ready) return -1;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 2};
        m_stream = pa_stream_new(m_context, "ovalis test monitor", &spec, nullptr);
        const std::string monitor = sink + ".monitor";
        if (!m_stream || pa_stream_connect_record(m_stream, monitor.c_str(), nullptr, PA_STREAM_NOFLAGS) < 0)
            return -1;
        const std::size_t wanted = std::size_t(spec.rate * length.count() / 1000) * 2;
        std::size_t got = 0;
        float peak = 0;
        runUntil(
            [&] {
                const void* data = nullptr;
                std::size_t bytes = 0;
                while (pa_stream_get_state(m_stream) == PA_STREAM_READY &&
                       pa_stream_readable_size(m_stream) > 0 &&
                       pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes > 0) {
                    if (data) {
                        const auto* f = static_cast<const float*>(data);
                        for (std::size_t i = 0; i < bytes / sizeof(float); ++i)
                            peak = std::max(peak, std::fabs(f[i]));
                    }
                    got += bytes / sizeof(float);
                    pa_stream_drop(m_stream);
                }
                return got >= wanted || !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
            },
            kListenPatience);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return got >= wanted ? peak : -1;
    }

private:
    // Calls `each` with every playback stream on the server; false when it does not answer.
    template <class Each> bool eachStream(Each each) {
        if (!m_ready) return false;
        struct Walk {
            Each* each;
            bool done = false;
        } walk{&each};
        pa_operation* op = pa_context_get_sink_input_info_list(
            m_context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* w = static_cast<Walk*>(data);
                if (eol)
                    w->done = true;
                else if (info)
                    (*w->each)(*info);
            },
            &walk);
        if (!op) return false;
        runUntil([&] { return walk.done; });
        pa_operation_unref(op);
        return walk.done;
    }

    template <class Done> void runUntil(Done done, Clock::duration patience = 5s) {
        const auto deadline = Clock::now() + patience;
        while (!done() && Clock::now() < deadline) {
            if (pa_mainloop_iterate(m_loop, 0, nullptr) < 0) return;
            std::this_thread::sleep_for(2ms);
        }
    }

    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_ready = false;
};

// Threads of this process.
int threads() {
    return int(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// How many times `line` is in `text`.
int count(const std::string& text, const std::string& line) {
    int n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// Standard error goes to a file while this lives, so that a test can wait for what the program has said.
class StderrToFile {
public:
    explicit StderrToFile(fs::path path) : m_path(std::move(path)) {
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    // What was said is said again on the standard error it went round.
    ~StderrToFile() {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        std::fputs(text().c_str(), stderr);
    }
    std::string text() const {
        std::ifstream in(m_path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path m_path;
    int m_saved = -1;
};

// A private server and the program's library, which plays a looping tone through it once started.
class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        program = findProgram("pulseaudio");
        if (program.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh installs it)";
        server = std::make_unique<PrivateSoundServer>(dir.path("server"));
        // This process (each test has one of its own) talks to that server only, through SDL's PulseAudio
        // driver (but where a test has the desktop's own set-up, which names none).
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        setenv("PULSE_SERVER", server->address().c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", server->clientConfig().c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", server->runtime().c_str(), 1);
        lib.SetBufferSize(100);
    }
    void TearDown() override { lib.Close(); }

    // The server up, and the tone playing through it.
    void startPlaying() {
        ASSERT_TRUE(server->start(program)) << server->log();
        ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
        // Init waits a moment for the output; a loaded machine under a sanitizer may take longer.
        ASSERT_TRUE(within(10s, [&] { return lib.activeDriverName() == "Default output"; })) << server->log();
        playTone();
        ServerProbe probe(server->address());
        ASSERT_TRUE(probe.ready()) << server->log();
        EXPECT_EQ(probe.playbackStreams(), 1);
        // On a loaded machine under a sanitizer the server can be slow to take the first blocks, and the
        // output then plays without sound until it takes them again: the tone must reach it all the same.
        EXPECT_TRUE(within(10s, [&] { return probe.peakSent(500ms) > 0.25f; })) << server->log();
    }

    void playTone() {
        const std::string tone =
            writeSound(dir.path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100,
                       [](int i, int) { return 0.5f * std::sin(2 * M_PI * 441 * i / 44100.0); });
        ch = lib.PlaySound(FSOUND_FREE, lib.Sample_Load(FSOUND_FREE, tone, FSOUND_LOOP_NORMAL, 0, 0));
        ASSERT_GT(ch, 0);
    }

    // A short sound plays to its end while nothing is heard: the mix runs on in real time.
    void expectTheMixRunsOn() {
        const int beep = lib.PlaySound(
            FSOUND_FREE, lib.Sample_Load(FSOUND_FREE,
                                         writeSound(dir.path("beep.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1,
                                                    44100, 4410, [](int, int) { return 0.1f; }),
                                         FSOUND_NORMAL, 0, 0));
        EXPECT_TRUE(within(10s, [&] { return !lib.IsPlaying(beep); }));
    }

    // Starts the library while the server is not there, or does not answer: it returns within a moment
    // (the first try's wait and a loaded machine's slack under a sanitizer, well under the half minute that
    // connecting to a stopped server takes), plays on its clock, and lists the drivers without asking the
    // server.
    void initWithoutServer() {
        const auto t0 = Clock::now();
        ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
        const auto took = Clock::now() - t0;
        EXPECT_LT(took, sound::Output::kFirstOpenWait + 8s)
            << "Init took " << std::chrono::duration<double>(took).count() << " s";
        EXPECT_EQ(lib.activeDriverName(), "No sound");
        const auto t1 = Clock::now();
        EXPECT_EQ(lib.GetNumDrivers(), 2);
        EXPECT_STREQ(lib.GetDriverName(0), "Default output");
        EXPECT_LT(Clock::now() - t1, 1s);
        ASSERT_NO_FATAL_FAILURE(playTone());
        expectTheMixRunsOn();
    }

    // Within `limit` of `since` (by default now) the program plays through the server again, on driver
    // `driver` as the library lists it, and what it sends is the tone, not silence. Returns the number of
    // playback streams on the server.
    int expectPlayingAgain(int driver = 0, Clock::time_point since = Clock::now(),
                           std::chrono::nanoseconds limit = 15s) {
        int streams = 0;
        EXPECT_TRUE(within(limit - (Clock::now() - since),
                           [&] {
                               lib.GetNumDrivers(); // the list as the output last read it
                               const char* name = lib.GetDriverName(driver);
                               const std::string playing = lib.activeDriverName();
                               if (!name || playing != name || playing == sound::kSilentOutputName)
                                   return false;
                               ServerProbe probe(server->address());
                               streams = probe.playbackStreams();
                               return streams > 0;
                           }))
            << "not playing through the server after "
            << std::chrono::duration<double>(Clock::now() - since).count() << " s";
        EXPECT_TRUE(lib.IsPlaying(ch));
        ServerProbe probe(server->address());
        EXPECT_GT(probe.peakSent(500ms), 0.25f) << server->log();
        return streams;
    }

    // The desktop's own set-up, as a login's autostart before the sound service has it: nobody names SDL's
    // driver, and ALSA reads the system's configuration, whose default device goes to the server only if
    // the server runs when ALSA first reads it. The program starts with driver `stored` (as kept from the
    // last run) and no server; the sound reaches the server within 15 s of the server's start, through
    // that driver as listed once the server is there.
    void expectSoundOnTheDesktopsOwnSetUp(int stored) {
        unsetenv("SDL_AUDIODRIVER");
        lib.SetDriver(stored);
        std::chrono::nanoseconds oneTry{};
        {
            // The server comes after the first try has failed, so after ALSA first read its configuration
            // (however long a loaded machine takes to get there).
            const StderrToFile said(dir.path("stderr"));
            const auto tried = Clock::now();
            ASSERT_NO_FATAL_FAILURE(initWithoutServer());
            EXPECT_TRUE(within(30s, [&] { return said.text().find("without sound") != std::string::npos; }))
                << said.text();
            // How long one try at the system takes here: under a sanitizer on a busy machine, seconds. The
            // try that finds the server may come just after it starts, fail, and wait the longest wait.
            oneTry = Clock::now() - tried;
        }
        std::this_thread::sleep_for(1s); // a few tries fail
        const auto since = Clock::now();
        ASSERT_TRUE(server->start(program)) << server->log();
        EXPECT_EQ(expectPlayingAgain(stored, since, 15s + 2 * oneTry), 1);
        EXPECT_EQ(lib.GetNumDrivers(), 3); // the server's sink is listed
    }

    TempDir dir;
    std::string program;
    std::unique_ptr<PrivateSoundServer> server;
    SoundLibrary lib;
    int ch = 0;
};

// The program's stream keeps what a loaded machine's starved moments take, as a plain player's does, and no
// more than lets a change be heard within 0.4 s: a period of the mix at most comes on top of what is queued.
TEST_F(SoundServer, TheServerKeepsEnoughOfTheProgramsSoundQueuedForABusyMachineAndNoMore) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    ServerProbe probe(server->address());
    std::chrono::microseconds most{0};
    // What is queued falls by what the server takes before the program tops it up: the most seen over a
    // while is what the program keeps. The test's null sink plays from a few milliseconds of its own, where a
    // sound card's takes its share of what is asked: a stream that asked for a period (about 90 ms) never
    // holds more than that here, the one asked for now well over twice as much.
    for (int look = 0; look < 80; ++look) {
        for (const auto queued : probe.queuedAhead())
            most = std::max(most, queued);
        std::this_thread::sleep_for(50ms);
    }
    const auto period =
        std::chrono::microseconds(std::int64_t(sound::Output::kServerPeriod) * 1'000'000 / 44100);
    EXPECT_GE(most, 150ms);
    EXPECT_LE(most + period, 400ms);
}

TEST_F(SoundServer, TheSoundComesBackOnAServerThatWasKilledAndStartedAgain) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    server->kill();
    EXPECT_TRUE(within(10s, [&] { return lib.activeDriverName() == "No sound"; }));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(server->start(program)) << server->log();
    EXPECT_EQ(expectPlayingAgain(), 1);
}

TEST_F(SoundServer, TheSoundComesBackFromAServerThatStoppedAnsweringForAWhile) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    server->pause();
    EXPECT_TRUE(within(15s, [&] { return lib.activeDriverName() == "No sound"; }));
    expectTheMixRunsOn();
    server->resume();
    EXPECT_EQ(expectPlayingAgain(), 1);
}

// The sink asks for no sound (pactl suspend-sink, as pasuspender or a JACK start taking the card do), so the
// stream looks stuck and its close waits as long as the sink is suspended. Over several stall checks no
// second stream is opened and no thread is left per check, it is said once, the mix runs on, and the sound
// is back once the sink is.
TEST_F(SoundServer, ASuspendedSinkCostsOneStreamAndIsSaidOnceAndTheSoundComesBackAfterIt) {
    const std::string pactl = findProgram("pactl");
    if (pactl.empty()) GTEST_SKIP() << "pactl is not installed (it comes with PulseAudio)";
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    const auto suspend = [&](int on) {
        const std::string command =
            pactl + " --server=" + server->address() + " suspend-sink " + kSink + " " + std::to_string(on);
        return std::system(command.c_str());
    };
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(suspend(1), 0);
    EXPECT_TRUE(within(15s, [&] { return lib.activeDriverName() == "No sound"; }));
    expectTheMixRunsOn();
    const int stalled = threads();
    // Two more stall checks' worth: no stream and no thread more (a loaded machine's slack: one thread).
    std::this_thread::sleep_for(2 * sound::Output::kStalledAfter);
    {
        ServerProbe probe(server->address());
        EXPECT_EQ(probe.playbackStreams(), 1);
    }
    EXPECT_LE(threads(), stalled + 1);
    EXPECT_EQ(lib.activeDriverName(), "No sound");
    ASSERT_EQ(suspend(0), 0);
    EXPECT_EQ(expectPlayingAgain(), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "takes no more sound"), 1) << said;
    EXPECT_EQ(count(said, "Sound: "), 2) << said; // and its coming back
}

// The login's autostart before the sound service: the program starts without a server, and plays through it
// once it is there, having said once that there is no sound yet.
TEST_F(SoundServer, TheSoundComesOnAServerStartedAfterTheProgram) {
    ::testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(initWithoutServer());
    std::this_thread::sleep_for(1s); // a few tries fail
    ASSERT_TRUE(server->start(program)) << server->log();
    EXPECT_EQ(expectPlayingAgain(), 1);
    EXPECT_EQ(lib.GetNumDrivers(), 3); // the server's sink is listed now
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "no sound yet"), 1) << said;
    EXPECT_EQ(count(said, "Sound: "), 2) << said; // and its coming
}

TEST_F(SoundServer, OnTheDesktopsOwnSetUpTheDefaultOutputStoredPlaysOnAServerStartedAfterTheProgram) {
    expectSoundOnTheDesktopsOwnSetUp(0);
}

TEST_F(SoundServer, OnTheDesktopsOwnSetUpTheFirstOutputStoredPlaysOnAServerStartedAfterTheProgram) {
    expectSoundOnTheDesktopsOwnSetUp(1);
}

// A server that does not answer while the program starts (stopped, or busy restarting) holds the start a
// moment only; the sound comes once it answers.
TEST_F(SoundServer, AServerThatDoesNotAnswerAtTheStartHoldsItAMomentOnly) {
    ASSERT_TRUE(server->start(program)) << server->log();
    server->pause();
    ASSERT_NO_FATAL_FAILURE(initWithoutServer());
    server->resume();
    EXPECT_EQ(expectPlayingAgain(), 1);
}

// Two outputs, as a desktop with speakers and a headset has them, on the desktop's own set-up (nobody names
// SDL's driver), with the user's pick: "Headset", picked from the list the library gives.
class SoundServerPickedOutput : public SoundServer {
protected:
    void SetUp() override {
        SoundServer::SetUp();
        if (IsSkipped()) return;
        unsetenv("SDL_AUDIODRIVER");
    }

    SoundLibrary::DriverPick pickHeadset() {
        std::vector<std::string> listed;
        {
            SoundLibrary picking;
            EXPECT_TRUE(server->start(program, {"Speakers", "Headset"})) << server->log();
            EXPECT_TRUE(picking.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
            EXPECT_TRUE(within(10s, [&] {
                listed.clear();
                for (int d = 0; d < picking.GetNumDrivers(); ++d)
                    listed.push_back(picking.GetDriverName(d));
                return listed.size() == 4;
            }));
        }
        expectAudioSystemEnded();
        server->kill();
        EXPECT_EQ(listed, (std::vector<std::string>{"Default output", "Speakers", "Headset", "No sound"}));
        return {2, listed.size() == 4 ? listed[2] : ""};
    }

    // A library's audio system ends with it, but for a device's close left to finish off the thread (a
    // loaded machine may take a device for stuck): the next start in this process would find it running,
    // with the outputs of the server it was started on. Each start here stands for a program's start.
    static void expectAudioSystemEnded() {
        EXPECT_TRUE(within(10s, [] { return SDL_WasInit(SDL_INIT_AUDIO) == 0; }));
    }

    static void playToneOn(SoundLibrary& l, TempDir& dir) {
        const std::string tone =
            writeSound(dir.path("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 44100,
                       [](int i, int) { return 0.5f * std::sin(2 * M_PI * 441 * i / 44100.0); });
        EXPECT_GT(l.PlaySound(FSOUND_FREE, l.Sample_Load(FSOUND_FREE, tone, FSOUND_LOOP_NORMAL, 0, 0)), 0);
    }

    // Within 15 s the library's one stream plays on `output` as the server sees it, carrying the tone, and
    // the library says it plays through `driver`.
    void expectStreamOn(SoundLibrary& l, const std::string& output, const std::string& driver) {
        std::vector<std::string> on;
        EXPECT_TRUE(within(15s,
                           [&] {
                               ServerProbe probe(server->address());
                               on = probe.streamOutputs();
                               return l.activeDriverName() == driver &&
                                      on == std::vector<std::string>{output};
                           }))
            << l.activeDriverName() << ", streams on " << ::testing::PrintToString(on);
        // The tone's file is read off the library's thread: on a loaded machine under a sanitizer the stream
        // may play its first moments silent, until the read has answered.
        float peak = 0;
        EXPECT_TRUE(within(15s,
                           [&] {
                               ServerProbe probe(server->address());
                               peak = probe.peakSent(500ms, PrivateSoundServer::sinkName(output));
                               return peak > 0.25f;
                           }))
            << "the tone's peak reached " << peak << "\n"
            << server->log();
    }
};

TEST_F(SoundServerPickedOutput, APickedOutputPlaysWhereverTheServerListsItAtTheStart) {
    const SoundLibrary::DriverPick pick = pickHeadset();
    ASSERT_EQ(pick.name, "Headset");
    const std::string standIn = "Sound: the output \"Headset\" is not there; using the default output.";
    struct Case {
        const char* what;
        std::vector<std::string> outputs;
        const char* streamOn; // as the server sees it
        const char* playing;  // as the library says
        bool saysStandIn;
    };
    const Case cases[] = {
        {"only Headset", {"Headset"}, "Headset", "Headset", false},
        {"only Speakers", {"Speakers"}, "Speakers", "Default output", true},
        {"both, in the other order", {"Headset", "Speakers"}, "Headset", "Headset", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server->start(program, c.outputs)) << server->log();
        const StderrToFile said(dir.path("stderr"));
        {
            SoundLibrary started;
            started.SetBufferSize(100);
            started.SetDriver(pick.driver, pick.name);
            ASSERT_TRUE(started.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
            playToneOn(started, dir);
            expectStreamOn(started, c.streamOn, c.playing);
            // The pick stays the user's, whatever this start found.
            EXPECT_EQ(started.driverPick().name, "Headset");
            started.Close();
        }
        expectAudioSystemEnded();
        EXPECT_EQ(count(said.text(), standIn), c.saysStandIn ? 1 : 0) << said.text();
        EXPECT_EQ(count(said.text(), "without sound"), 0) << said.text();
        server->kill();
    }
}

TEST_F(SoundServerPickedOutput, APickedOutputPlaysAgainOnAServerThatCameBackListingItOtherwise) {
    const SoundLibrary::DriverPick pick = pickHeadset();
    ASSERT_TRUE(server->start(program, {"Speakers", "Headset"})) << server->log();
    lib.SetDriver(pick.driver, pick.name);
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    playToneOn(lib, dir);
    expectStreamOn(lib, "Headset", "Headset");
    struct Case {
        const char* what;
        std::vector<std::string> outputs;
    };
    const Case cases[] = {{"only Headset", {"Headset"}}, {"the order swapped", {"Headset", "Speakers"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StderrToFile said(dir.path("stderr"));
        server->kill();
        EXPECT_TRUE(within(10s, [&] { return lib.activeDriverName() == "No sound"; }));
        ASSERT_TRUE(server->start(program, c.outputs)) << server->log();
        expectStreamOn(lib, "Headset", "Headset");
        // Said as it is: gone from Headset, back on Headset.
        EXPECT_EQ(count(said.text(), "Sound: the output \"Headset\""), 1) << said.text();
        EXPECT_EQ(count(said.text(), "Sound: playing through the output \"Headset\"."), 1) << said.text();
        EXPECT_EQ(count(said.text(), "Sound: "), 2) << said.text();
    }
}

// SDL's outputs, as the program has them, with the waits between tries an eighth as long; counts the tries
// that found no sound (each is followed by one wait).
class QuickTries final : public sound::OutputDevices {
public:
    int failedTries() const { return m_waits; }

    bool start(bool anew, std::string& error) override { return m_sdl->start(anew, error); }
    std::vector<std::string> names() override { return m_sdl->names(); }
    unsigned open(const std::string& name, int rate, int periodFrames, Render render, void* user,
                  std::string& error) override {
        return m_sdl->open(name, rate, periodFrames, render, user, error);
    }
    void play(unsigned device) override { m_sdl->play(device); }
    void hold(unsigned device) override { m_sdl->hold(device); }
    bool lost(unsigned device) override { return m_sdl->lost(device); }
    void close(unsigned device) override { m_sdl->close(device); }
    std::chrono::milliseconds retryWait(std::chrono::milliseconds delay) override {
        ++m_waits;
        return m_sdl->retryWait(delay) / 8;
    }
    void threadEnds() override { m_sdl->threadEnds(); }

private:
    const std::shared_ptr<sound::OutputDevices> m_sdl = sound::sdlOutputDevices();
    std::atomic<int> m_waits{0};
};

// With no sound server and no sound card every try fails; what the audio library would print at each (ALSA's
// eight lines) is not printed, and the program says it once. Over five tries, as over any number.
TEST_F(SoundServer, WithNoSoundSystemAtAllTheTriesSayItOnceAndTheAudioLibraryNothing) {
    unsetenv("SDL_AUDIODRIVER"); // the server named is not started: there is none
    const auto outputs = std::make_shared<QuickTries>();
    lib.setOutputDevices(outputs);
    const StderrToFile said(dir.path("stderr"));
    ASSERT_TRUE(lib.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    // (An output that plays ends the tries: a machine with a sound card.)
    EXPECT_TRUE(within(30s, [&] { return outputs->failedTries() >= 5 || lib.activeDriverName() != "No sound"; }))
        << outputs->failedTries();
    const std::string playing = lib.activeDriverName();
    lib.Close();
    if (playing != "No sound") GTEST_SKIP() << "this machine has a sound card: " << playing;
    const std::string text = said.text();
    EXPECT_EQ(count(text, "\n"), 1) << text;
    EXPECT_EQ(count(text, "Sound: "), 1) << text;
}

} // namespace
