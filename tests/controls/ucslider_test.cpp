/*
 * Checks the slider's value rules and its reactions to code, mouse, keys and wheel. Whatever the
 * source, a new value is converted, rounded and clamped to the range first, and onChange is raised
 * only if the result differs from the current value. Tests that care about notifications attach a
 * ChangeLog, which replaces the slider's onChange and notes the value seen and whether the setter
 * was still running. Mouse tests resize the slider first, because the pixel positions they use
 * depend on its size.
 */
#include "controls/ucslider.h"

#include "events.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace ovalis;
using namespace ovalis::test;

namespace {

// Records every Change with the value the handler saw and whether the setter was still running.
struct ChangeLog {
    // The handler captures this, so the log must stay where it was built and outlive any later
    // change of the slider. It takes over onChange, so a test cannot also have a handler of its
    // own.
    explicit ChangeLog(ucSlider& slider) : slider(slider) {
        slider.onChange = [this] { seen.push_back({this->slider.value(), insideSetter}); };
    }
    // A template, so that an int, a double or a string reaches setValue with its own type and
    // takes that type's conversion.
    template <typename T> void set(T value) {
        insideSetter = true;
        slider.setValue(value);
        insideSetter = false;
    }
    struct Entry {
        int value;
        bool insideSetter;
    };
    ucSlider& slider;
    std::vector<Entry> seen;
    bool insideSetter = false;
};

} // namespace

TEST(ucSlider, StartsAtTheTopOfZeroToHundred) {
    ucSlider slider;
    EXPECT_EQ(slider.min(), 0);
    EXPECT_EQ(slider.max(), 100);
    EXPECT_EQ(slider.value(), 100);
}

TEST(ucSlider, CodeSetRaisesChangeOnceInsideTheSetterAndNothingForAnEqualValue) {
    ucSlider slider;
    ChangeLog log(slider);
    log.set(40);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].value, 40);
    EXPECT_TRUE(log.seen[0].insideSetter);

    log.set(40);
    // 40.0 and the text "40" both become 40 before the comparison, so neither counts as a change.
    log.set(40.0);
    log.set(QStringLiteral("40"));
    EXPECT_EQ(log.seen.size(), 1u);

    // A value clamped onto the one already there is an equal value too.
    log.set(100);
    // The set to 100 is the second entry; 250 clamps to the same 100 and adds no third.
    log.set(250);
    EXPECT_EQ(log.seen.size(), 2u);
}

TEST(ucSlider, WrittenValuesAreClampedAndRoundedHalfToEven) {
    struct Case {
        const char* what;
        // Holds the whole call instead of a value, because the argument type differs from row to
        // row.
        std::function<void(ucSlider&)> write;
        int expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 41.5 gives 42. Huge numbers clamp
    // to the nearer end instead of overflowing, and input that is no number leaves the starting
    // 50.
    const std::vector<Case> cases = {
        {"int", [](ucSlider& s) { s.setValue(7); }, 7},
        {"short", [](ucSlider& s) { s.setValue(short(-7)); }, -7},
        {"half down to even", [](ucSlider& s) { s.setValue(2.5); }, 2},
        {"half up to even", [](ucSlider& s) { s.setValue(3.5); }, 4},
        {"negative half", [](ucSlider& s) { s.setValue(-2.5); }, -2},
        {"plain fraction", [](ucSlider& s) { s.setValue(6.7); }, 7},
        {"text", [](ucSlider& s) { s.setValue(QStringLiteral(" 12 ")); }, 12},
        {"text with a half", [](ucSlider& s) { s.setValue(QStringLiteral("41.5")); }, 42},
        {"above the range", [](ucSlider& s) { s.setValue(1000); }, 200},
        {"below the range", [](ucSlider& s) { s.setValue(-1000); }, -200},
        {"huge double", [](ucSlider& s) { s.setValue(1e300); }, 200},
        {"huge 64-bit", [](ucSlider& s) { s.setValue(std::numeric_limits<long long>::min()); }, -200},
        {"text that is no number", [](ucSlider& s) { s.setValue(QStringLiteral("loud")); }, 50},
        {"not a number", [](ucSlider& s) { s.setValue(std::numeric_limits<double>::quiet_NaN()); }, 50},
    };
    for (const Case& c : cases) {
        ucSlider slider;
        slider.setMin(-200);
        slider.setMax(200);
        slider.setValue(50);
        c.write(slider);
        EXPECT_EQ(slider.value(), c.expected) << c.what;
    }
}

TEST(ucSlider, MirroredSlidersStopAfterOneRound) {
    ucSlider a, b;
    int changesA = 0, changesB = 0;
    // A slider that raised Change for an equal value would copy back and forth for ever; stop it as a
    // failure.
    a.onChange = [&] {
        if (++changesA < 10) b.setValue(a.value());
    };
    b.onChange = [&] {
        if (++changesB < 10) a.setValue(b.value());
    };
    // a goes to 30 and sets b to 30; b sets a to 30 again, which is equal, so the round ends with
    // one change on each side.
    a.setValue(30);
    EXPECT_EQ(changesA, 1);
    EXPECT_EQ(changesB, 1);
    EXPECT_EQ(b.value(), 30);

    // The same from the other side, with a value that only one of them can hold.
    b.setMax(255);
    changesA = changesB = 0;
    // b takes 200, but a clamps it to its own maximum 100 and writes that back. b therefore
    // changes twice, to 200 and then to 100, and the next copy to a is equal.
    b.setValue(200);
    EXPECT_EQ(changesA, 1);
    EXPECT_EQ(changesB, 2);
    EXPECT_EQ(a.value(), 100);
    EXPECT_EQ(b.value(), 100);
}

TEST(ucSlider, ARangeThatNoLongerHoldsTheValueMovesItWithAChange) {
    ucSlider slider;
    ChangeLog log(slider);
    slider.setMax(5000);
    EXPECT_TRUE(log.seen.empty());
    slider.setMax(50);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(slider.value(), 50);
    // A minimum above the maximum pushes the maximum up with it: 60 against 50 makes the range 60
    // to 60, and the value follows.
    slider.setMin(60);
    EXPECT_EQ(slider.max(), 60);
    EXPECT_EQ(slider.value(), 60);
}

TEST(ucSlider, DraggingRaisesChangeForEveryNewValueThenReleaseOnce) {
    ucSlider slider;
    slider.resize(110, 18); // the minimum at x 7.5, the middle at 55, the maximum at 102.5
    ChangeLog log(slider);
    int releases = 0;
    slider.onRelease = [&] { ++releases; };

    // x 6.5 lies left of the minimum's position at 7.5, so the jump ends at 0.
    press(&slider, {6.5, 9}); // off the thumb: jumps there
    EXPECT_EQ(slider.value(), 0);
    move(&slider, {55, 9});
    move(&slider, {55, 9}); // no movement, no Change
    // Past the right edge the drag goes on and holds the value at 100.
    move(&slider, {200, 9});
    EXPECT_EQ(releases, 0);
    release(&slider, {200, 9});

    ASSERT_EQ(log.seen.size(), 3u);
    EXPECT_EQ(log.seen[0].value, 0);
    EXPECT_EQ(log.seen[1].value, 50);
    EXPECT_EQ(log.seen[2].value, 100);
    EXPECT_EQ(releases, 1);
}

TEST(ucSlider, GrabbingTheThumbDoesNotMoveIt) {
    ucSlider slider;
    slider.resize(110, 18);
    slider.setValue(50); // thumb centre at x 55
    ChangeLog log(slider);
    // Two pixels off the centre is about 2 units on this slider, since 95 pixels span 100 units.
    // Centring the thumb on the pointer would therefore raise a change.
    press(&slider, {57, 9});
    release(&slider, {57, 9});
    EXPECT_TRUE(log.seen.empty());
}

TEST(ucSlider, VerticalSliderHasItsMaximumAtTheTop) {
    ucSlider slider;
    // Taller than wide is what makes the slider vertical; no orientation is set.
    slider.resize(18, 110);
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    click(&slider, {9, 2});
    EXPECT_EQ(slider.value(), 100);
    click(&slider, {9, 108});
    EXPECT_EQ(slider.value(), 0);
}

TEST(ucSlider, DoubleClickRaisesItsOwnNotification) {
    ucSlider slider;
    slider.resize(110, 18);
    int doubleClicks = 0;
    slider.onDblClick = [&] { ++doubleClicks; };
    click(&slider, {55, 9});
    doubleClick(&slider, {55, 9});
    release(&slider, {55, 9});
    EXPECT_EQ(doubleClicks, 1);
}

TEST(ucSlider, KeysAndWheelStepWithinTheRange) {
    ucSlider slider;
    slider.setSmallchange(2);
    slider.setLargechange(25);
    slider.setValue(50);
    key(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 52);
    key(&slider, Qt::Key_Down);
    EXPECT_EQ(slider.value(), 50);
    key(&slider, Qt::Key_PageDown);
    EXPECT_EQ(slider.value(), 25);
    // One wheel notch of 120 moves by the small step, 25 to 27.
    wheel(&slider, 120);
    EXPECT_EQ(slider.value(), 27);
    key(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), 100);
    // Attached only now, so the log covers just the PageUp, which clamps 125 back to 100.
    ChangeLog log(slider);
    key(&slider, Qt::Key_PageUp); // already at the top
    EXPECT_TRUE(log.seen.empty());
}

TEST(ucSlider, DisabledSliderIgnoresTheUserButNotTheCode) {
    ucSlider slider;
    slider.resize(110, 18);
    slider.setEnabled(false);
    slider.show();
    // On an enabled slider of this size the same point jumps to 0.
    click(&slider, {6.5, 9});
    EXPECT_EQ(slider.value(), 100);
    slider.setValue(3);
    EXPECT_EQ(slider.value(), 3);
}
