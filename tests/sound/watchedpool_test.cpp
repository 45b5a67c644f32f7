// The watched pool: jobs that hang (held on a gate the test opens) stand in for reads on a disk
// that stopped answering.
#include "platform/disk/answerpatience.h"
#include "platform/disk/watchedpool.h"
#include "soundfixtures.h"
#include "support/gate.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#include <sanitizer/allocator_interface.h>
#define OVALIS_SANITIZED_HEAP 1
#endif
#endif

namespace ovalis {
namespace {

using namespace std::chrono_literals;

using testing::Gate;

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

// Waits a bound for every job of a private pool to be done; false if they never were.
bool settles(WatchedPool& pool, const WatchedPool::Client& client) {
    return eventually([&] { return client.running() == 0 && pool.counts().queued == 0; });
}

TEST(WatchedPool, StuckCallsAreCountedApartAndTheHealthyWorkGoesOnBesideThem) {
    WatchedPool pool(2);
    WatchedPool::Client client(50ms, pool);
    auto gate = std::make_shared<Gate>();
    // More hung files than the pool has threads: each gets a thread of its own, none of the healthy ones.
    for (int i = 0; i < 5; ++i) client.run("hung" + std::to_string(i), [gate] { gate->pass(); });
    ASSERT_TRUE(eventually([&] { return pool.counts().stuck == 5; }));

    // Three files' work, each job lingering until a third is running beside it: the most that run at once
    // is the healthy threads the pool gives them. A client that writes nothing off, so that lingering is not
    // taken for hanging.
    WatchedPool::Client healthy(10s, pool);
    std::mutex m;
    std::condition_variable changed;
    int now = 0, most = 0, done = 0;
    for (int i = 0; i < 20; ++i)
        healthy.run("fine" + std::to_string(i % 3), [&] {
            std::unique_lock lock(m);
            most = std::max(most, ++now);
            changed.notify_all();
            changed.wait_for(lock, 20ms, [&] { return now >= 3; });
            --now;
            ++done;
        });
    ASSERT_TRUE(settles(pool, healthy));
    EXPECT_EQ(done, 20);
    EXPECT_EQ(most, 2) << "the healthy work ran on the stuck threads' share";
    EXPECT_EQ(client.stuck(), 5);
    const WatchedPool::Counts c = pool.counts();
    EXPECT_EQ(c.stuck, 5);
    EXPECT_EQ(pool.threadCount(), c.healthy + c.stuck);

    gate->open();
    EXPECT_TRUE(settles(pool, client));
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
    ASSERT_TRUE(settles(pool, client));
    std::vector<int> asked(12);
    for (int i = 0; i < 12; ++i) asked[std::size_t(i)] = i;
    EXPECT_EQ(order, asked); // one at a time, in the order asked
}

// A job posted first (a sound's look-up the window waits a moment for) that moves on to another key (the
// disk its path leads to) goes there before the jobs already waiting (decoding), as it did under its first.
TEST(WatchedPool, AJobPostedFirstKeepsItsPlaceWhenItMovesToAnotherKey) {
    WatchedPool pool(1);
    WatchedPool::Client client(1h, pool);
    auto gate = std::make_shared<Gate>();
    std::vector<std::string> order;
    std::mutex orderMutex;
    const auto note = [&](const char* what) {
        std::lock_guard lock(orderMutex);
        order.push_back(what);
    };
    client.run("busy.wav", [gate] { gate->pass(); });
    ASSERT_TRUE(eventually([&] { return client.running() == 1; }));
    for (int i = 0; i < 3; ++i)
        client.run("decoding" + std::to_string(i) + ".wav", [&] { note("decoding"); });
    client.post("share:/", WatchedPool::MovingJob([&, moved = false](std::string& key) mutable {
                    if (moved) {
                        note("look-up");
                        return false;
                    }
                    moved = true;
                    key = "share:/mnt/nas";
                    return true;
                }),
                true);
    gate->open();
    ASSERT_TRUE(settles(pool, client));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "look-up");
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
    ASSERT_TRUE(eventually([&] { return slices == 4; })) << "the slice asked for again was never run";
    EXPECT_TRUE(settles(pool, client));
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
    ASSERT_TRUE(settles(pool, b));
    EXPECT_EQ(ranB, 1);
    EXPECT_EQ(ranA, 0); // dropped with their client
    EXPECT_EQ(pool.counts().queued, 0);
}

// A job queued, not yet running, holds its file: stopping its client hands the file on to another client's
// job waiting for it.
TEST(WatchedPool, AStoppedClientsQueuedJobHandsItsFileOnToTheNextClient) {
    WatchedPool pool(1);
    WatchedPool::Client busy(10s, pool);
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> started{false};
    busy.run("/local/busy", [gate, &started] {
        started = true;
        gate->pass();
    });
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    std::atomic<int> ranA{0}, ranB{0};
    WatchedPool::Client a(10s, pool), b(10s, pool);
    a.run("/share/x", [&ranA] { ++ranA; }); // queued behind the busy thread, holding the file
    b.run("/share/x", [&ranB] { ++ranB; }); // waits for the file
    ASSERT_EQ(pool.counts().queued, 2);
    a.stop();
    gate->open();
    ASSERT_TRUE(eventually([&] { return ranB == 1; })) << "the file stayed with the stopped client";
    EXPECT_TRUE(settles(pool, b));
    EXPECT_EQ(ranA, 0);
}

// A job that asks to run again after its client stopped is not run again, and what it owns (an open file, a
// sound's memory) goes once its thread is done with it: the pool's healthy threads never end.
TEST(WatchedPool, AJobLeftByItsStoppedClientLetsGoOfWhatItOwns) {
    WatchedPool pool(1);
    auto gate = std::make_shared<Gate>();
    auto owned = std::make_shared<std::vector<char>>(1 << 20);
    const std::weak_ptr<std::vector<char>> held = owned;
    std::atomic<int> runs{0};
    WatchedPool::Client client(10s, pool);
    client.post("/share/long.flac", [gate, owned = std::move(owned), &runs] {
        if (runs++ == 0) gate->pass();
        return true; // a decoding with more to do
    });
    ASSERT_TRUE(eventually([&] { return runs == 1; }));
    client.stop(); // gives up on the running job after its short wait
    gate->open();
    EXPECT_TRUE(eventually([&] { return held.expired(); })) << "the pool kept the job of a stopped client";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pool.threadCount(), 1); // the thread that let it go serves on
}

// A client made in a child forked from a process whose pool is running: the pool's threads stayed in the
// parent, so the child's job runs at once where it is asked for, and waiting for it ends.
TEST(WatchedPool, AClientMadeInAForkedChildRunsItsJobsInTheChild) {
    WatchedPool pool(1);
    {
        WatchedPool::Client parent(10s, pool);
        parent.run("", [] {});
        ASSERT_TRUE(settles(pool, parent)); // the pool has a thread, idle, in the parent only
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ran = false;
        {
            WatchedPool::Client client(10s, pool);
            client.run("/media/cd", [&ran] { ran = true; });
            client.waitIdle();
        }
        ::_exit(ran ? 0 : 1);
    }
    int status = 0;
    const bool ended = eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the child waited for a job posted to threads it does not have";
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The bytes the process has allocated and not freed, from whichever heap it runs on.
std::size_t allocatedBytes() {
#ifdef OVALIS_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The descriptors this process has open on `file`.
int descriptorsOpenOn(const std::filesystem::path& file) {
    const std::filesystem::path wanted = std::filesystem::canonical(file);
    int open = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code gone; // the iterator's own descriptor, closed by now
        if (std::filesystem::read_symlink(entry.path(), gone) == wanted) ++open;
    }
    return open;
}

// The pool's users let go with it: a library closed while a long sound decodes (a user who quits, or
// changes the output, during a load, again and again) keeps neither the file open nor the sound's memory,
// though the slice running at the close asks to go on.
TEST(WatchedPool, ALibraryClosedWhileItDecodesKeepsNeitherTheFileNorTheSound) {
    using namespace ovalis::testing;
    TempDir dir;
    static constexpr int kRate = 44100;
    const auto writeTone = [&](const std::string& name, int seconds) {
        writeSound(dir.path(name), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kRate, seconds * kRate,
                   [](int i, int) { return 0.1f * float(std::sin(2 * std::numbers::pi * 440 * i / kRate)); });
        return dir.path(name);
    };
    // 80 s of stereo: held whole (14 MB), decoded in slices over a good part of a second.
    const auto file = writeTone("long.flac", 80);
    SoundLibrary lib;
    lib.SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    setAnswerPatience(std::chrono::seconds(30)); // the header answers; a loaded machine is not late
    const auto round = [&](const std::filesystem::path& sound, bool decoded) {
        lib.Init(kRate, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);
        EXPECT_NE(lib.Sample_Load(FSOUND_FREE, sound.string(), FSOUND_LOOP_NORMAL, 0, 0), 0);
        if (decoded)
            lib.waitForDecoding();
        else
            std::this_thread::sleep_for(30ms);
        lib.Close();
    };
    // A short sound decoded to its end sets up what stays: the pool's threads, the sound system's tables.
    round(writeTone("short.flac", 1), true);
    const std::size_t before = allocatedBytes();
    for (int k = 0; k < 8; ++k) round(file, false);
    EXPECT_TRUE(eventually([&] { return descriptorsOpenOn(file) == 0; }))
        << descriptorsOpenOn(file) << " descriptors left open on the file";
    // Each round left behind would hold its sound's 14 MB.
    constexpr std::size_t kMargin = std::size_t(8) << 20;
    EXPECT_TRUE(eventually([&] { return allocatedBytes() < before + kMargin; }))
        << (double(allocatedBytes()) - double(before)) / (1 << 20) << " MB more after the rounds";
    std::printf("after 8 closes: %d descriptors open on the file, %.2f MB more allocated\n",
                descriptorsOpenOn(file), (double(allocatedBytes()) - double(before)) / (1 << 20));
}

} // namespace
} // namespace ovalis
