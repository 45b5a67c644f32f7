// The random bank page: its bank table, navigation, stop, bulk buttons and
// colours.
#include "randomfixture.h"

#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"

#include <QApplication>
#include <QKeyEvent>

using namespace ovalis;
using namespace ovalis::test;

// Adds nothing to the fixture. gtest builds a new fixture object for each test, so slider values
// set in one test do not reach the next.
class Page : public RandomBanks {};

TEST_F(Page, EachBankCarriesItsTableAndStartsSilent) {
    const struct {
        int bank;
        const char* first;
        const char* last;
        const char* file;
        const char* tip;
    } cases[] = {
        {1, "Barn owl 1", "Skylark", "bin/101.raz", "Birds"},
        {2, "Bumble bee 1", "Tree frog 2", "bin/51.raz", "Insects and Frogs"},
        {3, "Cow moo 1", "Geese 3", "bin/151.raz", "Animals"},
        {4, "Thunder rumble 1", "Large wave", "bin/201.raz", "Weather"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        frmrandommain& page = bank(c.bank);
        EXPECT_EQ(page.formName(), randomBankTable(c.bank).formName);
        EXPECT_EQ(page.slotLabel(1).Caption(), c.first);
        EXPECT_EQ(page.slotLabel(28).Caption(), c.last);
        // A slot number is not a control index. The slider indexes checked here equal the item
        // numbers of the stored record in record_test.cpp: volume 19 is index and item 35, volume
        // 24 is 42, frequency 15 is 47.
        EXPECT_EQ(&page.slotLabel(14), &page.Label[21]);
        EXPECT_EQ(&page.volumeSlider(19), &page.ucSlider[35]);
        EXPECT_EQ(&page.volumeSlider(24), &page.ucSlider[42]);
        EXPECT_EQ(&page.frequencySlider(15), &page.ucSlider[47]);
        EXPECT_EQ(page.soundFile(1), t.folder() + u'/' + QString::fromLatin1(c.file));
        // Start values that other tests lean on: volume 220 is well above silence and frequency 0
        // keeps the slot from firing. Sample 0 and channel 0 stand for not loaded and not played.
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            EXPECT_EQ(page.volumeSlider(k).value(), 220);
            EXPECT_EQ(page.frequencySlider(k).value(), 0);
            EXPECT_EQ(page.slot(k).sample, 0);
            EXPECT_EQ(page.slot(k).channel, 0);
        }
        // Ordered by bank, so that entry n - 1 is the tab that leads to bank n. The button numbers
        // themselves do not follow that order.
        chameleonButton* tabs[] = {&page.chameleonButton10, &page.chameleonButton2, &page.chameleonButton3,
                                   &page.chameleonButton12};
        for (int n = 1; n <= 4; ++n) {
            // A page's own tab is disabled, so on bank 3 the tabs for 1, 2 and 4 are enabled.
            EXPECT_EQ(tabs[n - 1]->isEnabled(), n != c.bank);
            EXPECT_EQ(tabs[n - 1]->toolTip(), randomBankTable(n).tabTip);
        }
        EXPECT_FALSE(page.chameleonButton16.isEnabled()); // "Rand"
        EXPECT_EQ(page.chameleonButton32.toolTip().isEmpty(), c.bank == 4);
        // The trigger ticks from the start. Silence at the start comes from the frequencies being
        // 0, not from a stopped timer.
        EXPECT_TRUE(page.Timer2.running());
        EXPECT_FALSE(page.timerautorandom.Enabled());
    }
}

TEST_F(Page, TabsSwitchPagesAndMainReturns) {
    frmrandommain& three = bank(3);
    main().Move(1500, 1200);
    main().randombank3();
    EXPECT_TRUE(three.isVisible());
    // Going through onClick instead of calling a handler also tests that the button is connected.
    three.chameleonButton10.onClick(); // "1"
    EXPECT_TRUE(bank(1).isVisible());
    EXPECT_FALSE(three.isVisible());
    bank(1).chameleonButton12.onClick(); // "4"
    EXPECT_TRUE(bank(4).isVisible());
    EXPECT_FALSE(bank(1).isVisible());
    // The page moves to a place the main window has not had (it was put at 1500, 1200), so 900 and
    // 510 below can only come from the page.
    bank(4).Move(900, 510);
    bank(4).chameleonButton17_Click(); // "Main"
    EXPECT_FALSE(bank(4).isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(main().Left(), 900);
    EXPECT_EQ(main().Top(), 510);
    // Bank 2 was not shown in this test; its button opens the window all the same.
    bank(2).chameleonButton20.onClick(); // "Identify"
    EXPECT_TRUE(f().Frmsoundindent().isVisible());
}

TEST_F(Page, StopSilencesTheLatestPlaysAndTheTriggerGoesOn) {
    writeBankSounds(1);
    setMasterAndGroup(100, 100);
    frmrandommain& page = bank(1);
    page.Command1_Click(); // nothing has played: channels 0, harmless
    page.Label_Click(1);
    page.Label_Click(17);
    // A frequency other than 0 both shows that stop leaves the slider alone and lets slot 17 fire
    // below.
    page.frequencySlider(17).setValue(200);
    page.Command1_Click();
    EXPECT_EQ(sound().GetChannelsPlaying(), 0);
    EXPECT_EQ(page.frequencySlider(17).value(), 200);
    // The draws are slot, chance, pan and share of the volume. By the fixture's formulas 17.5/56
    // is slot 17, 0.0 is chance 5, which lies under frequency 200, and 0.5 is pan 130.
    t.random().script({float(17.5 / 56), 0.0f, 0.5f, 0.5f});
    page.Timer2_Timer();
    EXPECT_TRUE(sound().IsPlaying(page.slot(17).channel));
}

TEST_F(Page, BulkButtonsMoveTheirGroupOfThisBankOnly) {
    frmrandommain& page = bank(2);
    // Fills from slot 1 on and leaves the slots past the end of the list as they are, so a later
    // call with fewer values keeps the older ones.
    const auto frequencies = [&page](std::initializer_list<int> values) {
        int k = 1;
        for (int v : values)
            page.frequencySlider(k++).setValue(v);
    };
    const auto frequency = [&page](int k) { return page.frequencySlider(k).value(); };

    // "All" released: only the slots that are on move up.
    frequencies({0, 40, 200});
    // The step is 25: 40 becomes 65 and 200 becomes 225. Slots 1 and 4 stand at 0, which counts as
    // off, and stay there.
    page.chameleonButton7_Click();
    EXPECT_EQ(frequency(1), 0);
    EXPECT_EQ(frequency(2), 65);
    EXPECT_EQ(frequency(3), 225);
    EXPECT_EQ(frequency(4), 0);
    frequencies({0, 40, 200});
    // The maximum button obeys the same rule: slots 2 and 3 go to 255, while slot 1, being off, is
    // not switched on.
    page.chameleonButton19_Click();
    EXPECT_EQ(frequency(1), 0);
    EXPECT_EQ(frequency(2), 255);
    EXPECT_EQ(frequency(3), 255);

    // "All" pressed: every one.
    page.chameleonButton11.setValue(true);
    // Sets slots 1 and 2 alone. Slot 1 at 0 must now move too, and 240 + 25 = 265 would pass the
    // end of the slider.
    frequencies({0, 240});
    page.chameleonButton7_Click();
    EXPECT_EQ(frequency(1), 25);
    EXPECT_EQ(frequency(2), 255); // the slider keeps its range
    page.chameleonButton19_Click();
    for (int k = 1; k <= frmrandommain::kSlots; ++k)
        EXPECT_EQ(frequency(k), 255);
    // Steps down by 25, from the 255 just set to 230.
    page.chameleonButton8_Click();
    EXPECT_EQ(frequency(28), 230);
    page.chameleonButton6_Click();
    for (int k = 1; k <= frmrandommain::kSlots; ++k)
        EXPECT_EQ(frequency(k), 0);

    // Volumes step from their own values whatever "All" says.
    page.chameleonButton11.setValue(false);
    page.volumeSlider(1).setValue(100);
    page.volumeSlider(2).setValue(200);
    page.volumeSlider(3).setValue(10);
    // All frequencies are 0 by now and "All" is released, yet the volumes move: being off does not
    // hold a volume back. 100 and 200 lose 25, and 10 stops at 0 instead of going to -15.
    page.chameleonButton4_Click();
    EXPECT_EQ(page.volumeSlider(1).value(), 75);
    EXPECT_EQ(page.volumeSlider(2).value(), 175);
    EXPECT_EQ(page.volumeSlider(3).value(), 0);
    page.chameleonButton5_Click();
    EXPECT_EQ(page.volumeSlider(1).value(), 100);
    EXPECT_EQ(page.volumeSlider(2).value(), 200);
    page.chameleonButton18_Click();
    EXPECT_EQ(page.volumeSlider(28).value(), 255);
    page.chameleonButton9_Click();
    EXPECT_EQ(page.volumeSlider(28).value(), 0);

    // Bank 2 is left out because its sliders were changed above. The other three must still show
    // their start values.
    for (int n : {1, 3, 4})
        for (int k = 1; k <= frmrandommain::kSlots; ++k) {
            EXPECT_EQ(bank(n).volumeSlider(k).value(), 220);
            EXPECT_EQ(bank(n).frequencySlider(k).value(), 0);
        }
}

TEST_F(Page, VolumeMinimumSilencesWhatStillPlays) {
    writeBankSounds(3);
    setMasterAndGroup(100, 100);
    // The play starts at full volume (220/14 x 100/600 x 100 = 261.9, held to 255), so a 0 read
    // back must come from the button reaching the channel through the slider.
    bank(3).Label_Click(5);
    bank(3).chameleonButton9_Click();
    EXPECT_EQ(sound().GetVolume(bank(3).slot(5).channel), 0);
}

TEST_F(Page, ColoursFollowTheSchemeAlikeOnEveryBank) {
    ProgramValues& v = values(t.program());
    // Each role gets its own number, role 8 being 8000, so a control painted with the wrong role
    // shows up in the comparison.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    // Pressed on bank 1 alone, so the last check sees both states of the button: 11000 when
    // pressed, 5000 when released.
    bank(1).chameleonButton31.setValue(true);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        frmrandommain& page = bank(n);
        page.docolors();
        page.docolors(); // a second run changes nothing
        for (ucSlider* s : {&page.volumeSlider(1), &page.frequencySlider(28), &page.maxvol, &page.hscroll51,
                            &page.ucSlider40}) {
            EXPECT_EQ(s->backcolor(), 8000);
            EXPECT_EQ(s->highlightcolor(), 14000);
            EXPECT_EQ(s->highlightcolorend(), 15000);
        }
        EXPECT_EQ(page.slotLabel(9).ForeColor(), 10000);
        EXPECT_EQ(page.Label[5].ForeColor(), 10000);
        EXPECT_EQ(page.Label69.ForeColor(), 10000);
        EXPECT_EQ(page.Label111.ForeColor(), RGB(255, 255, 255)); // the column headings stay white
        EXPECT_EQ(page.Picture2.BackColor(), 8000);
        EXPECT_EQ(page.Shape10.BackColor(), 9000);
        EXPECT_EQ(page.Line2.BorderColor(), 9000);
        for (chameleonButton* b :
             {&page.chameleonButton1, &page.chameleonButton17, &page.chameleonButton34}) {
            EXPECT_EQ(b->BackColor(), 5000);
            EXPECT_EQ(b->ForeColor(), 6000);
            EXPECT_EQ(b->BackOver(), 7000);
        }
        EXPECT_EQ(page.chameleonButton31.BackColor(), n == 1 ? 11000 : 5000);
    }
}

TEST_F(Page, AKeyPressedOnAControlReachesTheHotkeys) {
    std::vector<int> keys;
    t.program().setKeyDownHandler([&keys](int keyCode, int) { keys.push_back(keyCode); });
    frmrandommain& page = bank(2);
    page.Show();
    // QApplication reports a focus widget only within the active window, so the page must be made
    // active before the slider can take the focus.
    QApplication::setActiveWindow(&page);
    page.frequencySlider(3).setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &page.frequencySlider(3));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // sendEvent delivers at once, so the handler has run before the check. Comparing the whole
    // vector also proves that the key arrives once and not again from a parent widget.
    QApplication::sendEvent(&page.frequencySlider(3), &press);
    EXPECT_EQ(keys, std::vector<int>{0x74}); // vbKeyF5
}

TEST_F(Page, DraggingTheStripOrTheGridMovesThePageAndTheMainWindowFollows) {
    frmrandommain& page = bank(1);
    // Presses at 100, 100 and moves to 400, 250, an offset of 300 and 150. A drag from 1500, 1500
    // therefore ends at 1800, 1650. Starting each drag from the same place keeps the cases
    // independent.
    const auto drag = [&page](PictureBox& surface, int button) {
        page.Move(1500, 1500);
        surface.onMouseDown(MouseArgs{button, 0, 100, 100});
        surface.onMouseMove(MouseArgs{button, 0, 400, 250});
    };
    drag(page.Picture3, 1);
    EXPECT_EQ(page.Left(), 1800);
    EXPECT_EQ(page.Top(), 1650);
    EXPECT_EQ(main().Left(), 1800);
    EXPECT_EQ(main().Top(), 1650);
    drag(page.Picture2, 2); // the right button does not drag
    EXPECT_EQ(page.Left(), 1500);
    // With this option off the left button does not move the page either, on the same surface.
    f().FRMOPTIONS().Check3.setValue(0);
    drag(page.Picture2, 1);
    EXPECT_EQ(page.Left(), 1500);
    // The first drag left the main window at 1800, so 1500 shows that it was placed again since.
    EXPECT_EQ(main().Left(), 1500); // the main window still takes the page's place
}
