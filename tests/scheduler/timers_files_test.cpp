// The scheduler window's files and lists: the first start, the state files
// restored at the next start, schedules and playlists, and the list editing.
#include "app/forms.h"
#include "media/frmremote2.h"
#include "platform/files.h"
#include "schedulerfixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// A state file in its stored format: row 1 enabled at 08:00:00 with Dawn,
// row 3 enabled at 21:30:00 with "Two" shown as "Evening", the interval mode
// on "30 Min" in random order.
const QByteArray kStateRecord =
    "1,0,1,0,0,0,0,0,\"Dawn\",\"Not Selected\",\"Evening\",\"Not Selected\",\"Not Selected\",\"Not "
    "Selected\","
    "\"Not Selected\",\"Not Selected\",\"08:00:00\",\"00:00:00\",\"21:30:00\",\"00:00:00\",\"00:00:00\","
    "\"00:00:00\",\"00:00:00\",\"00:00:00\",#TRUE#,#TRUE#,#FALSE#,#TRUE#,#TRUE#,#TRUE#,#TRUE#,#TRUE#,#FALSE#,"
    "#FALSE#,#TRUE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,#FALSE#,\"Dawn\",\"\",\"Two\",\"\",\"\",\"\",\"\",\"\","
    "#FALSE#,#FALSE#,#TRUE#,2,1\r\n";

// A schedule in its stored format: rows 1 and 3.
const QByteArray kScheduleRecord =
    "1,0,1,0,0,0,0,0,\"Dawn\",\"Not Selected\",\"Two\",\"Not Selected\",\"Not Selected\",\"Not Selected\","
    "\"Not Selected\",\"Not Selected\",\"07:15:00\",\"00:00:00\",\"19:00:00\",\"00:00:00\",\"00:00:00\","
    "\"00:00:00\",\"00:00:00\",\"00:00:00\",\"Dawn\",\"\",\"Two\",\"\",\"\",\"\",\"\",\"\"\r\n";

// Adds one path helper to the scheduler fixture. Most tests here follow one pattern: unload the
// window, write its files, let f.Timers() load it again and read the controls. File dialogs and
// message boxes are answered in advance through t.dialogs(), so an answer has to be queued before
// the click that needs it.
struct SchedulerFiles : test::SchedulerTest {
    // The name is used as given. A test may leave out the extension, as with "again", and then
    // find the file as again.sch after the save.
    QString schedule(const QString& name) { return t.folder() + "/config/scheduler/savedschedules/" + name; }
};

} // namespace

// No state file is written first, so every value checked here is one the window starts with by
// itself.
TEST_F(SchedulerFiles, TheFirstStartIsOff) {
    EXPECT_TRUE(timers.Optionex1.Value());
    EXPECT_FALSE(timers.Optionex2.Value() || timers.Optionex3.Value());
    EXPECT_FALSE(timers.Timer1.Enabled() || timers.Timerinterval.Enabled());
    EXPECT_TRUE(timers.Frame12.isVisibleTo(&timers));
    // Rows count from 1 up to and including kRows.
    for (int row = 1; row <= Timers::kRows; ++row) {
        EXPECT_EQ(timers.nameBox(row).Text(), "Not Selected");
        EXPECT_EQ(timers.timeBox(row).Text(), "00:00:00");
        EXPECT_EQ(timers.rowCheck(row).Value(), 0);
        // A row's time box can be used only while the row is ticked, and at this point no row is.
        EXPECT_FALSE(timers.timeBox(row).isEnabled());
    }
    EXPECT_EQ(timers.list1.ListCount() + timers.List2.ListCount(), 0);
    // The starting text has a small m, while the list's own first item is "5 Min". The comparison
    // is exact, so the two are not interchangeable.
    EXPECT_EQ(timers.Combo1.Text(), "5 min");
    EXPECT_EQ(timers.Combo1.ListCount(), 7);
    EXPECT_EQ(main.LCD3.rowText(3), "Disabled");
    EXPECT_EQ(main.LCD3.rowText(4), "5 min");
    EXPECT_EQ(f.frmremote2().Label16.Caption(), "Scheduler Off");
    EXPECT_FALSE(timers.isVisible());
}

TEST_F(SchedulerFiles, TheStateFilesBringBackTheRunAndItGoesOnHidden) {
    // The unload has to come before the files are written. It saves the window's own state under
    // the same two names and would overwrite them.
    timers.Unload();
    t.writeFile(QStringLiteral("Timersettings.tmp"), kStateRecord);
    t.writeFile(
        QStringLiteral("Timersettings2.tmp"),
        (t.folder() + "/config/scenarios/A.snl\r\n" + t.folder() + "/config/scenarios/B.snl\r\n").toUtf8());
    Timers& next = f.Timers();
    EXPECT_TRUE(next.Optionex3.Value());
    EXPECT_TRUE(next.Timerinterval.Enabled());
    EXPECT_FALSE(next.Timer1.Enabled());
    EXPECT_EQ(next.Combo1.Text(), "30 Min");
    // The record's last two numbers are 2 and 1. The 2 is the interval's place in the list counted
    // from zero, "30 Min", and the 1 ticks the random order box, Check[9].
    EXPECT_EQ(v().SchedulerIntervalMinutes, 30);
    EXPECT_EQ(next.Check[9].Value(), 1);
    // The file holds full paths. The visible list shows only the file name of each, while List2
    // keeps the path.
    EXPECT_EQ(next.list1.List(0), "A.snl");
    EXPECT_EQ(next.list1.List(1), "B.snl");
    // Nothing is selected after a restore. A selection is not part of either file.
    EXPECT_EQ(next.list1.ListIndex(), -1);
    EXPECT_EQ(next.rowCheck(1).Value(), 1);
    EXPECT_TRUE(next.timeBox(1).isEnabled());
    EXPECT_FALSE(next.timeBox(2).isEnabled());
    EXPECT_EQ(next.nameBox(3).Text(), "Evening");
    EXPECT_EQ(next.matchTime(3), "21:30:00");
    // What a row shows and what it loads are two separate fields: "Evening" is only the label, and
    // "Two" is the scenario.
    EXPECT_EQ(next.ScheduledScenarioName[3], "Two");
    // The flags stand in groups of eight, one flag for each row. The third of the first group is
    // #FALSE# and the third of the second is #TRUE#.
    EXPECT_FALSE(next.firstOption(3).Value());
    EXPECT_TRUE(next.secondOption(3).Value());
    EXPECT_EQ(main.LCD3.rowText(4), "30 mins");
    EXPECT_FALSE(next.isVisible());

    // Random order with the generator's draw: the second entry.
    t.random().script({0.7f});
    // With two entries the draw gives 0.7 x 2 = 1.4, whose whole part 1 is B. In-order play would
    // have started with A, so B also proves that the random order was restored.
    for (int minute = 0; minute < 30; ++minute)
        next.Timerinterval_Timer();
    EXPECT_EQ(scenarioShown(), "B");

    // The enabled rows load the same scenarios after the restart.
    next.Optionex2.setValue(true);
    tickAt(QTime(21, 29, 59));
    next.Timer1_Timer();
    at(QTime(21, 30, 0));
    next.Timer1_Timer();
    EXPECT_EQ(scenarioShown(), "Two");
}

// A round trip: what is read at the start and saved at the unload must give the same bytes,
// quotes, flags and line ends included.
TEST_F(SchedulerFiles, TheStateRecordIsWrittenInItsStoredLayout) {
    timers.Unload();
    t.writeFile(QStringLiteral("Timersettings.tmp"), kStateRecord);
    // The comma inside the second name shows that this file is split at line ends only, unlike the
    // record, whose fields are separated by commas.
    const QByteArray paths = "/x/A.snl\r\n/x/B, the second.snl\r\n";
    t.writeFile(QStringLiteral("Timersettings2.tmp"), paths);
    // Loads and unloads in one go. The assert matters because the files already hold the expected
    // bytes, so an unload that was refused would let both comparisons pass.
    ASSERT_TRUE(f.Timers().Unload());
    EXPECT_EQ(t.readFile(QStringLiteral("Timersettings.tmp")), kStateRecord);
    EXPECT_EQ(t.readFile(QStringLiteral("Timersettings2.tmp")), paths);
}

TEST_F(SchedulerFiles, ADamagedStateFileChangesOnlyWhatCanBeRead) {
    timers.Unload();
    QByteArray damaged = kStateRecord;
    damaged.replace("1,0,1,0,", "x,0,7,0,");                         // rows 1 and 3: no check box values
    damaged.truncate(damaged.indexOf("#FALSE#,#FALSE#,#TRUE#,2,1")); // no mode, interval, order
    t.writeFile(QStringLiteral("Timersettings.tmp"), damaged);
    Timers& next = f.Timers();
    // Neither "x" nor 7 is a value a check box can have, so both rows stay unticked instead of
    // taking some nearby value.
    EXPECT_EQ(next.rowCheck(1).Value(), 0);
    EXPECT_EQ(next.rowCheck(3).Value(), 0);
    // A field that cannot be used does not shift the ones behind it: names further along the
    // record still reach their own rows.
    EXPECT_EQ(next.nameBox(3).Text(), "Evening");
    EXPECT_EQ(next.ScheduledScenarioName[1], "Dawn");
    // The cut removed the mode and the interval, so these keep their starting values, off and "5
    // min".
    EXPECT_TRUE(next.Optionex1.Value());
    EXPECT_EQ(next.Combo1.Text(), "5 min");
    // Damage in the record is passed over without a message box, unlike a playlist that is too
    // long.
    EXPECT_TRUE(t.dialogs().calls().empty());

    // A state file of random bytes starts as the design does.
    next.Unload();
    t.writeFile(QStringLiteral("Timersettings.tmp"), QByteArray("\x01\xff\"\r\n,#TRUE", 11));
    Timers& again = f.Timers();
    EXPECT_TRUE(again.Optionex1.Value());
    EXPECT_EQ(again.nameBox(1).Text(), "Not Selected");
}

TEST_F(SchedulerFiles, AListTooLongToReadIsSetAside) {
    // Past the bytes (a sparse file) or past the entries (five and a half
    // million one-letter lines): the playlist starts empty, the file is
    // moved aside with a word on why, and the unload saves this run's list
    // in its place (the state lists' tests follow the file through a whole
    // run).
    for (const bool sparse : {true, false}) {
        SCOPED_TRACE(sparse ? "bytes" : "entries");
        // The second round begins with the window that the first one loaded again for its playlist
        // step, so it too is unloaded before the file is replaced.
        ASSERT_TRUE(f.Timers().Unload());
        // Each repeated line has three bytes. A third of the byte limit of them therefore stays
        // within that limit, and only the number of entries is too high.
        const QString path = t.writeFile(QStringLiteral("Timersettings2.tmp"),
                                         sparse ? QByteArray("/x/A.snl\r\n")
                                                : QByteArray("x\r\n").repeated(kMaxLineListBytes / 3));
        // One byte over the limit is enough. The resize extends the file without writing data, so
        // the test stays quick.
        if (sparse) ASSERT_TRUE(QFile::resize(path, kMaxLineListBytes + 1));
        const qint64 size = QFileInfo(path).size();
        t.dialogs().answerMsgBox(vbOK);
        Timers& next = f.Timers();
        EXPECT_EQ(next.List2.ListCount(), 0);
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        const QString said = t.dialogs().calls()[0].prompt;
        EXPECT_TRUE(said.contains(sparse ? "far larger than it can be" : "100,000 entries"))
            << said.toStdString();
        const QString aside = t.folder() + QStringLiteral("/Timersettings2.tmp (too long, set aside)");
        // The same size under the new name shows that the user's list was moved whole and not
        // shortened.
        EXPECT_EQ(QFileInfo(aside).size(), size);
        ASSERT_TRUE(next.Unload());
        // The playlist was empty in this run, so the saved file exists but has no bytes.
        EXPECT_EQ(t.readFile(QStringLiteral("Timersettings2.tmp")), "");

        // As a scenario playlist it is refused with the list's message.
        const QString scp = t.folder() + QStringLiteral("/config/scheduler/scenarioplaylists/long.scp");
        // QFile::rename does not replace an existing file, so the first round's long.scp has to go
        // before the second round. In the first round there is nothing to remove, and the result
        // is ignored.
        QFile::remove(scp);
        ASSERT_TRUE(QFile::rename(aside, scp));
        t.dialogs().answerFileDialog(scp);
        t.dialogs().answerMsgBox(vbOK);
        f.Timers().xpbs8_Click();
        EXPECT_EQ(t.dialogs().calls().back().prompt, "There was a problem loading the list");
        // The next round expects exactly one call after its load, so this round's calls must not
        // remain in the record.
        t.dialogs().clearCalls();
    }
}

TEST_F(SchedulerFiles, EmptyLinesOfAListAreNoEntries) {
    // An empty line would give a name ".snl" beside an empty path, which
    // "+ File" then empties on one side only.
    timers.Unload();
    // Empty lines stand both before and after the real one, so the start, the middle and the end
    // of the file are covered.
    t.writeFile(QStringLiteral("Timersettings2.tmp"), "\r\n\r\n/x/A.snl\r\n\r\n");
    Timers& next = f.Timers();
    // An assert, since the lines below read entry 0 of both lists.
    ASSERT_EQ(next.List2.ListCount(), 1);
    EXPECT_EQ(next.list1.List(0), "A.snl");
    EXPECT_EQ(next.List2.List(0), "/x/A.snl");
}

TEST_F(SchedulerFiles, AStateFileThatCannotBeWrittenKeepsTheOldOneAndSaysSo) {
    // A folder with the state file's name makes the write fail on any system, whatever rights the
    // test runs with.
    QDir().mkpath(t.folder() + "/Timersettings2.tmp");
    // Written while the window is still loaded, so that the unload has an old record to replace.
    // The last check relies on that record having changed.
    t.writeFile(QStringLiteral("Timersettings.tmp"), kStateRecord);
    t.dialogs().answerMsgBox(vbOK);
    // A failed save is reported but does not hold the window open: the unload still succeeds.
    ASSERT_TRUE(timers.Unload());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls()[0].prompt.contains("Timersettings2.tmp"));
    EXPECT_NE(t.readFile(QStringLiteral("Timersettings.tmp")), kStateRecord) << "the other file is written";
}

TEST_F(SchedulerFiles, ASavedScheduleLoadsIntoTheRowsAndKeepsTheMode) {
    // The schedule format has no field for the mode, so a load must leave this choice alone. It is
    // made first to give the load something to disturb.
    timers.Optionex3.setValue(true);
    const QString path =
        t.writeFile(QStringLiteral("config/scheduler/savedschedules/week.sch"), kScheduleRecord);
    t.dialogs().answerFileDialog(path);
    timers.load_Click();
    const test::DialogCall& dialog = t.dialogs().calls().back();
    EXPECT_EQ(dialog.file.filter, "Schedule Files (*.sch)| *.sch");
    EXPECT_EQ(dialog.file.initDir, t.folder() + "/config/scheduler/savedschedules");
    EXPECT_TRUE(timers.Optionex3.Value());
    EXPECT_EQ(timers.rowCheck(1).Value(), 1);
    EXPECT_EQ(timers.rowCheck(3).Value(), 1);
    // Ticking a row through a load enables its boxes just as a click would.
    EXPECT_TRUE(timers.nameBox(3).isEnabled());
    EXPECT_EQ(timers.nameBox(3).Text(), "Two");
    EXPECT_EQ(timers.matchTime(1), "07:15:00");
    EXPECT_EQ(timers.ScheduledScenarioName[3], "Two");

    // Saved again, byte for byte.
    t.dialogs().answerFileDialog(schedule(QStringLiteral("again")));
    timers.command3_Click();
    EXPECT_EQ(t.readFile(QStringLiteral("config/scheduler/savedschedules/again.sch")), kScheduleRecord);
}

TEST_F(SchedulerFiles, ABadScheduleLoadsWhatItCanAndSaysSo) {
    // The cut falls before the first time. The ticks and the shown names are still there, while
    // the times and the scenarios to load are gone.
    const QString path = t.writeFile(QStringLiteral("config/scheduler/savedschedules/cut.sch"),
                                     kScheduleRecord.left(kScheduleRecord.indexOf("\"07:15:00\"")));
    t.dialogs().answerFileDialog(path);
    t.dialogs().answerMsgBox(vbOK);
    timers.load_Click();
    EXPECT_TRUE(t.dialogs().calls().back().prompt.contains("cut.sch"));
    EXPECT_EQ(timers.rowCheck(1).Value(), 1);
    EXPECT_EQ(timers.nameBox(1).Text(), "Dawn");
    // Fields behind the cut keep what the row had before. Row 1 is now ticked and labelled, but
    // has no scenario to load.
    EXPECT_EQ(timers.timeBox(1).Text(), "00:00:00");
    EXPECT_EQ(timers.ScheduledScenarioName[1], "");

    // This file does not exist. The load reports it and leaves the rows as the cut schedule left
    // them.
    t.dialogs().answerFileDialog(schedule(QStringLiteral("gone.sch")));
    t.dialogs().answerMsgBox(vbOK);
    timers.load_Click();
    EXPECT_EQ(timers.nameBox(1).Text(), "Dawn");

    // Cancelling changes nothing.
    t.dialogs().answerFileDialog(QString());
    timers.load_Click();
    t.dialogs().answerFileDialog(QString());
    timers.command3_Click();
    EXPECT_EQ(timers.nameBox(1).Text(), "Dawn");
}

TEST_F(SchedulerFiles, APickerSetsTheRowsScenarioAndItsName) {
    // The path alone is used, as no such file is written here. The label loses only the extension
    // and becomes "Rain.night", while the scenario to load is cut at the first dot and becomes
    // "Rain".
    t.dialogs().answerFileDialog(t.folder() + "/config/scenarios/Rain.night.snl");
    timers.picker_Click(1);
    EXPECT_EQ(t.dialogs().calls().back().file.filter, "Sonmira Ovalis 6.0 scenarios (*.snl)| *.snl");
    EXPECT_EQ(timers.nameBox(1).Text(), "Rain.night");
    EXPECT_EQ(timers.ScheduledScenarioName[1], "Rain");
    t.dialogs().answerFileDialog(QString());
    timers.picker_Click(1);
    EXPECT_EQ(timers.ScheduledScenarioName[1], "Rain");
}

TEST_F(SchedulerFiles, ResetClearsTheRowsButNotTheirScenarios) {
    setRow(2, QStringLiteral("10:00:00"), QStringLiteral("Dawn"));
    timers.nameBox(2).setText(QStringLiteral("Dawn"));
    // The answer No is tried first, so the check below it shows that nothing is reset before the
    // question is answered.
    t.dialogs().answerMsgBox(vbNo);
    timers.xpbs2_Click();
    EXPECT_EQ(timers.rowCheck(2).Value(), 1);
    t.dialogs().answerMsgBox(vbYes);
    timers.xpbs2_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "This will reset all settings on this form. Do you wish to continue?");
    EXPECT_EQ(timers.rowCheck(2).Value(), 0);
    EXPECT_EQ(timers.nameBox(2).Text(), "Not Selected");
    EXPECT_EQ(timers.matchTime(2), "00:00:00");
    // The scenario to load survives although the label says "Not Selected". The label does not
    // decide what a row loads: setRow never sets it, and its rows still fire.
    EXPECT_EQ(timers.ScheduledScenarioName[2], "Dawn");
}

TEST_F(SchedulerFiles, EditingThePlaylistKeepsBothListsAligned) {
    loadPlaylist("A.snl\r\nB.snl\r\nC.snl\r\n");
    // One edit and its result: the entry to select, the button, the order of both lists from top
    // to bottom as letters, and the selection afterwards.
    struct Step {
        const char* what;
        int select;
        void (*click)(Timers&);
        const char* order;
        int selected;
    };
    // Each step works on the order the one before it left, so they cannot be rearranged. From ABC,
    // moving C up gives ACB, and moving A down then gives CAB. A moved entry stays selected, and a
    // delete selects the entry above, so deleting the first leaves -1.
    const Step steps[] = {
        {"up on C", 2, [](Timers& w) { w.up_Click(); }, "ACB", 1},
        {"up on the first", 0, [](Timers& w) { w.up_Click(); }, "ACB", 0},
        {"down on A", 0, [](Timers& w) { w.Down_Click(); }, "CAB", 1},
        {"down on the last", 2, [](Timers& w) { w.Down_Click(); }, "CAB", 2},
        {"del A", 1, [](Timers& w) { w.chameleonButton1_Click(); }, "CB", 0},
        {"del the first", 0, [](Timers& w) { w.chameleonButton1_Click(); }, "B", -1},
        {"del with none selected", -1, [](Timers& w) { w.chameleonButton1_Click(); }, "B", -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Only the visible list is selected here. The buttons themselves have to make the same
        // change in List2.
        timers.list1.setListIndex(s.select);
        s.click(timers);
        QStringList expectedNames, expectedPaths;
        // This playlist came from a saved list of bare names, so its paths are the same texts as
        // its names and one order serves for both.
        for (QChar c : QString::fromLatin1(s.order)) {
            expectedNames << c + QStringLiteral(".snl");
            expectedPaths << c + QStringLiteral(".snl");
        }
        EXPECT_EQ(names(), expectedNames);
        EXPECT_EQ(paths(), expectedPaths);
        EXPECT_EQ(timers.list1.ListIndex(), s.selected);
    }
    timers.xpbs5_Click();
    EXPECT_TRUE(names().isEmpty() && paths().isEmpty());
}

TEST_F(SchedulerFiles, APlaylistHoldsTheNamesAndComesBack) {
    for (const char* name : {"A", "B"}) {
        t.dialogs().answerFileDialog(t.folder() + "/config/scenarios/" + name + ".snl");
        timers.xpbs3_Click();
    }
    // Entries added through the dialog keep their full path, which the saved playlist below drops
    // in favour of the file name.
    EXPECT_EQ(paths(),
              (QStringList{t.folder() + "/config/scenarios/A.snl", t.folder() + "/config/scenarios/B.snl"}));
    t.dialogs().answerFileDialog(t.folder() + "/config/scheduler/scenarioplaylists/evening");
    timers.xpbs7_Click();
    EXPECT_EQ(t.dialogs().calls().back().file.filter, "Scenario Playlist (*.scp)| *.scp");
    EXPECT_EQ(t.readFile(QStringLiteral("config/scheduler/scenarioplaylists/evening.scp")),
              "A.snl\r\nB.snl\r\n");

    timers.xpbs5_Click();
    t.dialogs().answerFileDialog(t.folder() + "/config/scheduler/scenarioplaylists/evening.scp");
    timers.xpbs8_Click();
    EXPECT_EQ(names(), (QStringList{"A.snl", "B.snl"}));
    // After the reload the paths are bare names too, because the file held nothing more. The
    // change below shows that a bare name is enough to load the scenario.
    EXPECT_EQ(paths(), (QStringList{"A.snl", "B.snl"}));
    timers.Optionex3.setValue(true);
    // The interval is still the starting one of five minutes. Nothing is selected after a load, so
    // the first change takes the first entry.
    minutes(5);
    EXPECT_EQ(scenarioShown(), "A");

    // A list that cannot be read leaves the playlist as it was.
    t.dialogs().answerFileDialog(t.folder() + "/config/scheduler/scenarioplaylists/missing.scp");
    t.dialogs().answerMsgBox(vbOK);
    timers.xpbs8_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "There was a problem loading the list");
    EXPECT_EQ(names(), (QStringList{"A.snl", "B.snl"}));

    // A list that cannot be written says so.
    t.dialogs().answerFileDialog(t.folder() + "/config/no such folder/x.scp");
    t.dialogs().answerMsgBox(vbOK);
    timers.xpbs7_Click();
    EXPECT_TRUE(t.dialogs().calls().back().prompt.contains("could not be saved"));
}

TEST_F(SchedulerFiles, AddingAfterALoneEmptyEntryKeepsTheListsAligned) {
    loadPlaylist("\r\n"); // an empty line is no entry
    EXPECT_EQ(names(), QStringList{});
    EXPECT_EQ(paths(), QStringList{});
    t.dialogs().answerFileDialog(t.folder() + "/config/scenarios/A.snl");
    timers.xpbs3_Click();
    EXPECT_EQ(names(), QStringList{"A.snl"});
    EXPECT_EQ(paths(), QStringList{t.folder() + "/config/scenarios/A.snl"});
    // The first entry added to an empty list becomes the selected one, whereas loading a playlist
    // selects nothing.
    EXPECT_EQ(timers.list1.ListIndex(), 0);

    // One real entry stays when another is added.
    t.dialogs().answerFileDialog(t.folder() + "/config/scenarios/B.snl");
    timers.xpbs3_Click();
    EXPECT_EQ(names(), (QStringList{"A.snl", "B.snl"}));
}

TEST_F(SchedulerFiles, CloseWarnsAboutAnEmptyIntervalPlaylist) {
    timers.Show();
    timers.Optionex3.setValue(true);
    t.dialogs().answerMsgBox(vbOK);
    // In interval mode with no entries this button warns and keeps the window open. The other
    // button, xpbs25, hides it without checking the playlist.
    timers.xpbs1_Click();
    EXPECT_EQ(
        t.dialogs().calls().back().prompt,
        "Please add one or more scenario files to the list, or select the 'Disable Scheduling' option.");
    EXPECT_TRUE(timers.isVisible());
    timers.xpbs25_Click();
    EXPECT_FALSE(timers.isVisible());
    EXPECT_TRUE(timers.Timerinterval.Enabled()) << "hiding changes nothing else";
}

TEST_F(SchedulerFiles, ThePositionIsStoredAndRestored) {
    timers.Move(1500, 2250);
    ASSERT_TRUE(timers.Unload());
    // The unload stores the position as text. The left edge is checked in the settings, and the
    // top edge only through the next window.
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings26", "Mainleft"), "1500");
    Timers& next = f.Timers();
    EXPECT_EQ(next.Left(), 1500);
    EXPECT_EQ(next.Top(), 2250);
}
