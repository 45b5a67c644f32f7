// The Bwaves page's record (doload / dosave), its load and unload, and its
// colours.
#include "bwavesfixture.h"

#include "app/programvalues.h"
#include "controls/controls.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// A record in the stored layout: Theta2 (slot 10) on, the
// volumes at 150 but slot 10's at 200, the pans at 122 but slot 10's at 60.
const char kStoredRecord[] =
    "0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,150,150,150,150,150,150,150,150,150,200,150,150,150,150,150,150,,,"
    "100,100,122,122,122,122,122,122,122,122,122,60,122,122,122,122,122,122\r\n";

// A record with the given boxes ticked; volume k is 10 k, pan k is 100 + k;
// fields 35 and 36 as given.
QByteArray record(std::initializer_list<int> on, int field35 = 100, int field36 = 100) {
    // Split on commas, the list index is one less than the field number: box k is at index k - 1,
    // volume k at 15 + k and pan k at 35 + k. The tests below rely on this when they overwrite or
    // read single fields.
    QList<QByteArray> fields;
    for (int k = 1; k <= 16; ++k)
        fields << (std::find(on.begin(), on.end(), k) != on.end() ? "1" : "0");
    for (int k = 1; k <= 16; ++k)
        fields << QByteArray::number(10 * k);
    // The two empty fields are numbers 33 and 34. Without them the next two values and the pans
    // would sit too far left, and the record would have 50 fields instead of 52.
    fields << ""
           << "" << QByteArray::number(field35) << QByteArray::number(field36);
    for (int k = 1; k <= 16; ++k)
        fields << QByteArray::number(100 + k);
    return fields.join(',') + "\r\n";
}

// A flat snapshot of control values. Equality compares length and order, so only two snapshots
// built by stateOf can be compared in a useful way.
struct PageState {
    std::vector<int> values;
    bool operator==(const PageState&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as PageState.
// It makes a failed comparison print the numbers.
void PrintTo(const PageState& s, std::ostream* os) {
    for (int v : s.values)
        *os << v << ',';
}

// Each slot gives three values, box, volume and pan, so slot k starts at index 3 * (k - 1) and the
// sixteen slots fill 0 to 47. The ten sliders that belong to no slot follow from index 48;
// TheMirrorFieldsAreIgnored counts on that border.
PageState stateOf(test::BwavesFixture& f) {
    frmbackbw& page = f.page();
    PageState s;
    for (int k = 1; k <= 16; ++k)
        s.values.insert(s.values.end(),
                        {page.Check[std::size_t(k)].Value(), page.ucSlider[std::size_t(k)].value(),
                         page.ucSlider[std::size_t(20 + k)].value()});
    for (ucSlider* m : {&page.maxvol, &page.ucSlider19, &page.ucSlider20, &page.ucSlider41, &page.hscroll51,
                        &page.ucSlider40, &f.main().ucSlider1, &f.main().ucSlider2, &f.main().ucSlider3,
                        &f.main().ucSlider5})
        s.values.push_back(m->value());
    return s;
}

} // namespace

TEST(BwavesRecord, SaveWritesTheGoldenLineAndLoadSaveGivesTheSameBytes) {
    test::BwavesFixture f;
    f.writeTone(7);
    frmbackbw& page = f.page();
    // Within each column every slot gets a different value, so a field written for the wrong slot
    // changes the saved line.
    for (int k = 1; k <= 16; ++k) {
        page.ucSlider[std::size_t(k)].setValue(10 * k);
        page.ucSlider[std::size_t(20 + k)].setValue(100 + k);
    }
    // These two main window sliders supply fields 35 and 36 of the golden line, 33 and 80.
    f.main().ucSlider1.setValue(33);
    f.main().ucSlider3.setValue(80);
    page.Check[7].setValue(1);
    const QString path =
        f.t.program().path(QStringLiteral("config/scenarios")) + QStringLiteral("/Calm5.scs");
    page.dosave(path);
    const QByteArray golden =
        "0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,"
        "160,,,33,80,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116\r\n";
    EXPECT_EQ(f.t.readFile(QStringLiteral("config/scenarios/Calm5.scs")), golden);

    // A second program loads it and writes the same bytes back.
    test::BwavesFixture g;
    // The record has box 7 ticked, and loading it starts the tone, so the second program needs its
    // own tone file.
    g.writeTone(7);
    // A load passes over fields 35 and 36. The second program must therefore be given the same 33
    // and 80 by hand, or its save would differ in those two fields.
    g.main().ucSlider1.setValue(33);
    g.main().ucSlider3.setValue(80);
    const QString copy = g.t.writeFile(QStringLiteral("bw.ini"), golden);
    g.page().doload(copy);
    EXPECT_EQ(g.sounding(), std::vector<int>{7});
    g.page().dosave(copy);
    EXPECT_EQ(g.t.readFile(QStringLiteral("bw.ini")), golden);
}

TEST(BwavesRecord, AStoredRecordLoadsAndPlaysItsTone) {
    test::BwavesFixture f;
    f.writeTone(10);
    frmbackbw& page = f.page();
    // With the master at 100 and the group at 84 a slot plays at its slider's own number, so the
    // 200 in the record can be compared directly with the channel's volume.
    f.main().ucSlider3.setValue(100);
    f.main().ucSlider5.setValue(84);
    page.doload(f.t.writeFile(QStringLiteral("bw.ini"), kStoredRecord));
    EXPECT_EQ(f.ticked(), std::vector<int>{10});
    EXPECT_EQ(f.sounding(), std::vector<int>{10});
    const int channel = page.slotChannel(10);
    EXPECT_EQ(f.sound().GetVolume(channel), 200);
    EXPECT_EQ(f.sound().GetPan(channel), 60);
    EXPECT_EQ(f.sound().GetLoopMode(channel), int(FSOUND_LOOP_NORMAL));
    // Slot 1 and slot 16 are not ticked, yet their sliders take the record's values too. Pan
    // sliders are numbered 20 + k, so 36 is the pan of slot 16.
    EXPECT_EQ(page.ucSlider[1].value(), 150);
    EXPECT_EQ(page.ucSlider[36].value(), 122);
}

TEST(BwavesRecord, BoxesAreSetAfterTheSlidersAndTheLastTickedWins) {
    test::BwavesFixture f;
    f.writeAllTones();
    frmbackbw& page = f.page();
    f.main().ucSlider3.setValue(100);
    f.main().ucSlider5.setValue(84);
    // Both boxes are on in the record, but the page lets only one tone sound, so ticking 7 stops
    // 3. Slot 7 must end up with its own loaded values, volume 10 * 7 = 70 and pan 100 + 7 = 107.
    page.doload(f.t.writeFile(QStringLiteral("two.scs"), record({3, 7})));
    EXPECT_EQ(f.ticked(), std::vector<int>{7});
    EXPECT_EQ(f.sounding(), std::vector<int>{7});
    EXPECT_EQ(f.sound().GetVolume(page.slotChannel(7)), 70);
    EXPECT_EQ(f.sound().GetPan(page.slotChannel(7)), 107);
    // Style 0 is what a stopped slot's slider shows, so slot 3 was not left marked as playing.
    EXPECT_EQ(page.ucSlider[3].highlightstyle(), 0);
}

TEST(BwavesRecord, APlayingSlotGoesOnWithTheLoadedValues) {
    test::BwavesFixture f;
    f.writeTone(4);
    frmbackbw& page = f.page();
    f.main().ucSlider3.setValue(100);
    f.main().ucSlider5.setValue(84);
    page.Check[4].setValue(1);
    const int channel = page.slotChannel(4);
    page.doload(f.t.writeFile(QStringLiteral("four.scs"), record({4})));
    // Unticking and ticking a box again gives the slot a new channel. The same channel number here
    // shows that the load did not restart the tone but only sent it volume 40 and pan 104.
    EXPECT_EQ(page.slotChannel(4), channel);
    EXPECT_TRUE(f.sound().IsPlaying(channel));
    EXPECT_EQ(f.sound().GetVolume(channel), 40);
    EXPECT_EQ(f.sound().GetPan(channel), 104);
}

TEST(BwavesRecord, TheMirrorFieldsAreIgnored) {
    test::BwavesFixture f;
    frmbackbw& page = f.page();
    f.main().ucSlider1.setValue(61);
    f.main().ucSlider3.setValue(62);
    f.main().ucSlider2.setValue(63);
    f.main().ucSlider5.setValue(64);
    // The snapshot is taken after the four main window sliders have been moved to values that
    // differ from each other and from the record's 7 and 9.
    PageState before = stateOf(f);
    page.doload(f.t.writeFile(QStringLiteral("mirrors.scs"), record({}, 7, 9)));
    PageState after = stateOf(f);
    // Only the slot sliders changed.
    for (std::size_t i = 48; i < before.values.size(); ++i)
        EXPECT_EQ(after.values[i], before.values[i]) << i;
    // This keeps the test honest: a load that did nothing at all would also leave the other
    // sliders alone.
    EXPECT_EQ(page.ucSlider[16].value(), 160);
}

TEST(BwavesRecord, ARecordThatCannotBeReadChangesNothing) {
    struct Case {
        const char* name;
        QByteArray contents; // empty: no file at all
        bool message;
    };
    QByteArray longer = record({2});
    // The record ends in two line end characters, so inserting at size - 2 puts three more fields,
    // numbers 53 to 55, before the line end.
    longer.insert(longer.size() - 2, ",5,6,7");
    // Trimming takes off the line end first, so that the last field is a bare number; the table
    // below adds the line end again.
    QList<QByteArray> badBox = record({}).trimmed().split(',');
    badBox[5] = "3";
    QList<QByteArray> badVolume = record({}).trimmed().split(',');
    // Index 40 is field 41, the pan of slot 5, so this list carries a bad pan in spite of its
    // name.
    badVolume[40] = "loud";
    QList<QByteArray> badMirror = record({}).trimmed().split(',');
    // Index 34 is field 35. Its value is ignored on load, but it still has to be a number for the
    // record to be accepted.
    badMirror[34] = "x";
    const Case cases[] = {
        {"missing", {}, false},
        {"empty", "\r\n", true},
        {"51 fields", record({2}).left(record({2}).lastIndexOf(',')) + "\r\n", true},
        {"box 6 holds 3", badBox.join(',') + "\r\n", true},
        {"text in pan 5", badVolume.join(',') + "\r\n", true},
        {"text in the master field", badMirror.join(',') + "\r\n", true},
    };
    test::BwavesFixture f;
    f.writeAllTones();
    frmbackbw& page = f.page();
    // The page gets a state that a partly applied record would disturb: the 51-field case would
    // turn this 99 into 20 and move the tick from box 12 to box 2.
    page.ucSlider[2].setValue(99);
    page.Check[12].setValue(1);
    const PageState before = stateOf(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty contents stand for a missing file, so the path is one that this test never writes.
        const QString path = c.contents.isEmpty() ? f.t.program().path(QStringLiteral("bw.ini"))
                                                  : f.t.writeFile(QStringLiteral("bad.scs"), c.contents);
        // The answer has to be ready beforehand, because the message box opens inside doload.
        if (c.message) f.t.dialogs().answerMsgBox(vbOK);
        page.doload(path);
        EXPECT_EQ(stateOf(f), before);
        EXPECT_EQ(f.sounding(), std::vector<int>{12});
        if (c.message) {
            // The check on the count stops the test before the next line indexes the list.
            ASSERT_EQ(f.t.dialogs().calls().size(), 1u);
            EXPECT_TRUE(f.t.dialogs().calls()[0].prompt.contains(QFileInfo(path).fileName()));
        } else {
            EXPECT_TRUE(f.t.dialogs().calls().empty());
        }
        // Clearing the calls lets each case count only its own messages.
        f.t.dialogs().clearCalls();
    }

    // Fields past the 52nd are passed over.
    page.doload(f.t.writeFile(QStringLiteral("long.scs"), longer));
    EXPECT_EQ(f.sounding(), std::vector<int>{2});
    // Pan 16 is the 52nd field, and it keeps its 116 although 5, 6 and 7 follow it.
    EXPECT_EQ(page.ucSlider[36].value(), 116);
}

TEST(BwavesRecord, AFailedSaveKeepsTheOldFileAndSaysWhich) {
    test::BwavesFixture f;
    frmbackbw& page = f.page();
    // bw.ini cannot be replaced: a folder of that name stands in its way.
    ASSERT_TRUE(QDir(f.t.folder()).mkpath(QStringLiteral("bw.ini/keep")));
    f.t.dialogs().answerMsgBox(vbOK);
    int cancel = 0;
    // Unloading the page is what saves the record to bw.ini, and here that write fails.
    page.Form_Unload(cancel);
    ASSERT_EQ(f.t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(f.t.dialogs().calls()[0].prompt.contains(QStringLiteral("bw.ini")));
    EXPECT_TRUE(QFileInfo(f.t.folder() + QStringLiteral("/bw.ini/keep")).isDir());
}

TEST(BwavesRecord, UnloadWritesBwIniAndLoadSendsTheGroupValue) {
    test::BwavesFixture f;
    // The group slider is moved before the page is fetched, so that the page's loading meets a
    // value other than its own.
    f.main().ucSlider5.setValue(70);
    frmbackbw& page = f.page();
    // Loading paints and copies maxvol's value to the main window.
    EXPECT_EQ(f.main().ucSlider5.value(), page.maxvol.value());
    page.ucSlider[5].setValue(77);
    int cancel = 0;
    page.Form_Unload(cancel);
    const QList<QByteArray> fields = f.t.readFile(QStringLiteral("bw.ini")).trimmed().split(',');
    ASSERT_EQ(fields.size(), 52);
    // Index 20 is field 21, the volume of slot 5.
    EXPECT_EQ(fields[20], "77");
}

TEST(BwavesColours, EveryFamilyTakesItsRole) {
    test::BwavesFixture f;
    ProgramValues& v = values(f.t.program());
    // Each role gets a number that names it, so 8000 in a failure below means role 8 was used.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    frmbackbw& page = f.page();
    page.docolors();
    // The second run checks that applying the colours again gives the same result as applying them
    // once.
    page.docolors();
    // Sliders 1 and 16 are the ends of the volume column, 21 and 36 the ends of the pan column.
    for (ucSlider* s :
         {&page.ucSlider[1], &page.ucSlider[16], &page.ucSlider[21], &page.ucSlider[36], &page.maxvol,
          &page.ucSlider19, &page.ucSlider20, &page.ucSlider40, &page.ucSlider41, &page.hscroll51}) {
        EXPECT_EQ(s->backcolor(), 8000);
        EXPECT_EQ(s->highlightcolor(), 14000);
        EXPECT_EQ(s->highlightcolorend(), 15000);
    }
    EXPECT_EQ(page.Check[16].BackColor(), 8000);
    EXPECT_EQ(page.Check[16].ForeColor(), 10000);
    for (Label* l : {&page.Label1, &page.Label6, &page.Label8, &page.Label9})
        EXPECT_EQ(l->ForeColor(), 10000);
    for (chameleonButton* b : {&page.chameleonButton1, &page.chameleonButton9, &page.chameleonButton10,
                               &page.chameleonButton17, &page.chameleonButton22}) {
        EXPECT_EQ(b->BackColor(), 5000);
        EXPECT_EQ(b->ForeColor(), 6000);
        EXPECT_EQ(b->BackOver(), 7000);
    }
    EXPECT_EQ(page.Shape10.BackColor(), 9000);
    EXPECT_EQ(page.Shape10.BorderColor(), 9000);
    // The palette holds a QColor and not the number, so the expected value goes through the same
    // conversion.
    EXPECT_EQ(page.Picture1.palette().color(QPalette::Window), controlColor(8000));
}

TEST(BwavesColours, ScreenshotsInTwoSchemes) {
    test::BwavesFixture f;
    f.writeTone(10);
    ProgramValues& v = values(f.t.program());
    frmbackbw& page = f.page();
    page.Check[10].setValue(1);
    // Saving a picture does not create its folder.
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/bwaves-scheme-default.png")));
    const char* dark[] = {"4210752", "15790320", "6316128", "2105376", "8421504", "14737632",
                          "33023",   "1052688",  "65280",   "3158064", "65535"};
    // The table starts at role 5, hence the shift: role 8, the slider background, takes dark[3],
    // which is 2105376.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::fromLatin1(dark[role - 5]);
    page.docolors();
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/bwaves-scheme-dark.png")));
}
