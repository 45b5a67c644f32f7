// The background bank page: slot playback, sliders and mirrors, drift and
// the drift-range spinners.
#include "backgroundfixture.h"

#include "controls/controls.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ovalis;
using ovalis::testing::rms;

namespace {

// One row of the volume table: the three slider values, then the number sent to the sound library.
// The rows fit slot / 84 x group x master / 100, so 140 / 84 x 60 x 100 / 100 gives 100.
struct VolumeCase {
    int slot, group, master, sent;
};

} // namespace

TEST(BackgroundSlotVolume, RuleInDoublePrecisionHalvesToEven) {
    const VolumeCase cases[] = {
        {140, 60, 100, 100},  // exactly 100
        {28, 75, 10, 2},      // exactly 2.5: to the even 2
        {0, 100, 100, 0},     // silent, still playing
        {255, 100, 100, 304}, // above the library's 255: sent as computed
        {255, 1, 1, 0},       // 0.03
        {42, 100, 100, 50},   // 3 x 1/6 x 100
        {255, 100, 1, 3},     // 3.04
    };
    // The trace names the three inputs, because a failed comparison alone would show just two
    // numbers and not which row they came from.
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slot << "/" << c.group << "/" << c.master);
        EXPECT_EQ(slotVolume(c.slot, c.group, c.master), c.sent);
    }
}

// The sliders of slot k lie at fixed offsets in one array: volume at k, pan at 20 + k, drift speed
// at 41 + k. Slot 4 therefore uses 4, 24 and 45, and all three change highlight when the slot is
// ticked.
TEST(BackgroundBank, SlotPlaysLoopedAtTheRuleVolumeAndPanStopsAndPlaysAgain) {
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("4.isz"));
    frmback& page = f.bank1();
    EXPECT_EQ(page.Check[4].Caption(), "Heavy rain");
    f.main().ucSlider3.setValue(100);
    page.maxvol.setValue(60);
    page.ucSlider[4].setValue(140);

    page.Check[4].setValue(1);
    // Channel and sample are kept from the first play, so the later checks can tell a stopped
    // channel from a moved one and a reused sample from a reloaded one.
    const int channel = page.slotChannel(4);
    const int sample = page.slotSample(4);
    ASSERT_NE(sample, 0);
    EXPECT_TRUE(f.sound().IsPlaying(channel));
    EXPECT_EQ(f.sound().GetVolume(channel), 100);
    EXPECT_EQ(f.sound().GetPan(channel), 122);
    EXPECT_EQ(f.sound().GetLoopMode(channel), int(FSOUND_LOOP_NORMAL));
    EXPECT_EQ(page.ucSlider[4].highlightstyle(), 1);
    EXPECT_EQ(page.ucSlider[24].highlightstyle(), 3);
    EXPECT_EQ(page.ucSlider[45].highlightstyle(), 1);
    EXPECT_TRUE(page.Timer[4].Enabled());

    // 0.3 s of a 0.1 s file: still sounding at the end, so it loops; pan 122
    // leans a little to the left.
    std::vector<float> mix = f.render(13230);
    EXPECT_GT(rms(mix, 0, 11025, 13230), 0.05);
    EXPECT_GT(rms(mix, 0, 0, 13230), rms(mix, 1, 0, 13230));
    EXPECT_GT(rms(mix, 1, 0, 13230), 0.05);

    page.Check[4].setValue(0);
    EXPECT_FALSE(f.sound().IsPlaying(channel));
    EXPECT_FALSE(page.Timer[4].Enabled());
    EXPECT_EQ(page.ucSlider[24].highlightstyle(), 0);
    mix = f.render(4410);
    // The first 2205 frames are left out of the measurement, so a short tail right after the stop
    // would not fail the test.
    EXPECT_LT(rms(mix, 0, 2205, 4410), 1e-4);

    page.Check[4].setValue(1);
    EXPECT_EQ(page.slotSample(4), sample); // loaded once
    // The channel is asked for again, since a second play need not land on the channel of the
    // first.
    EXPECT_TRUE(f.sound().IsPlaying(page.slotChannel(4)));
    mix = f.render(4410);
    EXPECT_GT(rms(mix, 0, 2205, 4410), 0.05);
}

// The same slot number leads to a different file in each bank: slot 5 reads 55.isz in bank two and
// 5.isz in bank one. With just 55.isz on disk, one bank sounds and the other gets sample 0.
TEST(BackgroundBank, BankTwoPlaysItsOwnFiles) {
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("55.isz"));
    frmback& page = f.bank2();
    EXPECT_EQ(page.Check[5].Caption(), "Woodland birds");
    page.Check[5].setValue(1);
    EXPECT_NE(page.slotSample(5), 0);
    EXPECT_TRUE(f.sound().IsPlaying(page.slotChannel(5)));
    // Bank one's slot 5 has no bin/5.isz here.
    f.bank1().Check[5].setValue(1);
    EXPECT_EQ(f.bank1().slotSample(5), 0);
}

TEST(BackgroundBank, TheLibraryClampsAVolumeAboveItsRange) {
    test::BackgroundFixture f;
    frmback& page = f.withTone(1, 100, 100);
    page.ucSlider[1].setValue(255);
    page.Check[1].setValue(1);
    // Slider 255 with group and master at 100 works out to 304, as in the table above. The page
    // sends that number, and the library reports 255.
    EXPECT_EQ(f.sound().GetVolume(page.slotChannel(1)), 255);
}

TEST(BackgroundBank, AMissingFileLeavesTheSlotTickedAndSilent) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    page.Check[6].setValue(1);
    EXPECT_EQ(page.slotSample(6), 0);
    EXPECT_FALSE(page.slotSounding(6));
    EXPECT_EQ(page.ucSlider[6].highlightstyle(), 1);
    EXPECT_TRUE(page.Timer[6].Enabled());
    // Moving the slider and unticking must both cope with a slot that has no sample behind it. The
    // channel count at the end shows that neither of them started anything.
    page.ucSlider[6].setValue(3);
    page.Check[6].setValue(0);
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
}

// Slot 2 is stopped before slot 3 starts, so the library is free to hand slot 3 the channel that
// slot 2 had. If slot 2 still wrote to its old channel, its sliders would change the volume and
// pan of slot 3.
TEST(BackgroundBank, AnOffSlotSendsNothingToItsOldChannel) {
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("2.isz"));
    f.writeTone(QStringLiteral("3.isz"), 660);
    frmback& page = f.bank1();
    page.Check[2].setValue(1);
    page.Check[2].setValue(0);
    page.Check[3].setValue(1);
    const int other = page.slotChannel(3);
    const int volume = f.sound().GetVolume(other);
    page.ucSlider[2].setValue(0);
    page.ucSlider[22].setValue(0);
    EXPECT_EQ(f.sound().GetVolume(other), volume);
    EXPECT_EQ(f.sound().GetPan(other), 122);
}

TEST(BackgroundBank, SlidersReachAPlayingSlotAndTheMirrorsReachTheMainWindow) {
    test::BackgroundFixture f;
    frmback& page = f.withTone(7, 60, 100);
    page.ucSlider[7].setValue(140);
    page.Check[7].setValue(1);
    const int channel = page.slotChannel(7);

    page.ucSlider[27].setValue(200);
    EXPECT_EQ(f.sound().GetPan(channel), 200);
    page.ucSlider[7].setValue(70);
    // 70 / 84 x 60 gives 50. With the group slider at 30 below, the same slot gives 25.
    EXPECT_EQ(f.sound().GetVolume(channel), 50);

    // The group slider re-applies the volume and reaches the main window and
    // through it the other bank.
    page.maxvol.setValue(30);
    EXPECT_EQ(f.sound().GetVolume(channel), 25);
    EXPECT_EQ(f.main().ucSlider2.value(), 30);
    EXPECT_EQ(f.bank2().maxvol.value(), 30);

    // The master mirror: main window first, then every slot with the new value.
    page.ucSlider20.setValue(50);
    EXPECT_EQ(f.main().ucSlider3.value(), 50);
    EXPECT_EQ(f.bank2().ucSlider20.value(), 50);
    // The product here is about 12.5, right at a rounding edge, so the expected value comes from
    // slotVolume instead of a literal.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(70, 30, 50));

    page.ucSlider41.setValue(40);
    EXPECT_EQ(f.main().ucSlider1.value(), 40);
    page.ucSlider19.setValue(45);
    EXPECT_EQ(f.main().ucSlider5.value(), 45);
    page.ucSlider40.setValue(1234);
    EXPECT_EQ(f.main().hscroll2.value(), 1234);
    page.hscroll51.setValue(33);
    EXPECT_EQ(f.main().ucSlider4.value(), 33);
    // The four mirrors just moved have no part in the volume rule, so the playing slot must still
    // have the volume it had before them.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(70, 30, 50));
}

// The interval is (1000 - speed) x 5: speed 900 gives 500 and speed 999 gives 5. Speed 0 is the
// exception, with 0 in place of 5000. Slider 44 belongs to slot 3.
TEST(BackgroundBank, DriftSpeedSetsTheTimerInterval) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    EXPECT_EQ(page.Timer[3].Interval(), 1000); // speed 800 at load
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4995}, {500, 2500}, {900, 500}, {999, 5}, {800, 1000}};
    for (const auto& [speed, interval] : cases) {
        page.ucSlider[44].setValue(speed);
        EXPECT_EQ(page.Timer[3].Interval(), interval) << speed;
    }
}

TEST(BackgroundBank, DriftWalksOneStepPerTickAndDrawsInTheRangeOnArrival) {
    test::BackgroundFixture f;
    frmback& page = f.withTone(1, 100, 100);
    // Starting at 121 puts the slider four steps below 125, so the first three ticks only walk and
    // the fourth arrives.
    page.ucSlider[1].setValue(121);
    page.Check[1].setValue(1);
    const int channel = page.slotChannel(1);

    // No target yet: the first tick heads for 125, outside the range or not.
    page.Timer_Timer(1);
    EXPECT_EQ(page.driftTarget(1), 125);
    EXPECT_EQ(page.ucSlider[1].value(), 122);
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(122, 100, 100));
    page.Timer_Timer(1);
    page.Timer_Timer(1);
    EXPECT_EQ(page.ucSlider[1].value(), 124);

    // Arrival draws the next target in the same tick: Rnd2(0, 250) of 0.2 = 50.
    f.t.random().script({0.2f});
    page.Timer_Timer(1);
    EXPECT_EQ(page.ucSlider[1].value(), 125);
    EXPECT_EQ(page.driftTarget(1), 50);
    page.Timer_Timer(1);
    EXPECT_EQ(page.ucSlider[1].value(), 124);

    // A range change draws at once, slot on or off: high end to 200.
    f.t.random().script({0.5f});
    // Spinner 2 is the high end of slot 1 and counts downwards: 250 - 50 = 200. Half of the range
    // 0 to 200 is the target 100.
    page.VScroll[2].setValue(50);
    EXPECT_EQ(page.Text[2].Text(), "200");
    EXPECT_EQ(page.driftTarget(1), 100);
    // An empty script proves that the range change itself used up the number, before any tick.
    EXPECT_EQ(f.t.random().scriptedLeft(), 0u);

    // Low and high equal: every draw is that number, and the slider stays.
    page.VScroll[1].setValue(150);
    page.VScroll[2].setValue(150);
    EXPECT_EQ(page.driftTarget(1), 100);
    // The slider is put on the target first, as from 124 the two ticks would only walk. On the
    // target, each tick arrives and draws 100 again.
    page.ucSlider[1].setValue(100);
    page.Timer_Timer(1);
    page.Timer_Timer(1);
    EXPECT_EQ(page.ucSlider[1].value(), 100);
    EXPECT_EQ(page.driftTarget(1), 100);

    // Speed 0 stops the ticks but leaves the timer enabled.
    page.ucSlider[42].setValue(0);
    EXPECT_EQ(page.Timer[1].Interval(), 0);
    EXPECT_FALSE(page.Timer[1].running());
    EXPECT_TRUE(page.Timer[1].Enabled());
}

TEST(BackgroundBank, ATargetOfZeroIsReplacedBy125) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    page.ucSlider[2].setValue(10);
    f.t.random().script({0.0f}); // Rnd2(0, 250) = 0
    page.VScroll[4].setValue(5); // high end 245: draws
    // Zero also means that no target has been drawn yet, so the next tick takes it for a missing
    // one and heads for 125, moving the slider up from 10 instead of down.
    EXPECT_EQ(page.driftTarget(2), 0);
    page.Timer_Timer(2);
    EXPECT_EQ(page.driftTarget(2), 125);
    EXPECT_EQ(page.ucSlider[2].value(), 11);
}

TEST(BackgroundBank, Rnd2LiesBetweenItsEndsHalvesToEven) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    f.t.random().script({0.5f, 0.25f, 0.99f, 0.5f});
    // Equal ends still use up a random number: the 0.5 goes here, which leaves 0.25 for the next
    // call. The ends may also come in falling order, as that call shows.
    EXPECT_EQ(page.Rnd2(5, 5), 5);
    EXPECT_EQ(page.Rnd2(10, 0), 8);  // 10 - 2.5 -> 7.5 -> 8
    EXPECT_EQ(page.Rnd2(0, 10), 10); // 9.9
    EXPECT_EQ(page.Rnd2(0, 5), 2);   // 2.5 -> 2
}

// Slot k has its low end at spinner 2k - 1 and its high end at 2k. A larger spinner value means a
// smaller shown number, so raising an end lowers its value.
TEST(BackgroundBank, SpinnersShow250MinusTheirValueAndKeepTheRangeInOrder) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    // A fresh low end holds 255 and reads "0": its first raise still shows 0.
    EXPECT_EQ(page.VScroll[3].Value(), 255);
    EXPECT_EQ(page.Text[3].Text(), "0");
    page.VScroll[3].setValue(250);
    EXPECT_EQ(page.Text[3].Text(), "0");
    page.VScroll[3].setValue(245);
    EXPECT_EQ(page.Text[3].Text(), "5");
    // Slot 1's low end starts at 250: its first raise shows 5.
    page.VScroll[1].setValue(245);
    EXPECT_EQ(page.Text[1].Text(), "5");

    // Past the bottom: held at 250, showing 0.
    page.VScroll[5].setValue(300);
    EXPECT_EQ(page.VScroll[5].Value(), 250);
    EXPECT_EQ(page.Text[5].Text(), "0");
    page.VScroll[6].setValue(400);
    EXPECT_EQ(page.VScroll[6].Value(), 250);
    EXPECT_EQ(page.Text[6].Text(), "0");

    // The low end stops at the high end, and the high end at the low end.
    page.VScroll[8].setValue(150); // slot 4 high 100
    page.VScroll[7].setValue(100); // low 150 asked
    EXPECT_EQ(page.VScroll[7].Value(), 150);
    EXPECT_EQ(page.Text[7].Text(), "100");
    page.VScroll[7].setValue(180); // low 70
    page.VScroll[8].setValue(200); // high 50 asked
    EXPECT_EQ(page.VScroll[8].Value(), 180);
    EXPECT_EQ(page.Text[8].Text(), "70");

    // Outside the limits: refused, unchanged.
    const std::pair<int, int> refused[] = {{9, 0}, {10, -1}, {9, 40000}};
    for (const auto& [n, value] : refused) {
        const int before = page.VScroll[std::size_t(n)].Value();
        EXPECT_THROW(page.VScroll[std::size_t(n)].setValue(value), ControlError) << n << " " << value;
        EXPECT_EQ(page.VScroll[std::size_t(n)].Value(), before);
    }
}

TEST(BackgroundBank, FirstActivationPlaysTheGreetingOnceAtVolumeOne) {
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("51.raz"));
    frmback& one = f.bank1();
    one.Form_Activate();
    EXPECT_NE(one.activationSample(), 0);
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 1);
    one.Form_Activate();
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 1);
    f.bank2().Form_Activate();
    // Each bank remembers its own greeting: the repeat on bank one adds no channel, while the
    // first activation of bank two adds one.
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 2);
    // Volume 1 of 255 is barely there.
    const std::vector<float> mix = f.render(2205);
    EXPECT_GT(rms(mix, 0, 0, 2205), 0.0);
    EXPECT_LT(rms(mix, 0, 0, 2205), 0.02);
}

// Only a successful load counts as the greeting being done. A failed one leaves the sample at 0,
// so a file that turns up later is played on the next activation.
TEST(BackgroundBank, WithoutItsFileEveryActivationTriesAgain) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    page.Form_Activate();
    EXPECT_EQ(page.activationSample(), 0);
    f.writeTone(QStringLiteral("51.raz"));
    page.Form_Activate();
    EXPECT_NE(page.activationSample(), 0);
}

TEST(BackgroundBank, UnloadWritesThePreviousRunFile) {
    test::BackgroundFixture f;
    f.bank1().ucSlider[3].setValue(77);
    ASSERT_TRUE(f.bank1().Unload());
    ASSERT_TRUE(f.bank2().Unload());
    const QList<QByteArray> one = f.t.readFile(QStringLiteral("back.ini")).trimmed().split(',');
    ASSERT_EQ(one.size(), 128);
    // The list counts from 0 and the sliders from 1, so slider 3 is field 2. The size is asserted
    // first because a shorter list would make this index invalid.
    EXPECT_EQ(one[2], "77");
    EXPECT_EQ(f.t.readFile(QStringLiteral("back2.ini")).trimmed().split(',').size(), 128);
}

TEST(BackgroundBank, TheNewUserTicksHeavyRainAndHearsIt) {
    // The generated content is not needed: a tone stands in for the rain.
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("4.isz"));
    f.main().xpbs6_Click();
    frmback& page = f.bank1();
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(f.main().isVisible());
    // Going through the Qt base class gives a real click, the way a user ticks the box, instead of
    // the setValue used by the other tests.
    QCheckBox& box = page.Check[4];
    box.click();
    EXPECT_EQ(page.Check[4].Value(), 1);
    EXPECT_GT(rms(f.render(4410), 0, 0, 4410), 0.01);
}

TEST(BackgroundBank, KeysGoToTheHotkeyDispatcherAndDragsCarryTheMainWindow) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    std::vector<std::pair<int, int>> keys;
    f.t.program().setKeyDownHandler([&keys](int code, int shift) { keys.emplace_back(code, shift); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::sendEvent(&page, &press);
    // sendEvent returns after the event has been handled, so the list is already filled here. The
    // assertion guards the access to keys[0].
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], std::make_pair(116, 1)); // vbKeyF5, shift

    page.Move(1500, 1500);
    // The press point is the anchor of the drag. Moving to 600, 450 is 300 right and 150 down of
    // it, which takes both windows from 1500, 1500 to 1800, 1650.
    page.Form_MouseDown({1, 0, 300, 300});
    page.Form_MouseMove({2, 0, 600, 450}); // right button: stays
    EXPECT_EQ(page.Left(), 1500);
    EXPECT_EQ(f.main().Left(), 1500);
    page.Form_MouseMove({1, 0, 600, 450});
    EXPECT_EQ(page.Left(), 1800);
    EXPECT_EQ(page.Top(), 1650);
    EXPECT_EQ(f.main().Left(), 1800);
    EXPECT_EQ(f.main().Top(), 1650);
}
