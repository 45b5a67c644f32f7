// The background bank's record (doload / dosave), its bulk buttons,
// navigation, configuration dialogs and colours.
#include "backgroundfixture.h"

#include "app/programvalues.h"
#include "controls/controls.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// A bank-one record in the stored layout: slot 3 on with volume
// 200, pan 30 and speed 900; slot 2's range 100 to 200.
const char kStoredRecord[] =
    "100,120,200,100,90,100,100,100,100,100,100,100,100,100,100,100,100,100,100,100,122,122,30,122,122,"
    "122,122,122,122,122,122,122,122,122,122,122,122,122,2500,100,800,800,900,800,800,800,800,800,800,"
    "800,800,800,800,800,800,800,800,100,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "0,0,0,0,250,0,150,50,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,255,0,"
    "255,0,255,0\r\n";

// Trimming takes the closing line break off first, so the last item is a bare "0" and a test can
// replace or remove any of the 128 items without carrying "\r\n" along. List index 0 is item 1 of
// the record.
QList<QByteArray> storedItems() {
    return QByteArray(kStoredRecord).trimmed().split(',');
}

// The inverse of storedItems: puts the line break back, so an edited list has the shape of a saved
// record.
QByteArray joinItems(const QList<QByteArray>& items) {
    return items.join(',') + "\r\n";
}

// Everything a record loads, as the page shows it (the hidden row's pan and
// speed are saved but not loaded).
struct PageState {
    // Sliders first, then check boxes, then range spinners, in the order stateOf pushes them. Two
    // states compare position by position, so that order must be the same for both.
    std::vector<int> values;
    // The bounds as the range boxes show them, kept beside the spinner values so that a box out of
    // step with its spinner also counts as a difference.
    QStringList texts;
    bool operator==(const PageState&) const = default;
};

// GoogleTest finds this printer by the argument's namespace, so it has to stay in the namespace of
// PageState. Without it a failed comparison would not show the values in readable form.
void PrintTo(const PageState& s, std::ostream* os) {
    for (int v : s.values)
        *os << v << ',';
    *os << ' ' << s.texts.join(u',').toStdString();
}

// Reads the page through its controls, so two banks, or one bank before and after a load, can be
// compared whole.
PageState stateOf(frmback& page) {
    PageState s;
    // Indexes 38 and 59 are the hidden row's pan and speed, which a load leaves alone; including
    // them would make a correctly loaded page look different. The hidden row's volume, index 18,
    // is loaded and therefore stays in.
    for (int n = 1; n <= 59; ++n)
        if (n != 19 && n != 20 && n != 38 && n != 39 && n != 40 && n != 41 && n != 59)
            s.values.push_back(page.ucSlider[std::size_t(n)].value());
    for (int n = 1; n <= 37; ++n)
        s.values.push_back(page.Check[std::size_t(n)].Value());
    // Slot k has its low end at index 2k - 1 and its high end at 2k, so 1 to 34 cover slots 1 to
    // 17. The hidden row's pair, 35 and 36, is left out.
    for (int n = 1; n <= 34; ++n) {
        s.values.push_back(page.VScroll[std::size_t(n)].Value());
        s.texts << page.Text[std::size_t(n)].Text();
    }
    return s;
}

// Expects one recorded dialog since the last clear and then clears the list, so that it can be
// called again after the next failure. The caller queues the answer before the action that raises
// the message.
void expectMessage(test::TestProgram& t, const QString& text) {
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].prompt, text);
    // The mask 0x70 keeps the icon bits of a message box style and drops the button bits.
    EXPECT_EQ(t.dialogs().calls()[0].style & 0x70, int(vbInformation));
    t.dialogs().clearCalls();
}

} // namespace

// Bank one is filled with values unlike the defaults, saved, and loaded into bank two. Slot 3 is
// the slot followed through: its volume, pan and speed are sliders 3, 23 and 44.
TEST(BackgroundRecord, SavedAndLoadedRestoresEverySlotAndStartsTheSlotsThatWereOn) {
    test::BackgroundFixture f;
    // Bank two's files start at 51, so its slot 3 plays 51 + 3 - 1 = 53.
    f.writeTone(QStringLiteral("53.isz"));
    frmback& one = f.bank1();
    f.main().ucSlider3.setValue(100);
    f.main().ucSlider2.setValue(100);
    one.Check[3].setValue(1); // no bin/3.isz: bank one's slot stays silent
    one.ucSlider[3].setValue(210);
    one.ucSlider[23].setValue(40);
    one.ucSlider[44].setValue(900);
    one.VScroll[3].setValue(150); // slot 2 low 100
    one.VScroll[4].setValue(50);  // slot 2 high 200
    one.VScroll[33].setValue(200);
    // This sets the whole pan column, so slot 3's pan has to be set again afterwards or it would
    // be saved as 250.
    one.chameleonButton8_Click(); // pan 250, hidden row too
    one.ucSlider[23].setValue(40);
    one.ucSlider[18].setValue(7);
    const QString path = f.t.folder() + QStringLiteral("/config/main/background bank one/night.bcf");
    one.dosave(path);
    const QList<QByteArray> items =
        f.t.readFile(QStringLiteral("config/main/background bank one/night.bcf")).split(',');
    // The split is at commas alone, so the line break stays attached to the last item instead of
    // forming one of its own.
    ASSERT_EQ(items.size(), 128);
    EXPECT_TRUE(items.last().endsWith("\r\n"));
    EXPECT_EQ(items[37], "250"); // the hidden row's pan

    // A record of bank one loads into bank two, which plays its own file.
    frmback& two = f.bank2();
    // The same record serves both banks because it holds settings and no file names; which sound a
    // slot plays follows from the bank.
    two.doload(path);
    EXPECT_TRUE(f.t.dialogs().calls().empty());
    EXPECT_EQ(stateOf(two), stateOf(one));
    // The saved 250 is in the file but bank two keeps its own 122: the hidden row's pan is written
    // and then ignored on loading.
    EXPECT_EQ(two.ucSlider[38].value(), 122);
    EXPECT_TRUE(two.slotSounding(3));
    const int channel = two.slotChannel(3);
    EXPECT_EQ(f.sound().GetVolume(channel), slotVolume(210, 100, 100));
    EXPECT_EQ(f.sound().GetPan(channel), 40);
    // A speed of 900 gives (1000 - 900) * 5 = 500; the bulk speed test expects 5 at 999 by the
    // same sum.
    EXPECT_EQ(two.Timer[3].Interval(), 500);
    EXPECT_TRUE(two.Timer[3].Enabled());

    // Saving and loading again starts and stops nothing.
    two.dosave(path);
    // Slot 3 is already on when the record switches it on again. The same channel, still playing,
    // shows that the running sound was kept and not replaced by a new one.
    two.doload(path);
    EXPECT_EQ(two.slotChannel(3), channel);
    EXPECT_TRUE(f.sound().IsPlaying(channel));
}

// Loads the fixed record text instead of one the page has just saved, so a change made to saving
// and loading together, which a round trip would not notice, fails here.
TEST(BackgroundRecord, ARecordAlreadyOnDiskLoads) {
    test::BackgroundFixture f;
    frmback& page = f.withTone(3, 100, 100);
    // The items of the mirrors are not applied.
    QList<QByteArray> items = storedItems();
    // Items 19, 20, 39 and 40. The 7 is unlike the values expected below, so a mirror that took
    // its item from the record would show it.
    items[18] = items[19] = items[38] = items[39] = "7";
    page.doload(f.t.writeFile(QStringLiteral("old.bcf"), joinItems(items)));
    EXPECT_TRUE(f.t.dialogs().calls().empty());
    EXPECT_EQ(page.Check[3].Value(), 1);
    ASSERT_TRUE(page.slotSounding(3));
    EXPECT_EQ(f.sound().GetVolume(page.slotChannel(3)), slotVolume(200, 100, 100));
    EXPECT_EQ(f.sound().GetPan(page.slotChannel(3)), 30);
    EXPECT_EQ(page.Timer[3].Interval(), 500);
    EXPECT_EQ(page.Text[3].Text(), "100");
    EXPECT_EQ(page.Text[4].Text(), "200");
    EXPECT_EQ(page.ucSlider[2].value(), 120);
    // Both mirrors keep following the live controls: the first stays at the 100 set by withTone,
    // the second equals the main window's slider whatever its value.
    EXPECT_EQ(page.ucSlider20.value(), 100);
    EXPECT_EQ(page.ucSlider40.value(), f.main().hscroll2.value());
}

TEST(BackgroundRecord, ExtraItemsAndItemsOverSeveralLinesLoadTheFirst128) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    QByteArray text = QByteArray(kStoredRecord).trimmed();
    // The line break replaces a comma, so it has to count as a separator itself. If it did not,
    // "122" and "30" would run together and every later item would move up by one.
    text.replace(",122,30,", ",122\r\n30,");
    page.doload(f.t.writeFile(QStringLiteral("split.bcf"), text + ",5,6,7\r\n"));
    EXPECT_TRUE(f.t.dialogs().calls().empty());
    EXPECT_EQ(page.ucSlider[23].value(), 30);
    // Item 128 is the last spinner, 0 in the record. A 5, 6 or 7 here would mean that the surplus
    // items had been read into the page.
    EXPECT_EQ(page.VScroll[34].Value(), 0);
}

// Each bad file must give the message and leave the page as it was. In the three files that exist
// the fault sits at the very end, so a loader that applied items while reading would already have
// moved nearly everything.
TEST(BackgroundRecord, AFileThatCannotBeReadWhollyChangesNothing) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    // 66 is neither the record's value for this slider (90) nor a default, so both a partial load
    // and a reset to defaults would change the state.
    page.ucSlider[5].setValue(66);
    const PageState before = stateOf(page);
    QList<QByteArray> short127 = storedItems();
    short127.removeLast();
    QList<QByteArray> lastNotNumber = storedItems();
    lastNotNumber.last() = "x";
    QList<QByteArray> lastTooLarge = storedItems();
    // A well-formed number, so this case tests the range check and not the parsing.
    lastTooLarge.last() = "40000";
    const QString files[] = {
        f.t.folder() + QStringLiteral("/missing.bcf"),
        f.t.writeFile(QStringLiteral("short.bcf"), joinItems(short127)),
        f.t.writeFile(QStringLiteral("last.bcf"), joinItems(lastNotNumber)),
        f.t.writeFile(QStringLiteral("large.bcf"), joinItems(lastTooLarge)),
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        f.t.dialogs().answerMsgBox(vbOK);
        page.doload(file);
        expectMessage(f.t, QStringLiteral("There was a problem loading the background bank one settings."));
        EXPECT_EQ(stateOf(page), before);
    }
    f.t.dialogs().answerMsgBox(vbOK);
    // The message names the bank of the page that loads, not one taken from the file.
    f.bank2().doload(files[0]);
    expectMessage(f.t, QStringLiteral("There was a problem loading the background bank two settings."));
}

namespace {

// Loads the stored record with some items replaced; the load must fail
// with the message.
void loadFailing(test::BackgroundFixture& f, const std::vector<std::pair<int, const char*>>& changes) {
    // The numbers in `changes` are record items counted from 1, hence the - 1 at the list. Items
    // 59 on are the check boxes and 95 to 128 the spinners: item 68 is box 10, item 97 is slot 2's
    // low end.
    QList<QByteArray> items = storedItems();
    for (const auto& [item, text] : changes)
        items[item - 1] = text;
    f.t.dialogs().answerMsgBox(vbOK);
    f.bank1().doload(f.t.writeFile(QStringLiteral("bad.bcf"), joinItems(items)));
    expectMessage(f.t, QStringLiteral("There was a problem loading the background bank one settings."));
}

} // namespace

TEST(BackgroundRecord, ABadValueAnywhereInTheRecordChangesNothing) {
    // A box that cannot take 5 after slots switched on earlier in the
    // record, a low end of 0 that no spinner takes, a slider item that is
    // not a number: the whole record is checked before anything moves.
    const std::vector<std::pair<int, const char*>> cases[] = {
        {{59, "1"}, {68, "5"}, {97, "200"}},
        {{101, "0"}},
        {{5, "loud"}},
        {{128, "nan"}},
    };
    for (const auto& changes : cases) {
        // A new program for each case, so nothing left by one failed load can hide or cause a
        // change in the next.
        test::BackgroundFixture f;
        const PageState before = stateOf(f.bank1());
        loadFailing(f, changes);
        EXPECT_EQ(stateOf(f.bank1()), before) << changes.front().first;
        EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    }
}

// Bounds are applied in record order, low before high. Slot 2's low end of 100 meets the page's
// present high end, 250 - 240 = 10, and stops there; the high end then moves to 200, and the low
// end is not tried again.
TEST(BackgroundRecord, ALowEndLoadedAboveTheCurrentHighEndStopsThere) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    page.VScroll[4].setValue(240); // slot 2 high 10
    page.doload(f.t.writeFile(QStringLiteral("range.bcf"), kStoredRecord));
    EXPECT_EQ(page.Text[3].Text(), "10");
    EXPECT_EQ(page.Text[4].Text(), "200");
}

// Two ways for a save to fail: the target name is taken by a folder, and the target's parent
// folder does not exist. In the first the folder must survive; in the second the save reports the
// failure.
TEST(BackgroundRecord, AFailedSaveSaysSoAndLeavesWhatWasThere) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    const QString folder = f.t.folder() + QStringLiteral("/config/main/background bank one/taken.bcf");
    QDir().mkpath(folder);
    f.t.dialogs().answerMsgBox(vbOK);
    page.dosave(folder);
    ASSERT_EQ(f.t.dialogs().calls().size(), 1u);
    // Compares the start alone, since the message may go on after this sentence.
    EXPECT_TRUE(f.t.dialogs().calls()[0].prompt.startsWith(
        QStringLiteral("There was a problem saving the background bank one settings.")));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    f.t.dialogs().answerMsgBox(vbOK);
    page.dosave(f.t.folder() + QStringLiteral("/no such folder/x.bcf"));
    // The list was not cleared after the first failure, so the second message makes two.
    EXPECT_EQ(f.t.dialogs().calls().size(), 2u);
}

namespace {

// One click of a bulk button, watched at slot 1. Slot k's slider is `slider` + k - 1, so the
// hidden row, counted as slot 18, is at `slider` + 17: 18, 38 or 59.
struct BulkCase {
    const char* name;
    void (frmback::*click)();
    int slider;        // the slot-1 slider number of the column
    int before, after; // slot 1's value
    bool hiddenRow;    // whether the hidden row's slider follows
};

} // namespace

// Volume and pan step by 15 and stop at 0 and 255 (200 becomes 215, 250 becomes 255), while their
// set-all buttons go to 250, short of the slider's end. Speed stops at 0 and 999.
TEST(BackgroundBulk, SliderButtonsAtTheirEdges) {
    const BulkCase cases[] = {
        {"volume <<", &frmback::chameleonButton1_Click, 1, 100, 0, false},
        {"volume >>", &frmback::chameleonButton4_Click, 1, 100, 250, false},
        {"volume > from 200", &frmback::chameleonButton3_Click, 1, 200, 215, false},
        {"volume > from 250", &frmback::chameleonButton3_Click, 1, 250, 255, false},
        {"volume < from 10", &frmback::chameleonButton2_Click, 1, 10, 0, false},
        {"pan <<", &frmback::chameleonButton5_Click, 21, 122, 0, true},
        {"pan >>", &frmback::chameleonButton8_Click, 21, 122, 250, true},
        {"pan > from 250", &frmback::chameleonButton7_Click, 21, 250, 255, true},
        {"pan < from 122", &frmback::chameleonButton6_Click, 21, 122, 107, true},
        {"speed <<", &frmback::chameleonButton18_Click, 42, 800, 0, true},
        {"speed >>", &frmback::chameleonButton21_Click, 42, 800, 999, true},
        {"speed < from 30", &frmback::chameleonButton19_Click, 42, 30, 0, true},
        {"speed > from 980", &frmback::chameleonButton20_Click, 42, 980, 999, true},
    };
    for (const BulkCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::BackgroundFixture f;
        frmback& page = f.bank1();
        // One box on and the others off, so the checks after the click would catch a button that
        // switched slots either way.
        page.Check[2].setValue(1);
        page.ucSlider[std::size_t(c.slider)].setValue(c.before);
        // Slot 6 stands for the rest of the column. It keeps its starting value, so it has to move
        // even where slot 1 is already near its end.
        const int otherBefore = page.ucSlider[std::size_t(c.slider + 5)].value();
        const int hidden = c.slider + 17;
        const int hiddenBefore = page.ucSlider[std::size_t(hidden)].value();
        (page.*c.click)();
        EXPECT_EQ(page.ucSlider[std::size_t(c.slider)].value(), c.after);
        EXPECT_NE(page.ucSlider[std::size_t(c.slider + 5)].value(), otherBefore);
        EXPECT_EQ(page.ucSlider[std::size_t(hidden)].value() != hiddenBefore, c.hiddenRow);
        EXPECT_EQ(page.Check[2].Value(), 1);
        EXPECT_EQ(page.Check[1].Value(), 0);
        // A second set-all changes nothing more.
        if (c.before != c.after && (c.after == 0 || c.after == 250 || c.after == 999)) {
            (page.*c.click)();
            EXPECT_EQ(page.ucSlider[std::size_t(c.slider)].value(), c.after);
        }
    }
}

// Looks at slot 9 to see that a bulk change of the speed sliders also reaches the timers. Speed 0
// gives interval 0 and does not follow the (1000 - speed) * 5 sum, which would give 5000.
TEST(BackgroundBulk, SpeedButtonsSetTheDriftIntervals) {
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    page.chameleonButton18_Click();
    EXPECT_EQ(page.Timer[9].Interval(), 0);
    page.chameleonButton21_Click();
    EXPECT_EQ(page.Timer[9].Interval(), 5);
    EXPECT_EQ(page.ucSlider[59].value(), 999);
}

namespace {

// One click of a range button, watched at slot 3, whose bounds are at indexes 5 and 6. The bounds
// are in shown units; a spinner holds 250 minus the shown number.
struct RangeCase {
    const char* name;
    void (frmback::*click)();
    int low, high;           // shown bounds of slot 3 before (-1: fresh page)
    int lowAfter, highAfter; // after
};

} // namespace

// The low end steps up by 15 and the high end by 5 either way. A step up past 250 is refused
// whole: 240 stays 240, while 234 becomes 249. A step that would cross the other bound stops on
// it: 100 + 15 passes 110 and becomes 110, and 102 - 5 passes 100 and becomes 100.
TEST(BackgroundBulk, RangeButtonsStepTheShownBoundsAndRefuseAtTheLimits) {
    const RangeCase cases[] = {
        {"fresh low +", &frmback::chameleonButton42_Click, -1, -1, 10, 250},
        {"fresh low -", &frmback::chameleonButton43_Click, -1, -1, 0, 250},
        {"fresh high +", &frmback::chameleonButton44_Click, -1, -1, 0, 250},
        {"fresh high -", &frmback::chameleonButton45_Click, -1, -1, 0, 245},
        {"low + at 240", &frmback::chameleonButton42_Click, 240, 250, 240, 250},
        {"low + at 234", &frmback::chameleonButton42_Click, 234, 250, 249, 250},
        {"low + meets high", &frmback::chameleonButton42_Click, 100, 110, 110, 110},
        {"low - at 10", &frmback::chameleonButton43_Click, 10, 50, 0, 50},
        {"high + at 246", &frmback::chameleonButton44_Click, 0, 246, 0, 246},
        {"high + at 245", &frmback::chameleonButton44_Click, 0, 245, 0, 250},
        {"high - meets low", &frmback::chameleonButton45_Click, 100, 102, 100, 100},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::BackgroundFixture f;
        frmback& page = f.bank1();
        // Fresh cases leave the spinners as the page starts them. The low end then shows 10 after
        // one step, which is a spinner going from 255 to 240.
        if (c.low >= 0) {
            page.VScroll[6].setValue(250 - c.high);
            page.VScroll[5].setValue(250 - c.low);
        }
        (page.*c.click)();
        EXPECT_EQ(page.Text[5].Text(), QString::number(c.lowAfter));
        EXPECT_EQ(page.Text[6].Text(), QString::number(c.highAfter));
    }
    // On a fresh page slot 1's low end starts at 250 and rises to 15; the
    // hidden pair moves with the others.
    test::BackgroundFixture f;
    frmback& page = f.bank1();
    // Raising the low ends and lowering the high ends keeps every pair far apart, so neither click
    // is cut short by the other bound.
    page.chameleonButton42_Click();
    page.chameleonButton45_Click();
    EXPECT_EQ(page.Text[1].Text(), "15");
    EXPECT_EQ(page.Text[35].Text(), "10");
    EXPECT_EQ(page.Text[36].Text(), "245");
}

// Stopping unchecks the slots and ends their channels and timers. Sliders keep their values and
// the sample stays loaded, so slot 9 still has one afterwards.
TEST(BackgroundBulk, StopClearsEverySlotAndLeavesTheRestAlone) {
    test::BackgroundFixture f;
    f.writeTone(QStringLiteral("1.isz"));
    f.writeTone(QStringLiteral("9.isz"));
    frmback& page = f.bank1();
    page.chameleonButton9_Click(); // nothing on: nothing happens
    page.Check[1].setValue(1);
    page.Check[9].setValue(1);
    page.ucSlider[9].setValue(33);
    page.chameleonButton9_Click();
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    EXPECT_EQ(page.Check[1].Value(), 0);
    EXPECT_FALSE(page.Timer[9].Enabled());
    EXPECT_EQ(page.ucSlider[9].value(), 33);
    EXPECT_NE(page.slotSample(9), 0);
}

// A page's own bank button is disabled: 22 leads to bank one and 23 to bank two. Each move shows
// the target and hides the page left behind.
TEST(BackgroundPage, NavigationTabsAndMain) {
    test::BackgroundFixture f;
    frmback& one = f.bank1();
    frmback& two = f.bank2();
    EXPECT_FALSE(one.chameleonButton22.isEnabled());
    EXPECT_TRUE(one.chameleonButton23.isEnabled());
    EXPECT_FALSE(two.chameleonButton23.isEnabled());
    f.main().Move(600, 450);
    one.chameleonButton23_Click();
    EXPECT_TRUE(two.isVisible());
    EXPECT_FALSE(one.isVisible());
    two.chameleonButton22_Click();
    EXPECT_TRUE(one.isVisible());
    EXPECT_FALSE(two.isVisible());
    // The main window was placed at 600, 450 above, so finding it at 900, 600 shows that it took
    // over the position of the page it was called from.
    one.Move(900, 600);
    one.chameleonButton17_Click();
    EXPECT_TRUE(f.main().isVisible());
    EXPECT_FALSE(one.isVisible());
    EXPECT_EQ(f.main().Left(), 900);
    EXPECT_EQ(f.main().Top(), 600);
}

TEST(BackgroundPage, ConfigurationDialogsSaveAndLoadBcfFiles) {
    test::BackgroundFixture f;
    frmback& page = f.bank2();
    const QString folder = f.t.folder() + QStringLiteral("/config/main/background bank two");

    // An empty name stands for a cancelled dialog. Answers are queued before the click that opens
    // the dialog.
    f.t.dialogs().answerFileDialog(QString()); // cancelled: nothing written
    page.chameleonButton33_Click();
    ASSERT_EQ(f.t.dialogs().calls().size(), 1u);
    // This refers into the list of recorded calls, so it is read before the next dialog adds an
    // entry.
    const FileDialogRequest& asked = f.t.dialogs().calls()[0].file;
    EXPECT_EQ(asked.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(QDir(asked.initDir), QDir(folder));
    EXPECT_EQ(asked.fileName, "0");
    EXPECT_EQ(asked.filter, "Background Config Files (*.bcf)|*.bcf");
    EXPECT_TRUE(QDir(folder).isEmpty());

    page.ucSlider[6].setValue(44);
    // Saved under the filter's extension, so that the Load dialog finds it again.
    f.t.dialogs().answerFileDialog(folder + QStringLiteral("/my rain"));
    page.chameleonButton33_Click();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/my rain.bcf")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/my rain")));

    // Moves the slider off the saved 44, so the cancelled load (still 90) and the real one (back
    // to 44) can be told apart.
    page.ucSlider[6].setValue(90);
    f.t.dialogs().answerFileDialog(QString());
    page.chameleonButton34_Click();
    EXPECT_EQ(page.ucSlider[6].value(), 90);
    f.t.dialogs().answerFileDialog(folder + QStringLiteral("/my rain.bcf"));
    page.chameleonButton34_Click();
    EXPECT_EQ(page.ucSlider[6].value(), 44);
    const test::DialogCall& open = f.t.dialogs().calls().back();
    EXPECT_EQ(open.kind, test::DialogCall::Kind::OpenFile);
    EXPECT_EQ(open.file.fileName, "");
}

// Each role gets its number times 1000, so a colour read back names its role: 8000 is role 8.
TEST(BackgroundColours, EveryFamilyTakesItsRole) {
    test::BackgroundFixture f;
    ProgramValues& v = values(f.t.program());
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    frmback& page = f.bank2();
    page.Check[4].setValue(1);
    page.docolors();
    // Applying the colours a second time must give the same result as once.
    page.docolors();
    for (ovalis::ucSlider* s : {&page.ucSlider[1], &page.ucSlider[38], &page.ucSlider[59], &page.maxvol,
                                &page.hscroll51, &page.ucSlider20}) {
        EXPECT_EQ(s->backcolor(), 8000);
        EXPECT_EQ(s->highlightcolor(), 14000);
        EXPECT_EQ(s->highlightcolorend(), 15000);
    }
    // One box off and one on: the colours may not depend on whether the slot is on.
    for (int k : {1, 4}) {
        EXPECT_EQ(page.Check[std::size_t(k)].BackColor(), 8000);
        EXPECT_EQ(page.Check[std::size_t(k)].ForeColor(), 10000);
    }
    EXPECT_EQ(page.Label11.ForeColor(), 10000);
    EXPECT_EQ(page.Label6.ForeColor(), 10000);
    EXPECT_EQ(page.Text[35].BackColor(), 12000);
    EXPECT_EQ(page.Text[7].ForeColor(), 13000);
    EXPECT_EQ(page.Shape10.BackColor(), 9000);
    for (chameleonButton* b : {&page.chameleonButton9, &page.chameleonButton17, &page.chameleonButton44}) {
        EXPECT_EQ(b->BackColor(), 5000);
        EXPECT_EQ(b->ForeColor(), 6000);
        EXPECT_EQ(b->BackOver(), 7000);
    }
    // This control is checked through its Qt palette, so the expected role value is first
    // converted to a QColor.
    EXPECT_EQ(page.Picture1.palette().color(QPalette::Window), controlColor(8000));
}

TEST(BackgroundColours, ScreenshotsInTwoSchemes) {
    test::BackgroundFixture f;
    ProgramValues& v = values(f.t.program());
    frmback& page = f.bank1();
    page.Check[4].setValue(1);
    page.Check[13].setValue(1);
    // Saving an image does not create its folder, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/background-scheme-default.png"));
    // A dark scheme: roles 5 to 15.
    const char* dark[] = {"4210752", "15790320", "6316128", "2105376", "8421504", "14737632",
                          "33023",   "1052688",  "65280",   "3158064", "65535"};
    // Entry 0 is role 5 and entry 10 is role 15; the array needs exactly one entry for each role
    // of this loop.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::fromLatin1(dark[role - 5]);
    page.docolors();
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/background-scheme-dark.png")));
}
