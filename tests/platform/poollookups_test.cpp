// A window's questions to a disk: answered at once when the disk answers, later from the event loop when it
// does not, and never handed to an asker that has gone; a question stuck there leaves the sounds playing. A
// question held on a gate the test opens stands in for a look-up on a share whose server died.
#include "platform/disk/poollookups.h"
#include "sound/soundfixtures.h"
#include "support/gate.h"
#include "support/polling.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace ovalis {
namespace {

using namespace std::chrono_literals;

using testing::Gate;

// Runs the event loop until `done` holds (10 s at most).
template <class Done> bool served(Done done) {
    return testing::eventually([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

TEST(PoolLookups, AQuickAnswerIsTakenInsideTheAskAndAHeldOneFromTheEventLoop) {
    PoolLookups<int> lookups;
    std::optional<int> quick;
    lookups.ask(
        "quick", [] { return 1; }, [&](const int& v) { quick = v; }, 5s);
    EXPECT_EQ(quick, 1);

    const auto gate = std::make_shared<Gate>();
    std::optional<int> held;
    const auto pending = lookups.ask(
        "held",
        [gate] {
            gate->pass();
            return 2;
        },
        [&](const int& v) { held = v; }, 20ms);
    EXPECT_FALSE(held);
    EXPECT_FALSE(pending->answered());
    EXPECT_TRUE(lookups.anyLate());
    // Waited for in vain once, it costs no second wait however long it is asked after.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(lookups.wait({pending}, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    gate->open();
    EXPECT_TRUE(served([&] { return held.has_value(); }));
    EXPECT_EQ(held, 2);
    EXPECT_TRUE(pending->answered());
    EXPECT_FALSE(lookups.anyLate());
}

TEST(PoolLookups, AnAnswerThatComesAfterTheAskerHasGoneIsHandedToNobody) {
    const auto gate = std::make_shared<Gate>();
    auto called = std::make_shared<bool>(false);
    std::shared_ptr<PoolLookups<int>::Pending> pending;
    {
        // The asker holds what its callback touches only while it lives, as a window does its members.
        struct Asker {
            PoolLookups<int> lookups;
            std::unique_ptr<int> member = std::make_unique<int>(7);
        } asker;
        pending = asker.lookups.start("held", [gate] {
            gate->pass();
            return 3;
        });
        asker.lookups.whenAnswered(pending, [&asker, called](const int&) { *called = *asker.member == 7; });
    }
    gate->open();
    EXPECT_TRUE(served([&] { return lookupClient().running() == 0; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(*called);
}

// What a late answer's handler lets escape stops that handler alone: it reaches neither the event loop, which
// cannot carry it (the program would end there, an exit that saves included), nor the answers after it.
TEST(PoolLookups, ALateAnswersHandlerThatFailsStopsItAlone) {
    PoolLookups<int> lookups;
    const auto gate = std::make_shared<Gate>();
    std::optional<int> after;
    for (int i = 0; i < 2; ++i)
        lookups.ask(
            "held",
            [gate, i] {
                gate->pass();
                return i;
            },
            [&](const int& v) {
                if (v == 0) throw std::runtime_error("Path not found");
                after = v;
            });
    gate->open();
    bool both = false;
    EXPECT_NO_THROW(both = served([&] { return after.has_value(); }));
    EXPECT_TRUE(both);
    EXPECT_EQ(after, 1);
}

// As many questions stuck on shares that died as the pool has healthy threads: written off, they leave the
// threads to the sounds' own work, and a sound streamed from the local disk, longer than its read-ahead,
// plays through in real time.
TEST(PoolLookups, QuestionsStuckOnAsManyDeadSharesAsThePoolHasThreadsLeaveTheSoundsPlaying) {
    const auto gate = std::make_shared<Gate>();
    PoolLookups<int> lookups;
    for (int i = 0; i < WatchedPool::kThreads; ++i)
        lookups.start("share " + std::to_string(i), [gate] {
            gate->pass();
            return 0;
        });
    testing::TempDir dir;
    constexpr int kRate = 44100;
    testing::writeSound(
        dir.path("local.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, 4 * kRate,
        [](int i, int) { return 0.05f * float(std::sin(2 * std::numbers::pi * 440 * i / kRate)); });
    SoundLibrary lib;
    lib.SetDriver(lib.GetNumDrivers() - 1); // the silent driver, mixing in real time
    lib.Init(kRate, 32, 0);
    lib.setStreamThreshold(std::size_t(256) << 10);
    setAnswerPatience(2s); // the header answers; a loaded machine is not late
    const int channel = lib.PlaySound(
        FSOUND_FREE, lib.Sample_Load(FSOUND_FREE, dir.path("local.wav").string(), FSOUND_LOOP_OFF, 0, 0));
    ASSERT_GT(channel, 0);
    EXPECT_TRUE(testing::eventually([&] { return !lib.IsPlaying(channel); })) << "the sound stopped short";
    gate->open();
    lib.Close();
    setAnswerPatience(kAnswerPatience);
}

// A read of a file goes on under the file's own key once its path is walked: a file whose reads hang holds
// up neither the other files of its disk nor, read a stretch at a time, the other reads of its own file.
TEST(PoolLookups, AReadOfAFileWaitsOnlyBehindTheOtherReadsOfThatFile) {
    testing::TempDir dir;
    const QString hung = QString::fromStdString(dir.path("hung.wav").string());
    const QString other = QString::fromStdString(dir.path("other.wav").string());
    PoolLookups<int> lookups;
    const auto gate = std::make_shared<Gate>();
    const auto held =
        lookups.startReadAt(hung, hung.toStdString(), [gate](const QString&) -> std::optional<int> {
            gate->pass();
            return 1;
        });
    const auto beside =
        lookups.startReadAt(other, other.toStdString(), [](const QString&) { return std::optional<int>(2); });
    EXPECT_TRUE(lookups.wait({beside}, 10s)) << "a read of another file of the disk waited for the hung one";

    // A long read of the file, held in its first stretch until a refill of the file is queued: the refill
    // goes before its next stretch.
    const auto first = std::make_shared<Gate>();
    const auto stretches = std::make_shared<std::atomic<int>>(0);
    const auto refilled = std::make_shared<std::atomic<bool>>(false);
    const auto measured = lookups.startReadAt(
        other, other.toStdString(), [first, stretches, refilled](const QString&) -> std::optional<int> {
            if (++*stretches == 1) {
                first->pass();
                return std::nullopt;
            }
            return refilled->load() ? 1 : 0;
        });
    ASSERT_TRUE(testing::eventually([&] { return stretches->load() == 1; }));
    lookupClient().run(other.toStdString(), [refilled] { *refilled = true; });
    first->open();
    ASSERT_TRUE(lookups.wait({measured}, 10s));
    EXPECT_EQ(measured->found(), 1) << "the refill waited for the whole read";
    gate->open();
    EXPECT_TRUE(lookups.wait({held}, 10s));
}

} // namespace
} // namespace ovalis
