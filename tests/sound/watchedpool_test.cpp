// The watched pool on its own: jobs that hang (held on a gate the test opens) stand in for reads on a disk
// that stopped answering.
#include "platform/watchedpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ovalis {
namespace {

using namespace std::chrono_literals;

// A call that hangs until the test lets it go.
class Gate {
public:
    void pass() {
        std::unique_lock lock(m_mutex);
        m_open.wait(lock, [this] { return m_isOpen; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_isOpen = true;
        m_open.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_isOpen = false;
};

// Polls until `done` holds or a bound far beyond any healthy run on a loaded machine.
template <class F>
bool eventually(F done, std::chrono::milliseconds bound = 10s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(WatchedPool, StuckCallsAreCountedApartAndTheHealthyWorkGoesOnBesideThem) {
    WatchedPool pool(2);
    WatchedPool::Client client(50ms, pool);
    auto gate = std::make_shared<Gate>();
    // More hung files than the pool has threads: each gets a thread of its own, none of the healthy ones.
    for (int i = 0; i < 5; ++i) client.run("hung" + std::to_string(i), [gate] { gate->pass(); });
    ASSERT_TRUE(eventually([&] { return pool.counts().stuck == 5; }));

    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) client.run("fine" + std::to_string(i % 3), [&done] { ++done; });
    EXPECT_TRUE(eventually([&] { return done == 20; }));
    const WatchedPool::Counts c = pool.counts();
    EXPECT_LE(c.healthy, 2);
    EXPECT_EQ(client.stuck(), 5);
    EXPECT_EQ(pool.threadCount(), c.healthy + c.stuck);

    gate->open();
    client.waitIdle();
    EXPECT_TRUE(eventually([&] { return pool.counts().stuck == 0 && pool.threadCount() <= 2; }));
}

TEST(WatchedPool, AFileWhoseCallHangsGetsNoSecondThreadHoweverOftenItIsAskedFor) {
    WatchedPool pool(2);
    WatchedPool::Client client(50ms, pool);
    auto gate = std::make_shared<Gate>();
    std::vector<int> order;
    std::mutex orderMutex;
    for (int i = 0; i < 12; ++i)
        client.run("/share/long.wav", [gate, i, &order, &orderMutex] {
            gate->pass();
            std::lock_guard lock(orderMutex);
            order.push_back(i);
        });
    ASSERT_TRUE(eventually([&] { return pool.counts().stuck == 1; }));
    std::this_thread::sleep_for(200ms); // four stuck limits: time enough for a second reader to go wrong
    EXPECT_EQ(pool.counts().stuck, 1);
    EXPECT_LE(pool.threadCount(), 3);

    gate->open();
    client.waitIdle();
    std::vector<int> asked(12);
    for (int i = 0; i < 12; ++i) asked[std::size_t(i)] = i;
    EXPECT_EQ(order, asked); // one at a time, in the order asked
}

TEST(WatchedPool, ASlowCallThatComesBackAskingForMoreIsServedToItsEnd) {
    // One healthy thread: the call's own thread, back late, finds the pool full and leaves; the job it asked
    // for again must still be run by the thread that took its place.
    WatchedPool pool(1);
    WatchedPool::Client client(50ms, pool);
    auto gate = std::make_shared<Gate>();
    std::atomic<int> slices{0};
    client.post("/usb/slow.wav", [gate, &slices] {
        if (slices++ == 0) gate->pass();
        return slices < 4;
    });
    ASSERT_TRUE(eventually([&] { return pool.counts().stuck == 1; }));
    std::atomic<bool> other{false};
    client.run("/local/other.wav", [&other] { other = true; }); // starts the thread that takes its place
    ASSERT_TRUE(eventually([&] { return other.load(); }));

    gate->open();
    EXPECT_TRUE(eventually([&] { return slices == 4; }));
    client.waitIdle(); // would block for good if the last slices were never run
    EXPECT_EQ(pool.counts().stuck, 0);
}

TEST(WatchedPool, StoppingAClientDropsItsWaitingJobsAndWaitsForNoStuckOne) {
    WatchedPool pool(1);
    auto gate = std::make_shared<Gate>();
    std::atomic<int> ranA{0}, ranB{0};
    auto a = std::make_unique<WatchedPool::Client>(50ms, pool);
    WatchedPool::Client b(50ms, pool);
    a->run("/share/x", [gate] { gate->pass(); });
    for (int i = 0; i < 3; ++i) a->run("/share/x", [&ranA] { ++ranA; }); // wait behind the hung one
    b.run("/share/x", [&ranB] { ++ranB; });                              // another client, the same file
    ASSERT_TRUE(eventually([&] { return pool.counts().stuck == 1; }));

    const auto start = std::chrono::steady_clock::now();
    a.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s); // its stop wait, not the hung call

    gate->open();
    b.waitIdle();
    EXPECT_EQ(ranB, 1);
    EXPECT_EQ(ranA, 0); // dropped with their client
    EXPECT_EQ(pool.counts().queued, 0);
}

} // namespace
} // namespace ovalis
