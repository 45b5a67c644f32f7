/*
 * Pins down when the check box, scroll bar, timer and label notify their owner and which values
 * they refuse. A test builds its own control, hangs a lambda on the callback under test, drives
 * the control through setters or the mouse and key helpers, and compares what the lambda recorded.
 * Two rules recur: a change made by code runs the handler before the setter returns, and a value
 * that is refused throws ControlError and leaves the old one in place. Handlers are often attached
 * after the set-up calls, because those raise notifications too.
 */
#include "controls/checkbox.h"
#include "controls/label.h"
#include "controls/scrollbar.h"
#include "controls/timer.h"

#include "events.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::test;

TEST(CheckBox, ClickOnEveryChangeByCodeInsideTheSetterAndNoneForAnEqualValue) {
    CheckBox box;
    std::vector<int> seen;
    bool inside = false;
    // A notification that came after the setter had returned would be logged as -1, so the list
    // checks the timing as well as the count.
    box.onClick = [&] { seen.push_back(inside ? box.Value() : -1); };
    for (int v : {1, 1, 2, 0, 0}) {
        inside = true;
        box.setValue(v);
        inside = false;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

TEST(CheckBox, RefusesValuesOutsideZeroToTwoAndKeepsItsValue) {
    CheckBox box;
    box.setValue(1);
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    // ADD_FAILURE records the miss without leaving the test, so the remaining bad values are still
    // tried.
    for (int bad : {3, -1, 255}) {
        try {
            box.setValue(bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const ControlError& e) {
            EXPECT_STREQ(e.what(), "Invalid property value");
        }
        EXPECT_EQ(box.Value(), 1);
        EXPECT_EQ(box.checkState(), Qt::Checked);
    }
    EXPECT_EQ(clicks, 0);
}

TEST(CheckBox, UserClickTicksAnEmptyBoxAndUnticksATickedOrGreyedOne) {
    CheckBox box;
    std::vector<int> seen;
    box.onClick = [&] { seen.push_back(box.Value()); };
    box.click();
    box.click();
    box.setValue(2);
    box.click();
    // The 2 in the list comes from setValue, which notifies as a user click does. The last click
    // then takes the greyed box from 2 to 0, not to 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
}

TEST(ScrollBar, CodeSetRaisesChangeOnceInsideTheSetter) {
    VScrollBar bar;
    int changes = 0, scrolls = 0;
    bool inside = false, wasInside = false;
    bar.onChange = [&] {
        ++changes;
        wasInside = inside;
    };
    bar.onScroll = [&] { ++scrolls; };
    inside = true;
    bar.setValue(250);
    inside = false;
    // An equal value set with the flag down: a wrong second notification would raise the count to
    // 2 and also turn wasInside false.
    bar.setValue(250);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(wasInside);
    EXPECT_EQ(scrolls, 0);
}

TEST(ScrollBar, RefusesAValueOutsideItsRange) {
    VScrollBar bar;
    bar.setMin(1);
    bar.setMax(59);
    bar.setValue(39);
    int changes = 0;
    bar.onChange = [&] { ++changes; };
    // 0 and 60 lie just past either end of 1 to 59. 32767 fits in 16 bits and is still refused,
    // since the bar's own range counts.
    for (int bad : {0, 60, -5, 32767}) {
        EXPECT_THROW(bar.setValue(bad), ControlError) << bad;
        EXPECT_EQ(bar.Value(), 39);
    }
    EXPECT_EQ(changes, 0);
    // The range itself is 16-bit, as are the steps.
    EXPECT_THROW(bar.setMax(40000), ControlError);
    EXPECT_THROW(bar.setSmallChange(0), ControlError);
    EXPECT_EQ(bar.Max(), 59);
}

// A spinner whose handler corrects its own value, as the drift-range spinners do: the correction runs the
// handler again inside the setting, before the outer run goes on.
TEST(ScrollBar, HandlerThatSetsTheValueAgainRunsAgainInside) {
    VScrollBar bar;
    std::vector<std::string> trace;
    bar.onChange = [&] {
        // Kept in a local because the nested run changes bar.Value() before this run ends; hence
        // "leave 255 at 250".
        const int v = bar.Value();
        trace.push_back("enter " + std::to_string(v));
        // The correction recurses just once: the nested run sees 250, which is not above 250.
        if (bar.Value() > 250) bar.setValue(250);
        trace.push_back("leave " + std::to_string(v) + " at " + std::to_string(bar.Value()));
    };
    bar.setValue(255);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"enter 255", "enter 250", "leave 250 at 250", "leave 255 at 250"}));
    EXPECT_EQ(bar.Value(), 250);
}

TEST(ScrollBar, SpinnerArrowsStepByTheSmallChangeAndStopAtTheEnds) {
    VScrollBar spinner;
    // At this size y 4 falls on the upper arrow and y 15 on the lower one.
    spinner.resize(17, 19);
    spinner.setMin(1);
    spinner.setSmallChange(5);
    spinner.setValue(250);
    std::vector<int> seen;
    int scrolls = 0;
    spinner.onChange = [&] { seen.push_back(spinner.Value()); };
    spinner.onScroll = [&] { ++scrolls; };
    click(&spinner, {8, 4});  // upper arrow lowers the value
    click(&spinner, {8, 15}); // lower arrow raises it
    click(&spinner, {8, 15});
    key(&spinner, Qt::Key_Up); // the keys work as the arrows do
    key(&spinner, Qt::Key_Down);
    EXPECT_EQ(seen, (std::vector<int>{245, 250, 255, 250, 255}));
    EXPECT_EQ(scrolls, 0);

    spinner.setValue(3);
    seen.clear();
    click(&spinner, {8, 4});
    click(&spinner, {8, 4});
    // 3 minus 5 would be -2, so the first click stops at the minimum 1. The second finds 1 already
    // there and raises nothing.
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(ScrollBar, ThumbDragScrollsAndChangesOnRelease) {
    HScrollBar bar;
    bar.setMax(100);
    int changes = 0, scrolls = 0;
    bar.onChange = [&] { ++changes; };
    bar.onScroll = [&] { ++scrolls; };
    // While the slider is held down, a new position updates the value and raises onScroll at once,
    // but onChange waits for the release.
    bar.setSliderDown(true);
    bar.setSliderPosition(10);
    bar.setSliderPosition(20);
    EXPECT_EQ(bar.Value(), 20);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(changes, 0);
    bar.setSliderDown(false);
    EXPECT_EQ(changes, 1);
}

TEST(Timer, IntervalZeroNeverTicks) {
    Timer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 0);
    EXPECT_FALSE(timer.running());
    timer.setInterval(100);
    EXPECT_TRUE(timer.running());
    timer.setInterval(0);
    EXPECT_FALSE(timer.running());
    // Running needs both Enabled and an interval above 0, whichever is set last.
    timer.setEnabled(false);
    timer.setInterval(50);
    EXPECT_FALSE(timer.running());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.running());
    EXPECT_THROW(timer.setInterval(-1), ControlError);
    // 65535 is the largest 16-bit interval, so this is one too many; the refused calls leave 50 in
    // place.
    EXPECT_THROW(timer.setInterval(65536), ControlError);
    EXPECT_EQ(timer.Interval(), 50);
}

TEST(Label, ClickIsAPressAndReleaseOnTheLabel) {
    Label label("Identify");
    label.resize(80, 20);
    int clicks = 0;
    label.onClick = [&] { ++clicks; };
    click(&label, {10, 10});
    press(&label, {10, 10});
    // x 200 is outside the 80 wide label, so this press and release make no click.
    release(&label, {200, 10}); // let go elsewhere
    EXPECT_EQ(clicks, 1);
    label.setForeColor(RGB(255, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}
