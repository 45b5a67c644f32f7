// A window's questions to a disk: answered at once when the disk answers, later from the event loop when it
// does not, and never handed to an asker that has gone. A question held on a gate the test opens stands in
// for a look-up on a share whose server died.
#include "platform/poollookups.h"
#include "support/gate.h"
#include "support/polling.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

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

} // namespace
} // namespace ovalis
