// The random trigger: which slot a tick fires, at which pan and volume, and
// what it lists; the previews; the slot and group volume sliders.
#include "randomfixture.h"

#include <QFile>

using namespace ovalis;
using namespace ovalis::test;

namespace {

// One tick of the trigger and what it must do. drawsUsed tells how far the tick got: 1 when the
// draw named no slot, 2 when the chance failed, 4 when the pan and the share of the volume were
// drawn as well.
struct TickCase {
    const char* what;
    int bank;
    int frequency; // of every slot of the bank
    int volume;    // of every slot of the bank
    std::initializer_list<float> draws;
    int firedSlot; // 0: nothing fires
    int pan;
    int libraryVolume;
    const char* name;
    const char* location;
    std::size_t drawsUsed;
};

} // namespace

class Trigger : public RandomBanks {};

TEST_F(Trigger, TicksFireTheDrawnSlotAtTheDrawnPanAndShareOfItsVolume) {
    // Draws 1 to 28 name a slot; 0 and 29 to 55 name none. A slot fires when x is below its
    // frequency, and as x runs from 5 to 254, frequency 5 cannot fire, 6 fires at x 5 alone and
    // 255 fires at any x. The volume is the whole part of S/14 x r4, times G/600, times M: 220/14
    // x 0.5 = 7.86 gives 7, and 7 x 60/600 x 50 = 35.
    const TickCase cases[] = {
        // The worked example: slot 3 of bank two, x 100 under frequency 180,
        // S 220, G 60, M 50 and r4 0.5 give the whole part 7 and volume 35.
        {"worked example",
         2,
         180,
         220,
         {drawSlot(3), drawChance(100), drawPan(200), 0.5f},
         3,
         200,
         35,
         "Hoverfly 1",
         "Random 2 - column 1",
         4},
        {"draw 0 fires nothing", 2, 255, 220, {drawSlot(0)}, 0, 0, 0, nullptr, nullptr, 1},
        {"draw 29 fires nothing", 2, 255, 220, {drawSlot(29)}, 0, 0, 0, nullptr, nullptr, 1},
        {"draw 55 fires nothing", 1, 255, 220, {drawSlot(55)}, 0, 0, 0, nullptr, nullptr, 1},
        {"frequency 0 never fires", 1, 0, 220, {drawSlot(1), drawChance(5)}, 0, 0, 0, nullptr, nullptr, 2},
        {"frequency 5 never fires", 1, 5, 220, {drawSlot(1), drawChance(5)}, 0, 0, 0, nullptr, nullptr, 2},
        {"frequency 6 fires at x 5",
         1,
         6,
         220,
         {drawSlot(1), drawChance(5), drawPan(5), 0.99f},
         1,
         5,
         75,
         "Barn owl 1",
         "Random 1 - column 1",
         4},
        {"x equal to the frequency does not fire",
         3,
         100,
         220,
         {drawSlot(7), drawChance(100)},
         0,
         0,
         0,
         nullptr,
         nullptr,
         2},
        {"frequency 255 fires at x 254",
         4,
         255,
         255,
         {drawSlot(28), drawChance(254), drawPan(254), 0.0f},
         28,
         254,
         0,
         "Large wave",
         "Random 4 - column 2",
         4},
        {"slot 15 is the right column",
         1,
         200,
         140,
         {drawSlot(15), drawChance(50), drawPan(128), 0.35f},
         15,
         128,
         15,
         "Loon 3",
         "Random 1 - column 2",
         4},
        {"a caption's trailing blank goes to the list",
         1,
         200,
         220,
         {drawSlot(3), drawChance(5), drawPan(60), 0.5f},
         3,
         60,
         35,
         "Tawny owl ",
         "Random 1 - column 1",
         4},
        {"volume under 14 fires silent but is listed",
         3,
         255,
         13,
         {drawSlot(14), drawChance(5), drawPan(9), 0.9f},
         14,
         9,
         0,
         "Sheep 1",
         "Random 3 - column 1",
         4},
    };
    // Master 50 and group 60 hold for the whole table; the expected volumes are worked out with
    // them.
    setMasterAndGroup(50, 60);
    for (int n = 1; n <= 4; ++n)
        writeBankSounds(n);
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        frmrandommain& page = bank(c.bank);
        // The whole bank gets the same settings, so a tick that picked the wrong slot would fire
        // it and be noticed.
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            page.frequencySlider(k).setValue(c.frequency);
            page.volumeSlider(k).setValue(c.volume);
        }
        Frmsoundindent& list = f().Frmsoundindent();
        // Clears the list to its "Waiting..." row, so that a fire in this case is found in row 1.
        list.chameleonButton3_Click();
        // Banks come back in several cases and a slot may still hold a channel from an earlier
        // one. The check is therefore for no change, not for 0.
        std::array<int, frmrandommain::kSlots> before{};
        for (int k = 1; k <= frmrandommain::kSlots; ++k)
            before[std::size_t(k - 1)] = page.slot(k).channel;

        t.random().script(c.draws);
        page.Timer2_Timer();
        // Draws taken are those scripted less those left. Taking too many or too few would shift
        // what later draws mean.
        EXPECT_EQ(c.draws.size() - t.random().scriptedLeft(), c.drawsUsed);
        // Uses up what a failed case left over, so that its draws do not run into the next case.
        while (t.random().scriptedLeft() > 0)
            t.random().Rnd();

        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            // The fired slot is the one whose channel may change.
            if (k == c.firedSlot) continue;
            EXPECT_EQ(page.slot(k).channel, before[std::size_t(k - 1)]) << "slot " << k;
        }
        if (c.firedSlot == 0) {
            EXPECT_EQ(list.list1.ListCount(), 1);
            continue;
        }
        const int channel = page.slot(c.firedSlot).channel;
        EXPECT_TRUE(sound().IsPlaying(channel));
        EXPECT_EQ(sound().GetPan(channel), c.pan);
        EXPECT_EQ(sound().GetVolume(channel), c.libraryVolume);
        ASSERT_EQ(list.list1.ListCount(), 2);
        EXPECT_EQ(list.list1.List(1), QString::fromLatin1(c.name));
        EXPECT_EQ(list.List2.List(1), QString::fromLatin1(c.location));
        // Stops this case's sound before the next one starts.
        page.Command1_Click();
    }
}

TEST_F(Trigger, AOneShotPlaysOnceAndItsSlotNoLongerReachesTheReusedChannel) {
    writeBankSounds(1);
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(1);
    page.frequencySlider(5).setValue(255);
    t.random().script({drawSlot(5), drawChance(5), drawPan(128), 0.99f});
    page.Timer2_Timer();
    const int first = page.slot(5).channel;
    ASSERT_GT(first, 0);
    EXPECT_TRUE(sound().IsPlaying(first));
    // Decoding must be finished before mixing, or the rendered frames might pass without the tone
    // reaching its end.
    sound().waitForDecoding();
    // 8820 frames are four times the length of the tone, so it has surely ended.
    render(8820); // the tone is 2205 frames long
    EXPECT_FALSE(sound().IsPlaying(first));

    // Another slot's play may take the channel over; slot 5's slider must
    // not reach it.
    page.Label_Click(6);
    const int other = page.slot(6).channel;
    const int otherVolume = sound().GetVolume(other);
    // If the slider reached the channel, its volume would fall to 3/14 x 100/600 x 100 = 3.57,
    // sent as 4, far from what slot 6 plays at.
    page.volumeSlider(5).setValue(3);
    EXPECT_EQ(sound().GetVolume(other), otherVolume);
    // The slot keeps its old channel number after the sound has ended, so a number above 0 does
    // not mean that the slot is playing.
    EXPECT_EQ(page.slot(5).channel, first);
}

TEST_F(Trigger, TwoFiresOfOneSlotBothSoundOnlyTheSecondIsTracked) {
    writeBankSounds(2);
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(2);
    page.frequencySlider(1).setValue(255);
    // The second fire neither stops the first nor waits for it. It replaces the channel number in
    // the slot, and from then on the slider and the stop button reach the second play alone.
    for (int i = 0; i < 2; ++i) {
        t.random().script({drawSlot(1), drawChance(5), drawPan(128), 0.5f});
        page.Timer2_Timer();
        if (i == 0) {
            EXPECT_GT(page.slot(1).channel, 0);
        }
    }
    EXPECT_EQ(sound().GetChannelsPlaying(), 2);
    page.volumeSlider(1).setValue(0);
    EXPECT_EQ(sound().GetVolume(page.slot(1).channel), 0);
    page.Command1_Click();
    EXPECT_EQ(sound().GetChannelsPlaying(), 1); // the first plays on to its end
}

TEST_F(Trigger, AFailedLoadIsRetriedAtTheSlotsNextFire) {
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(3);
    page.frequencySlider(2).setValue(255);
    t.random().script({drawSlot(2), drawChance(5), drawPan(128), 0.5f});
    page.Timer2_Timer();
    // A load that fails leaves sample at 0, which makes the next fire try again. Any other value
    // here would keep the slot silent after the file has appeared.
    EXPECT_EQ(page.slot(2).sample, 0);
    EXPECT_EQ(f().Frmsoundindent().list1.List(1), "Cow moo 2"); // listed all the same
    writeTone(page.soundFile(2));
    t.random().script({drawSlot(2), drawChance(5), drawPan(128), 0.5f});
    page.Timer2_Timer();
    EXPECT_NE(page.slot(2).sample, 0);
    EXPECT_TRUE(sound().IsPlaying(page.slot(2).channel));
}

// ---- Previews --------------------------------------------------------------

class Preview : public RandomBanks {};

TEST_F(Preview, PlaysAtTheSlotVolumeWithTheBanksOwnExceptions) {
    struct Case {
        int bank, slot, slider, pan, volume;
    };
    // Master 50, group 60: slider 220 gives 78.57, sent as 79.
    const Case cases[] = {
        {2, 1, 220, 128, 79}, {1, 1, 0, 128, 255},  {1, 1, 220, 128, 255},
        {1, 2, 220, 128, 79}, {2, 2, 220, 122, 79}, {3, 2, 220, 122, 79},
        {4, 2, 0, 122, 0},    {4, 3, 220, 128, 79}, {3, 28, 14, 128, 5},
    };
    setMasterAndGroup(50, 60);
    for (int n = 1; n <= 4; ++n)
        writeBankSounds(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bank " << c.bank << " slot " << c.slot);
        frmrandommain& page = bank(c.bank);
        page.volumeSlider(c.slot).setValue(c.slider);
        page.Label_Click(c.slot);
        const int channel = page.slot(c.slot).channel;
        ASSERT_GT(channel, 0);
        EXPECT_EQ(sound().GetPan(channel), c.pan);
        EXPECT_EQ(sound().GetVolume(channel), c.volume);
        // Stops the preview before the next case plays.
        page.Command1_Click();
    }
    // A preview is not a fire: the sound list keeps its first line only.
    EXPECT_EQ(f().Frmsoundindent().list1.ListCount(), 1);
}

TEST_F(Preview, LoadsOnceAndOverlapsItsEarlierPlay) {
    writeBankSounds(2);
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(2);
    page.Label_Click(4);
    const int sample = page.slot(4).sample;
    const int first = page.slot(4).channel;
    ASSERT_NE(sample, 0);
    // The second click plays the sample already loaded: the file is not read.
    QFile::remove(page.soundFile(4));
    page.Label_Click(4);
    const int second = page.slot(4).channel;
    EXPECT_EQ(page.slot(4).sample, sample);
    // The slot now tracks the second channel. The first plays on, out of reach of the slider and
    // the stop button, as with two fires of the trigger.
    EXPECT_NE(second, first);
    EXPECT_TRUE(sound().IsPlaying(first));
    EXPECT_TRUE(sound().IsPlaying(second));

    page.volumeSlider(4).setValue(14); // 1 x 100/600 x 100 = 16.67
    EXPECT_EQ(sound().GetVolume(second), 17);
    EXPECT_NE(sound().GetVolume(first), 17);
    page.Command1_Click();
    EXPECT_TRUE(sound().IsPlaying(first));
    EXPECT_FALSE(sound().IsPlaying(second));
}

TEST_F(Preview, AMissingFileIsSilentAndTriedAgain) {
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(4);
    page.Label_Click(9);
    EXPECT_EQ(page.slot(9).sample, 0);
    // A missing sound brings up no message box, unlike a bank record that cannot be read.
    EXPECT_TRUE(t.dialogs().calls().empty());
    // Sample is still 0, so the next click reads the file that is now there.
    writeTone(page.soundFile(9));
    page.Label_Click(9);
    EXPECT_NE(page.slot(9).sample, 0);
    EXPECT_TRUE(sound().IsPlaying(page.slot(9).channel));
}

// ---- Volumes ---------------------------------------------------------------

TEST(RandomSlotVolume, SliderOverFourteenTimesGroupTimesMasterHalvesToEven) {
    struct Case {
        int slot, group, master, volume;
    };
    // Three cases land on a half: 14/14 x 60/600 x 5 = 0.5 goes to 0, master 15 gives 1.5 and goes
    // to 2, master 25 gives 2.5 and also goes to 2. Full settings give 303.57, returned as 304:
    // the function does not hold its result to 255, the sound library does.
    const Case cases[] = {
        {0, 100, 100, 0},  {14, 60, 5, 0},       {14, 60, 15, 2},   {14, 60, 25, 2},
        {220, 50, 50, 65}, {255, 100, 100, 304}, {220, 60, 50, 79},
    };
    for (const Case& c : cases)
        EXPECT_EQ(randomSlotVolume(c.slot, c.group, c.master), c.volume)
            << c.slot << " " << c.group << " " << c.master;
}

class Volumes : public RandomBanks {};

TEST_F(Volumes, TheGroupSliderReachesEveryBankAndTheMasterMirrorGoesThroughTheMainWindow) {
    for (int n = 1; n <= 4; ++n)
        writeBankSounds(n);
    setMasterAndGroup(100, 100);
    // Two banks play at once, so that a change made on one page can be seen to reach the sounds of
    // the other.
    bank(1).Label_Click(3);
    bank(2).Label_Click(3);
    const int one = bank(1).slot(3).channel;
    const int two = bank(2).slot(3).channel;
    EXPECT_EQ(sound().GetVolume(one), 255); // 220/14 x 1/6 x 100 = 261.9, clamped by the library

    // The slider on the page is a mirror: the value goes to the main window's group slider and
    // from there to the mirrors on the four banks.
    bank(1).maxvol.setValue(30); // 220/14 x 0.05 x 100 = 78.57
    EXPECT_EQ(main().ucSlider1.value(), 30);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(bank(n).maxvol.value(), 30);
    EXPECT_EQ(sound().GetVolume(one), 79);
    EXPECT_EQ(sound().GetVolume(two), 79);

    // Moved on bank 2, read on bank 4 and heard on banks 1 and 2, so the master too passes through
    // the main window. 50 in place of 100 halves 78.57 to 39.29.
    bank(2).ucSlider20.setValue(50);
    EXPECT_EQ(main().ucSlider3.value(), 50);
    EXPECT_EQ(bank(4).ucSlider20.value(), 50);
    EXPECT_EQ(sound().GetVolume(one), 39); // 39.29
    EXPECT_EQ(sound().GetVolume(two), 39);

    // The other mirrors only carry their value to the main window.
    bank(3).ucSlider41.setValue(40);
    bank(3).ucSlider19.setValue(41);
    bank(3).hscroll51.setValue(42);
    bank(3).ucSlider40.setValue(4300);
    EXPECT_EQ(main().ucSlider2.value(), 40);
    EXPECT_EQ(main().ucSlider5.value(), 41);
    EXPECT_EQ(main().ucSlider4.value(), 42);
    EXPECT_EQ(main().hscroll2.value(), 4300);
    // The volume is still the one set by group 30 and master 50, so these four have no part in the
    // random banks' volume.
    EXPECT_EQ(sound().GetVolume(one), 39);
}
