// The custom background page's record (backc.ini, .cbf files, scenario part
// 2), its reset, its configuration buttons and its colours.
#include "custombackgroundfixture.h"

#include "app/programvalues.h"
#include "platform/records.h"
#include "platform/textcodec.h"
#include "support/descriptors.h"
#include "support/latin1folder.h"

#include <sys/stat.h>

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace ovalis;

namespace {

// The pieces join into one line without breaks, and the tests compare it whole: a damaged record
// must bring exactly this text, and a shortage of descriptors must not.
const char* const kLoadFailed =
    "One or more custom backgrounds could not be located. The most likely reason for this is that they have "
    "be moved or deleted. To prevent this message showing in the future, please reselect the sounds on the "
    "custom backgrounds panel and resave the scenario.";

// A record in the stored layout: numbers plain, strings quoted, CR LF.
struct Fields {
    // There are 162 fields, and operator[] counts them from 1. For slot k the volume is field k,
    // the pan 20 + k, the speed 40 + k, the state 58 + k, the range 93 + 2k and 94 + 2k, the path
    // 128 + k and the name 145 + k. Slot 5's state is therefore field 63.
    QList<QByteArray> items;

    Fields() {
        for (int i = 0; i < 17; ++i)
            items << "100";
        items << "100"
              << "60"
              << "100";
        for (int i = 0; i < 17; ++i)
            items << "122";
        items << "122"
              << "2500"
              << "80";
        for (int i = 0; i < 17; ++i)
            items << "500";
        items << "100";
        // The first 17 of these 36 are the slots' states, fields 59 to 75; the other 19 belong to
        // hidden boxes.
        for (int i = 0; i < 36; ++i)
            items << "0";
        // The range is stored upside down, as 250 minus the shown number: 250 and 0 stand for a
        // low end of 0 and a high end of 250.
        for (int i = 0; i < 17; ++i)
            items << "250"
                  << "0";
        for (int i = 0; i < 17; ++i)
            items << "\"\"";
        for (int i = 0; i < 17; ++i)
            items << "\"Not Set\"";
    }
    // Assigning here replaces the raw bytes of a field, so a string must bring its own quotes, as
    // slot() does.
    QByteArray& operator[](int field) { return items[field - 1]; }
    void slot(int k, const QByteArray& path, const QByteArray& name, int state = 0) {
        (*this)[128 + k] = '"' + path + '"';
        (*this)[145 + k] = '"' + name + '"';
        (*this)[58 + k] = QByteArray::number(state);
    }
    QByteArray bytes() const { return items.join(',') + "\r\n"; }
};

// Cuts off CR LF and splits at each comma, including one inside quotes, so it suits only records
// whose names and paths have none. The result counts from 0: field 129 is at index 128.
QList<QByteArray> fieldsOf(const QByteArray& line) {
    return line.chopped(2).split(',');
}

} // namespace

TEST(CustomBackgroundRecord, AFreshPageWritesItsGoldenLine) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    page.dosave(f.programFile("fresh.cbf"));
    const auto n = [](int v) { return QByteArray::number(v); };
    // Slider positions are read from the page and the rest is fixed text, so a changed slider
    // default does not break the test but a changed field order does.
    QList<QByteArray> expected;
    for (int i = 0; i < 18; ++i)
        expected << n(page.ucSlider[1].value()); // the slider's own default
    // Fields 19 and 20 come from these two sliders, and fields 39 and 40 from the pair further
    // down.
    expected << n(page.ucSlider19.value()) << n(page.ucSlider20.value());
    for (int i = 0; i < 18; ++i)
        expected << "122"; // field 38 repeats field 36
    expected << n(page.ucSlider40.value()) << n(page.ucSlider41.value());
    for (int i = 0; i < 17; ++i)
        expected << "500";
    expected << "100";
    for (int i = 0; i < 36; ++i)
        expected << "0";
    for (int i = 0; i < 17; ++i)
        expected << "250"
                 << "0";
    for (int i = 0; i < 17; ++i)
        expected << "\"\"";
    for (int i = 0; i < 17; ++i)
        expected << "\"Not Set\"";
    EXPECT_EQ(f.t.readFile("fresh.cbf"), expected.join(',') + "\r\n");
    EXPECT_EQ(page.ucSlider20.value(), 100);
}

TEST(CustomBackgroundRecord, AStoredRecordLoadsAndSavesBackWithItsFields) {
    test::CustomBackgroundFixture f;
    // Of the sounds the record names, only this one exists; slots 2 and 4 point at files that
    // cannot be found.
    f.writeTone(f.programFile("soundbanks/background sounds/rain.wav"));
    Fields stored;
    stored.slot(1, "\\soundbanks\\background sounds\\rain.wav", "rain", 1);
    stored.slot(2, "D:\\Music\\waves.mp3", "waves", 1);
    stored.slot(4, "\\soundbanks\\background sounds\\Caf\xE9.wav", "Caf\xE9");  // Windows-1252, gone
    stored.slot(5, "\\soundbanks\\background sounds\\rain.wav", "Rain, light"); // a comma in a name
    stored[3] = "77";
    stored[24] = "30";  // slot 4's pan
    stored[36] = "200"; // slot 16's pan
    stored[38] = "13";  // a stray value: not applied
    stored[20] = "42";  // the master copy: not applied
    stored[45] = "0";   // slot 5's speed
    stored[76] = "1";   // the hidden Check18
    stored[94] = "2";   // the hidden Check37
    stored[95] = "150"; // slot 1: 100 to 200
    stored[96] = "50";
    // bytes() is written as it stands, so the single byte E9 in slot 4's path is not valid UTF-8
    // and has to be read as Windows-1252.
    f.t.writeFile("config/main/custom background/stored.cbf", stored.bytes());

    frmbackcustom& page = f.page();
    page.doload(f.programFile("config/main/custom background/stored.cbf"));
    EXPECT_TRUE(f.t.dialogs().calls().empty()); // a missing sound says nothing
    EXPECT_EQ(page.Check[1].Caption(), "rain");
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[1]));
    EXPECT_EQ(page.Check[2].Caption(), "Not Found");
    EXPECT_EQ(page.Check[2].toolTip(), "D:\\Music\\waves.mp3");
    // The box follows the record even though there is no sound behind it, so that saving again
    // does not lose the state.
    EXPECT_EQ(page.Check[2].Value(), 1); // ticked and silent
    EXPECT_EQ(page.SlotSample[2], 0);
    EXPECT_EQ(page.Check[4].Caption(), "Not Found");
    EXPECT_EQ(page.Check[5].Caption(), "Rain, light");
    EXPECT_EQ(page.Check[3].Caption(), "Not Set");
    // 250 - 150 = 100 for the low end, and 250 - 50 = 200 for the high one.
    EXPECT_EQ(page.Text[1].Text(), "100");
    EXPECT_EQ(page.Text[2].Text(), "200");
    EXPECT_EQ(page.Timer[5].Interval(), 0);
    // The 42 in field 20 has not reached the slider.
    EXPECT_EQ(page.ucSlider20.value(), 100);
    // Fields 39 and 40 set two sliders of the main window, not of this page.
    EXPECT_EQ(f.main().hscroll2.value(), 2500);
    EXPECT_EQ(f.main().ucSlider1.value(), 80);

    page.dosave(f.programFile("again.cbf"));
    const QByteArray saved = f.t.readFile("again.cbf");
    EXPECT_TRUE(saved.endsWith("\r\n"));
    // A path is written back as the bytes it was read as, which may name a file on a disk whose names are
    // Latin-1.
    EXPECT_TRUE(saved.contains("\\Caf\xE9.wav\""));
    // The record is read with RecordReader and not split with fieldsOf(), because the comma in
    // "Rain, light" would shift the fields behind it by one.
    const QList<RecordField> before = RecordReader::fromBytes(stored.bytes()).read(162);
    RecordReader reader = RecordReader::fromBytes(saved);
    const QList<RecordField> after = reader.read(162);
    EXPECT_TRUE(reader.atEnd()); // one line
    // Fields count from 1 here and the lists from 0, hence the field - 1 below. Four fields may
    // differ after one round; 147 and 149 are the names of slots 2 and 4 (145 + 2 and 145 + 4),
    // saved as their boxes show them.
    for (int field = 1; field <= 162; ++field) {
        SCOPED_TRACE(field);
        const QString& was = before[field - 1].raw();
        const QString& is = after[field - 1].raw();
        if (field == 20)
            EXPECT_EQ(is, "100"); // the master copy as it stands
        else if (field == 38)
            EXPECT_EQ(is, "200"); // slot 16's pan once more
        else if (field == 147 || field == 149)
            EXPECT_EQ(is, "Not Found"); // their paths are kept
        else
            EXPECT_EQ(is, was);
    }
    // Save, load, save: the same bytes.
    page.doload(f.programFile("again.cbf"));
    // The differences of the first round must not grow: what was written once has to come back
    // byte for byte.
    page.dosave(f.programFile("third.cbf"));
    EXPECT_EQ(f.t.readFile("third.cbf"), saved);
}

TEST(CustomBackgroundRecord, ADamagedRecordChangesNothing) {
    // Apart from the one field, the record is good and would load and tick slot 1. If part of it
    // were applied before the bad field was met, slot 1 would show it.
    const auto withField = [](int field, const QByteArray& value) {
        Fields r;
        r.slot(1, "\\soundbanks\\background sounds\\rain.wav", "rain", 1);
        r[field] = value;
        return r.bytes();
    };
    struct Case {
        const char* what;
        QByteArray contents; // empty: no file
    };
    // 128 zeros are plain numbers but fall short of the 162 fields.
    QList<QByteArray> bank(128, "0");
    // The bad values sit in different parts of the record, so each part needs its check before
    // anything is applied. A state may be 0, 1 or 2, and 40000 is past the 32767 of a signed
    // 16-bit number. Cut at 600 bytes, the record ends among the names, after the numbers and
    // paths have been read in good order.
    const Case cases[] = {
        {"a background bank's record", bank.join(',') + "\r\n"},
        {"no file", QByteArray()},
        {"a state of 7 for slot 5", withField(63, "7")},
        {"a state of -1 in a hidden box", withField(80, "-1")},
        {"a negative range", withField(110, "-5")},
        {"a range beyond 16 bits", withField(96, "40000")},
        {"a volume that is no number", withField(3, "loud")},
        {"a speed of nan", withField(42, "nan")},
        {"the record cut short", withField(1, "1").left(600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh program for each case, so exactly one message and untouched slots can be
        // expected every time.
        test::CustomBackgroundFixture f;
        f.writeTone(f.programFile("soundbanks/background sounds/rain.wav"));
        frmbackcustom& page = f.page();
        // The good records carry 100 or the bad text for this slider, so 33 survives only if
        // nothing was applied.
        page.ucSlider[3].setValue(33);
        if (!c.contents.isEmpty()) f.t.writeFile("part2.scs", c.contents);
        f.t.dialogs().answerMsgBox(vbOK);
        page.doload(f.programFile("part2.scs"));
        ASSERT_EQ(f.t.dialogs().calls().size(), 1u);
        EXPECT_EQ(f.t.dialogs().calls()[0].prompt, kLoadFailed);
        EXPECT_EQ(f.t.dialogs().calls()[0].style, int(vbInformation));
        EXPECT_EQ(page.Check[1].Caption(), "Not Set");
        EXPECT_EQ(page.Check[1].Value(), 0);
        EXPECT_TRUE(page.SlotPath[1].isEmpty());
        EXPECT_EQ(page.ucSlider[3].value(), 33);
        EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    }
}

// A scenario part read while the program has every descriptor it may have open: the user hears that the
// program could not open more files, not that the sounds have gone, and the page keeps what it had.
TEST(CustomBackgroundRecord, ARecordThatCannotBeOpenedForWantOfDescriptorsIsNotCalledMissing) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    const QString chosen = f.writeTone(f.homeFile("mine.wav"));
    // Slot 1 already holds a sound, and the record names another that does exist; the slot can
    // keep its own only if the record was not read at all.
    f.choose(1, chosen);
    f.writeTone(f.programFile("soundbanks/background sounds/rain.wav"));
    Fields r;
    r.slot(1, "\\soundbanks\\background sounds\\rain.wav", "rain", 1);
    f.t.writeFile("part2.scs", r.bytes());
    f.t.dialogs().answerMsgBox(vbOK);
    const std::size_t before = f.t.dialogs().calls().size();
    {
        // Held just for the load: the block ends before the checks, which may need descriptors of
        // their own.
        ovalis::testing::NoFreeDescriptors full;
        page.doload(f.programFile("part2.scs"));
    }
    ASSERT_EQ(f.t.dialogs().calls().size(), before + 1);
    const QString said = f.t.dialogs().calls().back().prompt;
    EXPECT_TRUE(said.contains("could not open more files")) << said.toStdString();
    // The other message advises the user to choose the sounds again and save, which would be wrong
    // while the files are still there.
    EXPECT_NE(said, kLoadFailed);
    EXPECT_EQ(page.SlotPath[1], chosen);
    EXPECT_EQ(page.Check[1].Caption(), "mine");
}

TEST(CustomBackgroundRecord, SlotsOnAndOffBeforeAndInTheRecord) {
    struct Case {
        const char* what;
        bool onBefore;
        int stateInRecord;
        bool sameFile;
        bool playsAfter;
        bool samePlay; // the play from before goes on, no gap
    };
    // State 2, the greyed box, is shown as stored but silences the slot just as 0 does.
    const Case cases[] = {
        {"off, off", false, 0, true, false, false},
        {"off, on", false, 1, true, true, false},
        {"on, off", true, 0, true, false, false},
        {"on, greyed", true, 2, true, false, false},
        {"on, on, same file", true, 1, true, true, true},
        {"on, on, another file", true, 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CustomBackgroundFixture f;
        frmbackcustom& page = f.page();
        const QString first = f.writeTone(f.homeFile("first.wav"), 440);
        const QString second = f.writeTone(f.homeFile("second.wav"), 880);
        f.choose(6, first);
        page.Check[6].setValue(c.onBefore ? 1 : 0);
        // The channel is remembered because a new start gets another one: with another file the
        // old channel must be silent while the slot's new one plays.
        const int before = page.SlotChannel[6];
        Fields r;
        r.slot(6, (c.sameFile ? first : second).toUtf8(), "x", c.stateInRecord);
        f.t.writeFile("part2.scs", r.bytes());
        page.doload(f.programFile("part2.scs"));
        EXPECT_EQ(page.Check[6].Value(), c.stateInRecord);
        EXPECT_EQ(f.sound().IsPlaying(page.SlotChannel[6]), c.playsAfter);
        // Only "on, on, same file" may still be playing on the old channel. When the slot was off
        // before, the remembered number means nothing, so onBefore is asked first.
        EXPECT_EQ(c.onBefore && f.sound().IsPlaying(before), c.samePlay);
        EXPECT_EQ(f.sound().GetChannelsPlaying(), c.playsAfter ? 1 : 0);
    }
}

TEST(CustomBackgroundRecord, StoredRangesComeBackAsSaved) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // Slot 1 stands at 0-50 and the record says 100-200; slot 2 stands at
    // 200-250 and the record says 10-20; slot 3's stored pair is reversed.
    page.VScroll[2].setValue(200);
    // The two slots fail in opposite ways if the ends are set one after the other. Slot 1's new
    // low of 100 lies above its old high of 50, and slot 2's new high of 20 lies below its old low
    // of 200; an end held back by the old other end would come out wrong.
    page.VScroll[3].setValue(50);
    Fields r;
    r[95] = "150";
    r[96] = "50";
    r[97] = "240";
    r[98] = "230";
    r[99] = "100";  // low 150
    r[100] = "200"; // high 50
    f.t.writeFile("r.cbf", r.bytes());
    page.doload(f.programFile("r.cbf"));
    // Slot k shows its low end in Text[2k - 1] and its high end in Text[2k].
    const auto shown = [&page](int n) { return page.Text[std::size_t(n)].Text(); };
    EXPECT_EQ(shown(1), "100");
    EXPECT_EQ(shown(2), "200");
    EXPECT_EQ(shown(3), "10");
    EXPECT_EQ(shown(4), "20");
    // A reversed pair cannot stand: the spinners keep the range in order.
    EXPECT_LE(shown(5).toInt(), shown(6).toInt());
}

TEST(CustomBackgroundRecord, SoundsFromAnywhereAreFoundAgainAndMissingOnesSayNothing) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    const QString outside = f.writeTone(f.homeFile("my sounds/waves.wav"));
    const QString inside = f.writeTone(f.programFile("soundbanks/background sounds/rain.wav"));
    f.choose(1, outside);
    f.choose(2, inside);
    page.Check[1].setValue(1);
    page.dosave(f.programFile("backc.ini"));

    // Reloaded into a fresh page: both play again.
    test::CustomBackgroundFixture g;
    // The second program gets the record and the sound from inside the program folder. The other
    // sound is reached by its full path in the first fixture's home, so f has to live as long as
    // g.
    g.t.writeFile("backc.ini", f.t.readFile("backc.ini"));
    g.t.writeFile("soundbanks/background sounds/rain.wav",
                  f.t.readFile("soundbanks/background sounds/rain.wav"));
    g.page().doload(g.programFile("backc.ini"));
    EXPECT_EQ(g.page().Check[1].Caption(), "waves");
    EXPECT_TRUE(g.sound().IsPlaying(g.page().SlotChannel[1]));
    // Slot 2 was saved unticked: its sound is loaded all the same, ready but not playing.
    EXPECT_NE(g.page().SlotSample[2], 0);
    EXPECT_EQ(g.page().SlotPath[1], outside);

    // Every sound gone: seventeen marks, no message.
    Fields all;
    // The slots are ticked in the record, so it is the missing file, not the state, that must go
    // without a message.
    for (int k = 1; k <= 17; ++k)
        all.slot(k, QByteArray("\\gone\\") + QByteArray::number(k) + ".wav", "x", 1);
    g.t.writeFile("gone.cbf", all.bytes());
    g.page().doload(g.programFile("gone.cbf"));
    for (int k = 1; k <= 17; ++k)
        EXPECT_EQ(g.page().Check[std::size_t(k)].Caption(), "Not Found") << k;
    EXPECT_TRUE(g.t.dialogs().calls().empty());
}

// A sound picked through a link to a folder named in Latin-1 (`~/Music -> ~/M\xfcsik`, as older sticks name
// theirs) is taken, and found again when its record loads into a fresh page, and plays.
TEST(CustomBackgroundRecord, ASoundPickedThroughALinkToALatin1NamedFolderIsTakenAndFoundAgain) {
    test::CustomBackgroundFixture f;
    ASSERT_TRUE(ovalis::testing::linkToLatin1Folder(f.home.path(), QStringLiteral("Music"), {}));
    const QString sound = f.writeTone(f.homeFile("Music/waves.wav"));
    f.choose(1, sound);
    EXPECT_EQ(f.page().Check[1].Caption(), "waves");
    // The path is kept as it was picked, with the link in it, and not replaced by the folder the
    // link leads to.
    EXPECT_EQ(f.page().SlotPath[1], sound);
    f.page().Check[1].setValue(1);
    f.page().dosave(f.programFile("linked.cbf"));

    // The linked folder lives in the first fixture's home, so f must still exist while the second
    // page looks for the sound.
    test::CustomBackgroundFixture g;
    g.t.writeFile("linked.cbf", f.t.readFile("linked.cbf"));
    g.page().doload(g.programFile("linked.cbf"));
    EXPECT_EQ(g.page().Check[1].Caption(), "waves");
    EXPECT_EQ(g.page().SlotPath[1], sound);
    EXPECT_TRUE(g.sound().IsPlaying(g.page().SlotChannel[1]));
    EXPECT_TRUE(g.t.dialogs().calls().empty());
}

// A sound in a folder named in Latin-1, its own name Latin-1 too (`M\xe9sik/t\xf4ne3.wav`), picked as the
// file box hands it back, plays, is stored as the disk's bytes and found again when the stored file loads
// into a fresh page. A record that names it in Windows-1252 (the bytes themselves) or in UTF-8 (the name as
// it reads) finds it too, and is written back with the bytes it was read with.
TEST(CustomBackgroundRecord, ASoundNamedInLatin1IsTakenStoredByItsBytesAndFoundAgain) {
    test::CustomBackgroundFixture f;
    // From here on the path is handled as bytes, since E9 and F4 alone are not valid UTF-8 and a
    // path in that form could not be built from ordinary text.
    const QByteArray home = QFile::encodeName(f.home.path());
    ASSERT_EQ(::mkdir((home + "/M\xe9sik").constData(), 0755), 0);
    // A hex escape takes in whatever hex digits follow it. It ends here because "s" and "n" are
    // none; a name with a letter from a to f after the escape would have to be split into two
    // literals.
    const QByteArray file = home + "/M\xe9sik/t\xf4ne3.wav";
    // The tone is written under a plain name and then renamed by its bytes, inside the same home
    // folder.
    ASSERT_EQ(::rename(QFile::encodeName(f.writeTone(f.homeFile("tone.wav"))).constData(), file.constData()),
              0);
    // The text form must lead back to the same bytes, or the slot could not load the file.
    const QString picked = fileNameText(file);
    f.choose(1, picked);
    EXPECT_EQ(f.page().Check[1].Caption(), QStringLiteral("t\u00f4ne3"));
    EXPECT_NE(f.page().SlotSample[1], 0);
    f.page().Check[1].setValue(1);
    f.page().dosave(f.programFile("backc.ini"));
    // Index 128 is field 129, slot 1's path: the disk's bytes between quotes, neither changed to
    // UTF-8 nor made relative.
    EXPECT_EQ(fieldsOf(f.t.readFile("backc.ini"))[128], '"' + file + '"');

    // Three spellings of one file. In the last one é is the two bytes C3 A9, which match no name
    // on the disk byte for byte, so the file has to be found by the name they spell.
    const struct {
        const char* what;
        QByteArray stored;
    } rows[] = {
        {"as saved", f.t.readFile("backc.ini")},
        {"Windows-1252",
         [&] {
             Fields r;
             r.slot(1, file, "t\xf4ne3", 1);
             return r.bytes();
         }()},
        {"UTF-8",
         [&] {
             Fields r;
             r.slot(1, home + "/M\xc3\xa9sik/t\xc3\xb4ne3.wav", "t\xc3\xb4ne3", 1);
             return r.bytes();
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::CustomBackgroundFixture g;
        g.t.writeFile("backc.ini", row.stored);
        g.page().doload(g.programFile("backc.ini"));
        EXPECT_EQ(g.page().Check[1].Caption(), QStringLiteral("t\u00f4ne3"));
        EXPECT_TRUE(g.sound().IsPlaying(g.page().SlotChannel[1]));
        EXPECT_TRUE(g.t.dialogs().calls().empty());
        g.page().dosave(g.programFile("backc.ini"));
        // The UTF-8 row must come back as UTF-8 although the file on the disk is named in Latin-1:
        // the path is saved as it was read, not as it was found.
        EXPECT_EQ(fieldsOf(g.t.readFile("backc.ini"))[128], fieldsOf(row.stored)[128]);
    }
    // By its bytes: the temporary folder's own removal cannot name it.
    std::filesystem::remove_all((home + "/M\xe9sik").toStdString());
}

TEST(CustomBackgroundReset, AsksThenEmptiesEverySlot) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(1, f.writeTone(f.homeFile("a.wav")));
    f.choose(2, f.writeTone(f.homeFile("b.wav")));
    // Slot 1 plays and slot 2 is only loaded, so the reset is tried on both.
    page.Check[1].setValue(1);
    page.ucSlider[1].setValue(40);

    // "No" comes first, since after a "Yes" there would be nothing left to show that a refusal
    // keeps the sounds.
    f.t.dialogs().answerMsgBox(vbNo);
    page.chameleonButton46_Click();
    EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This will reset all sounds on this panel. Continue?");
    EXPECT_EQ(f.t.dialogs().calls().back().style, int(vbYesNo));
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[1]));
    EXPECT_EQ(page.Check[2].Caption(), "b");

    f.t.dialogs().answerMsgBox(vbYes);
    page.chameleonButton46_Click();
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
    for (int k : {1, 2}) {
        EXPECT_EQ(page.Check[std::size_t(k)].Caption(), "Not Set");
        EXPECT_EQ(page.SlotSample[std::size_t(k)], 0);
        EXPECT_TRUE(page.SlotPath[std::size_t(k)].isEmpty());
    }
    EXPECT_EQ(page.ucSlider[1].value(), 40); // the sliders stay
    // Saved and loaded again, a reset slot stays silent.
    page.dosave(f.programFile("reset.cbf"));
    // The empty slot is ticked before the load, so that a sound brought back by the record would
    // be heard.
    page.Check[1].setValue(1);
    page.doload(f.programFile("reset.cbf"));
    EXPECT_EQ(page.SlotSample[1], 0);
    EXPECT_EQ(page.Check[1].Caption(), "Not Set");
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
}

TEST(CustomBackgroundConfigurations, TheButtonsOpenTheirFolderAndCancelDoesNothing) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    const QString folder = f.t.program().path("config/main/custom background");
    f.choose(1, f.writeTone(f.homeFile("evening.wav")));
    page.Check[1].setValue(1);
    // The calls made so far are dropped, so the cancelled save is calls[0] and the real one
    // calls[1].
    f.t.dialogs().clearCalls();

    // An empty answer stands for Cancel; the list of files further down shows that it left nothing
    // on the disk.
    f.t.dialogs().answerFileDialog(""); // cancel the save
    page.chameleonButton41_Click();
    f.t.dialogs().answerFileDialog(folder + "/evening.cbf");
    page.chameleonButton41_Click();
    // A reference to the live list, so calls.back() further down sees the dialogs opened after
    // this line.
    const auto& calls = f.t.dialogs().calls();
    EXPECT_EQ(calls[1].kind, test::DialogCall::Kind::SaveFile);
    EXPECT_EQ(calls[1].file.initDir, folder);
    EXPECT_EQ(calls[1].file.fileName, "0"); // Text1's text
    EXPECT_EQ(calls[1].file.filter, "Custom Background Files (*.cbf)|*.cbf");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"evening.cbf"});

    // The slots are emptied first; otherwise neither the cancelled load nor the real one would
    // show any difference.
    f.t.dialogs().answerMsgBox(vbYes);
    page.chameleonButton46_Click();
    f.t.dialogs().answerFileDialog(""); // cancel the load
    page.chameleonButton40_Click();
    EXPECT_EQ(page.Check[1].Caption(), "Not Set");
    f.t.dialogs().answerFileDialog(folder + "/evening.cbf");
    page.chameleonButton40_Click();
    EXPECT_EQ(calls.back().kind, test::DialogCall::Kind::OpenFile);
    EXPECT_TRUE(calls.back().file.fileName.isEmpty());
    EXPECT_EQ(calls.back().file.initDir, folder);
    EXPECT_EQ(page.Check[1].Caption(), "evening");
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[1])); // heard again
}

TEST(CustomBackgroundConfigurations, AFailedSaveSaysSoAndUnloadGoesOn) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    // A folder where the file should be: it cannot be replaced.
    QDir().mkpath(f.programFile("config/main/custom background/taken.cbf"));
    // One click opens two dialogs, so two answers are prepared: the file to write and the OK to
    // the message about the failure.
    f.t.dialogs().answerFileDialog(f.programFile("config/main/custom background/taken.cbf"));
    f.t.dialogs().answerMsgBox(vbOK);
    page.chameleonButton41_Click();
    EXPECT_TRUE(f.t.dialogs().calls().back().prompt.startsWith("The file could not be saved"));

    // The same obstacle for the file written on unload. The message names the file, but the window
    // must still close.
    QDir().mkpath(f.programFile("backc.ini"));
    f.t.dialogs().answerMsgBox(vbOK);
    EXPECT_TRUE(page.Unload());
    EXPECT_TRUE(f.t.dialogs().calls().back().prompt.contains("backc.ini"));
}

TEST(CustomBackgroundConfigurations, UnloadWritesThePreviousRunFile) {
    test::CustomBackgroundFixture f;
    f.choose(3, f.writeTone(f.homeFile("a.wav")));
    ASSERT_TRUE(f.page().Unload());
    // Slot 3's path is field 131 and its name field 148, at indexes 130 and 147. Neither holds a
    // comma, so the plain split gives the true 162 fields.
    const QList<QByteArray> fields = fieldsOf(f.t.readFile("backc.ini"));
    ASSERT_EQ(fields.size(), 162);
    EXPECT_EQ(fields[130], '"' + f.homeFile("a.wav").toUtf8() + '"');
    EXPECT_EQ(fields[147], "\"a\"");
}

TEST(CustomBackgroundScenario, PartTwoBringsTheSlotsBack) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(1, f.writeTone(f.homeFile("one.wav")));
    f.choose(2, f.writeTone(f.homeFile("two.ogg"), 660, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    page.Check[1].setValue(1);
    page.Check[2].setValue(1);
    f.t.dialogs().answerInputBox("Evening");
    f.main().chameleonButton3_Click();
    // The scenario's name with a 2 behind it is the part that carries this page's record.
    ASSERT_TRUE(QFile::exists(f.programFile("config/scenarios/Evening2.scs")));

    // The slots are emptied between saving and loading, so what is found afterwards can only come
    // from the scenario.
    f.t.dialogs().answerMsgBox(vbYes);
    page.chameleonButton46_Click();
    f.main().doload("Evening");
    EXPECT_EQ(page.Check[1].Caption(), "one");
    EXPECT_EQ(page.Check[2].Caption(), "two");
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[1]));
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[2]));
}

TEST(CustomBackgroundScenario, AStreamedSoundDeletedWhileItPlaysFallsSilentAndTheScenarioStillSaves) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.sound().setStreamThreshold(1000); // the tenth of a second below is then a long sound, streamed
    const QString file = f.writeTone(f.homeFile("Long night.ogg"), 440, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    f.choose(1, file);
    f.choose(2, f.writeTone(f.homeFile("two.wav"), 660));
    // With slot 2 on the left, the right channel carries slot 1 alone, and each slot can be
    // measured by itself.
    page.ucSlider[22].setValue(0); // slot 2 to the left only
    page.Check[1].setValue(1);
    page.Check[2].setValue(1);
    const int channel = page.SlotChannel[1];
    // Channel 1 is the right one. Only the second half of the half second is measured, when the
    // sound is well under way.
    EXPECT_GT(ovalis::testing::rms(f.render(22050), 1, 11025, 22050), 0.01);

    ASSERT_TRUE(QFile::remove(file));
    // What was read ahead may still be heard for a while after the file has gone, so only the last
    // of the six seconds has to be silent.
    const std::vector<float> after = f.render(6 * 44100);
    EXPECT_EQ(ovalis::testing::rms(after, 1, 5 * 44100, 6 * 44100), 0.0);  // slot 1 silent
    EXPECT_GT(ovalis::testing::rms(after, 0, 5 * 44100, 6 * 44100), 0.01); // slot 2 plays on
    EXPECT_FALSE(f.sound().IsPlaying(channel));
    // Moving the slider and running the slot's timer must do no harm although the channel has
    // ended, and must not untick the box.
    page.ucSlider[1].setValue(30);
    page.Timer_Timer(1);
    EXPECT_EQ(page.Check[1].Value(), 1);

    f.t.dialogs().answerInputBox("Night");
    f.main().chameleonButton3_Click();
    const QList<QByteArray> fields = fieldsOf(f.t.readFile("config/scenarios/Night2.scs"));
    ASSERT_EQ(fields.size(), 162);
    EXPECT_EQ(fields[128], '"' + file.toUtf8() + '"'); // the slot keeps its sound for when it is back
    EXPECT_EQ(fields[145], "\"Long night\"");
    // Index 58 is field 59, slot 1's state: saved as on, though nothing is heard.
    EXPECT_EQ(fields[58], "1");
}

TEST(CustomBackgroundColours, EveryControlTakesItsRole) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    ProgramValues& v = values(f.t.program());
    // Each role gets its number times 1000, so a wrong colour tells where it came from: 8000 is
    // role 8.
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    page.docolors();
    EXPECT_EQ(page.ucSlider[1].backcolor(), 8000);
    EXPECT_EQ(page.ucSlider[59].highlightcolor(), 14000);
    EXPECT_EQ(page.hscroll51.highlightcolorend(), 15000);
    EXPECT_EQ(page.maxvol.backcolor(), 8000);
    EXPECT_EQ(page.Check[17].BackColor(), 8000);
    EXPECT_EQ(page.Check[17].ForeColor(), 10000);
    EXPECT_EQ(page.Label13.ForeColor(), 10000);
    EXPECT_EQ(page.chameleonButton[10].BackColor(), 5000); // "Cust B" like the others
    EXPECT_EQ(page.chameleonButton17.ForeColor(), 6000);
    EXPECT_EQ(page.chameleonButton[41].BackOver(), 7000);
    EXPECT_EQ(page.chameleonButton[30].BackColor(), 5000);
    EXPECT_EQ(page.Text[34].BackColor(), 12000);
    EXPECT_EQ(page.Text[34].ForeColor(), 13000);
    EXPECT_EQ(page.Shape10.BackColor(), 9000);
    // Role 11 paints nothing here.
    v.SchemeColours[11] = "255";
    // 255 differs from the 11000 set before, so a button painted with role 11 would change at the
    // second docolors().
    page.docolors();
    EXPECT_EQ(page.chameleonButton[10].BackColor(), 5000);
}

TEST(CustomBackgroundColours, ScreenshotsInTwoSchemes) {
    test::CustomBackgroundFixture f;
    frmbackcustom& page = f.page();
    f.choose(1, f.writeTone(f.homeFile("Evening rain.wav")));
    f.choose(2, f.writeTone(f.homeFile("Harbour bells.ogg"), 660, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    page.Check[1].setValue(1);
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-custombackground-start.png")));
    // Eleven colours for the roles 5 to 15, so role r is at index r - 5. They are decimal numbers
    // as text, the form SchemeColours holds.
    const char* dark[] = {"4210752", "15790320", "6316128", "2105376", "8421504", "14737632",
                          "33023",   "1052688",  "65280",   "3158064", "65535"};
    ProgramValues& v = values(f.t.program());
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = QString::fromLatin1(dark[role - 5]);
    page.docolors();
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/scheme-custombackground-dark.png")));
    // 4210752 is the first entry, role 5; it shows that the scheme had reached the buttons when
    // the second picture was taken.
    EXPECT_EQ(page.chameleonButton[9].BackColor(), 4210752);
}
