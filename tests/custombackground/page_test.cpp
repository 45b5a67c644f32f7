// The custom background page: slots, choosing a sound, drift, ranges, bulk
// buttons, mirrors and navigation.
#include "custombackgroundfixture.h"

#include "controls/controls.h"
#include "panels/background/frmback.h"
#include "panels/random/frmrandommain.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ovalis;
using ovalis::testing::rms;

namespace {

// libsndfile wants the container and the encoding joined in one number.
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

} // namespace

TEST(CustomBackgroundSlotVolume, RuleTakesItsHalvesInTheOrderItComputes) {
    struct Case {
        // The rows fit slot * group * master / 8400, rounded to a whole number: 255 * 50 * 50 /
        // 8400 is 75.9, sent as 76.
        int slot, group, master, sent;
    };
    const Case cases[] = {
        {255, 1, 1, 0},    {14, 6, 100, 1}, {50, 1, 84, 0}, // an exact half to the even 0
        {126, 1, 100, 2},                                   // an exact half to the even 2
        {168, 1, 75, 1},                                    // 1.5 exactly, but 1 in this order
        {255, 50, 50, 76},
    };
    // Because of the row 168, 1, 75, regrouping the factors inside slotVolume is not a neutral
    // change: rounding of the intermediate results decides between 1 and 2.
    for (const Case& c : cases)
        EXPECT_EQ(slotVolume(c.slot, c.group, c.master), c.sent)
            << c.slot << "/" << c.group << "/" << c.master;
}

TEST(CustomBackgroundPage, StartsWithEverySlotEmptyAndOff) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // The control arrays are shared between purposes by offset. For slot k the volume is
    // ucSlider[k], the pan ucSlider[20 + k], the drift speed ucSlider[41 + k] and the "..." button
    // chameleonButton[21 + k]. The low bound sits at the odd index 2k - 1 of Text and VScroll, the
    // high bound at the even index 2k.
    for (int k = 1; k <= 17; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(page.Check[std::size_t(k)].Caption(), "Not Set");
        EXPECT_EQ(page.Check[std::size_t(k)].Value(), 0);
        EXPECT_EQ(page.ucSlider[std::size_t(20 + k)].value(), 122);
        EXPECT_EQ(page.ucSlider[std::size_t(41 + k)].value(), 500);
        // The interval is (1000 - speed) * 5, so the starting speed 500 gives 2500.
        EXPECT_EQ(page.Timer[std::size_t(k)].Interval(), 2500);
        EXPECT_FALSE(page.Timer[std::size_t(k)].Enabled());
        EXPECT_EQ(page.Text[std::size_t(2 * k - 1)].Text(), "0");
        EXPECT_EQ(page.Text[std::size_t(2 * k)].Text(), "250");
        // Spinners run upside down: the box shows 250 minus the spinner's value, so 250 here is a
        // low bound of 0.
        EXPECT_EQ(page.VScroll[std::size_t(2 * k - 1)].Value(), 250);
        EXPECT_EQ(page.VScroll[std::size_t(2 * k)].Value(), 0);
        EXPECT_EQ(page.VScroll[std::size_t(2 * k - 1)].Min(), 0);
        // 0 stands for a slot with no sample loaded.
        EXPECT_EQ(page.SlotSample[std::size_t(k)], 0);
        EXPECT_TRUE(page.SlotPath[std::size_t(k)].isEmpty());
        EXPECT_EQ(page.chameleonButton[std::size_t(21 + k)].Caption(), "...");
    }
    // Index 59 is the speed of slot 18, which keeps the slider's default range of 0 to 100 and so
    // starts at 100, not at 500.
    EXPECT_EQ(page.ucSlider[59].value(), 100);
    EXPECT_FALSE(page.chameleonButton[10].isEnabled()); // "Cust B"
}

TEST(CustomBackgroundPage, ASlotPlaysLoopedAtItsPanAndTheRuleVolumeAndStops) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(3, f.writeTone(f.programFile("soundbanks/background sounds/rain.wav")));
    page.maxvol.setValue(60);
    // With the master at 100 from the fixture, 140 * 60 * 100 / 8400 gives the channel volume 100
    // expected below.
    page.ucSlider[3].setValue(140);
    page.ucSlider[23].setValue(40);

    // Ticking the box by code runs its click handler before setValue returns, so SlotChannel is
    // already filled on the next line.
    page.Check[3].setValue(1);
    const int channel = page.SlotChannel[3];
    EXPECT_TRUE(f.sound().IsPlaying(channel));
    EXPECT_EQ(f.sound().GetVolume(channel), 100);
    EXPECT_EQ(f.sound().GetPan(channel), 40);
    EXPECT_EQ(f.sound().GetLoopMode(channel), int(FSOUND_LOOP_NORMAL));
    EXPECT_EQ(page.ucSlider[3].highlightstyle(), 1);
    EXPECT_EQ(page.ucSlider[23].highlightstyle(), 3);
    EXPECT_EQ(page.ucSlider[44].highlightstyle(), 1);
    EXPECT_TRUE(page.Timer[3].Enabled());
    // Three times the 0.1 s file: still sounding at the end, so it loops.
    EXPECT_GT(rms(f.render(13230), 0, 11025, 13230), 0.01);

    // Pan and volume moves act on the channel that is playing; they do not restart it.
    page.ucSlider[23].setValue(255);
    EXPECT_EQ(f.sound().GetPan(channel), 255);
    page.ucSlider[3].setValue(0);
    EXPECT_EQ(f.sound().GetVolume(channel), 0);
    EXPECT_TRUE(f.sound().IsPlaying(channel)); // silent, still on

    page.Check[3].setValue(0);
    EXPECT_FALSE(f.sound().IsPlaying(channel));
    EXPECT_FALSE(page.Timer[3].Enabled());
    EXPECT_EQ(page.ucSlider[23].highlightstyle(), 0);
    // The channel number outlives the sound, so it does not tell whether a slot is on; ask
    // IsPlaying for that.
    EXPECT_EQ(page.SlotChannel[3], channel); // kept
    page.Check[3].setValue(1);
    EXPECT_NE(page.SlotChannel[3], channel); // a new play from the start
}

TEST(CustomBackgroundPage, ASlotWithoutASampleRunsItsDriftInSilence) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    page.Check[5].setValue(1); // no dialog, no message: the script would fail
    EXPECT_EQ(page.ucSlider[5].highlightstyle(), 1);
    EXPECT_TRUE(page.Timer[5].Enabled());
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    page.ucSlider[5].setValue(50);
    // Calls the tick directly, so the test does not wait for the 2500 ms interval. One tick moves
    // the volume by one step, here 50 to 51.
    page.Timer_Timer(5);
    EXPECT_EQ(page.ucSlider[5].value(), 51);
    page.Check[5].setValue(0);
    EXPECT_TRUE(f.t.dialogs().calls().empty());
}

TEST(CustomBackgroundChooser, AFileFromAnywhereIsLoadedNamedAndStored) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // A stored path inside the program folder is cut down to the part after that folder and
    // written with backslashes, including the leading one. A path outside is kept unchanged.
    struct Case {
        QString file;
        QString caption;
        QString stored;
    };
    // Two dots in the name: the caption ends at the first, so "light rain.night.wav" shows as
    // "light rain".
    const QString inside = f.writeTone(f.programFile("soundbanks/background sounds/light rain.night.wav"));
    const QString outside = f.writeTone(f.homeFile("waves.ogg"), 440, kOgg);
    const Case cases[] = {
        {inside, "light rain", "\\soundbanks\\background sounds\\light rain.night.wav"},
        {outside, "waves", outside}, // outside the program folder: whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Both files go into slot 1, so the second round also shows a loaded slot taking a new
        // file.
        f.choose(1, c.file);
        EXPECT_EQ(page.Check[1].Caption(), c.caption);
        EXPECT_EQ(page.SlotPath[1], c.stored);
        EXPECT_NE(page.SlotSample[1], 0);
        // fromStoredPath must undo the shortening, or a stored slot could not find its file again.
        EXPECT_EQ(f.t.program().fromStoredPath(page.SlotPath[1]), c.file);
    }
    // The first recorded call is the dialog for the inside file. Its filter and start folder are
    // part of what the page promises.
    const test::DialogCall& call = f.t.dialogs().calls().at(0);
    EXPECT_EQ(call.kind, test::DialogCall::Kind::OpenFile);
    EXPECT_EQ(call.file.filter, "All Supported Samples (*.wav, *.mp3, *.ogg, *.wma)|*.wav;*.ogg;*.mp3;*.wma");
    EXPECT_EQ(call.file.initDir, f.t.program().path("soundbanks/background sounds"));

    // The file from outside plays.
    page.Check[1].setValue(1);
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[1]));
    EXPECT_GT(rms(f.render(4410), 0, 0, 4410), 0.01);
}

TEST(CustomBackgroundChooser, ATakenFileSwitchesThePlayingSlotOffAndOnlyThatSlot) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(2, f.writeTone(f.homeFile("a.wav")));
    f.choose(6, f.writeTone(f.homeFile("b.wav"), 660));
    page.Check[2].setValue(1);
    page.Check[6].setValue(1);
    // Both numbers are saved before the new file is taken, since the page overwrites the sample
    // and the old channel must be checked afterwards.
    const int first = page.SlotSample[2];
    const int playing = page.SlotChannel[2];

    f.choose(2, f.writeTone(f.homeFile("c.wav"), 880));
    // The slot is left off after the change; the new sound waits until the box is ticked again.
    EXPECT_EQ(page.Check[2].Value(), 0);
    EXPECT_FALSE(f.sound().IsPlaying(playing));
    EXPECT_NE(page.SlotSample[2], first);
    EXPECT_EQ(page.Check[2].Caption(), "c");
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[6])); // the other slot plays on
}

TEST(CustomBackgroundChooser, CancelOrAnUnusableNameChangesNothing) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    const QString file = f.writeTone(f.homeFile("a.wav"));
    // A folder with a sound file's name: it exists, but must not pass as a file.
    QDir().mkpath(f.homeFile("folder.wav"));
    f.writeTone(f.homeFile(".hidden.wav"));
    f.choose(4, file);
    page.Check[4].setValue(1);
    // Comparing with this same channel number shows that the sound was never interrupted, not
    // merely that something is playing again.
    const int channel = page.SlotChannel[4];
    const int sample = page.SlotSample[4];

    // The null string stands for a cancelled dialog. The other three name something that
    // FileExists turns down, and that check comes before the slot is touched.
    for (const QString& answer :
         {QString(), f.homeFile("missing.wav"), f.homeFile("folder.wav"), f.homeFile(".hidden.wav")}) {
        SCOPED_TRACE(answer.toStdString());
        f.choose(4, answer);
        EXPECT_EQ(page.Check[4].Value(), 1);
        EXPECT_TRUE(f.sound().IsPlaying(channel)); // still heard
        EXPECT_EQ(page.SlotSample[4], sample);
        EXPECT_EQ(page.SlotPath[4], file);
        EXPECT_EQ(page.Check[4].Caption(), "a");
    }
}

TEST(CustomBackgroundChooser, AFileThatCannotBeDecodedSaysSoOnceAndLeavesTheSlotOff) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(7, f.writeTone(f.homeFile("a.wav")));
    page.Check[7].setValue(1);
    // The file exists and is visible, so it passes the existence check and fails only when it is
    // decoded.
    QFile wma(f.homeFile("song.wma"));
    ASSERT_TRUE(wma.open(QIODevice::WriteOnly));
    wma.write("not audio that can be decoded here");
    wma.close();

    // Both answers are queued before the click, because the file dialog and the message box open
    // one after the other inside it.
    f.t.dialogs().answerFileDialog(wma.fileName());
    f.t.dialogs().answerMsgBox(vbOK);
    page.chameleonButton_Click(28);
    const auto& calls = f.t.dialogs().calls();
    // The three calls are the file dialog for a.wav, the one for song.wma and the message box, so
    // index 2 is the message.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].prompt, "This audio file could not be opened..");
    EXPECT_EQ(calls[2].style, int(vbOKOnly));
    EXPECT_EQ(calls[2].title, "Sonmiraovalis6.0");
    EXPECT_EQ(page.Check[7].Value(), 0);
    // The slot has already moved to the new file when decoding fails: name and path are the new
    // ones, the sample is 0 and the old sound is gone. This differs from a cancel, which keeps all
    // of them.
    EXPECT_EQ(page.Check[7].Caption(), "song");
    EXPECT_EQ(page.SlotPath[7], wma.fileName());
    EXPECT_EQ(page.SlotSample[7], 0);
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
}

TEST(CustomBackgroundChooser, APathWithALineBreakIsRefused) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    const QString odd = f.writeTone(f.homeFile("two\nlines.wav"));
    f.t.dialogs().answerFileDialog(odd);
    f.t.dialogs().answerMsgBox(vbOK);
    // Button 22 belongs to slot 1, by 21 + k.
    page.chameleonButton_Click(22);
    EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This audio file could not be opened..");
    // Here the refusal comes before anything is stored, unlike a file that fails to decode, whose
    // name stays on the slot.
    EXPECT_EQ(page.Check[1].Caption(), "Not Set");
    EXPECT_TRUE(page.SlotPath[1].isEmpty());
    EXPECT_EQ(page.SlotSample[1], 0);
}

TEST(CustomBackgroundFileExists, PlainVisibleFilesWildcardsAndFolders) {
    test::CustomBackgroundFixture f;
    const QString folder = f.home.path();
    f.writeTone(f.homeFile("Rain [1].wav"));
    f.writeTone(f.homeFile(".hidden.wav"));
    QDir().mkpath(f.homeFile("sub"));
    QDir().mkpath(f.homeFile("empty"));
    f.writeTone(f.homeFile("only hidden/.x.wav"));
    // A trailing slash asks whether the folder holds at least one visible plain file; without it
    // the folder's own name does not count. The pattern "Rain ?1?.wav" matches because each ?
    // stands for one character, here the two brackets.
    const std::pair<QString, bool> cases[] = {
        {"", false},
        {folder + "/Rain [1].wav", true},
        {folder + "/rain [1].WAV", true}, // names without regard to case
        {folder + "\\Rain [1].wav", true},
        {folder + "/Rain ?1?.wav", true},
        {folder + "/*.wav", true},
        {folder + "/*.ogg", false},
        {folder + "/R[a]in*", false}, // brackets are plain characters
        {folder + "/.hidden.wav", false},
        {folder + "/sub", false}, // a folder
        {folder + "/", true},     // a folder with a plain file
        {folder + "/empty/", false},
        {folder + "/only hidden/", false},
        {folder + "/gone/", false},
        {folder + "/gone.wav", false},
    };
    for (const auto& [name, exists] : cases)
        EXPECT_EQ(frmbackcustom::FileExists(name), exists) << name.toStdString();
}

TEST(CustomBackgroundDrift, TicksUnderAScriptedGenerator) {
    // Each case: the slot, its range as spinner values, the volume at the
    // start, the numbers the generator gives, and the volume and target
    // after each tick.
    struct Case {
        // Printed with a failure through SCOPED_TRACE, and also says which rule the row is there
        // for.
        const char* what;
        int slot;
        // Spinner values, so upside down: low 250 and high 0 mean a drift range of 0 to 250, and
        // 160 for both pins it to 90.
        int lowSpinner, highSpinner;
        int start;
        qint16 target; // before the first tick
        std::vector<float> draws;
        // First row: target 0 is replaced by 125 and 123 steps to 124. The next tick reaches 125
        // and draws 0.4 of 0 to 250, which is 100; the third steps down to 124. Slot 4 tests for
        // arrival before it steps, so its draw comes one tick later.
        std::vector<std::pair<int, int>> ticks; // volume, target
    };
    const Case cases[] = {
        {"the first target is 125 and arrival draws the next",
         1,
         250,
         0,
         123,
         0,
         {0.4f},
         {{124, 125}, {125, 100}, {124, 100}}},
        {"slot 4 draws a tick after it arrives",
         4,
         250,
         0,
         123,
         0,
         {0.4f},
         {{124, 125}, {125, 125}, {124, 100}}},
        {"a drawn 0 becomes 125 at the next tick", 2, 250, 0, 41, 40, {0.0f}, {{40, 0}, {41, 125}}},
        {"slot 4 takes one step toward a drawn 0 first", 4, 250, 0, 40, 40, {0.0f}, {{39, 0}, {40, 125}}},
        {"both bounds 0: the volume settles at 125", 1, 250, 250, 125, 0, {}, {{125, 0}, {125, 0}, {125, 0}}},
        {"both bounds 0 on slot 4: 124 and 125 by turns",
         4,
         250,
         250,
         125,
         0,
         {},
         {{124, 0}, {125, 125}, {124, 0}, {125, 125}}},
        {"bounds equal at 90: there it stays", 9, 160, 160, 91, 90, {}, {{90, 90}, {90, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh program for each case, so no scripted number or slot state carries over.
        test::CustomBackgroundFixture f;
        frmbackcustom& page = f.page();
        const std::size_t k = std::size_t(c.slot);
        page.VScroll[2 * k].setValue(c.highSpinner);
        page.VScroll[2 * k - 1].setValue(c.lowSpinner);
        page.DriftTarget[k] = c.target; // the range set-up drew: start where the case says
        page.ucSlider[k].setValue(c.start);
        // Queued after the spinners are set, because a range change draws a target too and would
        // use up these numbers.
        for (float r : c.draws)
            f.t.random().script({r});
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            page.Timer_Timer(c.slot);
            EXPECT_EQ(page.ucSlider[k].value(), c.ticks[i].first) << "tick " << i + 1;
            EXPECT_EQ(page.DriftTarget[k], c.ticks[i].second) << "tick " << i + 1;
        }
        // A number left over would mean that a tick which should have drawn did not.
        EXPECT_EQ(f.t.random().scriptedLeft(), 0u);
    }
}

TEST(CustomBackgroundDrift, SpeedSetsTheIntervalAndNeverStartsATimer) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // Speed 0 is the exception to (1000 - speed) * 5: it gives 0, which halts the timer, not 5000.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4995}, {500, 2500}, {999, 5}};
    for (const auto& [speed, interval] : cases) {
        // Index 45 is the speed of slot 4, by 41 + k.
        page.ucSlider[45].setValue(speed);
        EXPECT_EQ(page.Timer[4].Interval(), interval) << speed;
        EXPECT_FALSE(page.Timer[4].Enabled()) << speed; // the slot is off
    }
    page.Check[4].setValue(1);
    page.ucSlider[45].setValue(0);
    // Enabled follows the box and the interval follows the speed. Keeping them apart lets the
    // ticks resume when the speed leaves 0, without touching the box.
    EXPECT_TRUE(page.Timer[4].Enabled());
    EXPECT_FALSE(page.Timer[4].running()); // speed 0 stops the ticks
    page.ucSlider[45].setValue(800);
    EXPECT_TRUE(page.Timer[4].running());
}

TEST(CustomBackgroundRanges, SpinnersShow250MinusTheirValueCappedAndInOrder) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    page.VScroll[3].setValue(245);
    EXPECT_EQ(page.Text[3].Text(), "5");
    page.VScroll[5].setValue(300); // past the bottom: pulled back
    // The spinner's own limit lies beyond 250, so 300 is taken at first; the change handler then
    // sets 250, which runs it again.
    EXPECT_EQ(page.VScroll[5].Value(), 250);
    EXPECT_EQ(page.Text[5].Text(), "0");
    page.VScroll[8].setValue(150); // slot 4: high 100
    // Lowering the spinner raises the bound: 250 - 100 asks for a low of 150. The high is 100, so
    // the spinner goes back to 150, and neither bound crosses the other.
    page.VScroll[7].setValue(100); // low 150 asked: stops at the high
    EXPECT_EQ(page.VScroll[7].Value(), 150);
    EXPECT_EQ(page.Text[7].Text(), "100");
    page.VScroll[8].setValue(200); // high 50 asked: stops at the low
    EXPECT_EQ(page.VScroll[8].Value(), 150);
    EXPECT_EQ(page.Text[8].Text(), "100");
    // Every change draws the slot's target from what the boxes show.
    f.t.random().script({0.5f});
    // 250 - 50 makes the range 0 to 200, and the scripted 0.5 lands halfway at 100.
    page.VScroll[10].setValue(50); // slot 5: 0 to 200
    EXPECT_EQ(page.DriftTarget[5], 100);
    // The spinner refuses what lies outside its own limits.
    EXPECT_THROW(page.VScroll[9].setValue(-1), ControlError);
    EXPECT_EQ(page.VScroll[9].Value(), 250);
}

TEST(CustomBackgroundRanges, RangeButtonsMoveEverySlotAndPassOverARefusal) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // Slot 1 0-250, slot 2 100-105, slot 3 240-250.
    page.VScroll[4].setValue(145);
    // The high bound was brought down to 105 first; 250 - 150 then puts the low at 100, just 5
    // below it.
    page.VScroll[3].setValue(150);
    page.VScroll[5].setValue(10);
    // Reads the number shown in a text box: odd indexes are low bounds, even ones high bounds.
    const auto shown = [&page](int n) { return page.Text[std::size_t(n)].Text().toInt(); };

    // Low bounds move by 15. Slot 2 would reach 115 and is held at its high of 105. Slot 3 would
    // need the spinner at -5, which throws, and the loop has to survive that to reach slot 17.
    page.chameleonButton42_Click(); // low "+"
    EXPECT_EQ(shown(1), 15);
    EXPECT_EQ(shown(3), 105); // not above its high
    EXPECT_EQ(shown(5), 240); // 255 would be refused: unchanged
    EXPECT_EQ(shown(33), 15); // and the slots after it still moved

    // High bounds move by 5, not 15: slot 2 goes from 105 to 110, while slot 1 is already at the
    // top and stays at 250.
    page.chameleonButton44_Click(); // high "+"
    EXPECT_EQ(shown(2), 250);
    EXPECT_EQ(shown(4), 110);
    // The first press takes slot 2 from 110 to 105, and the second is held there by the low bound.
    // Slot 1 has room for both steps, 250 to 240.
    page.chameleonButton45_Click(); // high "-"
    page.chameleonButton45_Click();
    EXPECT_EQ(shown(4), 105); // not below its low
    EXPECT_EQ(shown(2), 240);
    // Back by 15: slot 1 from 15 to 0, slot 2 from 105 to 90.
    page.chameleonButton43_Click(); // low "-"
    EXPECT_EQ(shown(1), 0);
    EXPECT_EQ(shown(3), 90);
}

TEST(CustomBackgroundButtons, BulkButtonsSetEverySlotInTurn) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    for (int k = 1; k <= 17; ++k)
        page.ucSlider[std::size_t(k)].setValue(100);
    // Close to the top, so that the step of 15 would give 265 and has to clamp to 255.
    page.ucSlider[3].setValue(250);
    page.ucSlider[18].setValue(40);
    page.chameleonButton3_Click(); // volumes ">"
    EXPECT_EQ(page.ucSlider[3].value(), 255);
    for (int k : {1, 4, 17})
        EXPECT_EQ(page.ucSlider[std::size_t(k)].value(), 115);
    EXPECT_EQ(page.ucSlider[18].value(), 40); // the hidden row stays
    // The button for the top sets 250, although a volume can reach 255.
    page.chameleonButton4_Click();
    EXPECT_EQ(page.ucSlider[9].value(), 250);
    page.chameleonButton2_Click();
    EXPECT_EQ(page.ucSlider[9].value(), 235);
    page.chameleonButton1_Click();
    EXPECT_EQ(page.ucSlider[9].value(), 0);

    // The pan row follows the same pattern as the volumes: 250 at the top, steps of 15, and 0 at
    // the bottom.
    page.chameleonButton8_Click(); // pans ">>"
    EXPECT_EQ(page.ucSlider[37].value(), 250);
    page.chameleonButton6_Click();
    EXPECT_EQ(page.ucSlider[21].value(), 235);
    page.chameleonButton5_Click();
    page.chameleonButton7_Click();
    EXPECT_EQ(page.ucSlider[30].value(), 15);

    // Unlike the volume buttons, the speed buttons do reach slot 18.
    page.chameleonButton21_Click(); // speeds ">>", the hidden one last
    EXPECT_EQ(page.ucSlider[58].value(), 999);
    EXPECT_EQ(page.Timer[17].Interval(), 5);
    EXPECT_EQ(page.ucSlider[59].value(), 100); // its top is the slider's own
    // Speeds step by 50: 999 to 949, and slot 18 from 100 to 50.
    page.chameleonButton19_Click();
    EXPECT_EQ(page.ucSlider[42].value(), 949);
    EXPECT_EQ(page.ucSlider[59].value(), 50);
    // Speed 0 gives interval 0, so this button halts the drift of the slots without unticking
    // them.
    page.chameleonButton18_Click();
    EXPECT_EQ(page.Timer[1].Interval(), 0);
    page.chameleonButton20_Click();
    EXPECT_EQ(page.ucSlider[50].value(), 50);
}

TEST(CustomBackgroundButtons, StopSwitchesOffThePlayingSlotsOnly) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(2, f.writeTone(f.homeFile("a.wav")));
    f.choose(9, f.writeTone(f.homeFile("b.wav")));
    page.Check[2].setValue(1);
    page.Check[9].setValue(1);
    // Slot 18 is ticked as well but adds no channel, which is why two are counted and why its box
    // must survive the stop.
    page.Check[18].setValue(1);
    ASSERT_EQ(f.sound().GetChannelsPlaying(), 2);
    page.chameleonButton9_Click();
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    EXPECT_EQ(page.Check[2].Value(), 0);
    EXPECT_FALSE(page.Timer[9].Enabled());
    EXPECT_EQ(page.Check[18].Value(), 1);
    // The main window's "Master Stop" reaches the page the same way.
    page.Check[2].setValue(1);
    f.main().chameleonButton20_Click();
    // Slot 2 could play again without choosing a file, because stopping unticks the box but keeps
    // the sample.
    EXPECT_EQ(page.Check[2].Value(), 0);
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
}

TEST(CustomBackgroundMirrors, GroupAndMasterReapplyTheVolumesAndReachTheMainWindow) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(1, f.writeTone(f.homeFile("a.wav")));
    page.ucSlider[1].setValue(70);
    page.Check[1].setValue(1);
    // Used for all the volume checks that follow: the sliders must act on the running channel, not
    // start a new one.
    const int channel = page.SlotChannel[1];

    page.maxvol.setValue(30);
    // 70 * 30 * 100 / 8400 is 25.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(70, 30, 100));
    // One move of the group slider must reach both the main window and the other background page.
    EXPECT_EQ(f.main().ucSlider2.value(), 30);
    EXPECT_EQ(forms(f.t.program()).frmback().maxvol.value(), 30);

    page.ucSlider20.setValue(50);
    EXPECT_EQ(f.main().ucSlider3.value(), 50);
    // The exact result is 12.5, a half, so the order of computing matters and the expected number
    // is taken from slotVolume itself.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(70, 30, 50));
    // From the main window's side as well.
    f.main().ucSlider3.setValue(80);
    EXPECT_EQ(page.ucSlider20.value(), 80);
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(70, 30, 80));

    // The remaining sliders are copies of main window controls that do not belong to the slots;
    // here a value is written on the page and read back in the main window.
    page.ucSlider41.setValue(40);
    EXPECT_EQ(f.main().ucSlider1.value(), 40);
    page.ucSlider19.setValue(45);
    EXPECT_EQ(f.main().ucSlider5.value(), 45);
    page.ucSlider40.setValue(1234);
    EXPECT_EQ(f.main().hscroll2.value(), 1234);
    page.hscroll51.setValue(33);
    EXPECT_EQ(f.main().ucSlider4.value(), 33);
}

TEST(CustomBackgroundWindow, NavigationKeysAndDragging) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // The page hides itself whenever it opens another window, so the main window's button has to
    // bring it back before the next step.
    f.main().xpbs200_Click();
    EXPECT_TRUE(page.isVisible());
    page.chameleonButton16_Click();
    EXPECT_TRUE(forms(f.t.program()).frmback().isVisible());
    EXPECT_FALSE(page.isVisible());
    f.main().xpbs200_Click();
    page.chameleonButton12_Click();
    EXPECT_TRUE(forms(f.t.program()).frmback2().isVisible());
    f.main().xpbs200_Click();
    page.chameleonButton14_Click();
    EXPECT_TRUE(forms(f.t.program()).frmrandommain().isVisible());
    f.main().xpbs200_Click();

    // Every key-down of the page and its controls goes to the hotkeys.
    std::vector<int> keys;
    f.t.program().setKeyDownHandler([&keys](int code, int) { keys.push_back(code); });
    // The key goes to a slider on the page, not to the page itself, so this covers keys pressed
    // while a child control has the focus.
    page.ucSlider[3].setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&page.ucSlider[3], &press);
    // F5 arrives as 116, its Windows virtual key code, not as Qt's own key value. One entry shows
    // that the press is reported once, although both the slider and the page could see it.
    EXPECT_EQ(keys, std::vector<int>{116});

    page.Move(300, 300);
    page.Form_MouseDown({1, 0, 300, 300});
    // The pointer travels 300 across and 150 down, so the page goes from 300, 300 to 600, 450.
    page.Form_MouseMove({1, 0, 600, 450});
    EXPECT_EQ(page.Left(), 600);
    // The main window is moved along with the page, so the "Main" button later opens it at the
    // same place.
    EXPECT_EQ(f.main().Top(), 450);
    page.chameleonButton17_Click(); // "Main"
    EXPECT_TRUE(f.main().isVisible());
    EXPECT_EQ(f.main().Left(), 600);
    EXPECT_FALSE(page.isVisible());
}

TEST(CustomBackgroundPage, TheNewUserPicksAnOggFromHomeAndHearsItDrift) {
    test::CustomBackgroundFixture f;
    f.main().xpbs200_Click();
    frmbackcustom& page = f.page();
    f.choose(1, f.writeTone(f.homeFile("My Sea.ogg"), 440, kOgg));
    EXPECT_EQ(page.Check[1].Caption(), "My Sea");
    // Clicked through the Qt base class, as a user would, so this also checks that Qt's click
    // reaches the slot's own handler.
    QCheckBox& box = page.Check[1];
    box.click();
    EXPECT_EQ(page.Check[1].Value(), 1);
    EXPECT_GT(rms(f.render(13230), 0, 11025, 13230), 0.01); // loops

    const int channel = page.SlotChannel[1];
    page.ucSlider[21].setValue(200);
    EXPECT_EQ(f.sound().GetPan(channel), 200);
    page.ucSlider[42].setValue(900);
    // (1000 - 900) * 5 is 500.
    EXPECT_EQ(page.Timer[1].Interval(), 500);
    const int before = f.sound().GetVolume(channel);
    page.ucSlider[1].setValue(10);
    // The tick must go the whole way: it moves the slider from 10 to 11, and the slider's change
    // then sets the volume of the playing channel.
    page.Timer_Timer(1);
    EXPECT_EQ(page.ucSlider[1].value(), 11);
    EXPECT_NE(f.sound().GetVolume(channel), before);
    // The 100 is the master volume, set by the fixture when it starts the program.
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(11, page.maxvol.value(), 100));
}
