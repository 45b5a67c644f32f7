// The master volume against the desktop's sound server when the server is slow to answer, goes away and comes
// back, or refuses a change: the window never waits for it, shows what the server last said meanwhile, and
// ends where the user and the server left it.
#include "controls/mastervolume.h"
#include "platform/systemmixer.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace ovalis;
using Clock = std::chrono::steady_clock;

namespace {

// A sound server that answers every request in order on a thread of its own, a while after it was made
// (500 ms unless told) and not while the test holds it back (a hold gives way by itself after five seconds,
// so a window that did wait for an answer shows up as a failure rather than a hang). Its output's volume
// and mute change as it takes writes, and each change is reported, as a real server does. It can go away
// and come back, as a restarted server does, and refuse writes.
class StandInServer final : public SoundServerLink {
public:
    static constexpr auto kHoldAtMost = std::chrono::seconds(5);
    static constexpr std::uint32_t kNormal = 65536;

    explicit StandInServer(Clock::duration delay = std::chrono::milliseconds(500)) : m_delay(delay) {}
    ~StandInServer() override { disconnect(); }

    bool connect(Reports reports) override {
        disconnect();
        m_reports = std::move(reports);
        m_stop = false;
        m_thread = std::thread([this] { run(); });
        later([this] { attempt(); });
        return true;
    }

    void disconnect() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    void reconnectAfter(std::chrono::milliseconds delay) override {
        std::lock_guard lock(m_mutex);
        m_retries.push_back(delay);
        // The stand-in's clock runs twenty times as fast: the test need not sit out the waits.
        m_queue.push_back({Clock::now() + delay / 20, [this] { attempt(); }});
        m_wake.notify_all();
    }

    void readDefaultOutput(std::function<void(bool, std::optional<Output>)> answer) override {
        later([this, answer] {
            std::unique_lock lock(m_mutex);
            if (!m_connected) {
                lock.unlock();
                answer(false, std::nullopt);
                return;
            }
            const Output out{"speakers", m_volume, m_mute};
            lock.unlock();
            answer(true, out);
        });
    }

    void writeVolume(const std::string&, std::uint32_t volume, std::function<void(bool)> done) override {
        later([this, volume, done] { done(set(volume, std::nullopt)); });
    }

    void writeMute(const std::string&, bool mute, std::function<void(bool)> done) override {
        later([this, mute, done] { done(set(std::nullopt, mute)); });
    }

    std::uint32_t volumeNormal() const override { return kNormal; }

    // Test side.
    void hold() {
        std::lock_guard lock(m_mutex);
        m_heldUntil = Clock::now() + kHoldAtMost;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_heldUntil = Clock::time_point{};
        }
        m_wake.notify_all();
    }
    int answers() const { return m_answers.load(); }
    // Nothing owed and nothing being answered.
    bool idle() {
        std::lock_guard lock(m_mutex);
        return m_queue.empty() && !m_answering;
    }
    int volumeWrites() const { return m_volumeWrites.load(); }
    std::uint32_t volume() {
        std::lock_guard lock(m_mutex);
        return m_volume;
    }
    bool muted() {
        std::lock_guard lock(m_mutex);
        return m_mute;
    }
    // Another program (the desktop's volume applet) changes the volume.
    void changeElsewhere(std::uint32_t volume) {
        std::lock_guard lock(m_mutex);
        m_volume = volume;
        m_queue.push_back({Clock::now(), [this] { m_reports.changed(); }});
        m_wake.notify_all();
    }
    // The server stops: what is owed goes unanswered, then the connection is reported lost. It takes no
    // connection until it is back, which may be with another volume.
    void goAway() {
        std::lock_guard lock(m_mutex);
        m_up = false;
        m_connected = false;
        m_queue.push_back({Clock::now(), [this] { m_reports.lost(); }});
        m_wake.notify_all();
    }
    void comeBack(std::uint32_t volume) {
        std::lock_guard lock(m_mutex);
        m_up = true;
        m_volume = volume;
    }
    void refuseWrites(bool refuse) { m_refusing = refuse; }
    // The waits the mixer asked for before each new try, in order.
    std::vector<std::chrono::milliseconds> retries() {
        std::lock_guard lock(m_mutex);
        return m_retries;
    }

private:
    struct Job {
        Clock::time_point due;
        std::function<void()> run;
    };

    void later(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({Clock::now() + m_delay, std::move(job)});
        }
        m_wake.notify_all();
    }

    void attempt() {
        std::unique_lock lock(m_mutex);
        m_connected = m_up;
        lock.unlock();
        if (m_connected)
            m_reports.connected();
        else
            m_reports.lost();
    }

    // A write as the server answers it: false when refused or not connected.
    bool set(std::optional<std::uint32_t> volume, std::optional<bool> mute) {
        std::lock_guard lock(m_mutex);
        if (!m_connected || m_refusing) return false;
        if (volume) ++m_volumeWrites;
        if ((volume && *volume != m_volume) || (mute && *mute != m_mute))
            m_queue.push_back({Clock::now() + m_delay, [this] { m_reports.changed(); }});
        m_volume = volume.value_or(m_volume);
        m_mute = mute.value_or(m_mute);
        return true;
    }

    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const auto now = Clock::now();
            if (m_queue.empty()) {
                m_wake.wait(lock);
            } else if (now < m_heldUntil) {
                m_wake.wait_until(lock, m_heldUntil);
            } else if (now < m_queue.front().due) {
                m_wake.wait_until(lock, m_queue.front().due);
            } else {
                const Job job = std::move(m_queue.front());
                m_queue.pop_front();
                m_answering = true;
                lock.unlock();
                job.run(); // the mixer's answer may send the next request: never under the lock
                ++m_answers;
                lock.lock();
                m_answering = false;
            }
        }
    }

    const Clock::duration m_delay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    Clock::time_point m_heldUntil{};
    bool m_stop = false;
    bool m_answering = false;
    std::thread m_thread;
    Reports m_reports;
    bool m_up = true;
    bool m_connected = false;
    std::atomic<bool> m_refusing{false};
    std::vector<std::chrono::milliseconds> m_retries;
    std::uint32_t m_volume = 30000; // 46 %
    bool m_mute = false;
    std::atomic<int> m_answers{0};
    std::atomic<int> m_volumeWrites{0};
};

struct Window {
    explicit Window(Clock::duration serverDelay = std::chrono::milliseconds(500))
        : serverLink(new StandInServer(serverDelay)) {
        QPixmap slider(9, 8);
        slider.fill(Qt::white);
        MasterVolume::Properties stored;
        stored.SliderIcon = slider;
        stored.Value = 40;
        control.resize(65, 8);
        control.ReadProperties(stored);
        control.setMixer(mixer.get());
    }
    // Runs a step of the window and checks that it came back while the server still owed it every answer.
    template <class Step> void promptly(const char* what, Step step) {
        const int before = server.answers();
        const auto start = Clock::now();
        step();
        longest = std::max(longest, Clock::now() - start);
        EXPECT_EQ(server.answers(), before) << what << " waited for the server";
    }
    // Polls as the window's timer does until the condition holds and the server owes nothing more.
    template <class Condition> bool eventually(Condition holds) {
        for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
            control.Proc(50, 0);
            if (holds() && server.idle()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    StandInServer* serverLink;
    StandInServer& server = *serverLink;
    std::unique_ptr<SystemMixer> mixer = makeServerMixer(std::unique_ptr<SoundServerLink>(serverLink));
    MasterVolume control;
    Clock::duration longest{};
};

TEST(MasterVolumeServer, ASlowServerNeverHoldsTheWindow) {
    Window w;
    StandInServer& server = w.server;
    server.hold();
    // Shown, polled and clicked before the server has said anything: the value stays as stored, and the
    // mute switch works on the control alone.
    w.promptly("showing", [&] { w.control.startPolling(); });
    EXPECT_TRUE(w.control.polling());
    w.promptly("a poll", [&] { w.control.Proc(50, 0); });
    EXPECT_EQ(w.control.Value(), 40);
    w.promptly("a right click", [&] { w.control.pressAt(Qt::RightButton, 10, 4); });
    EXPECT_TRUE(w.control.muted());

    // The server answers: the control follows it, the mute switch included.
    server.release();
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 46 && !w.control.muted(); }));

    // A drag across the bar and a right click while the server is slow: the control keeps what the user set
    // rather than the server's old values, and the drag's moves do not queue up there.
    server.hold();
    w.promptly("a press", [&] { w.control.pressAt(Qt::LeftButton, 4.5, 4); });
    for (double x = 10; x <= 64; x += 6)
        w.promptly("a drag", [&] { w.control.moveTo(x, 4); });
    w.promptly("a release", [&] { w.control.releaseAt(Qt::LeftButton, 64, 4); });
    w.promptly("a right click", [&] { w.control.pressAt(Qt::RightButton, 10, 4); });
    for (int k = 0; k < 3; ++k)
        w.promptly("a poll", [&] { w.control.Proc(50, 0); });
    EXPECT_EQ(w.control.Value(), 100);
    EXPECT_TRUE(w.control.muted());

    server.release();
    ASSERT_TRUE(w.eventually([&] { return server.volume() == StandInServer::kNormal && server.muted(); }));
    EXPECT_LE(server.volumeWrites(), 2) << "the first move and the last";
    EXPECT_EQ(w.control.Value(), 100);
    EXPECT_TRUE(w.control.muted());

    // A change made elsewhere shows within a poll of the server's report.
    server.changeElsewhere(13107);
    EXPECT_TRUE(w.eventually([&] { return w.control.Value() == 20; }));
    std::printf("longest the window waited: %.3f ms\n",
                std::chrono::duration<double, std::milli>(w.longest).count());
}

TEST(MasterVolumeServer, WhileTheServerIsAwayTheSliderKeepsItsValueAndFollowsTheServerOnceItIsBack) {
    Window w(std::chrono::milliseconds(5));
    StandInServer& server = w.server;
    w.control.startPolling();
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 46; }));

    // Gone just after a report of a change, so the read it starts goes unanswered, and still gone at the next
    // tries: every poll shows what the server said last.
    server.changeElsewhere(30000);
    server.goAway();
    for (const auto end = Clock::now() + std::chrono::seconds(10);
         server.retries().size() < 4 && Clock::now() < end;) {
        w.control.Proc(50, 0);
        ASSERT_EQ(w.control.Value(), 46);
        ASSERT_FALSE(w.control.muted());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<std::chrono::milliseconds> away = server.retries();
    ASSERT_GE(away.size(), 4u);
    for (std::size_t k = 1; k < away.size(); ++k)
        EXPECT_GT(away[k], away[k - 1]) << "each try waits longer than the last";
    // A move made meanwhile reaches no server, and the next poll shows the server's last word again.
    w.control.pressAt(Qt::LeftButton, 64, 4);
    w.control.releaseAt(Qt::LeftButton, 64, 4);
    w.control.Proc(50, 0);
    EXPECT_EQ(w.control.Value(), 46);

    // Back, restarted with another volume: the slider follows it, and follows changes made elsewhere again.
    server.comeBack(13107);
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 20; }));
    EXPECT_EQ(server.volumeWrites(), 0);
    server.changeElsewhere(19661);
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 30; }));
    // And the slider sets it again.
    w.control.pressAt(Qt::LeftButton, 64, 4);
    w.control.releaseAt(Qt::LeftButton, 64, 4);
    ASSERT_TRUE(w.eventually([&] { return server.volume() == StandInServer::kNormal; }));

    // Gone once more: the waits start again from the first.
    server.goAway();
    for (const auto end = Clock::now() + std::chrono::seconds(10);
         server.retries().size() == away.size() && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(server.retries().size(), away.size());
    EXPECT_EQ(server.retries()[away.size()], away.front());
}

TEST(MasterVolumeServer, AWriteTheServerRefusesIsNotTakenForItsValue) {
    Window w(std::chrono::milliseconds(5));
    StandInServer& server = w.server;
    w.control.startPolling();
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 46; }));
    server.refuseWrites(true);
    w.control.pressAt(Qt::LeftButton, 64, 4);
    w.control.releaseAt(Qt::LeftButton, 64, 4);
    w.control.pressAt(Qt::RightButton, 10, 4);
    ASSERT_TRUE(w.eventually([&] { return w.control.Value() == 46 && !w.control.muted(); }));
    EXPECT_EQ(w.mixer->volume(), 30000u);
    EXPECT_EQ(w.mixer->mute(), false);
    EXPECT_EQ(server.volume(), 30000u);

    // Taken once the server takes writes again.
    server.refuseWrites(false);
    w.control.pressAt(Qt::LeftButton, 64, 4);
    w.control.releaseAt(Qt::LeftButton, 64, 4);
    ASSERT_TRUE(w.eventually([&] { return server.volume() == StandInServer::kNormal; }));
    EXPECT_EQ(w.control.Value(), 100);
}

TEST(MasterVolumeServer, WithNoSoundServerTheDesktopMixerKnowsNothingAndNeverWaits) {
    // A server address where none listens: connecting goes on in the background.
    const char* before = std::getenv("PULSE_SERVER");
    const std::string saved = before ? before : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/ovalis-test/native", 1);
    {
        auto mixer = SystemMixer::create();
        mixer->open();
        // Long enough for a second try at a connection.
        for (int k = 0; k < 20; ++k) {
            EXPECT_FALSE(mixer->volume());
            EXPECT_FALSE(mixer->mute());
            EXPECT_EQ(mixer->volumeMaximum(), 0u);
            EXPECT_FALSE(mixer->setVolume(1000));
            EXPECT_FALSE(mixer->setMute(true));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        mixer->close();
        mixer->open(); // and again, as a second showing does
    }
    if (before)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

} // namespace
