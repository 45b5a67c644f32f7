// The sound's output going away and coming back: the mix carries on meanwhile and plays on through the output
// opened again, the tries back off, and no try ever holds the caller.
#include "platform/sound/output.h"
#include "platform/sound/soundlibrary.h"
#include "soundfixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace ovalis;
using namespace ovalis::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Outputs that play in real time on a thread of their own, as a sound card does, and keep what they
// played. Told to, they refuse to open, stall in an open (until let go, or ten seconds, so a caller that
// does wait shows up as a failure rather than a hang) or go away while playing. Their clock for the waits
// between tries runs fifty times as fast, and every wait asked for is kept.
class FakeOutputs final : public sound::OutputDevices {
public:
    static constexpr int kSpeed = 50;
    static constexpr auto kStallAtMost = std::chrono::seconds(10);

    struct Heard {
        Clock::time_point when;
        float left, right; // the last frame of a period
    };

    ~FakeOutputs() override {
        {
            std::lock_guard lock(m_mutex);
            m_playing = false;
            m_wake.notify_all();
        }
        joinPlayer();
    }

    bool start(bool anew, std::string&) override {
        std::unique_lock lock(m_mutex);
        m_anew += anew;
        if (m_started) return true;
        if (m_stallStart) {
            ++m_stalled;
            m_wake.notify_all();
            m_wake.wait_for(lock, kStallAtMost, [this] { return !m_stallStart; });
            --m_stalled;
            m_wake.notify_all();
        }
        return m_started = true;
    }
    std::vector<std::string> names() override {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

    unsigned open(const std::string& name, int rate, int periodFrames, Render render, void* user,
                  std::string& error) override {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(name);
        if (m_stall) {
            ++m_stalled;
            m_wake.notify_all();
            m_wake.wait_for(lock, kStallAtMost, [this] { return !m_stall; });
            --m_stalled;
        }
        if (m_refuse || (!name.empty() && name != m_present)) {
            error = "not there";
            return 0;
        }
        m_rate = rate;
        m_period = periodFrames;
        m_render = render;
        m_user = user;
        m_lost = false;
        m_stuck = false;
        ++m_opened;
        m_wake.notify_all();
        return ++m_next;
    }

    void play(unsigned device) override {
        joinPlayer();
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(device, m_next);
        m_playing = true;
        m_player = std::thread([this] { run(); });
    }

    void hold(unsigned) override {
        std::unique_lock lock(m_mutex);
        m_playing = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return !m_inRender; });
    }

    bool lost(unsigned) override {
        std::lock_guard lock(m_mutex);
        return m_lost;
    }

    void close(unsigned) override {
        joinPlayer();
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kStallAtMost, [this] { return !m_holdClose; });
        ++m_closed;
        m_wake.notify_all();
    }

    milliseconds retryWait(milliseconds delay) override {
        std::lock_guard lock(m_mutex);
        m_waits.push_back(delay);
        m_wake.notify_all();
        return delay / kSpeed;
    }

    // The output goes away as an unplugged one does: it takes no more sound.
    void loseOutput() {
        std::lock_guard lock(m_mutex);
        m_lost = true;
        m_wake.notify_all();
    }

    // The output stops taking sound without going (a server that no longer answers), and closing it waits
    // until let go.
    void stopTaking() {
        std::lock_guard lock(m_mutex);
        m_stuck = true;
        m_holdClose = true;
        m_wake.notify_all();
    }
    void letCloseGo() {
        std::lock_guard lock(m_mutex);
        m_holdClose = false;
        m_wake.notify_all();
    }

    void refuse(bool refuse) {
        std::lock_guard lock(m_mutex);
        m_refuse = refuse;
    }
    void stall(bool stall) {
        std::lock_guard lock(m_mutex);
        m_stall = stall;
        m_wake.notify_all();
    }
    // The audio system's start stalls (until let go), the first time it is asked.
    void stallStart(bool stall) {
        std::lock_guard lock(m_mutex);
        m_stallStart = stall;
        m_wake.notify_all();
    }
    void present(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_present = name;
    }
    // The outputs the system lists from now on.
    void list(std::vector<std::string> names) {
        std::lock_guard lock(m_mutex);
        m_names = std::move(names);
    }

    // Waits (up to 10 s) until `done` holds under the lock.
    template <class Pred> bool waitUntil(Pred done) {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::seconds(10), [&] { return done(*this); });
    }

    std::vector<Heard> heard() {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    std::vector<milliseconds> waits() {
        std::lock_guard lock(m_mutex);
        return m_waits;
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int opened() {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    int startsAnew() {
        std::lock_guard lock(m_mutex);
        return m_anew;
    }

    // Read under the lock, in waitUntil.
    int m_opened = 0, m_closed = 0, m_stalled = 0;
    int m_anew = 0; // starts asked to start the system again
    std::vector<milliseconds> m_waits;
    std::vector<std::string> m_asked;
    bool m_playing = false;
    std::vector<Heard> m_heard;

private:
    void joinPlayer() {
        std::thread player;
        {
            std::lock_guard lock(m_mutex);
            player = std::move(m_player);
        }
        if (player.joinable()) player.join();
    }

    void run() {
        std::vector<float> buffer(std::size_t(2 * m_period));
        const auto period = std::chrono::nanoseconds(std::int64_t(m_period) * 1'000'000'000 / m_rate);
        auto next = Clock::now();
        std::unique_lock lock(m_mutex);
        while (m_playing && !m_lost && !m_stuck) {
            m_inRender = true;
            lock.unlock();
            m_render(m_user, buffer.data(), m_period);
            lock.lock();
            m_inRender = false;
            m_heard.push_back({Clock::now(), buffer[buffer.size() - 2], buffer.back()});
            m_wake.notify_all();
            next += period;
            m_wake.wait_until(lock, next, [this] { return !m_playing || m_lost || m_stuck; });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_refuse = false, m_stall = false, m_lost = false, m_stuck = false, m_holdClose = false;
    bool m_started = false, m_stallStart = false;
    std::string m_present = "Headset";
    std::vector<std::string> m_names{"Speakers", "Headset"};
    int m_rate = 0, m_period = 0;
    Render m_render = nullptr;
    void* m_user = nullptr;
    unsigned m_next = 0;
    bool m_inRender = false;
    std::thread m_player;
};

constexpr int kLength = 20 * kRate; // longer than the test, so a position read off a ramp is unique

// A loop whose every frame tells where it is: a ramp from 0 to 0.5 over its 20 seconds.
std::string rampSound(TempDir& dir, const std::string& name) {
    return writeSound(dir.path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kLength,
                      [](int i, int) { return 0.5f * float(i) / float(kLength); });
}

// Seconds into the ramp that a frame's value stands for.
double rampSeconds(float value) {
    return double(value) / 0.5 * kLength / kRate;
}

std::shared_ptr<FakeOutputs> startWith(SoundLibrary& lib, const std::shared_ptr<FakeOutputs>& outputs,
                                       int driver = 0) {
    lib.setOutputDevices(outputs);
    lib.SetDriver(driver);
    EXPECT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    return outputs;
}

TEST(SoundLibraryOutput, TheMixGoesOnWhereItWasAcrossTheLossOfTheOutput) {
    TempDir dir;
    auto outputs = std::make_shared<FakeOutputs>();
    SoundLibrary lib;
    lib.setStreamThreshold(1 << 20); // the ramp (1.7 MB decoded) streams from its file
    const std::string streamedFile = rampSound(dir, "streamed.wav");
    lib.setOutputDevices(outputs);
    ASSERT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
    EXPECT_EQ(lib.activeDriverName(), "Default output");
    const int streamed = lib.Sample_Load(FSOUND_FREE, streamedFile, FSOUND_LOOP_NORMAL, 0, 0);
    lib.setStreamThreshold(std::size_t(1) << 30);
    const int held = lib.Sample_Load(FSOUND_FREE, rampSound(dir, "held.wav"), FSOUND_LOOP_NORMAL, 0, 0);
    ASSERT_NE(streamed, 0);
    ASSERT_NE(held, 0);
    lib.waitForDecoding();
    // The held one on the left, the streamed one on the right, each full.
    const int h = lib.PlaySound(FSOUND_FREE, held);
    const int s = lib.PlaySound(FSOUND_FREE, streamed);
    lib.SetPan(h, 0);
    lib.SetPan(s, 255);

    // Both well under way (heard half a second in), then the output goes, and stays away for a second and a
    // half.
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) {
        return !o.m_heard.empty() && rampSeconds(o.m_heard.back().left) > 0.5 &&
               rampSeconds(o.m_heard.back().right) > 0.5;
    }));
    outputs->refuse(true);
    outputs->loseOutput();
    const auto before = outputs->heard();
    const auto& last = before.back();
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_closed == 1 && o.m_waits.size() >= 2; }));
    EXPECT_EQ(lib.activeDriverName(), "No sound");
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(lib.IsPlaying(h));
    EXPECT_TRUE(lib.IsPlaying(s));
    outputs->refuse(false);
    const std::size_t count = before.size();
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_opened == 2; }));
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_heard.size() > count + 20; }));
    EXPECT_EQ(lib.activeDriverName(), "Default output");

    // The first periods after the return carry on from where the mix had got to meanwhile: each sound is
    // as far on as the time since the loss, not where the output left it, nor at its beginning. A slow
    // machine (a sanitizer) mixes slower than real time, so "as far on" is judged by the pace the output
    // heard before the loss, over its second half.
    const auto& mid = before[before.size() / 2];
    const double pace = (rampSeconds(last.left) - rampSeconds(mid.left)) /
                        std::chrono::duration<double>(last.when - mid.when).count();
    const auto after = outputs->heard();
    const auto& first = after[count + 10]; // past the device's first periods
    const double away = std::chrono::duration<double>(first.when - last.when).count();
    for (const auto& [was, is] : {std::pair{last.left, first.left}, std::pair{last.right, first.right}}) {
        const double moved = rampSeconds(is) - rampSeconds(was);
        EXPECT_GT(moved, 0.6 * pace * away)
            << "heard at " << rampSeconds(is) << " s, away " << away << " s, pace " << pace;
        EXPECT_LT(moved, away + 0.6) << "heard at " << rampSeconds(is) << " s, away " << away << " s";
    }
    lib.Close();
}

// This process stopped and continued (SIGSTOP, SIGCONT): the clock that plays the mix while no output does
// lets the stopped time go, as an output does, rather than mixing every missed period back to back.
TEST(SoundLibraryOutput, TheClockLetsGoOfTheTimeThisProcessWasStopped) {
    TempDir dir;
    auto outputs = std::make_shared<FakeOutputs>();
    SoundLibrary lib;
    startWith(lib, outputs);
    const int ramp = lib.Sample_Load(FSOUND_FREE, rampSound(dir, "ramp.wav"), FSOUND_LOOP_NORMAL, 0, 0);
    lib.waitForDecoding();
    lib.PlaySound(FSOUND_FREE, ramp);
    ASSERT_TRUE(
        outputs->waitUntil([](FakeOutputs& o) { return !o.m_heard.empty() && o.m_heard.back().left > 0; }));
    outputs->refuse(true);
    outputs->loseOutput();
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_closed == 1; }));
    const auto last = outputs->heard().back();

    constexpr int kStoppedSeconds = 3;
    const pid_t self = getpid();
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        kill(self, SIGSTOP);
        const timespec stopped{kStoppedSeconds, 0};
        nanosleep(&stopped, nullptr);
        kill(self, SIGCONT);
        _exit(0);
    }
    waitpid(helper, nullptr, 0);
    const std::size_t count = outputs->heard().size();
    outputs->refuse(false);
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_heard.size() > count + 10; }));

    // The mix moved on by the time away less the time stopped, give or take the few periods the clock mixes
    // at once and a loaded machine's slack (half the time stopped, either way).
    const auto first = outputs->heard()[count + 5];
    const double away = std::chrono::duration<double>(first.when - last.when).count();
    const double moved = rampSeconds(first.left) - rampSeconds(last.left);
    EXPECT_LT(moved, away - 0.5 * kStoppedSeconds) << "away " << away << " s";
    EXPECT_GT(moved, away - 1.5 * kStoppedSeconds) << "away " << away << " s";
    lib.Close();
}

TEST(SoundLibraryOutput, TriesBackOffFromAQuarterSecondToEightSecondsAndStartAgainOnceOpen) {
    auto outputs = std::make_shared<FakeOutputs>();
    outputs->refuse(true);
    SoundLibrary lib;
    startWith(lib, outputs);
    EXPECT_EQ(lib.activeDriverName(), "No sound");
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_waits.size() >= 8; }));
    outputs->refuse(false);
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_opened == 1; }));
    const auto failing = outputs->waits();
    const std::vector<milliseconds> expected{milliseconds(250),  milliseconds(500),  milliseconds(1000),
                                             milliseconds(2000), milliseconds(4000), milliseconds(8000),
                                             milliseconds(8000), milliseconds(8000)};
    ASSERT_GE(failing.size(), expected.size());
    EXPECT_EQ(std::vector<milliseconds>(failing.begin(), failing.begin() + 8), expected);
    for (std::size_t i = 8; i < failing.size(); ++i)
        EXPECT_EQ(failing[i], milliseconds(8000));

    // Open again: the next loss starts from a quarter of a second.
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
    outputs->refuse(true);
    const std::size_t n = failing.size();
    outputs->loseOutput();
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_waits.size() >= n + 3; }));
    const auto waits = outputs->waits();
    EXPECT_EQ(waits[n], milliseconds(250));
    EXPECT_EQ(waits[n + 1], milliseconds(500));
    EXPECT_EQ(waits[n + 2], milliseconds(1000));
    lib.Close();
}

// A tenth of a second of sound.
std::string beepFile(TempDir& dir) {
    return writeSound(dir.path("beep.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate / 10,
                      [](int, int) { return 0.1f; });
}

// True once the play has ended by itself, which takes something playing the mix in real time (allowing a
// slow machine 15 s).
bool endsByItself(SoundLibrary& lib, int channel) {
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (lib.IsPlaying(channel) && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    return channel > 0 && !lib.IsPlaying(channel);
}

// Every call the windows make, timed; none may wait for the output.
void expectPrompt(const char* what, const std::function<void()>& call) {
    const auto t0 = Clock::now();
    call();
    EXPECT_LT(Clock::now() - t0, milliseconds(1000)) << what << " waited for the output";
}

TEST(SoundLibraryOutput, AnOpenThatStallsNeverHoldsTheCallerAndTheMixRunsMeanwhile) {
    TempDir dir;
    auto outputs = std::make_shared<FakeOutputs>();
    {
        SoundLibrary lib;
        startWith(lib, outputs);
        ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
        // The output goes, and the next open stalls (a server that accepts and then never answers).
        outputs->stall(true);
        outputs->loseOutput();
        ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_stalled == 1; }));
        int ch = 0;
        expectPrompt("PlaySound",
                     [&] { ch = lib.PlaySound(FSOUND_FREE, lib.Sample_Load(-1, beepFile(dir), 0, 0, 0)); });
        expectPrompt("SetVolume", [&] { lib.SetVolume(ch, 100); });
        expectPrompt("activeDriverName", [&] { EXPECT_EQ(lib.activeDriverName(), "No sound"); });
        expectPrompt("GetNumDrivers", [&] { EXPECT_EQ(lib.GetNumDrivers(), 4); });
        EXPECT_TRUE(endsByItself(lib, ch)); // the clock plays the mix
        expectPrompt("Close", [&] { lib.Close(); });
    }
    // The stalled try ends by itself once the open returns, and closes what it opened, unplayed.
    const std::size_t heard = outputs->heard().size();
    outputs->stall(false);
    ASSERT_TRUE(
        outputs->waitUntil([](FakeOutputs& o) { return o.m_stalled == 0 && o.m_closed == o.m_opened; }));
    EXPECT_EQ(outputs->heard().size(), heard);

    // At the start too: a stalled start of the audio system or first open holds Init for a moment only,
    // and the drivers are listed meanwhile from what was read (nothing yet, for a stalled start).
    struct Case {
        const char* what;
        void (FakeOutputs::*stall)(bool);
        int drivers;
    };
    for (const Case& c : {Case{"a stalled start", &FakeOutputs::stallStart, 2},
                          Case{"a stalled open", &FakeOutputs::stall, 4}}) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_shared<FakeOutputs>();
        ((*fresh).*c.stall)(true);
        {
            SoundLibrary lib;
            const auto t0 = Clock::now();
            startWith(lib, fresh);
            EXPECT_LT(Clock::now() - t0, sound::Output::kFirstOpenWait + milliseconds(1500));
            ASSERT_TRUE(fresh->waitUntil([](FakeOutputs& o) { return o.m_stalled == 1; }));
            EXPECT_EQ(lib.activeDriverName(), "No sound");
            expectPrompt("GetNumDrivers", [&] { EXPECT_EQ(lib.GetNumDrivers(), c.drivers); });
            expectPrompt("Close", [&] { lib.Close(); });
        }
        ((*fresh).*c.stall)(false);
        ASSERT_TRUE(
            fresh->waitUntil([](FakeOutputs& o) { return o.m_stalled == 0 && o.m_closed == o.m_opened; }));
    }
}

TEST(SoundLibraryOutput, AnOutputThatStopsTakingSoundIsLeftAndTheMixGoesOn) {
    TempDir dir;
    auto outputs = std::make_shared<FakeOutputs>();
    SoundLibrary lib;
    startWith(lib, outputs);
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
    outputs->stopTaking();
    const std::size_t heard = outputs->heard().size();
    const int ch = lib.PlaySound(FSOUND_FREE, lib.Sample_Load(FSOUND_FREE, beepFile(dir), 0, 0, 0));
    // Left a few seconds later for the clock, which plays the beep to its end. While the stuck one's close
    // waits, the tries back off and open nothing (another would stall the same, and pile up).
    EXPECT_TRUE(endsByItself(lib, ch));
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_waits.size() >= 6; }));
    EXPECT_EQ(outputs->m_opened, 1);
    EXPECT_EQ(lib.activeDriverName(), "No sound");
    const auto waits = outputs->waits();
    EXPECT_EQ(waits[5], milliseconds(8000));
    // Once it has closed, the next try opens and plays.
    outputs->letCloseGo();
    ASSERT_TRUE(
        outputs->waitUntil([&](FakeOutputs& o) { return o.m_opened == 2 && o.m_heard.size() > heard + 5; }));
    EXPECT_EQ(lib.activeDriverName(), "Default output");
    lib.Close();
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_closed == 2; }));
}

TEST(SoundLibraryOutput, TheChosenOutputIsTheOneOpenedAgain) {
    // Driver numbers: 0 the default output, 1 "Speakers", 2 "Headset", 3 no sound.
    struct Case {
        const char* what;
        int driver;
        const char* present;                 // the named output that can be opened, at first
        std::vector<std::string> firstAsks;  // at the start
        std::vector<std::string> secondAsks; // once the output has gone (with nothing that opens)
    };
    const std::vector<Case> cases{
        {"the default output", 0, "Headset", {""}, {"", ""}},
        {"a named output that played", 2, "Headset", {"Headset"}, {"Headset", "Headset"}},
        {"a named output that was not there",
         1,
         "Headset",
         {"Speakers", ""},
         {"Speakers", "", "Speakers", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outputs = std::make_shared<FakeOutputs>();
        outputs->present(c.present);
        SoundLibrary lib;
        startWith(lib, outputs, c.driver);
        ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
        EXPECT_EQ(outputs->asked(), c.firstAsks);
        outputs->refuse(true);
        outputs->loseOutput();
        const std::size_t n = c.firstAsks.size();
        ASSERT_TRUE(
            outputs->waitUntil([&](FakeOutputs& o) { return o.m_asked.size() >= n + c.secondAsks.size(); }));
        const auto asked = outputs->asked();
        EXPECT_EQ(std::vector<std::string>(asked.begin() + std::ptrdiff_t(n),
                                           asked.begin() + std::ptrdiff_t(n + c.secondAsks.size())),
                  c.secondAsks);
        lib.Close();
    }
}

// A start with no sound server yet settles for what answers first (SDL takes ALSA, whose default device then
// never reaches the server), and a server that comes back may list its outputs otherwise: every try after one
// that opened nothing starts the audio system anew, and so does the first try after an output that played has
// gone; while an output plays, the system is kept as it is.
TEST(SoundLibraryOutput, TriesAfterNothingOpenedOrAfterALossStartTheAudioSystemAnew) {
    auto outputs = std::make_shared<FakeOutputs>();
    outputs->refuse(true);
    SoundLibrary lib;
    startWith(lib, outputs);
    ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_waits.size() >= 4; }));
    outputs->refuse(false);
    int anew = 0;
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) {
        anew = o.m_anew;
        return o.m_playing && anew == int(o.m_waits.size()); // every try but the first
    })) << anew
        << " starts anew";
    // Playing: no try, no start.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(outputs->startsAnew(), anew);
    outputs->refuse(true);
    outputs->loseOutput();
    const std::size_t n = outputs->waits().size();
    // Each try since the loss (the first comes after the first wait) started it anew.
    ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_waits.size() >= n + 3; }));
    EXPECT_GE(outputs->startsAnew(), anew + 2);
    lib.Close();
}

// True once the library plays through `name` (allowing a slow machine 10 s).
bool playsThrough(SoundLibrary& lib, const std::string& name) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (lib.activeDriverName() != name && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(10));
    return lib.activeDriverName() == name;
}

// The system lists no output at first (no sound server yet), or outputs it cannot open, then the outputs that
// open. A stored number is read against a list with outputs in it, never against "Default output, No sound",
// where 1 would mean no sound, and read again against the list of the system started anew while nothing has
// played; until then the default output plays. A number the user picked from a list with outputs names the
// output it named there, however the system started anew numbers its outputs: "Headset", picked as 2 of
// "Default output, Speakers, Headset, No sound", is not "No sound" in "Default output, Headset, No sound";
// and where it is not listed at all, the default output stands in for it, as for any named output that
// does not open.
TEST(SoundLibraryOutput, AStoredNumberIsReadOnlyAgainstAListWithOutputsAndAPickedOneKeepsItsOutput) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        int driver;
        // The system's outputs in the list the number was picked from (an earlier run's, or none when it was
        // listed before Init); none for a stored number.
        std::optional<Names> shown;
        Names firstList;
        bool defaultPlaysFirst = false;         // else nothing opens until the later list
        const char* firstAsked = "";            // the one output asked for by name meanwhile, if any
        Names laterList{"Speakers", "Headset"}; // the first of them is the one that opens
        const char* named = "";                 // the one output asked for by name then, if any
        const char* plays;
        int opened; // in all, the default output that played first included
    };
    const Case cases[] = {
        {.what = "the first output, stored",
         .driver = 1,
         .named = "Speakers",
         .plays = "Speakers",
         .opened = 1},
        {.what = "the first output, picked from the drivers listed before Init",
         .driver = 1,
         .shown = Names{},
         .named = "Speakers",
         .plays = "Speakers",
         .opened = 1},
        {.what = "the first output, known while the default one plays",
         .driver = 1,
         .defaultPlaysFirst = true,
         .named = "Speakers",
         .plays = "Speakers",
         .opened = 2},
        {.what = "the first output, first listed by a system that opens nothing",
         .driver = 1,
         .firstList = {"Stale"},
         .firstAsked = "Stale",
         .named = "Speakers",
         .plays = "Speakers",
         .opened = 1},
        {.what = "no sound, at its number in the list with outputs",
         .driver = 3,
         .defaultPlaysFirst = true,
         .plays = "No sound",
         .opened = 1},
        {.what = "the default output",
         .driver = 0,
         .defaultPlaysFirst = true,
         .plays = "Default output",
         .opened = 1},
        {.what = "a picked output, the only one the system started anew lists",
         .driver = 2,
         .shown = Names{"Speakers", "Headset"},
         .firstList = {"Speakers", "Headset"},
         .firstAsked = "Headset",
         .laterList = {"Headset"},
         .named = "Headset",
         .plays = "Headset",
         .opened = 1},
        {.what = "a picked output that the system started anew does not list",
         .driver = 2,
         .shown = Names{"Speakers", "Headset"},
         .firstList = {"Speakers", "Headset"},
         .firstAsked = "Headset",
         .laterList = {"Speakers"},
         .named = "Headset",
         .plays = "Default output",
         .opened = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outputs = std::make_shared<FakeOutputs>();
        SoundLibrary lib;
        lib.setOutputDevices(outputs);
        if (c.shown) {
            // The user looks at the drivers the library lists: on an earlier run when they hold outputs.
            outputs->list(*c.shown);
            if (!c.shown->empty()) EXPECT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
            EXPECT_EQ(lib.GetNumDrivers(), int(c.shown->size()) + 2);
            lib.Close();
        }
        const std::size_t askedBefore = outputs->asked().size();
        const int openedBefore = outputs->opened();
        // Named outputs asked for since Init, from the `from`th on.
        auto namedAsked = [&](std::size_t from) {
            Names named;
            const Names asked = outputs->asked();
            for (std::size_t i = askedBefore + from; i < asked.size(); ++i)
                if (!asked[i].empty()) named.push_back(asked[i]);
            return named;
        };

        outputs->list(c.firstList);
        outputs->present(c.laterList.front());
        outputs->refuse(!c.defaultPlaysFirst);
        lib.SetDriver(c.driver); // not startWith: setting the devices again forgets the list shown
        ASSERT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
        if (c.defaultPlaysFirst) {
            ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
            EXPECT_EQ(lib.activeDriverName(), "Default output");
        } else {
            const std::size_t waits = outputs->waits().size();
            ASSERT_TRUE(outputs->waitUntil([&](FakeOutputs& o) { return o.m_waits.size() >= waits + 3; }));
        }
        for (const std::string& asked : namedAsked(0))
            EXPECT_EQ(asked, c.firstAsked);

        const std::size_t askedFirst = outputs->asked().size() - askedBefore;
        outputs->list(c.laterList);
        outputs->refuse(false);
        EXPECT_TRUE(playsThrough(lib, c.plays)) << lib.activeDriverName();
        // And stays so, with no other output opened: the default one plays on or gives way once.
        std::this_thread::sleep_for(milliseconds(500));
        EXPECT_EQ(lib.activeDriverName(), c.plays);
        EXPECT_EQ(outputs->opened() - openedBefore, c.opened);
        // The output the number names is asked for, and no other (but what the first list named, by a try
        // under way as the lists changed).
        const Names named = namedAsked(askedFirst);
        for (const std::string& asked : named)
            EXPECT_TRUE(asked == c.named || asked == c.firstAsked) << asked;
        if (*c.named)
            EXPECT_TRUE(std::find(named.begin(), named.end(), c.named) != named.end())
                << c.named << " not asked for";
        lib.Close();
    }
}

} // namespace

namespace {

int count(const std::string& text, const std::string& line) {
    int n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

} // namespace

// The choice is the output, not its place in a list that changes. A name given with the number is that
// output wherever the system lists it; one the system does not list plays the default output, said once, and
// stays the pick; "No sound" only when that is the name. A number alone is read against the system's list,
// and is the output it named there, by name, from then on: a system that comes back in another order still
// plays it.
TEST(SoundLibraryOutput, ThePickIsAnOutputByNameWhereverTheSystemListsIt) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        int driver;
        std::string name;
        Names list;
        const char* present; // the named output that opens
        const char* plays;
        const char* picked; // driverPick's name once it plays
        const char* said;   // said once on standard error, if anything
        // Then the system lists these (after the output has gone, with `lose`), `presentLater` opening.
        std::optional<Names> later = std::nullopt;
        const char* presentLater = "";
        bool lose = true;
        const char* playsLater = "";
    };
    // clang-format off
    const char* const standIn = "Sound: the output \"Headset\" is not there; using the default output.";
    const Names both{"Speakers", "Headset"};
    const Names swapped{"Headset", "Speakers"};
    const Case cases[] = {
        {.what = "a listed output, then listed in another order",
         .driver = 2, .name = "Headset", .list = both, .present = "Headset",
         .plays = "Headset", .picked = "Headset", .said = "",
         .later = swapped, .presentLater = "Headset", .playsLater = "Headset"},
        {.what = "a listed output, then not listed",
         .driver = 2, .name = "Headset", .list = {"Headset"}, .present = "Headset",
         .plays = "Headset", .picked = "Headset", .said = standIn,
         .later = Names{"Speakers"}, .presentLater = "Speakers", .playsLater = "Default output"},
        {.what = "an output not listed, then listed while the default one plays",
         .driver = 2, .name = "Headset", .list = {"Speakers"}, .present = "Speakers",
         .plays = "Default output", .picked = "Headset", .said = standIn,
         .later = both, .presentLater = "Headset", .lose = false, .playsLater = "Headset"},
        {.what = "no sound, by name",
         .driver = 1, .name = "No sound", .list = both, .present = "Headset",
         .plays = "No sound", .picked = "No sound", .said = ""},
        {.what = "the default output, by name",
         .driver = 3, .name = "Default output", .list = both, .present = "Headset",
         .plays = "Default output", .picked = "Default output", .said = ""},
        {.what = "a number alone, read against the list, then kept by name",
         .driver = 2, .name = "", .list = both, .present = "Headset",
         .plays = "Headset", .picked = "Headset", .said = "",
         .later = swapped, .presentLater = "Headset", .playsLater = "Headset"},
        {.what = "a number alone that names no sound in the list",
         .driver = 2, .name = "", .list = {"Headset"}, .present = "Headset",
         .plays = "No sound", .picked = "No sound", .said = ""},
        {.what = "a number alone that names nothing",
         .driver = 7, .name = "", .list = both, .present = "Headset",
         .plays = "Default output", .picked = "",
         .said = "Sound: there is no output number 7; using the default output."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outputs = std::make_shared<FakeOutputs>();
        outputs->list(c.list);
        outputs->present(c.present);
        ::testing::internal::CaptureStderr();
        SoundLibrary lib;
        lib.setOutputDevices(outputs);
        lib.SetDriver(c.driver, c.name);
        ASSERT_TRUE(lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX));
        if (std::string(c.plays) != "No sound")
            EXPECT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_playing; }));
        EXPECT_TRUE(playsThrough(lib, c.plays)) << lib.activeDriverName();
        EXPECT_TRUE(eventually([&] { return lib.driverPick().name == c.picked; })) << lib.driverPick().name;
        EXPECT_EQ(lib.driverPick().driver, c.driver);
        if (c.later) {
            if (c.lose) {
                outputs->refuse(true);
                outputs->loseOutput();
                ASSERT_TRUE(outputs->waitUntil([](FakeOutputs& o) { return o.m_closed == 1; }));
            }
            outputs->list(*c.later);
            outputs->present(c.presentLater);
            outputs->refuse(false);
            EXPECT_TRUE(playsThrough(lib, c.playsLater)) << lib.activeDriverName();
            // A start without the picked output leaves the pick as it was.
            EXPECT_EQ(lib.driverPick().name, c.picked);
        }
        lib.Close();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (*c.said) EXPECT_EQ(count(said, c.said), 1) << said;
        EXPECT_EQ(count(said, "using the default output"), *c.said ? 1 : 0) << said;
    }
}
