// The program's own controls: the scenario list with its drawn scroll bar, the master-volume bar and the
// periodic timer object.
#include "controls/ctimer.h"
#include "controls/klistbox.h"
#include "controls/mastervolume.h"
#include "controls/picturebutton.h"
#include "platform/testing/fakesystemmixer.h"

#include "events.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

using namespace ovalis;
using namespace ovalis::test;

namespace {

// A list box showing exactly `rows` rows, shown (offscreen) so the list can scroll.
void showRows(KListBox& box, int rows) {
    box.resize(230, rows * box.lstMain.fontMetrics().height() + box.lstMain.frameWidth() * 2);
    box.show();
}

// Lets the list lay its items out, as the event loop does between a fill and the user's next move.
void settle() {
    QApplication::processEvents();
}

std::int64_t rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

} // namespace

TEST(KListBox, PositionsCountFromOneAndZeroMeansNone) {
    KListBox box;
    int clicks = 0;
    box.onItemClick = [&] { ++clicks; };
    // An empty list: nothing selected, setting a position does nothing.
    box.setListIndex(1);
    EXPECT_EQ(box.ListIndex(), 0);
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(clicks, 0);

    box.AddItem("Dawn");
    EXPECT_EQ(box.NewIndex(), 1);
    box.AddItem("Rain");
    box.AddItem("Night");
    box.setListIndex(3);
    EXPECT_EQ(box.ListIndex(), 3);
    EXPECT_EQ(box.Text(), "Night");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box.List(1), "Dawn");
    box.setListIndex(0);
    EXPECT_EQ(box.ListIndex(), 0);
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(clicks, 1) << "clearing the selection is no item click";
    EXPECT_THROW(box.setListIndex(4), ControlError);
}

TEST(KListBox, StepButtonsAreEnabledOnlyWhenTheListIsLongerThanItsRows) {
    KListBox box;
    showRows(box, 5);
    ASSERT_EQ(box.mRows(), 5);
    for (int i = 1; i <= 5; ++i)
        box.AddItem(QString::number(i));
    EXPECT_FALSE(box.upEnabled());
    EXPECT_FALSE(box.downEnabled());
    box.AddItem("6");
    EXPECT_TRUE(box.upEnabled());
    EXPECT_TRUE(box.downEnabled());
    // Removing keeps the state until the next refresh.
    box.RemoveItem(6);
    EXPECT_TRUE(box.downEnabled());
    box.Clear();
    EXPECT_FALSE(box.downEnabled());
    EXPECT_DOUBLE_EQ(box.thumbTop(), 265);
}

TEST(KListBox, HeldButtonRepeatsFasterAndStopsAtTheEnd) {
    KListBox box;
    showRows(box, 4);
    for (int i = 1; i <= 8; ++i)
        box.AddItem(QString::number(i));
    settle();
    box.buttonDown(1, 1); // the down button, left: one step at once
    EXPECT_EQ(box.firstRow(), 1);
    EXPECT_TRUE(box.tmrTool.Enabled());
    std::vector<int> intervals{box.tmrTool.Interval()};
    for (int tick = 0; tick < 4; ++tick) {
        box.tmrTool_Timer();
        intervals.push_back(box.tmrTool.Interval());
    }
    // Steps at 0, 200, 390, 570 ms: each gap 10 ms shorter.
    EXPECT_EQ(intervals, (std::vector<int>{200, 190, 180, 170, 170}));
    EXPECT_EQ(box.firstRow(), 4) << "the last page starts at count - rows";
    EXPECT_FALSE(box.tmrTool.Enabled()) << "the failed step stops the repeat";
    box.buttonUp(1);

    // At the top the up button draws pressed, moves nothing, and its repeat stops at the first tick.
    box.setFirstRow(0);
    box.buttonDown(0, 1);
    EXPECT_EQ(box.firstRow(), 0);
    box.tmrTool_Timer();
    EXPECT_FALSE(box.tmrTool.Enabled());
    // The right button only draws.
    box.buttonUp(0);
    box.buttonDown(1, 2);
    EXPECT_EQ(box.firstRow(), 0);
    EXPECT_FALSE(box.tmrTool.Enabled());
}

TEST(KListBox, ThumbFollowsTheListAndADragOrClickMapsBack) {
    KListBox box;
    showRows(box, 18);
    ASSERT_EQ(box.mRows(), 18);
    for (int i = 1; i <= 40; ++i)
        box.AddItem(QString::number(i));
    settle();
    const double length = box.mTrackLength();
    const double downTop = 265 + length;
    box.setFirstRow(11);
    EXPECT_DOUBLE_EQ(box.thumbTop(), 11.0 / 22 * length - 50 + 265);
    box.setFirstRow(22);
    EXPECT_DOUBLE_EQ(box.thumbTop(), downTop - 135) << "the last page pulls the thumb back above the down button";

    // The drag maps the thumb's top back through the thumb's height, so the list lands further on than the
    // place that put the thumb there: 40 x (top - 400) / length, to the nearest, less 1.
    box.setFirstRow(11);
    const double top = std::lround(box.thumbTop());
    QPoint pointer(0, 500);
    box.pointerPosition = [&] { return pointer; };
    box.thumbDown(1);
    box.tmrMove_Timer();
    const int landed = wholeNumber(40 * (top - 400) / length) - 1;
    EXPECT_GT(landed, 11);
    EXPECT_EQ(box.firstRow(), landed);
    EXPECT_DOUBLE_EQ(box.thumbTop(), top) << "the drag, not the list, places the thumb";
    pointer.ry() += 1000; // far below: the thumb stops above the down button
    box.tmrMove_Timer();
    EXPECT_DOUBLE_EQ(box.thumbTop(), std::lround(downTop - 135));
    box.thumbUp();
    EXPECT_FALSE(box.tmrMove.Enabled());

    box.trackClick(top);
    EXPECT_EQ(box.firstRow(), landed);
}

// The track is as high as the list, so the down button and the thumb at the last page stay in sight at every
// height, the main window's 2040-twip list among them.
TEST(KListBox, TheBarFitsTheVisibleHeight) {
    for (int rows : {4, 8, 18, 30}) {
        SCOPED_TRACE(rows);
        KListBox box;
        showRows(box, rows);
        for (int i = 1; i <= 60; ++i)
            box.AddItem(QString::number(i));
        settle();
        box.setFirstRow(60 - box.mRows());
        const QRect track = box.picSide.rect();
        EXPECT_TRUE(track.contains(box.picSBar[1]->geometry())) << "down button out of sight";
        EXPECT_GE(box.picSBar[1]->geometry().bottom(), track.bottom() - 1) << "down button off the foot";
        EXPECT_TRUE(track.contains(box.picMove->geometry())) << "thumb out of sight";
        EXPECT_GT(box.mTrackLength(), 0);
    }
    // Growing the list carries the thumb along.
    KListBox box;
    showRows(box, 8);
    for (int i = 1; i <= 60; ++i)
        box.AddItem(QString::number(i));
    settle();
    box.setFirstRow(60 - box.mRows());
    const int lowTop = box.picMove->y();
    showRows(box, 16);
    settle();
    EXPECT_GT(box.picMove->y(), lowTop);
    EXPECT_TRUE(box.picSide.rect().contains(box.picMove->geometry()));
}

// Pressing and moving on the bar is the list's own business: none of it may reach the window under the list,
// whose drag would carry the whole window along with the thumb.
TEST(KListBox, TheBarKeepsItsMouseFromTheWindowBelow) {
    struct Host : QWidget {
        int presses = 0;
        int moves = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    } host;
    host.resize(400, 400);
    auto* box = new KListBox(&host);
    box->setGeometry(10, 10, 230, 200);
    for (int i = 1; i <= 60; ++i)
        box->AddItem(QString::number(i));
    host.show();
    settle();
    QWidget* track = box->picSide.childAt(box->picSide.width() / 2, box->picSide.height() / 2 + 20);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track, box->picMove);
    for (QWidget* part : {box->picMove, box->picSBar[0], box->picSBar[1], track}) {
        press(part, QPointF(2, 2));
        move(part, QPointF(2, 40));
        release(part, QPointF(2, 40));
    }
    box->thumbUp();
    EXPECT_EQ(host.presses, 0);
    EXPECT_EQ(host.moves, 0);
}

TEST(KListBox, BevelColoursComeFromTheFace) {
    const std::int64_t face = rgb(128, 128, 128);
    EXPECT_EQ(KListBox::highlightOf(face), rgb(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(KListBox::shadowOf(face), rgb(128, 128, 128));
    EXPECT_EQ(KListBox::highlightOf(rgb(0x11, 0x22, 0x33)), rgb(0xDD, 0xEE, 0xFF));
    EXPECT_EQ(KListBox::shadowOf(rgb(0xFF, 0x66, 0x33)), rgb(0x99, 0x00, 0x11));
}

TEST(MasterVolume, ValueRulesEventsAndTooltip) {
    MasterVolume control;
    std::vector<QString> events;
    control.onValueChanged = [&] { events.push_back("changed"); };
    control.onArrivedLast = [&] { events.push_back("last"); };
    control.onArrivedFirst = [&] { events.push_back("first"); };
    control.setValue(-1);
    control.setValue(101);
    EXPECT_TRUE(events.empty());
    control.setValue(100);
    EXPECT_EQ(events, (std::vector<QString>{"changed", "last"}));
    EXPECT_EQ(control.toolTip(), "Volume:  100%");
    control.setValue(100);
    EXPECT_EQ(events.size(), 2u) << "the same value again raises nothing";
    control.setValue(0);
    EXPECT_EQ(events, (std::vector<QString>{"changed", "last", "changed", "first"}));

    control.setSegmentSize(9);
    EXPECT_EQ(control.SegmentSize(), 5);
    control.setSegmentSize(0);
    EXPECT_EQ(control.SegmentSize(), 2);
    EXPECT_THROW(control.setOrientation(2), ControlError);
    EXPECT_EQ(control.Orientation(), 0);
}

TEST(MasterVolume, BarColumnsSegmentsAndMute) {
    MasterVolume control;
    MasterVolume::Properties stored;
    stored.BackColor = 0;
    stored.GradientStartColor = rgb(255, 255, 128);
    stored.GradientMidColor = rgb(255, 128, 0);
    stored.Value = 50;
    control.resize(65, 8);
    control.ReadProperties(stored);
    std::vector<std::int64_t> columns = control.barColumns();
    ASSERT_EQ(columns.size(), 32u); // nearest(32.5)
    for (std::size_t i = 1; i <= columns.size(); ++i)
        EXPECT_EQ(columns[i - 1] == 0, i % 3 == 0) << "column " << i;
    // The first segment runs to the mid colour: 32 + 65 mod 32 = 33 entries, so column 32 is one short of it.
    EXPECT_NE(columns[30], rgb(255, 128, 0));

    control.setSegmented(false);
    control.setValue(100);
    columns = control.barColumns();
    ASSERT_EQ(columns.size(), 65u);
    EXPECT_EQ(columns[32], rgb(255, 128, 0)) << "entry 33 ends the first segment on the mid colour";
    EXPECT_EQ(columns[64], rgb(255, 0, 0));
    control.setMute(true);
    EXPECT_EQ(control.barColumns()[32], rgb(128, 128, 0)) << "muted, each channel keeps its top bit";

    MasterVolume narrow;
    narrow.resize(5, 8);
    narrow.setValue(100);
    EXPECT_TRUE(narrow.barColumns().empty()) << "a track under 6 pixels draws no bar";
}

TEST(MasterVolume, PollFollowsTheMixerAndADragWritesIt) {
    FakeSystemMixer mixer;
    MasterVolume control;
    QPixmap slider(9, 8);
    slider.fill(Qt::white);
    MasterVolume::Properties stored;
    stored.SliderIcon = slider;
    control.resize(65, 8);
    control.ReadProperties(stored);
    control.setMixer(&mixer);
    control.startPolling();
    ASSERT_TRUE(control.polling());

    mixer.level = 32768;
    control.Proc(50, 0);
    EXPECT_EQ(control.Value(), 50);
    mixer.muted = true;
    control.Proc(100, 0);
    EXPECT_TRUE(control.muted());

    // A press at the far right brings the slider there and writes the whole scale.
    control.pressAt(Qt::LeftButton, 64, 4);
    EXPECT_EQ(control.Value(), 100);
    EXPECT_EQ(mixer.volumeWrites.back(), 65535u);
    // Dragging to the middle of the track writes half the scale, and the next poll reads 50 back.
    control.moveTo(28 + 4.5, 4);
    control.releaseAt(Qt::LeftButton, 32, 4);
    EXPECT_EQ(control.Value(), 50);
    EXPECT_EQ(mixer.volumeWrites.back(), 32768u);
    control.Proc(150, 0);
    EXPECT_EQ(control.Value(), 50);

    // A right click flips mute in the mixer.
    const bool before = mixer.muted;
    control.pressAt(Qt::RightButton, 10, 4);
    EXPECT_EQ(mixer.muted, !before);
}

TEST(MasterVolume, NoMixerMeansNoPollAndNoVolumeControlKeepsTheValue) {
    // The mixers outlive the control, which closes its mixer when it goes.
    FakeSystemMixer absent;
    absent.opens = false;
    FakeSystemMixer noOutput;
    noOutput.hasOutput = false;
    MasterVolume control;
    control.setMixer(&absent);
    control.startPolling();
    EXPECT_FALSE(control.polling());

    control.setMixer(&noOutput);
    control.setValue(40);
    control.startPolling();
    control.Proc(50, 0);
    EXPECT_EQ(control.Value(), 40) << "with no scale found the poll leaves the value";
}

namespace {
struct Recorder : iTimer {
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    void Proc(std::int32_t elapsed, std::int32_t id) override { calls.emplace_back(elapsed, id); }
};
} // namespace

TEST(cTimer, StartsOnceStopsAlwaysAndWrapsItsElapsedTime) {
    std::uint32_t now = 0xFFFFFFF0u;
    Recorder first, second;
    {
        cTimer timer([&] { return now; });
        EXPECT_TRUE(timer.TmrStart(&first, 50, 7));
        EXPECT_FALSE(timer.TmrStart(&second, 10, 9));
        now += 0x20; // past 2^32
        timer.tick();
        EXPECT_EQ(first.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x20, 7}}));
        EXPECT_TRUE(second.calls.empty());
        EXPECT_TRUE(timer.TmrStop());
        EXPECT_TRUE(timer.TmrStop());
        timer.tick();
        EXPECT_EQ(first.calls.size(), 1u) << "no tick after the stop";
        EXPECT_TRUE(timer.TmrStart(&second, 10, 9));
        now += 5;
        timer.tick();
        EXPECT_EQ(second.calls.front(), std::make_pair(std::int32_t(5), std::int32_t(9)));
    }
}

namespace {
QPixmap filled(int w, int h, Qt::GlobalColor colour) {
    QPixmap p(w, h);
    p.fill(colour);
    return p;
}
} // namespace

TEST(PictureButton, TakesTheSizeOfThePictureItShowsPerState) {
    PictureButton button;
    button.show();
    button.resize(300, 300);
    QApplication::processEvents();
    EXPECT_EQ(button.size(), QSize(109, 57)) << "1635 x 855 twips with no picture";
    bool over = true;
    button.pointerOver = [&] { return over; };
    std::vector<QString> events;
    button.onMouseEnter = [&] { events.push_back("enter"); };
    button.onMouseLeave = [&] { events.push_back("leave"); };
    button.onMouseDown = [&](const MouseArgs&) { events.push_back("down"); };

    button.setPicture(filled(20, 10, Qt::red));
    button.setPictureHover(filled(30, 12, Qt::green));
    button.setPictureDown(filled(40, 14, Qt::blue));
    EXPECT_EQ(button.size(), QSize(20, 10)) << "a hover picture shows only on hover";

    button.mouseMoved({0, 0, 5, 5});
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(button.size(), QSize(30, 12));
    EXPECT_TRUE(button.Timer1.Enabled());
    button.mousePressed({1, 0, 5, 5});
    EXPECT_EQ(button.size(), QSize(40, 14));
    // Dragged out with the button held: the normal picture at once; back in: down again.
    over = false;
    button.mouseMoved({1, 0, 500, 5});
    EXPECT_EQ(button.state(), 0);
    over = true;
    button.mouseMoved({1, 0, 5, 5});
    EXPECT_EQ(button.state(), 2);
    button.mouseReleased({1, 0, 5, 5});
    EXPECT_EQ(button.state(), 1);
    // The drag cleared the hover mark: the next free move enters again.
    button.mouseMoved({0, 0, 5, 5});
    over = false;
    button.Timer1_Timer();
    EXPECT_EQ(button.state(), 0);
    EXPECT_FALSE(button.Timer1.Enabled());
    EXPECT_EQ(events, (std::vector<QString>{"enter", "down", "enter", "leave"}));

    // The right button raises its event and changes no picture.
    button.mousePressed({2, 0, 5, 5});
    EXPECT_EQ(button.state(), 0);
}
