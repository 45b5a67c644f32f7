// The sound list window: what the triggers fired, copied to the main window's
// last-sound display, trimmed to its last entries, cleared, coloured.
#include "randomfixture.h"

#include "app/programvalues.h"

using namespace ovalis;
using namespace ovalis::test;

class SoundList : public RandomBanks {
protected:
    Frmsoundindent& list() { return f().Frmsoundindent(); }
    // Fires slot k of bank n once.
    void fire(int n, int k) {
        // 255 lies above the highest chance draw, 254, so the slot is sure to fire. The script
        // gives slot, chance, pan and share of the volume in the order the tick draws them. No
        // sound files are needed, because a fire is listed even when its sound cannot be loaded.
        bank(n).frequencySlider(k).setValue(255);
        t.random().script({drawSlot(k), drawChance(5), drawPan(128), 0.5f});
        bank(n).Timer2_Timer();
    }
    QString shown(int row) { return main().LCD7.rowText(row).trimmed(); }
};

TEST_F(SoundList, ListsEachFireAndTheMainWindowShowsTheNewest) {
    EXPECT_EQ(list().list1.List(0), "Waiting...");
    EXPECT_EQ(list().List2.List(0), "Waiting...");
    // Row 0 keeps "Waiting...", so the first fire lands in row 1 and three fires make four rows.
    // Slot 20 lies past 14, the last slot of column 1, and is therefore listed under column 2.
    fire(1, 3);
    fire(2, 20);
    fire(4, 12);
    EXPECT_FALSE(list().isVisible()); // it collects while hidden
    ASSERT_EQ(list().list1.ListCount(), 4);
    EXPECT_EQ(list().list1.List(1), "Tawny owl ");
    EXPECT_EQ(list().List2.List(1), "Random 1 - column 1");
    EXPECT_EQ(list().list1.List(2), "Brown lizard 1");
    EXPECT_EQ(list().List2.List(2), "Random 2 - column 2");
    // The main window is updated by this tick and not by the fire itself. Rows count from 0, so
    // the newest of the four is index 3.
    list().Timer1_Timer();
    EXPECT_EQ(main().Text4.Text(), "Treewind gust");
    EXPECT_EQ(main().Text5.Text(), "Random 4 - column 1");
    EXPECT_EQ(shown(3), "Treewind gust");
    EXPECT_EQ(shown(4), "Random 4 - column 1");
    EXPECT_EQ(list().list1.ListIndex(), 3);

    fire(1, 3);
    list().Timer1_Timer();
    EXPECT_EQ(main().Text4.Text(), "Tawny owl "); // with its blank

    // Clearing puts both lists back to the one "Waiting..." row, which the next tick then copies
    // like any other entry.
    list().chameleonButton3_Click();
    EXPECT_EQ(list().list1.ListCount(), 1);
    EXPECT_EQ(list().List2.ListCount(), 1);
    list().Timer1_Timer();
    EXPECT_EQ(main().Text4.Text(), "Waiting...");
    EXPECT_EQ(main().Text5.Text(), "Waiting...");
}

TEST_F(SoundList, ABurstIsTrimmedOneEntryPerTickTheNewestStayingSelected) {
    // Slots 1 to 24 fire in turn and the last round fires 24 again. With the first row that makes
    // 26 entries.
    for (int i = 0; i < 25; ++i)
        fire(3, i == 24 ? 24 : 1 + i);
    ASSERT_EQ(list().list1.ListCount(), 26);
    for (int tick = 1; tick <= 5; ++tick) {
        list().Timer1_Timer();
        EXPECT_EQ(list().list1.ListCount(), 26 - tick);
        EXPECT_EQ(list().List2.ListCount(), 26 - tick);
        EXPECT_EQ(main().Text4.Text(), "Goat bleat 1 "); // slot 24, the last fired
    }
    // Five ticks have left 21 entries; the sixth must end at the number to keep.
    list().Timer1_Timer();
    EXPECT_EQ(list().list1.ListCount(), Frmsoundindent::kKeep);
    EXPECT_EQ(list().list1.Text(), "Goat bleat 1 ");
}

TEST_F(SoundList, CloseHidesAndUnloadStoresThePosition) {
    list().Show();
    list().chameleonButton2_Click();
    EXPECT_FALSE(list().isVisible());
    // The timer outlives the close, so the main window's display goes on being updated.
    EXPECT_TRUE(list().Timer1.running());
    list().Move(600, 900);
    ASSERT_TRUE(list().Unload());
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings25", "Mainleft"), "600");
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings25", "Maintop"), "900");
}

TEST_F(SoundList, ColoursComeFromTheScheme) {
    ProgramValues& v = values(t.program());
    // Role n is stored as n times 1000, so 12000 below means role 12.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    list().docolors();
    EXPECT_EQ(list().list1.BackColor(), 12000);
    EXPECT_EQ(list().List2.BackColor(), 12000);
    EXPECT_EQ(list().Label2.ForeColor(), 10000);
    EXPECT_EQ(list().chameleonButton3.BackColor(), 5000);
    EXPECT_EQ(list().chameleonButton2.ForeColor(), 6000);
    EXPECT_EQ(list().chameleonButton2.BackOver(), 7000);
}
