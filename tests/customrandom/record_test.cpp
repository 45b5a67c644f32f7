// The custom random page's record (randc.ini, .crf files, scenario part 3),
// the file picker's hand-over, randomize and Auto with its dialog, and the
// Auto button's colour.
#include "customrandomfixture.h"

#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "panels/background/frmback.h"
#include "panels/custombackground/Form2.h"
#include "panels/customrandom/Form33.h"
#include "panels/random/Form3.h"
#include "platform/records.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// A record in the stored layout: numbers plain, strings quoted, CR LF.
struct Fields {
    // Held as raw field text, with the quotes included, so that a test can also put in a malformed
    // value.
    QList<QByteArray> items;

    // Builds the record of an untouched page, 118 fields. For fields 1 to 60 the field number is
    // also the index of the slider it holds: the volume of slot 19 is ucSlider[35] and field 35.
    Fields() {
        const auto add = [this](int count, const QByteArray& value) {
            for (int i = 0; i < count; ++i)
                items << value;
        };
        // Fields 1 to 18 are the volumes of slots 1 to 18.
        add(18, "220");
        // Field 19 is the copy of main.ucSlider5 and field 20 the copy of the master.
        items << "100"
              << "100";
        // Fields 21 to 34 are the frequencies of slots 1 to 14; the volumes of slots 19 to 23
        // follow in 35 to 39.
        add(14, "0");
        add(5, "220");
        // Field 40 is the copy of main.hscroll2 and field 41 the copy of main.ucSlider2.
        items << "2500"
              << "100";
        // Fields 42 to 46 are the volumes of slots 24 to 28, and 47 to 60 the frequencies of slots
        // 15 to 28.
        add(5, "220");
        add(14, "0");
        items << "#FALSE#";
        // Fields 62 to 89 are the sound paths of slots 1 to 28, empty for a slot without a sound.
        add(28, "\"\"");
        // The names start at field 90 and follow label numbers, not slots. That is why the hidden
        // Label[20] has a field of its own, 103, between slot 13 in 102 and slot 14 in 104.
        add(13, "\"Not Set\"");
        items << "\"Label7\"";
        add(15, "\"Not Set\"");
    }
    // Fields are counted from 1, as in the tests' comments, while the list counts from 0.
    QByteArray& operator[](int field) { return items[field - 1]; }
    // Slot 1 has its path in field 62 and, as its label is number 7, its name in field 90. The
    // text is put between quotes as it stands, so it must not contain a quote itself.
    void slot(int k, const QByteArray& path, const QByteArray& name) {
        (*this)[61 + k] = '"' + path + '"';
        (*this)[83 + frmcustom::labelNumber(k)] = '"' + name + '"';
    }
    QByteArray bytes() const { return items.join(',') + "\r\n"; }
};

// Adds a temporary folder outside the program folder. Sounds chosen from there are stored with
// their full path, those inside the program folder with a path relative to it.
struct CustomRandomFiles : test::CustomRandom {
    QTemporaryDir home;

    // The master copy is written to field 20, so a fixed master makes the saved records
    // predictable.
    CustomRandomFiles() { main.ucSlider3.setValue(100); }

    QString homeTone(const QString& name) {
        const QString path = home.path() + u'/' + name;
        // The name may include subfolders; everything before the last slash is created first,
        // because the sound writer needs the folder to exist.
        QDir().mkpath(path.section(u'/', 0, -2));
        ovalis::testing::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                                    [](int i, int) { return float(0.3 * std::sin(i * 0.06)); });
        return path;
    }
    QString programFile(const QString& relative) const { return t.folder() + u'/' + relative; }
    // A click on Auto: the button flips itself, then its handler runs.
    void clickAuto() {
        page.chameleonButton60.setValue(!page.chameleonButton60.Value());
        page.chameleonButton60_Click();
    }
    // Goes through the page's own file choice, so the slot gets its sample, caption and path
    // together. The file dialog it opens is recorded, which is why tests that count calls clear
    // them afterwards.
    void choose(int k, const QString& file) {
        t.dialogs().answerFileDialog(file);
        page.ChooseSlotSound(k);
    }
};

} // namespace

// Compares a saved file byte for byte with a line written out here in full. It does not use
// Fields, so a mistake in that helper cannot hide one in the writer.
TEST_F(CustomRandomFiles, AFreshPageWritesItsGoldenLine) {
    // Three values unlike the defaults show which main window slider goes to which field: 61 to
    // field 19, 3100 to field 40 and 71 to field 41.
    main.ucSlider5.setValue(61);
    main.hscroll2.setValue(3100);
    main.ucSlider2.setValue(71);
    page.dosave(programFile("fresh.crf"));
    const auto n = [](int count, const QByteArray& value) { return QList<QByteArray>(count, value); };
    const QList<QByteArray> expected =
        n(18, "220") + QList<QByteArray>{"61", "100"} + n(14, "0") + n(5, "220") +
        QList<QByteArray>{"3100", "71"} + n(5, "220") + n(14, "0") + QList<QByteArray>{"#FALSE#"} +
        n(28, "\"\"") + n(13, "\"Not Set\"") + QList<QByteArray>{"\"Label7\""} + n(15, "\"Not Set\"");
    EXPECT_EQ(t.readFile("fresh.crf"), expected.join(',') + "\r\n");
    // Two saves of an unchanged page are the same file.
    page.dosave(programFile("again.crf"));
    EXPECT_EQ(t.readFile("again.crf"), t.readFile("fresh.crf"));
}

// Loads a record with a found sound, two missing ones and changed values, then saves it and
// compares field by field. Whatever the page could not use still has to survive the round trip.
TEST_F(CustomRandomFiles, AStoredRecordLoadsAndSavesBackWithItsFields) {
    writeTone("soundbanks/random sounds/bird.wav");
    Fields stored;
    stored.slot(1, "\\soundbanks\\random sounds\\bird.wav", "bird");
    stored.slot(2, "D:\\Sounds\\owl.wav", "owl");
    stored.slot(3, "\\soundbanks\\random sounds\\Caf\xE9.wav", "Caf\xE9"); // Windows-1252, gone
    // The comma is inside the quotes and must not split the field, or every field after it would
    // shift by one.
    stored.slot(15, "\\soundbanks\\random sounds\\bird.wav", "Bird, at dawn");
    stored[3] = "77";
    stored[22] = "140";  // slot 2's frequency
    stored[19] = "60";   // Bwaves
    stored[20] = "42";   // the master copy: not applied
    stored[40] = "3000"; // MP3
    stored[41] = "40";   // background group
    // Field 103 is the hidden label. No slot shows it, but its text has to be loaded and written
    // back.
    stored[103] = "\"Label9\"";
    t.writeFile("config/main/custom random/stored.crf", stored.bytes());

    page.doload(programFile("config/main/custom random/stored.crf"));
    // Missing sounds are marked on their labels and bring up no message.
    EXPECT_TRUE(t.dialogs().calls().empty());
    EXPECT_EQ(page.slotLabel(1).Caption(), "bird");
    EXPECT_NE(page.slotSample(1), 0);
    EXPECT_EQ(page.slotLabel(2).Caption(), "Not Found");
    // The tool tip holds the stored path, so the user can still see which file the slot is looking
    // for.
    EXPECT_EQ(page.slotLabel(2).toolTip(), "D:\\Sounds\\owl.wav");
    EXPECT_EQ(page.slotSample(2), 0);
    EXPECT_EQ(page.slotLabel(3).Caption(), "Not Found");
    EXPECT_EQ(page.slotLabel(15).Caption(), "Bird, at dawn");
    EXPECT_EQ(page.slotLabel(4).Caption(), "Not Set");
    EXPECT_EQ(page.Label[20].Caption(), "Label9");
    EXPECT_EQ(page.volumeSlider(3).value(), 77);
    EXPECT_EQ(page.frequencySlider(2).value(), 140);
    // The record says 42 for the master, but loading leaves both the page's mirror and the main
    // slider at 100.
    EXPECT_EQ(page.ucSlider20.value(), 100);
    EXPECT_EQ(main.ucSlider3.value(), 100);
    // The three copies move the main window's sliders and every page's.
    EXPECT_EQ(main.ucSlider5.value(), 60);
    EXPECT_EQ(main.hscroll2.value(), 3000);
    EXPECT_EQ(main.ucSlider2.value(), 40);
    EXPECT_EQ(f.frmback().maxvol.value(), 40);

    page.dosave(programFile("again.crf"));
    const QByteArray saved = t.readFile("again.crf");
    // A path is written back as the bytes it was read as, which may name a file on a disk whose names are
    // Latin-1.
    EXPECT_TRUE(saved.contains("\\Caf\xE9.wav\""));
    // Both records are read with the same reader and compared as raw text, so a failure names the
    // field.
    const QList<RecordField> before = RecordReader::fromBytes(stored.bytes()).read(118);
    RecordReader reader = RecordReader::fromBytes(saved);
    const QList<RecordField> after = reader.read(118);
    EXPECT_TRUE(reader.atEnd()); // one line
    for (int field = 1; field <= 118; ++field) {
        SCOPED_TRACE(field);
        // A path or name that is decoded differently on the way in and out would show up here, as
        // in slot 3's.
        const QString& was = before[field - 1].raw();
        const QString& is = after[field - 1].raw();
        if (field == 20)
            EXPECT_EQ(is, "100"); // the master copy as it stands
        else if (field == 83 + 8 || field == 83 + 9)
            EXPECT_EQ(is, "Not Found"); // their paths are kept
        else
            EXPECT_EQ(is, was);
    }
    // Save, load, save: the same bytes.
    page.doload(programFile("again.crf"));
    // After the first save the record no longer changes: the master copy and the "Not Found"
    // captions are already in it.
    page.dosave(programFile("third.crf"));
    EXPECT_EQ(t.readFile("third.crf"), saved);
}

// A record is applied whole or not at all. Each row damages or extends a good record, then looks
// at a slider set by an early field and one set by a later field to see whether anything was taken
// over.
TEST_F(CustomRandomFiles, LoadTable) {
    writeTone("soundbanks/random sounds/rain.wav");
    // A good record with three marks: a sound in slot 1, 77 as the volume of slot 3 and 40 in
    // field 41. Field 0 means that nothing else is changed.
    const auto record = [](int field, const QByteArray& value) {
        Fields r;
        r.slot(1, "\\soundbanks\\random sounds\\rain.wav", "rain");
        r[3] = "77";
        r[41] = "40";
        if (field > 0) r[field] = value;
        return r.bytes();
    };
    QByteArray short117 = record(0, "");
    // Cutting at the last comma drops field 118 together with the line end, which is then put back
    // so that the field count is the only fault.
    short117.truncate(short117.lastIndexOf(','));
    short117 += "\r\n";
    struct Case {
        const char* what;
        QByteArray contents; // empty: no file
        bool loads;
    };
    // 4294967296 is 2 to the 32nd, one more than 32 bits can hold. Text in field 20 does no harm
    // because the master copy is not applied, whereas text in field 19 rejects the record. Fields
    // after 118 are ignored, and an unquoted number is accepted as a name.
    const Case cases[] = {
        {"no file", QByteArray(), false},
        {"117 fields", short117, false},
        {"an empty file", "\r\n", false},
        {"a volume that is no number", record(5, "loud"), false},
        {"a frequency beyond 32 bits", record(30, "4294967296"), false},
        {"a copy that is no number", record(19, "\"x\""), false},
        {"extra fields", record(0, "").chopped(2) + ",1,\"more\",#TRUE#\r\n", true},
        {"field 61 true and field 20 no number", record(61, "#TRUE#").replace(",100,100,", ",100,x,"), true},
        {"a number as a name", record(90, "12"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Values found neither in the record nor in the defaults are set before each row, so that
        // a rejected record shows by their staying in place.
        page.volumeSlider(3).setValue(33);
        page.slotLabel(1).setCaption("Not Set");
        main.ucSlider2.setValue(90);
        t.writeFile("part3.scs", c.contents);
        // The row without contents tests a missing file, so the empty file just written is removed
        // again.
        if (c.contents.isEmpty()) QFile::remove(programFile("part3.scs"));
        page.doload(programFile("part3.scs"));
        // Neither a missing file nor a damaged one brings up a message.
        EXPECT_TRUE(t.dialogs().calls().empty());
        EXPECT_EQ(page.volumeSlider(3).value(), c.loads ? 77 : 33);
        EXPECT_EQ(main.ucSlider2.value(), c.loads ? 40 : 90);
        if (c.loads) {
            EXPECT_NE(page.slotSample(1), 0);
        }
        EXPECT_EQ(page.ucSlider20.value(), 100);
    }
    // Depends on the row order: the last row put 12 in field 90, the name of slot 1.
    EXPECT_EQ(page.slotLabel(1).Caption(), "12");
}

// Covers the life of randc.ini: unloading the page writes it, and a later load finds the sounds
// again or marks the ones that have gone.
TEST_F(CustomRandomFiles, ASoundDeletedOrFromOutsideTheProgramFolder) {
    const QString outside = homeTone("my sounds/owl.wav");
    const QString inside = writeTone("soundbanks/random sounds/rain.wav");
    choose(1, outside);
    choose(2, inside);
    // A file in the program folder is stored without that folder and with backslashes, so the
    // record still works after the folder is moved.
    EXPECT_EQ(page.slotPath(2), "\\soundbanks\\random sounds\\rain.wav");
    t.dialogs().clearCalls();
    // Unloading is what saves the page to randc.ini; no save button is involved.
    ASSERT_TRUE(page.Unload());
    ASSERT_TRUE(QFile::exists(programFile("randc.ini")));

    // The previous run: both found again.
    frmcustom& again = f.frmcustom();
    // From here on the page is asked for again through Forms, as the fixture's reference was taken
    // before the unload.
    again.doload(programFile("randc.ini"));
    EXPECT_EQ(again.slotLabel(1).Caption(), "owl");
    EXPECT_NE(again.slotSample(1), 0);
    // A sound from outside the program folder keeps its full path.
    EXPECT_EQ(again.slotPath(1), outside);
    EXPECT_EQ(again.slotLabel(2).Caption(), "rain");

    // Deleted since: marked, its path in the tip, the rest applied.
    QFile::remove(inside);
    again.doload(programFile("randc.ini"));
    EXPECT_EQ(again.slotLabel(2).Caption(), "Not Found");
    EXPECT_EQ(again.slotLabel(2).toolTip(), "\\soundbanks\\random sounds\\rain.wav");
    // The second load has to clear the sample left by the first, or the slot would go on playing a
    // file that no longer exists.
    EXPECT_EQ(again.slotSample(2), 0);
    EXPECT_EQ(again.slotLabel(1).Caption(), "owl");
    EXPECT_EQ(again.slotLabel(3).Caption(), "Not Set"); // an empty slot is no missing sound
    EXPECT_TRUE(t.dialogs().calls().empty());
}

// The picker leaves its choice in PickedFiles and Command1_Click fills the slots from it, entry 0
// to slot 1 and so on, stopping at the first empty entry. Slots from there on keep their sounds.
TEST_F(CustomRandomFiles, PickedFilesFillTheSlotsFromTheFirst) {
    for (int k = 1; k <= 7; ++k)
        choose(k, homeTone(QStringLiteral("old%1.wav").arg(k)));
    // A name given by hand differs from the file's name, so it shows whether slot 6 was loaded
    // again.
    page.slotLabel(6).setCaption("mine");
    for (int k = 1; k <= frmcustom::kSlots; ++k)
        page.frequencySlider(k).setValue(100);
    page.Label_MouseDown(6, MouseArgs{1, 0, 0, 0});
    const int playing = page.slotChannel(6);
    ASSERT_TRUE(sound.IsPlaying(playing));
    const int sample6 = page.slotSample(6);

    Form2& picker = f.Form2();
    // Both of the picker's lists get an entry, so that their being emptied at the end can be seen.
    picker.lbfiles.AddItem("rain.night.wav");
    picker.list1.AddItem("/x/rain.night.wav");
    page.chameleonButton28_Click();
    QStringList picked = {homeTone("rain.night.wav"), writeTone("soundbanks/random sounds/wind.wav"),
                          homeTone("a.wav"), homeTone("b.wav"), homeTone("c.wav")};
    while (picked.size() < 28)
        picked << QString();
    // Entry 6 would go to slot 7, but entry 5 is empty and ends the filling before it, so slot 7
    // has to keep old7.
    picked[6] = homeTone("after the gap.wav"); // past the first empty entry
    values(t.program()).PickedFiles = picked;
    page.Command1_Click();

    // The name is cut at the first dot, so rain.night.wav becomes "rain".
    EXPECT_EQ(page.slotLabel(1).Caption(), "rain");
    EXPECT_EQ(page.slotPath(1), picked[0]);
    EXPECT_EQ(page.slotLabel(2).Caption(), "wind");
    EXPECT_EQ(page.slotPath(2), "\\soundbanks\\random sounds\\wind.wav");
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(page.slotSample(k), 0) << k;
    EXPECT_EQ(page.slotLabel(6).Caption(), "mine");
    EXPECT_EQ(page.slotSample(6), sample6);
    EXPECT_EQ(page.slotLabel(7).Caption(), "old7");
    EXPECT_TRUE(page.slotPath(7).endsWith("old7.wav"));
    // All frequencies go to 0, including those of slots that kept their sound, so nothing fires
    // until the user turns a slot up.
    for (int k = 1; k <= frmcustom::kSlots; ++k)
        EXPECT_EQ(page.frequencySlider(k).value(), 0) << k;
    // Slot 6 keeps its sample, yet its play is stopped.
    EXPECT_FALSE(sound.IsPlaying(playing));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.lbfiles.ListCount(), 0);
    EXPECT_EQ(picker.list1.ListCount(), 0);
}

// A frequency above 10 is replaced by the whole part of draw x threshold, plus 10; one of 10 or
// less is left alone and takes no draw. With threshold 100 and draw 0.5 that is 60; with 245 and
// 0.9999 it is 244 + 10 = 254.
TEST_F(CustomRandomFiles, RandomizeRerollsFrequenciesAboveTen) {
    Form33& dialog = f.Form33();
    struct Case {
        const char* what;
        int threshold, before;
        std::vector<float> draws;
        int after;
    };
    const Case cases[] = {
        {"10 stays", 100, 10, {}, 10},         {"0 stays", 100, 0, {}, 0},
        {"11 moves", 100, 11, {0.5f}, 60},     {"t = 0 gives 10", 0, 200, {0.99f}, 10},
        {"the top", 245, 200, {0.9999f}, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.ucSlider1.setValue(c.threshold);
        // One slot is raised and the rest are at 0, so a row needs at most one draw.
        for (int k = 1; k <= frmcustom::kSlots; ++k)
            page.frequencySlider(k).setValue(k == 20 ? c.before : 0);
        // Switched off first, so that finding it enabled afterwards shows the button started it.
        main.Timercustomlcdupdate.setEnabled(false);
        for (float d : c.draws)
            t.random().script({d});
        page.chameleonButton1_Click();
        EXPECT_EQ(t.random().scriptedLeft(), 0u); // one draw per slot re-rolled
        EXPECT_EQ(page.frequencySlider(20).value(), c.after);
        EXPECT_TRUE(main.Timercustomlcdupdate.Enabled());
    }
    // Slot order: the first column, then the second.
    dialog.ucSlider1.setValue(100);
    page.frequencySlider(1).setValue(50);
    page.frequencySlider(15).setValue(50);
    // The two draws differ, so the results tell the order: slot 1 takes 0.1 and becomes 20, slot
    // 15 takes 0.2 and becomes 30.
    t.random().script({0.1f, 0.2f});
    page.chameleonButton1_Click();
    EXPECT_EQ(page.frequencySlider(1).value(), 20);
    EXPECT_EQ(page.frequencySlider(15).value(), 30);
}

// The timer runs at a sixtieth of the chosen period, and each 60th tick re-rolls: 5000 ms x 60 is
// 5 minutes. The test calls the handler directly instead of waiting.
TEST_F(CustomRandomFiles, AutoRerollsEverySixtiethTickAndKeepsItsCount) {
    Form33& dialog = f.Form33();
    dialog.ucSlider1.setValue(100);
    // With threshold 100 a re-roll gives 10 to 109, so it cannot land on 200 and be missed, even
    // with an unscripted draw.
    const auto rerolled = [&] { return page.frequencySlider(1).value() != 200; };
    const auto reset = [&] { page.frequencySlider(1).setValue(200); };
    reset();

    clickAuto();
    EXPECT_TRUE(page.timerautorandom.Enabled());
    EXPECT_EQ(page.timerautorandom.Interval(), 5000);
    EXPECT_EQ(main.LCD4.rowText(3), "Enabled - 5mins");
    for (int tick = 1; tick < 60; ++tick)
        page.timerautorandom_Timer();
    EXPECT_FALSE(rerolled());
    // Slot 1 is the only one above 10, so the 60th tick needs a single draw, and 0.5 gives 60.
    t.random().script({0.5f});
    page.timerautorandom_Timer();
    EXPECT_EQ(page.frequencySlider(1).value(), 60);

    // Off after 40 ticks and on again: 20 more.
    reset();
    for (int tick = 1; tick <= 40; ++tick)
        page.timerautorandom_Timer();
    // Switching off stops the timer but keeps the count at 40, so after switching on again the
    // 20th tick is the 60th.
    clickAuto();
    EXPECT_FALSE(page.timerautorandom.Enabled());
    EXPECT_EQ(main.LCD4.rowText(3), "Disabled");
    clickAuto();
    for (int tick = 1; tick < 20; ++tick)
        page.timerautorandom_Timer();
    EXPECT_FALSE(rerolled());
    page.timerautorandom_Timer();
    EXPECT_TRUE(rerolled());

    // With the button and active colours alike, Auto still goes off.
    values(t.program()).SchemeColours[11] = values(t.program()).SchemeColours[5];
    page.docolors();
    clickAuto();
    EXPECT_FALSE(page.chameleonButton60.Value());
    EXPECT_FALSE(page.timerautorandom.Enabled());
}

// Closing the dialog turns its period in minutes into the timer's interval, period x 1000 ms,
// because 60 ticks make one period. The timer starts only if Auto is down, but the interval is set
// either way.
TEST_F(CustomRandomFiles, TheDialogsCloseRestartsTheTimerOnlyWhileAutoIsDown) {
    Form33& dialog = f.Form33();
    struct Case {
        const char* what;
        bool autoDown;
        const char* period;
        bool runs;
        int interval;
    };
    // The order matters: "soon" is no number, so the 2 from the row before stays in force and the
    // interval is 2000 again.
    const Case cases[] = {
        {"Auto up", false, "1", false, 1000},
        {"Auto down", true, "2", true, 2000},
        {"a period that is no number keeps the one in force", true, "soon", true, 2000},
        {"half a minute", true, "0.5", true, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.chameleonButton60.setValue(c.autoDown);
        page.timerautorandom.setEnabled(c.autoDown);
        // 5000 is none of the expected intervals, so an interval left unchanged would be noticed.
        page.timerautorandom.setInterval(5000);
        dialog.Combo1.setText(QString::fromLatin1(c.period));
        dialog.Show();
        dialog.chameleonButton6_Click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(page.timerautorandom.Enabled(), c.runs);
        EXPECT_EQ(page.timerautorandom.Interval(), c.interval);
        // The display uses the dialog's accepted period, not the text in the box, so it never
        // shows "soon".
        EXPECT_EQ(main.LCD4.rowText(3),
                  c.autoDown ? "Enabled - " + dialog.period() + "mins" : QString("Disabled"));
    }
    page.chameleonButton61_Click();
    EXPECT_TRUE(dialog.isVisible());
}

// Form33 and Form3 look alike, so the danger is that they share a stored position. Both are moved
// to different places and unloaded, and each has to come back to its own.
TEST_F(CustomRandomFiles, TheDialogKeepsAPlaceOfItsOwn) {
    f.Form3().Move(2400, 1800);
    f.Form33().Move(600, 300);
    ASSERT_TRUE(f.Form3().Unload());
    ASSERT_TRUE(f.Form33().Unload());
    // Unloading writes the position to the settings under the section "Settings5".
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings5", "MainLeft"), "600");
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings5", "Maintop"), "300");
    EXPECT_EQ(f.Form33().Left(), 600);
    EXPECT_EQ(f.Form33().Top(), 300);
    // Form3 would be at 600 here if Form33 had written over its stored place.
    EXPECT_EQ(f.Form3().Left(), 2400);
    // The same design as the random banks' dialog.
    EXPECT_EQ(f.Form33().size(), f.Form3().size());
    EXPECT_EQ(f.Form33().Label2.Caption(), "Frequency threshold");
}

// Covers cancelling, saving, loading and a save that cannot work. Each dialog adds one entry to
// the recorded calls, and the order of the answers has to follow the order of the clicks.
TEST_F(CustomRandomFiles, ConfigurationButtonsAndAFailedSave) {
    const QString folder = t.program().path("config/main/custom random");
    choose(1, homeTone("evening.wav"));
    t.dialogs().clearCalls();

    t.dialogs().answerFileDialog(""); // cancel the save
    page.chameleonButton12_Click();
    t.dialogs().answerFileDialog(folder + "/evening.crf");
    page.chameleonButton12_Click();
    // A reference, not a copy, so the later checks on calls.back() see dialogs opened after this
    // line.
    const auto& calls = t.dialogs().calls();
    EXPECT_EQ(calls[1].kind, test::DialogCall::Kind::SaveFile);
    EXPECT_EQ(calls[1].file.initDir, folder);
    EXPECT_EQ(calls[1].file.filter, "Custom Random Config Files (*.crf)|*.crf");
    // One file in the folder also shows that the cancelled save wrote nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"evening.crf"});

    page.slotLabel(1).setCaption("changed");
    t.dialogs().answerFileDialog(""); // cancel the load
    page.chameleonButton27_Click();
    // The changed name is still there after the cancelled load; the real load below puts "evening"
    // back from the file.
    EXPECT_EQ(page.slotLabel(1).Caption(), "changed");
    t.dialogs().answerFileDialog(folder + "/evening.crf");
    page.chameleonButton27_Click();
    EXPECT_EQ(calls.back().kind, test::DialogCall::Kind::OpenFile);
    EXPECT_TRUE(calls.back().file.fileName.isEmpty());
    EXPECT_EQ(page.slotLabel(1).Caption(), "evening");
    // Two save dialogs and two open dialogs, with no message among them.
    EXPECT_EQ(calls.size(), 4u);

    // A folder where the file should be: the save fails, says so, and the
    // unload goes on.
    QDir().mkpath(folder + "/taken.crf");
    t.dialogs().answerFileDialog(folder + "/taken.crf");
    t.dialogs().answerMsgBox(vbOK);
    page.chameleonButton12_Click();
    EXPECT_TRUE(calls.back().prompt.startsWith("The file could not be saved"));
    QDir().mkpath(programFile("randc.ini"));
    t.dialogs().answerMsgBox(vbOK);
    // Unload still returns true after the failed save, so a file that cannot be written does not
    // keep the page from closing.
    EXPECT_TRUE(page.Unload());
    EXPECT_TRUE(calls.back().prompt.contains("randc.ini"));
}

// A scenario stores this page's record in a file of its own, the scenario's name followed by 3.
// The option in Check20 decides whether loading a scenario also moves the group volume.
TEST_F(CustomRandomFiles, PartThreeOfAScenarioAndTheVolumesOption) {
    choose(1, homeTone("one.wav"));
    page.frequencySlider(1).setValue(120);
    main.ucSlider2.setValue(40);
    t.dialogs().answerInputBox("Evening");
    main.chameleonButton3_Click();
    ASSERT_TRUE(QFile::exists(programFile("config/scenarios/Evening3.scs")));

    for (int option : {1, 0}) {
        SCOPED_TRACE(option);
        f.FRMOPTIONS().Check20.setValue(option);
        // Name, frequency and volume are all changed before each load, so the second round does
        // not pass on values left by the first.
        page.slotLabel(1).setCaption("Not Set");
        page.frequencySlider(1).setValue(0);
        main.ucSlider2.setValue(90);
        main.doload("Evening");
        EXPECT_EQ(page.slotLabel(1).Caption(), "one");
        EXPECT_EQ(page.frequencySlider(1).value(), 120);
        // With the option on, the saved 40 is applied; with it off, the 90 set just before stays.
        // The name and frequency are loaded in both cases.
        EXPECT_EQ(page.ucSlider41.value(), option == 1 ? 40 : 90);
    }
}

// Index 5 of the scheme is the ordinary button colour and index 11 the active one; docolors
// chooses between them by whether Auto is down.
TEST_F(CustomRandomFiles, AutoStandsOutWhileItIsDown) {
    ProgramValues& v = values(t.program());
    v.SchemeColours[5] = "5000";
    v.SchemeColours[11] = "11000";
    for (bool down : {true, false}) {
        page.chameleonButton60.setValue(down);
        page.docolors();
        EXPECT_EQ(page.chameleonButton60.BackColor(), down ? 11000 : 5000);
        // A neighbouring button keeps the ordinary colour in both rounds, so the active one is not
        // simply given to all.
        EXPECT_EQ(page.chameleonButton12.BackColor(), 5000);
    }
}

// Writes pictures of a filled page and its dialog for people to look at. It checks that the files
// could be saved and compares no pixels.
TEST_F(CustomRandomFiles, Screenshots) {
    for (int k = 1; k <= 5; ++k)
        choose(k, homeTone(QStringList{"Wren", "Owl at night", "Distant bell", "Frog", "Woodpecker"}[k - 1] +
                           ".wav"));
    page.frequencySlider(1).setValue(120);
    page.frequencySlider(3).setValue(60);
    clickAuto();
    // The folder is fixed when the test is built and may not exist yet; saving an image does not
    // create it.
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(page.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/frmcustom-filled.png")));
    Form33& dialog = f.Form33();
    dialog.Show();
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/Form33-shown.png")));
}
