// The Bwaves page: tone slots, one at a time; slot and mirror sliders; the
// group buttons and the navigation bar.
#include "bwavesfixture.h"

#include "panels/background/frmback.h"
#include "panels/background/loopslots.h"
#include "panels/random/frmrandommain.h"

#include <gtest/gtest.h>

#include <random>

using namespace ovalis;
using ovalis::testing::rms;

TEST(BwavesPage, SlotsCaptionsAndStartingSliders) {
    test::BwavesFixture f;
    frmbackbw& page = f.page();
    const char* captions[] = {"Alpha1", "Alpha4", "Beta1", "Beta4", "Theta1", "Theta4", "Delta1", "Delta4"};
    // Each caption family has four slots, and only its first and last are checked: 1 and 4 for
    // Alpha, 5 and 8 for Beta, and so on.
    const int numbers[] = {1, 4, 5, 8, 9, 12, 13, 16};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page.Check[std::size_t(numbers[i])].Caption(), captions[i]);
    // Volume sliders have the slot's own number and pan sliders 20 more, so slot 16 uses 16 and
    // 36. The volume minimum of 1 is why the group buttons below stop at 1 and not at 0.
    for (int k = 1; k <= frmbackbw::kSlots; ++k) {
        EXPECT_EQ(page.Check[std::size_t(k)].Value(), 0);
        EXPECT_EQ(page.ucSlider[std::size_t(k)].min(), 1);
        EXPECT_EQ(page.ucSlider[std::size_t(k)].max(), 255);
        EXPECT_EQ(page.ucSlider[std::size_t(20 + k)].max(), 255);
        EXPECT_EQ(page.ucSlider[std::size_t(20 + k)].value(), 122);
    }
    EXPECT_EQ(page.chameleonButton9.Caption(), "Stop All");
    EXPECT_EQ(page.chameleonButton9.toolTip(), "Stop all sounds on the form");
}

TEST(BwavesPage, VolumeRuleThroughTheSoundLibrary) {
    struct Case {
        int volume, group, master, asked, played;
    };
    // The rows fit volume * group * master / 8400, rounded to the nearest whole number with halves
    // going to the even one. For 200, 50 and 80 that is 800000 / 8400 = 95.2, so 95; for 255, 100
    // and 100 it is 303.6, so 304 is asked and the library plays 255.
    const Case cases[] = {
        {1, 1, 1, 0, 0},          {255, 100, 100, 304, 255}, // asked unlimited; the library clamps
        {14, 60, 10, 1, 1},       {28, 75, 10, 2, 2},        // 2.5 goes to the even 2
        {28, 75, 14, 4, 4},                                  // 3.5 goes to the even 4
        {220, 84, 100, 220, 220}, {200, 50, 80, 95, 95},
    };
    test::BwavesFixture f;
    f.writeTone(3);
    frmbackbw& page = f.page();
    page.Check[3].setValue(1);
    const int channel = page.slotChannel(3);
    // The volumes read below mean something only while the channel is playing, so the test ends
    // here if it is not.
    ASSERT_TRUE(f.sound().IsPlaying(channel));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << "/" << c.group << "/" << c.master);
        // Master and group are moved on the main window, not on the page, so each row also checks
        // that the page follows that window. Only the state after all three moves counts.
        f.main().ucSlider3.setValue(c.master);
        f.main().ucSlider5.setValue(c.group);
        page.ucSlider[3].setValue(c.volume);
        EXPECT_EQ(page.maxvol.value(), c.group);
        EXPECT_EQ(page.slotVolumeNow(3), c.asked);
        EXPECT_EQ(f.sound().GetVolume(channel), c.played);
    }
}

TEST(BwavesPage, TickPlaysLoopedUntickStopsAndTheToneLoadsOnce) {
    test::BwavesFixture f;
    f.writeTone(2);
    frmbackbw& page = f.page();
    // The pan is set before the tick, so the tone has to start with it.
    page.ucSlider[22].setValue(40);

    page.Check[2].setValue(1);
    const int sample = page.slotSample(2);
    const int channel = page.slotChannel(2);
    // Sample 0 means that no tone is loaded, and the comparison after the second tick would then
    // prove nothing.
    ASSERT_NE(sample, 0);
    EXPECT_TRUE(f.sound().IsPlaying(channel));
    EXPECT_EQ(f.sound().GetLoopMode(channel), int(FSOUND_LOOP_NORMAL));
    EXPECT_EQ(f.sound().GetPan(channel), 40);
    EXPECT_EQ(page.ucSlider[2].highlightstyle(), 1);
    EXPECT_EQ(page.ucSlider[22].highlightstyle(), 1);
    // 0.3 s of a 0.1 s tone: still sounding at the end.
    std::vector<float> mix = f.render(13230);
    // Only the last 2205 frames are measured. A tone played once would have ended after 4410
    // frames and left them silent.
    EXPECT_GT(rms(mix, 0, 11025, 13230), 0.02);

    page.Check[2].setValue(0);
    EXPECT_FALSE(f.sound().IsPlaying(channel));
    EXPECT_EQ(page.slotChannel(2), channel); // kept for the sliders
    EXPECT_EQ(page.ucSlider[2].highlightstyle(), 0);
    EXPECT_EQ(page.ucSlider[22].highlightstyle(), 0);
    mix = f.render(4410);
    // The first 2205 frames are left out, because the stopped tone may still be fading there.
    EXPECT_LT(rms(mix, 0, 2205, 4410), 1e-4);

    page.Check[2].setValue(1);
    // The same sample number shows that the file was not loaded a second time, although the tone
    // plays on a new channel.
    EXPECT_EQ(page.slotSample(2), sample);
    EXPECT_NE(page.slotChannel(2), channel);
    EXPECT_TRUE(f.sound().IsPlaying(page.slotChannel(2)));
}

TEST(BwavesPage, SeededClicksKeepOneToneAtATime) {
    test::BwavesFixture f;
    f.writeAllTones();
    frmbackbw& page = f.page();
    // Slots count from 1, so index 0 stays unused. A value of 0 means that the slot has not been
    // loaded yet.
    std::array<int, frmbackbw::kSlots + 1> firstSample{};
    // A fixed seed repeats the same clicks on each run, so the step number in a failure can be
    // reached again.
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> pick(1, frmbackbw::kSlots);
    for (int step = 0; step < 300; ++step) {
        const int k = pick(rng);
        CheckBox& box = page.Check[std::size_t(k)];
        // Each click flips the box as a user would, so the run mixes starting a tone, switching
        // from one to another and stopping the one that plays.
        box.setValue(box.Value() == 1 ? 0 : 1);
        // The mix runs on between clicks, as it does while the user clicks;
        // a stopped tone's channel is free again once its fade has played.
        f.render(256);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", slot " << k);

        const std::vector<int> ticked = f.ticked();
        // These are ASSERTs so that the run ends at the first wrong step; later steps would only
        // repeat the damage.
        ASSERT_LE(ticked.size(), 1u);
        ASSERT_EQ(f.sounding(), ticked);
        if (box.Value() == 1) {
            ASSERT_EQ(ticked, std::vector<int>{k});
            // The first successful tick records the slot's sample, and each later tick of that
            // slot must show the same one.
            if (firstSample[std::size_t(k)] == 0) firstSample[std::size_t(k)] = page.slotSample(k);
            ASSERT_EQ(page.slotSample(k), firstSample[std::size_t(k)]);
        }
    }
}

TEST(BwavesPage, AToneThatWillNotLoadStaysTickedAndSilentAndIsTriedAgain) {
    test::BwavesFixture f;
    frmbackbw& page = f.page();
    // No tone file has been written, so the load fails. The slot then looks as if it were playing,
    // ticked and highlighted, but has no sample and no channel, and no message appears.
    page.Check[9].setValue(1);
    EXPECT_EQ(page.Check[9].Value(), 1);
    EXPECT_EQ(page.slotSample(9), 0);
    EXPECT_EQ(page.ucSlider[9].highlightstyle(), 1);
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    EXPECT_TRUE(f.t.dialogs().calls().empty());

    // The box has to be unticked first, because the load is tried again on the next tick.
    page.Check[9].setValue(0);
    EXPECT_EQ(page.ucSlider[9].highlightstyle(), 0);
    // The file exists only from here on, so the second tick succeeds only if the earlier failure
    // is not remembered.
    f.writeTone(9);
    page.Check[9].setValue(1);
    EXPECT_NE(page.slotSample(9), 0);
    EXPECT_TRUE(f.sound().IsPlaying(page.slotChannel(9)));
}

TEST(BwavesPage, StopsReachOnlyTheTickedBox) {
    // A box already unticked runs no stop: its sliders keep a mark that only
    // its own stop would clear.
    test::BwavesFixture f;
    f.writeAllTones();
    frmbackbw& page = f.page();
    // Style 3 is neither the 1 of a playing slot nor the 0 of a stopped one. A stop that reached
    // an idle slot would set 0 and wipe the mark.
    const auto markIdle = [&page] {
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            if (page.Check[std::size_t(k)].Value() != 1) page.ucSlider[std::size_t(k)].setHighlightstyle(3);
    };
    // The slot passed as except is left out because its stop was meant to run. Passing 0 leaves
    // out none, since slots start at 1.
    const auto idleKeptMark = [&page](int except) {
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            if (k != except && page.ucSlider[std::size_t(k)].highlightstyle() != 3) return false;
        return true;
    };
    // The record has all boxes off. The volumes end in a comma, so the two commas that follow make
    // the empty fields 33 and 34, and the total comes to 52.
    QByteArray allOff;
    for (int k = 1; k <= 16; ++k)
        allOff += "0,";
    for (int k = 1; k <= 16; ++k)
        allOff += "100,";
    allOff += ",,100,100";
    for (int k = 1; k <= 16; ++k)
        allOff += ",122";
    const QString offRecord = f.t.writeFile(QStringLiteral("off.scs"), allOff + "\r\n");

    // Three ways to stop everything must behave alike: the page's button, the main window's button
    // and loading a record with no box ticked.
    const std::function<void()> stops[] = {
        [&page] { page.chameleonButton9_Click(); },
        [&f] { f.main().chameleonButton20_Click(); },
        [&page, &offRecord] { page.doload(offRecord); },
    };
    for (const auto& stop : stops) {
        page.Check[6].setValue(1);
        page.Check[11].setValue(1); // 6 stops here
        const int channel = page.slotChannel(11);
        // The marks go on after both ticks, so slot 6, which has just been stopped, is marked as
        // well.
        markIdle();
        stop();
        EXPECT_TRUE(f.ticked().empty());
        EXPECT_FALSE(f.sound().IsPlaying(channel));
        EXPECT_EQ(page.ucSlider[11].highlightstyle(), 0);
        EXPECT_TRUE(idleKeptMark(11));
        // With nothing ticked, a second stop changes nothing at all.
        markIdle();
        stop();
        EXPECT_TRUE(idleKeptMark(0));
    }
}

TEST(BwavesPage, CentredBalanceKeepsTheTwoEarsApart) {
    test::BwavesFixture f;
    f.writeTone(1, 200, 0); // left ear only
    f.writeTone(2, 0, 300); // right ear only
    frmbackbw& page = f.page();
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        page.Check[std::size_t(k)].setValue(1);
        ASSERT_EQ(page.ucSlider[std::size_t(20 + k)].value(), 122);
        const std::vector<float> mix = f.render(8820);
        // Channel 0 is the left ear and 1 the right, so k - 1 is the side that should sound and 2
        // - k the other. Measuring from frame 2205 keeps the start of the tone, and the fade of
        // tone 1 when tone 2 takes over, out of the result.
        const double heard = rms(mix, k - 1, 2205, 8820);
        const double other = rms(mix, 2 - k, 2205, 8820);
        EXPECT_GT(heard, 0.05);
        EXPECT_LT(other, heard / 100);
    }
}

TEST(BwavesPage, GroupButtonsSetOrStepEveryColumn) {
    struct Case {
        const char* name;
        // A pointer to the click method lets one table drive all eight buttons.
        void (frmbackbw::*click)();
        int offset, before, after;
    };
    // The single arrows move by 15 and stop at the ends: 100 gives 85, while 10 would give -5 and
    // stays at 1, and 250 would give 265 and stays at 255. The double arrows set a fixed value
    // whatever was there before, and to the right that is 250, not the maximum.
    const Case cases[] = {
        {"volume <<", &frmbackbw::chameleonButton1_Click, 0, 90, 1}, // 0 asked, the bottom is 1
        {"volume <", &frmbackbw::chameleonButton2_Click, 0, 10, 1},
        {"volume < ", &frmbackbw::chameleonButton2_Click, 0, 100, 85},
        {"volume >", &frmbackbw::chameleonButton3_Click, 0, 250, 255},
        {"volume >>", &frmbackbw::chameleonButton4_Click, 0, 255, 250},
        {"pan <<", &frmbackbw::chameleonButton5_Click, 20, 122, 0},
        {"pan <", &frmbackbw::chameleonButton6_Click, 20, 122, 107},
        {"pan >", &frmbackbw::chameleonButton7_Click, 20, 122, 137},
        {"pan >>", &frmbackbw::chameleonButton8_Click, 20, 255, 250},
    };
    test::BwavesFixture f;
    f.writeTone(5);
    frmbackbw& page = f.page();
    f.main().ucSlider3.setValue(100);
    f.main().ucSlider5.setValue(84); // the slot volume is then the slider's own
    page.Check[5].setValue(1);
    const int channel = page.slotChannel(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All sixteen sliders of the column start from the same value, because the buttons have to
        // move the idle slots as well as the ticked one.
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            page.ucSlider[std::size_t(c.offset + k)].setValue(c.before);
        (page.*c.click)();
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            EXPECT_EQ(page.ucSlider[std::size_t(c.offset + k)].value(), c.after);
        // The ticked slot must also have passed the new value on to its playing channel.
        EXPECT_EQ(c.offset == 0 ? f.sound().GetVolume(channel) : f.sound().GetPan(channel), c.after);
    }
    // Only slot 5 sounds after all that.
    EXPECT_EQ(f.sounding(), std::vector<int>{5});
}

TEST(BwavesPage, MirrorsCopyToTheMainWindowAndGroupAndMasterResendTheVolume) {
    test::BwavesFixture f;
    f.writeTone(4);
    frmbackbw& page = f.page();
    page.ucSlider[4].setValue(200);
    page.Check[4].setValue(1);
    const int channel = page.slotChannel(4);
    f.main().ucSlider3.setValue(100);

    page.maxvol.setValue(42);
    EXPECT_EQ(f.main().ucSlider5.value(), 42);
    // By the proportion that the VolumeRule rows follow, 200 * 42 * 100 / 8400 is 100; the masters
    // 60 and 90 below then give 60 and 90.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(200, 42, 100));
    page.ucSlider20.setValue(60);
    EXPECT_EQ(f.main().ucSlider3.value(), 60);
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(200, 42, 60));
    // Here the change runs the other way, from the main window to the page's mirror.
    f.main().ucSlider3.setValue(90);
    EXPECT_EQ(page.ucSlider20.value(), 90);
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(200, 42, 90));

    // The other mirrors write back and leave the tone alone.
    f.sound().SetVolume(channel, 7);
    // The channel was just set to 7 by hand, a volume that the sliders would not give. It survives
    // to the end only if none of these four mirrors sends the volume again.
    page.ucSlider41.setValue(33);
    page.ucSlider19.setValue(44);
    page.hscroll51.setValue(55);
    page.ucSlider40.setValue(4000);
    EXPECT_EQ(f.main().ucSlider2.value(), 33);
    EXPECT_EQ(f.main().ucSlider1.value(), 44);
    EXPECT_EQ(f.main().ucSlider4.value(), 55);
    EXPECT_EQ(f.main().hscroll2.value(), 4000);
    EXPECT_EQ(f.sound().GetVolume(channel), 7);
}

TEST(BwavesPage, NavigationBar) {
    test::BwavesFixture f;
    frmbackbw& page = f.page();
    Forms forms(f.t.program());
    // The table holds references to the buttons and windows themselves, so all of the forms have
    // to be fetched before the loop starts.
    const struct {
        chameleonButton& button;
        const char* caption;
        QWidget& shown;
    } tabs[] = {{page.chameleonButton16, "Back", forms.frmback()},
                {page.chameleonButton22, "Back2", forms.frmback2()},
                {page.chameleonButton10, "Rand", forms.frmrandommain()},
                {page.chameleonButton17, "Main", f.main()}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.caption);
        EXPECT_EQ(tab.button.Caption(), tab.caption);
        // Each tab hides the Bwaves page, so it has to be opened again from the main window before
        // the next one is tried.
        f.main().xpbs22_Click();
        ASSERT_TRUE(page.isVisible());
        tab.button.onClick();
        EXPECT_TRUE(tab.shown.isVisible());
        EXPECT_FALSE(page.isVisible());
    }
}
