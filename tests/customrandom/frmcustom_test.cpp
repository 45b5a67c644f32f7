// The custom random page: its trigger, slot volumes and mirrors, choosing a
// slot's sound, the label's preview and rename, and the bulk buttons.
#include "customrandomfixture.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ovalis;
using ovalis::test::CustomRandom;

// Pins how slot numbers map onto the control arrays, because the arrays have gaps. A wrong offset
// in slotLabel, volumeSlider or frequencySlider would send every later test to another slot's
// controls.
TEST_F(CustomRandom, SlotsStartEmptyAndSilent) {
    EXPECT_EQ(page.slotLabel(1).Caption(), "Not Set");
    EXPECT_EQ(page.Label[21].Caption(), "Not Set"); // slot 14
    // Label[20] is hidden and belongs to no slot. It falls between the labels of slots 13 and 14,
    // so from slot 14 on the label number is the slot number plus 7 instead of plus 6.
    EXPECT_EQ(page.Label[20].Caption(), "Label7");
    EXPECT_FALSE(page.Label[20].isVisibleTo(&page));
    // The volume sliders lie in three separate runs of the array, for slots 1 to 18, 19 to 23 and
    // 24 to 28. These are the two ends of each run.
    for (int k : {1, 18, 19, 23, 24, 28}) {
        EXPECT_EQ(page.volumeSlider(k).value(), 220) << k;
        EXPECT_EQ(page.frequencySlider(k).value(), 0) << k;
    }
    // Addresses are compared, not values: all volume sliders start at 220, so equal values would
    // not show that the right control was found.
    EXPECT_EQ(&page.volumeSlider(19), &page.ucSlider[35]);
    EXPECT_EQ(&page.volumeSlider(24), &page.ucSlider[42]);
    EXPECT_EQ(&page.frequencySlider(15), &page.ucSlider[47]);
    EXPECT_TRUE(page.Timer2.Enabled());
    EXPECT_EQ(page.Timer2.Interval(), 500);
    EXPECT_FALSE(page.chameleonButton24.isVisibleTo(&page));
}

// Each row scripts the random draws of one tick and checks how many of them the tick used. It
// takes one draw for the slot, a second for the frequency if the slot is 1 to 28, and two more,
// pan and volume, if the sound fires.
TEST_F(CustomRandom, TickTable) {
    // The first and last slots of both columns get a sound. Slot 2 stays empty and slot 3 keeps
    // its starting frequency of 0, and rows below rely on both.
    for (int k : {1, 14, 15, 28})
        fill(k);
    main.ucSlider3.setValue(100);
    main.ucSlider1.setValue(100);
    page.frequencySlider(1).setValue(255);
    page.frequencySlider(14).setValue(255);
    page.frequencySlider(15).setValue(1);
    page.frequencySlider(2).setValue(255); // an empty slot
    struct Case {
        const char* name;
        std::vector<float> draws;
        std::size_t drawsUsed;
        int slot; // 0: nothing fires
        const char* column;
    };
    // A slot fires when its frequency draw x, 0 to 254, is below its slider value F. So F 1 fires
    // on x 0 but not on x 1, F 255 fires even on x 254, and F 0 has no x below it. Rows that stop
    // early carry a spare 0.5 that has to stay unused.
    const Case cases[] = {
        {"a draw of 0", {slotDraw(0), 0.5f}, 1, 0, ""},
        {"a draw of 29", {slotDraw(29), 0.5f}, 1, 0, ""},
        {"a draw of 41", {slotDraw(41), 0.5f}, 1, 0, ""},
        {"F 0 never fires", {slotDraw(3), of255(0), 0.5f}, 2, 0, ""},
        {"F 1 not on x 1", {slotDraw(15), of255(1), 0.5f}, 2, 0, ""},
        {"F 1 on x 0", {slotDraw(15), of255(0), of255(40), 0.5f}, 4, 15, "Custom - column 2"},
        {"F 255 on x 254", {slotDraw(1), of255(254), of255(40), 0.5f}, 4, 1, "Custom - column 1"},
        {"slot 14", {slotDraw(14), of255(3), of255(40), 0.5f}, 4, 14, "Custom - column 1"},
        {"an empty slot", {slotDraw(2), of255(3), of255(40), 0.5f}, 4, 2, "Custom - column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = listed();
        std::vector<int> channels;
        // Channels are noted for all slots, so that a tick which should do nothing is also seen
        // not to start, stop or replace a play in some other slot.
        for (int k = 1; k <= frmcustom::kSlots; ++k)
            channels.push_back(page.slotChannel(k));
        t.random().script({});
        for (float d : c.draws)
            t.random().script({d});
        page.Timer2_Timer();
        // The draws used are those scripted less those left, which works because successive script
        // calls queue up. A row of two draws with one left has used 1.
        EXPECT_EQ(c.draws.size() - t.random().scriptedLeft(), c.drawsUsed);
        // Draws left over would be taken by the next row's tick as its slot draw, so they are used
        // up here.
        while (t.random().scriptedLeft() > 0)
            t.random().Rnd();
        if (c.slot == 0) {
            EXPECT_EQ(listed(), before);
            for (int k = 1; k <= frmcustom::kSlots; ++k)
                EXPECT_EQ(page.slotChannel(k), channels[std::size_t(k - 1)]);
            continue;
        }
        // A trigger adds exactly one line to the list window, with the slot's caption in list1 and
        // its column in List2 at the same index.
        ASSERT_EQ(listed(), before + 1);
        Frmsoundindent& list = f.Frmsoundindent();
        EXPECT_EQ(list.list1.List(listed() - 1), page.slotLabel(c.slot).Caption());
        EXPECT_EQ(list.List2.List(listed() - 1), c.column);
        // An empty slot that is drawn is still listed, under its caption "Not Set", but no channel
        // is opened and slotChannel stays -1.
        if (c.slot == 2) {
            EXPECT_EQ(page.slotChannel(2), -1);
            EXPECT_EQ(list.list1.List(listed() - 1), "Not Set");
        } else {
            EXPECT_TRUE(sound.IsPlaying(page.slotChannel(c.slot)));
            // The scripted pan draw is 40.5 / 255, which times 255 and cut to a whole number gives
            // 40.
            EXPECT_EQ(sound.GetPan(page.slotChannel(c.slot)), 40);
        }
    }
}

// The volume of a triggered play is R x 100 / 6, scaled by the group and master percentages, where
// R is a whole number drawn from 0 up to the slot slider divided by 14. With R 3 and both at 100
// that is 50.
TEST_F(CustomRandom, TriggerVolumeTable) {
    struct Case {
        int slider, group, master, share, volume;
    };
    // The rows at 75 and 20 land on exact halves and fix the rounding, which goes to the even
    // neighbour: R 1 gives 2.5 and plays at 2, R 3 gives 7.5 and plays at 8, R 5 gives 12.5 and
    // plays at 12. In the last row 14 / 14 leaves 0 as the drawn share, so the play is silent.
    const Case cases[] = {
        {220, 100, 100, 3, 50}, {220, 100, 100, 9, 150}, {255, 100, 100, 18, 255}, // 300 asked, clamped
        {220, 75, 20, 1, 2},    {220, 75, 20, 3, 8},     {220, 75, 20, 5, 12},     {14, 100, 100, 0, 0},
    };
    fill(3);
    page.frequencySlider(3).setValue(255);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.slider << "/" << c.group << "/" << c.master << " R " << c.share);
        main.ucSlider3.setValue(c.master);
        main.ucSlider1.setValue(c.group);
        page.volumeSlider(3).setValue(c.slider);
        // The page's maxvol has to have followed the main window's slider before the tick,
        // otherwise a wrong volume below would not point to the formula.
        ASSERT_EQ(page.maxvol.value(), c.group);
        // Slot 3, then x 0, which is below its frequency of 255 and so fires, then the pan, then
        // the share that yields R for this row's slider.
        t.random().script({slotDraw(3), of255(0), of255(128), share(c.share, c.slider)});
        page.Timer2_Timer();
        EXPECT_EQ(sound.GetVolume(page.slotChannel(3)), c.volume);
    }
}

// Previews and slider moves use a fixed rule without a random share: slider / 0.84 x group x
// master, the last two as percentages. The test follows one playing slot through changes of each
// of the three.
TEST_F(CustomRandom, VolumeHandlerPreviewAndMasterFollowTheRule) {
    // 220 / 0.84 is 261.9, rounded to 262. The function itself does not clamp, so its result can
    // exceed 255.
    EXPECT_EQ(randomSlotVolume(220, 100, 100), 262);
    fill(5);
    fill(20);
    main.ucSlider3.setValue(50);
    main.ucSlider1.setValue(100);
    const int before = listed();
    page.slotLabel(5).onMouseDown(MouseArgs{1, 0, 0, 0});
    page.slotLabel(20).onMouseDown(MouseArgs{1, 2, 0, 0}); // shift held: still a preview
    EXPECT_EQ(listed(), before) << "a preview is not listed";
    const int five = page.slotChannel(5);
    EXPECT_TRUE(sound.IsPlaying(five));
    EXPECT_EQ(sound.GetVolume(five), 131); // 261.9 x 1/2
    page.volumeSlider(5).setValue(140);
    // Moving the slot's slider reaches the channel that is already playing: 140 / 0.84 is 166.7,
    // and half of that is 83.
    EXPECT_EQ(sound.GetVolume(five), 83);
    // The master reaches every slot once through the page's maxvol_Change.
    main.ucSlider3.setValue(20);
    // ucSlider20 is the page's mirror of the master slider.
    EXPECT_EQ(page.ucSlider20.value(), 20);
    EXPECT_EQ(sound.GetVolume(five), randomSlotVolume(140, 100, 20));
    // Slot 20 is checked as well because its slider is in a later run of the array than slot 5's,
    // and the master has to reach both.
    EXPECT_EQ(sound.GetVolume(page.slotChannel(20)), randomSlotVolume(220, 100, 20));
    // A mirror copies back and the copying ends.
    page.ucSlider41.setValue(33);
    // The mirrors work in both directions, so each change triggers the other side's handler. The
    // test would not get past the previous statement if the two kept setting each other.
    EXPECT_EQ(main.ucSlider2.value(), 33);
    page.maxvol.setValue(60);
    EXPECT_EQ(main.ucSlider1.value(), 60);
    // 166.7 x 0.6 x 0.2 is 20, so a group change made on the page also reaches the playing
    // channel.
    EXPECT_EQ(sound.GetVolume(five), randomSlotVolume(140, 60, 20));
    // A middle press does nothing.
    page.slotLabel(5).onMouseDown(MouseArgs{4, 0, 0, 0});
    // The same channel number shows that no new play was started.
    EXPECT_EQ(page.slotChannel(5), five);
}

// A right press asks for a name and puts it in the caption as typed, with its quote marks. An
// empty answer, which is also what cancelling gives, leaves the old name.
TEST_F(CustomRandom, RightPressRenames) {
    t.dialogs().answerInputBox(QStringLiteral("Owl \"hoot\""));
    page.slotLabel(7).onMouseDown(MouseArgs{2, 0, 0, 0});
    EXPECT_EQ(t.dialogs().calls()[0].prompt, "Please type a name to identify this sound.");
    EXPECT_EQ(page.slotLabel(7).Caption(), "Owl \"hoot\"");
    t.dialogs().answerInputBox(QString());
    page.slotLabel(7).onMouseDown(MouseArgs{2, 0, 0, 0});
    EXPECT_EQ(page.slotLabel(7).Caption(), "Owl \"hoot\"");
}

// Takes one slot through the three outcomes of its select button: cancelled, a file that loads and
// a file that does not. The sound is playing beforehand, so that its stopping or going on can be
// seen.
TEST_F(CustomRandom, ChoosingASound) {
    fill(4);
    main.ucSlider3.setValue(100);
    page.slotLabel(4).onMouseDown(MouseArgs{1, 0, 0, 0});
    const int playing = page.slotChannel(4);
    ASSERT_TRUE(sound.IsPlaying(playing));
    // The handle is kept so that a reload can be noticed: the same handle after a cancel means
    // that nothing was loaded again.
    const int sample = page.slotSample(4);

    // Cancelled: nothing changes, the earlier choice is not loaded again.
    t.dialogs().answerFileDialog(QString());
    page.SelectButton[4].onClick();
    EXPECT_EQ(page.slotSample(4), sample);
    EXPECT_TRUE(sound.IsPlaying(playing));
    const test::DialogCall& asked = t.dialogs().calls().back();
    EXPECT_EQ(asked.file.filter,
              "All Supported Samples (*.wav, *.mp3, *.ogg, *.wma)|*.wav;*.ogg;*.mp3;*.wma");
    EXPECT_EQ(QFileInfo(asked.file.initDir).fileName(), "random sounds");

    // A new file: the last play stops, the name is cut at the first dot and
    // the path is stored in the records' form.
    const QString storm = writeTone(QStringLiteral("soundbanks/random sounds/rain.storm.wav"));
    t.dialogs().answerFileDialog(storm);
    page.SelectButton[4].onClick();
    // The slot has a new sample and the old play has ended, so the slot never sounds with a file
    // its label no longer names.
    EXPECT_NE(page.slotSample(4), sample);
    EXPECT_FALSE(sound.IsPlaying(playing));
    EXPECT_EQ(page.slotLabel(4).Caption(), "rain");
    EXPECT_EQ(page.slotPath(4), t.program().storedSoundPath(storm));

    // A file that is no sound: name and path taken, one message.
    const QString bad = t.writeFile(QStringLiteral("soundbanks/random sounds/notes.txt.wav"), "not a sound");
    // Clearing the recorded calls lets the count below be exact: one file dialog and one message.
    t.dialogs().clearCalls();
    t.dialogs().answerFileDialog(bad);
    t.dialogs().answerMsgBox(vbOK);
    page.SelectButton[4].onClick();
    // A failed load leaves sample 0 instead of the earlier sound, while the caption and path
    // already belong to the new file.
    EXPECT_EQ(page.slotSample(4), 0);
    EXPECT_EQ(page.slotLabel(4).Caption(), "notes");
    EXPECT_EQ(page.slotPath(4), t.program().storedSoundPath(bad));
    ASSERT_EQ(t.dialogs().calls().size(), 2u);
    EXPECT_EQ(t.dialogs().calls()[1].prompt, "This audio file could not be opened.");
}

// Sets all 28 slots to a repeating pattern, presses one bulk button and checks every slot. The
// single-arrow buttons step by 25 and stop at 0 and 255; the double-arrow ones jump to an end,
// which for volume is 10 at the bottom, not 0.
TEST_F(CustomRandom, BulkButtons) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and the page is passed in.
        void (*click)(frmcustom&);
        bool frequency, all;
        std::array<int, 5> after; // from 0, 1, 10, 200, 240
    };
    // Raising frequencies passes over slots at 0 unless All is down, so that slots switched off
    // stay off: 0 stays 0 with ">" but becomes 25 with All. Volumes have no such exception. For
    // "<" both frequency rows expect the same, since 0 cannot go lower.
    const Case cases[] = {
        {"volume <<", [](frmcustom& w) { w.chameleonButton9_Click(); }, false, false, {10, 10, 10, 10, 10}},
        {"volume <", [](frmcustom& w) { w.chameleonButton4_Click(); }, false, false, {0, 0, 0, 175, 215}},
        {"volume >", [](frmcustom& w) { w.chameleonButton5_Click(); }, false, false, {25, 26, 35, 225, 255}},
        {"volume >>",
         [](frmcustom& w) { w.chameleonButton18_Click(); },
         false,
         false,
         {255, 255, 255, 255, 255}},
        {"frequency <<", [](frmcustom& w) { w.chameleonButton6_Click(); }, true, false, {0, 0, 0, 0, 0}},
        {"frequency <", [](frmcustom& w) { w.chameleonButton8_Click(); }, true, false, {0, 0, 0, 175, 215}},
        {"frequency <, All",
         [](frmcustom& w) { w.chameleonButton8_Click(); },
         true,
         true,
         {0, 0, 0, 175, 215}},
        {"frequency >", [](frmcustom& w) { w.chameleonButton7_Click(); }, true, false, {0, 26, 35, 225, 255}},
        {"frequency >, All",
         [](frmcustom& w) { w.chameleonButton7_Click(); },
         true,
         true,
         {25, 26, 35, 225, 255}},
        {"frequency >>",
         [](frmcustom& w) { w.chameleonButton19_Click(); },
         true,
         false,
         {0, 255, 255, 255, 255}},
        {"frequency >>, All",
         [](frmcustom& w) { w.chameleonButton19_Click(); },
         true,
         true,
         {255, 255, 255, 255, 255}},
    };
    const int from[] = {0, 1, 10, 200, 240};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // chameleonButton11 is the All switch. It keeps its state between rows, so each row sets
        // it.
        page.chameleonButton11.setValue(c.all);
        for (int k = 1; k <= frmcustom::kSlots; ++k) {
            // Both sets of sliders get the same five values in turn, so every starting value
            // occurs in both columns.
            page.volumeSlider(k).setValue(from[(k - 1) % 5]);
            page.frequencySlider(k).setValue(from[(k - 1) % 5]);
        }
        c.click(page);
        for (int k = 1; k <= frmcustom::kSlots; ++k) {
            ucSlider& changed = c.frequency ? page.frequencySlider(k) : page.volumeSlider(k);
            // The other set has to keep its values, which catches a button wired to the wrong kind
            // of slider.
            ucSlider& other = c.frequency ? page.volumeSlider(k) : page.frequencySlider(k);
            EXPECT_EQ(changed.value(), c.after[std::size_t((k - 1) % 5)]) << k;
            EXPECT_EQ(other.value(), from[(k - 1) % 5]) << k;
        }
    }
}

TEST_F(CustomRandom, TabsAndDir) {
    // These two stay disabled on this page.
    for (chameleonButton* inert : {&page.chameleonButton3, &page.chameleonButton2})
        EXPECT_FALSE(inert->isEnabled());
    main.chameleonButton11_Click();
    page.chameleonButton22.onClick();
    EXPECT_TRUE(f.frmrandommain().isVisible());
    EXPECT_FALSE(page.isVisible());
    page.chameleonButton28_Click();
    // The click leaves "Random" in the shared program values as well as opening Form2.
    EXPECT_EQ(values(t.program()).FilePickerMode, "Random");
    EXPECT_TRUE(f.Form2().isVisible());
    page.chameleonButton57_Click();
    EXPECT_TRUE(f.Frmsoundindent().isVisible());
}

// What the page shows of the line colour: the band under the mirrors, the frames of the strip's groups and
// of the slot grid, and the two rules, each where the sibling pages have theirs and each painted.
TEST_F(CustomRandom, TheLineColourHasItsShapesAndLines) {
    ProgramValues& v = values(t.program());
    // Index 9 of the scheme is the line colour. It is set to a value unlike its neighbours, and
    // docolors then hands it to the shapes and lines.
    v.SchemeColours[9] = QString::number(RGB(200, 30, 40));
    page.docolors();
    page.show();
    // Pending events are run so that showing and layout are finished before geometry is read and
    // the page is grabbed.
    QApplication::processEvents();
    EXPECT_EQ(geometryTwips(&page.Shape10), QRect(0, 900, 10770, 45));
    EXPECT_EQ(page.Shape10.parentWidget(), &page.Picture1);
    for (Shape* shape : {&page.Shape1, &page.Shape2, &page.Shape3, &page.Shape10, &page.Shape12}) {
        EXPECT_EQ(shape->BorderColor(), RGB(200, 30, 40));
        EXPECT_TRUE(shape->isVisibleTo(&page));
    }
    // The band is a filled shape, so its background needs the line colour too; a border alone
    // would leave the middle in another colour.
    EXPECT_EQ(page.Shape10.BackColor(), RGB(200, 30, 40));
    for (Line* line : {&page.Line1, &page.Line2})
        EXPECT_EQ(line->BorderColor(), RGB(200, 30, 40));
    // Each frame holds its group whole: the strip's three and the grid's 28 slots.
    const auto holds = [](Shape& frame, std::initializer_list<QWidget*> controls) {
        // geometry() is relative to the parent widget, so the comparison means something only for
        // a frame and controls that share a parent.
        for (QWidget* c : controls)
            if (!frame.geometry().contains(c->geometry())) return false;
        return true;
    };
    EXPECT_TRUE(
        holds(page.Shape1, {&page.chameleonButton28, &page.chameleonButton27, &page.chameleonButton12}));
    EXPECT_TRUE(holds(page.Shape2, {&page.Label[42], &page.chameleonButton9, &page.chameleonButton19,
                                    &page.chameleonButton11}));
    EXPECT_TRUE(
        holds(page.Shape3, {&page.chameleonButton1, &page.chameleonButton60, &page.chameleonButton61}));
    // The top select buttons and bottom frequency sliders of both columns stand for the whole
    // grid: if these are inside the frame, the slots between them are too.
    EXPECT_TRUE(holds(page.Shape12, {&page.SelectButton[1], &page.frequencySlider(14), &page.SelectButton[15],
                                     &page.frequencySlider(28)}));
    // The band lies in the picture the page's colour fills, and shows the line colour there.
    const QImage shot = page.grab().toImage();
    // The band is a child of Picture1, so its centre is mapped to the page's coordinates before
    // the pixel is looked up in the page's image.
    const QPoint band = page.Shape10.mapTo(&page, page.Shape10.rect().center());
    EXPECT_EQ(shot.pixelColor(band), QColor(200, 30, 40));
}

// The tab captions fit their buttons whole, and the configuration buttons say which way the file goes.
TEST_F(CustomRandom, CaptionsFitAndTheFileButtonsPoint) {
    for (chameleonButton* tab : {&page.chameleonButton22, &page.chameleonButton23, &page.chameleonButton26,
                                 &page.chameleonButton10, &page.chameleonButton2, &page.chameleonButton57}) {
        SCOPED_TRACE(tab->Caption().toStdString());
        // The face's text area is the button less 3 pixels each side, and it draws a caption up to 1.5
        // points smaller rather than cut it.
        QFont smallest = tab->font();
        smallest.setPointSizeF(smallest.pointSizeF() - 1.5);
        // Measured at the smallest size the button may use; if the caption is wider than the text
        // area even then, it would be cut.
        EXPECT_LE(QFontMetrics(smallest).horizontalAdvance(tab->Caption()), tab->width() - 6);
    }
    EXPECT_EQ(page.chameleonButton27.Caption(), QStringLiteral("\u25B2")) << "load";
    EXPECT_EQ(page.chameleonButton12.Caption(), QStringLiteral("\u25BC")) << "save";
    frmbackcustom& back = f.frmbackcustom();
    // The custom background page has the same pair of buttons, and the arrows have to mean the
    // same on both pages.
    EXPECT_EQ(back.chameleonButton[40].Caption(), page.chameleonButton27.Caption());
    EXPECT_EQ(back.chameleonButton[41].Caption(), page.chameleonButton12.Caption());
}
