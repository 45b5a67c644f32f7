// The capture's thread across a device that goes and comes back, with a
// stand-in for the device.
#include "recorderfixture.h"

#include "recorder/capture.h"
#include "recorder/recordingwriter.h"
#include "recorder/wavefile.h"
#include "support/deadline.h"
#include "support/wavesizes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace ovalis::recorder;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A sound server that can end and start again. A stream reads while the
// server that opened it is up; a restart ends every stream opened before it.
struct FakeServer {
    std::mutex mutex;
    std::condition_variable changed;
    bool up = true;
    int generation = 0;
    bool holdReads = false;  // reads do not come back (a server that stopped answering)
    bool refuseOpen = false; // the server answers, the device does not open
    int streamsAlive = 0;
    std::vector<SteadyClock::time_point> tries;
    // For each stream opened from now on, in turn: how many reads deliver before it goes silent for good
    // (0: silent from the start). Streams past these deliver for good.
    std::deque<int> deliveringReads;
    int opens = 0;
    std::int64_t reads = 0; // done, by every stream

    int opened() {
        std::lock_guard lock(mutex);
        return opens;
    }
    // Waits until `more` reads past those done now have come back.
    bool waitReads(int more) {
        std::unique_lock lock(mutex);
        const std::int64_t until = reads + more;
        return changed.wait_for(lock, 5s, [&] { return reads >= until; });
    }

    void goDown() {
        std::lock_guard lock(mutex);
        up = false;
        ++generation;
    }
    void comeBack() {
        std::lock_guard lock(mutex);
        up = true;
    }
    void answerReads() {
        std::lock_guard lock(mutex);
        holdReads = false;
        changed.notify_all();
    }
};

class FakeStream : public StreamCapture::Stream {
public:
    FakeStream(std::shared_ptr<FakeServer> server, int generation, int deliveringReads)
        : m_server(std::move(server)), m_generation(generation), m_delivering(deliveringReads) {
        ++m_server->streamsAlive; // under the server's lock, in connect
    }
    ~FakeStream() override {
        std::lock_guard lock(m_server->mutex);
        --m_server->streamsAlive;
        m_server->changed.notify_all();
    }
    int read(float* block, int most) override {
        {
            std::unique_lock lock(m_server->mutex);
            m_server->changed.wait(lock, [this] { return !m_server->holdReads; });
            if (!m_server->up || m_server->generation != m_generation) return -1;
        }
        std::this_thread::sleep_for(m_delivering == 0 ? 1ms : 2ms);
        const int got = m_delivering == 0 ? 0 : most;
        if (m_delivering > 0) --m_delivering;
        for (int i = 0; i < 2 * got; ++i)
            block[i] = float(m_generation + 1) / 10; // which server it came from
        std::lock_guard lock(m_server->mutex);
        ++m_server->reads;
        m_server->changed.notify_all();
        return got;
    }

private:
    std::shared_ptr<FakeServer> m_server;
    int m_generation;
    int m_delivering; // reads that deliver before it goes silent; below 0: for good
};

// The server as a capture's system: it lists its monitor while it is up,
// and opens it unless told the device will not open.
struct FakeSystem : StreamCapture::System {
    std::shared_ptr<FakeServer> server;
    explicit FakeSystem(std::shared_ptr<FakeServer> s) : server(std::move(s)) {}

    std::optional<StreamCapture::Found> find(QString* why) override {
        std::lock_guard lock(server->mutex);
        server->tries.push_back(SteadyClock::now());
        if (!server->up) {
            if (why) *why = QStringLiteral("Connection refused");
            return std::nullopt;
        }
        return StreamCapture::Found{{{QStringLiteral("Monitor"), 1, QStringLiteral("monitor")}}, true};
    }
    std::unique_ptr<StreamCapture::Stream> connect(const QString&, QString* why) override {
        std::lock_guard lock(server->mutex);
        if (!server->up || server->refuseOpen) {
            if (why) *why = QStringLiteral("No such entity");
            return nullptr;
        }
        ++server->opens;
        int delivering = -1;
        if (!server->deliveringReads.empty()) {
            delivering = server->deliveringReads.front();
            server->deliveringReads.pop_front();
        }
        return std::make_unique<FakeStream>(server, server->generation, delivering);
    }
};

StreamCapture::MakeSystem systemOf(const std::shared_ptr<FakeServer>& server) {
    return [server] { return std::make_unique<FakeSystem>(server); };
}

template <class Done> bool waitFor(Done done, std::chrono::milliseconds limit) {
    const auto until = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The values a capture delivered since the last look, by the server they came from.
std::vector<float> kinds(CaptureSource& capture) {
    std::vector<float> seen;
    for (float v : capture.take())
        if (seen.empty() || seen.back() != v) seen.push_back(v);
    return seen;
}

TEST(StreamCapture, AStreamThatEndsIsOpenedAgainWithinASecondAndSoundComesBack) {
    auto server = std::make_shared<FakeServer>();
    StreamCapture capture(QStringLiteral("server"), systemOf(server));
    ASSERT_TRUE(capture.open(0, nullptr));
    ASSERT_TRUE(waitFor([&] { return !kinds(capture).empty(); }, 2s));
    EXPECT_EQ(capture.state(), CaptureState::Capturing);
    ASSERT_EQ(capture.devices().size(), 1u);

    // The server ends: the capture says it is away and tries again after a
    // quarter of a second, then half a second, then every second: a
    // recording loses what it misses meanwhile.
    const auto down = SteadyClock::now();
    server->goDown();
    ASSERT_TRUE(waitFor([&] { return capture.state() == CaptureState::Away; }, 1s));
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(server->mutex);
            return server->tries.size() >= 5; // the first look and four tries
        },
        5s));
    {
        std::lock_guard lock(server->mutex);
        const auto gap = [&](std::size_t i) { return server->tries[i + 1] - server->tries[i]; };
        EXPECT_GE(server->tries[1] - down, 240ms);
        EXPECT_LT(server->tries[1] - down, 700ms);
        EXPECT_GE(gap(1), 490ms);
        EXPECT_LT(gap(1), 1000ms);
        for (std::size_t i : {2u, 3u}) {
            EXPECT_GE(gap(i), 990ms);
            EXPECT_LT(gap(i), 1600ms);
        }
    }
    kinds(capture);

    // Back: the next try opens it, and sound from the new server comes in.
    server->comeBack();
    ASSERT_TRUE(waitFor([&] { return capture.state() == CaptureState::Capturing; }, 3s));
    std::vector<float> after;
    ASSERT_TRUE(waitFor(
        [&] {
            after = kinds(capture);
            return !after.empty();
        },
        1s));
    EXPECT_EQ(after.back(), 0.2f);

    // Having played, a new loss is tried again soon: the wait starts over.
    std::size_t triesBefore = 0;
    {
        std::lock_guard lock(server->mutex);
        triesBefore = server->tries.size();
    }
    const auto lost = SteadyClock::now();
    server->goDown();
    server->comeBack();
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(server->mutex);
            return server->tries.size() > triesBefore;
        },
        2s));
    EXPECT_LT(SteadyClock::now() - lost, 900ms);
    ASSERT_TRUE(waitFor([&] { return capture.state() == CaptureState::Capturing; }, 1s));

    capture.close();
    EXPECT_EQ(capture.state(), CaptureState::Closed);
    std::lock_guard lock(server->mutex);
    EXPECT_EQ(server->streamsAlive, 0);
}

// A server that stops answering holds the capture's thread in a read: the
// capture says it is away once nothing has come for a second, is capturing
// again once the reads answer, and its close does not wait for the read.
TEST(StreamCapture, AReadThatDoesNotComeBackIsAwayAndHoldsNoClose) {
    auto server = std::make_shared<FakeServer>();
    {
        StreamCapture capture(QStringLiteral("server"), systemOf(server));
        ASSERT_TRUE(capture.open(0, nullptr));
        ASSERT_TRUE(waitFor([&] { return !kinds(capture).empty(); }, 2s));
        {
            std::lock_guard lock(server->mutex);
            server->holdReads = true;
        }
        ASSERT_TRUE(
            waitFor([&] { return capture.state() == CaptureState::Away; }, StreamCapture::kSilentAfter + 1s));
        server->answerReads();
        ASSERT_TRUE(waitFor([&] { return capture.state() == CaptureState::Capturing; }, 1s));

        {
            std::lock_guard lock(server->mutex);
            server->holdReads = true;
        }
        std::this_thread::sleep_for(50ms); // the thread is in a read now
        const auto start = SteadyClock::now();
        capture.close();
        EXPECT_LT(SteadyClock::now() - start, StreamCapture::kCloseWait + 1000ms);
    } // the capture goes while its thread is still in the read
    server->answerReads();
    std::unique_lock lock(server->mutex);
    EXPECT_TRUE(server->changed.wait_for(lock, 2s, [&] { return server->streamsAlive == 0; }))
        << "the stream was not freed once its read came back";
}

// open() never waits for the system: with none there it returns at once,
// says nothing to the user and captures once the system comes. A device the
// system lists but cannot open is said to the user once, not at each try.
TEST(StreamCapture, OpensAtOnceAndSaysADeviceThatWillNotOpenOnce) {
    auto server = std::make_shared<FakeServer>();
    server->up = false;
    StreamCapture capture(QStringLiteral("server"), systemOf(server));
    EXPECT_TRUE(capture.devices().empty());
    ASSERT_TRUE(capture.open(0, nullptr));
    ASSERT_TRUE(waitFor([&] { return capture.state() == CaptureState::Away; }, 1s));
    EXPECT_TRUE(capture.takeError().isEmpty());
    server->comeBack();
    ASSERT_TRUE(waitFor([&] { return !kinds(capture).empty(); }, 3s));
    EXPECT_EQ(capture.devices().size(), 1u);
    capture.close();

    server->refuseOpen = true;
    ASSERT_TRUE(capture.open(0, nullptr));
    const std::size_t triesBefore = server->tries.size();
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(server->mutex);
            return server->tries.size() >= triesBefore + 3;
        },
        4s));
    EXPECT_EQ(capture.takeError(), "The capture device could not be opened: No such entity");
    EXPECT_TRUE(capture.takeError().isEmpty());
    EXPECT_EQ(capture.state(), CaptureState::Away);

    // A device past those the system listed is refused at once.
    QString why;
    EXPECT_FALSE(capture.open(1, &why));
    EXPECT_EQ(why, "There is no capture device 2.");
}

// A clock the test moves by hand.
struct HandClock {
    std::shared_ptr<std::atomic<std::int64_t>> ns = std::make_shared<std::atomic<std::int64_t>>(0);
    StreamCapture::Clock clock() const {
        return [ns = ns] { return ns->load(); };
    }
    void advance(std::chrono::milliseconds by) { *ns += std::chrono::nanoseconds(by).count(); }
};

// A stream that opens and then gives nothing: the status row says so (the
// capture is away) once it has given nothing for its allowance, three
// seconds for a new stream's first frames, one second once frames have come;
// a second later still it is opened again, and the new stream's sound comes
// in. The time is the test's, so only the order of events counts.
TEST(StreamCapture, AStreamThatGivesNothingIsSaidAndThenOpenedAgain) {
    const struct Case {
        const char* what;
        int deliveringReads; // of the first stream, before it goes silent
        std::chrono::milliseconds allowance;
    } cases[] = {
        {"silent from its opening", 0, 3000ms},
        {"silent after its first frames", 5, 1000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = std::make_shared<FakeServer>();
        server->deliveringReads = {c.deliveringReads};
        HandClock time;
        StreamCapture capture(QStringLiteral("server"), systemOf(server), time.clock());
        ASSERT_TRUE(capture.open(0, nullptr));
        ASSERT_TRUE(server->waitReads(c.deliveringReads + 2)); // silent from here on
        capture.take();
        // After each step, a read of the silent stream that the capture
        // weighed at the new time.
        const auto step = [&](std::chrono::milliseconds by) {
            time.advance(by);
            return server->waitReads(2);
        };

        ASSERT_TRUE(step(c.allowance - 200ms));
        EXPECT_EQ(capture.state(), CaptureState::Capturing);
        ASSERT_TRUE(step(400ms));
        EXPECT_EQ(capture.state(), CaptureState::Away);
        EXPECT_EQ(server->opened(), 1) << "opened again too soon";
        ASSERT_TRUE(step(600ms));
        EXPECT_EQ(server->opened(), 1) << "opened again too soon";
        EXPECT_TRUE(capture.take().empty());

        time.advance(300ms);
        EXPECT_TRUE(waitFor([&] { return server->opened() == 2; }, 5s)) << "the silent stream is kept";
        EXPECT_TRUE(waitFor([&] { return !kinds(capture).empty(); }, 5s)) << "no sound after the reopen";
        EXPECT_TRUE(waitFor([&] { return capture.state() == CaptureState::Capturing; }, 5s));
    }
}

// A window that does not drain the capture for a while finds the latest
// sound, and no more than kMostFrames of it.
TEST(FrameQueue, KeepsTheLatestFramesUpToItsBound) {
    FrameQueue queue;
    std::vector<float> second(2 * kCaptureRate);
    for (int s = 1; s <= 12; ++s) {
        std::fill(second.begin(), second.end(), float(s));
        queue.push(second.data(), kCaptureRate);
    }
    const std::vector<float> kept = queue.take();
    ASSERT_EQ(qint64(kept.size()), 2 * FrameQueue::kMostFrames);
    EXPECT_EQ(kept.front(), float(12 - FrameQueue::kMostFrames / kCaptureRate + 1));
    EXPECT_EQ(kept.back(), 12.0f);
    EXPECT_TRUE(queue.take().empty());
    // What the bound threw away is counted, once.
    EXPECT_EQ(queue.takeDropped(), 12 * kCaptureRate - FrameQueue::kMostFrames);
    EXPECT_EQ(queue.takeDropped(), 0);
}

} // namespace
