// The dialog that adds a folder of scenarios to the scheduler's playlist.
#include "controls/filelists.h"
#include "scheduler/frmaddscenariodirectory.h"
#include "schedulerfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Lays out a folder "night" with three scenarios and two files that must not be listed, and opens
// the dialog from the scheduler window. The tests then compare names() and paths(), two lists that
// have to stay in step.
struct AddFolder : test::SchedulerTest {
    QString night() { return t.folder() + QStringLiteral("/config/scenarios/night"); }
    void SetUp() override {
        SchedulerTest::SetUp();
        // The mixed case matters: by character code Morning and Rain would sort before dawn, so
        // the expected order dawn, Morning, Rain needs a sort that ignores case.
        for (const char* name : {"Rain", "dawn", "Morning"})
            writeScenario(QStringLiteral("night/") + name);
        // This file has the right extension but is hidden, and the next one has the wrong
        // extension, so a count of 3 shows that both kinds are left out.
        t.writeFile(QStringLiteral("config/scenarios/night/.hidden.snl"), "\"hidden\"\r\n");
        t.writeFile(QStringLiteral("config/scenarios/night/notes.txt"), "notes\r\n");
    }
    frmaddscenariodirectory& openDialog() {
        timers.xpbs4_Click(); // "+ Dir"
        return f.frmaddscenariodirectory();
    }
};

} // namespace

TEST_F(AddFolder, SelectAppendsTheFolderToBothListsInNameOrder) {
    t.dialogs().answerFileDialog(t.folder() + "/config/scenarios/A.snl");
    timers.xpbs3_Click();
    frmaddscenariodirectory& dialog = openDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Dir1.Path(), t.folder() + "/config/scenarios");
    dialog.Dir1.setPath(night());
    // The file list follows the folder list by itself: setPath() alone has refilled it.
    EXPECT_EQ(dialog.File1.ListCount(), 3) << "no hidden files, only scenarios";
    dialog.Command1_Click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(names(), (QStringList{"A.snl", "dawn.snl", "Morning.snl", "Rain.snl"}));
    EXPECT_EQ(paths(), (QStringList{t.folder() + "/config/scenarios/A.snl", night() + "/dawn.snl",
                                    night() + "/Morning.snl", night() + "/Rain.snl"}));
    EXPECT_EQ(timers.list1.ListIndex(), 0) << "the playlist's position stays";

    // The same folder again adds it again; the dialog kept its folder.
    EXPECT_EQ(&openDialog(), &dialog);
    EXPECT_EQ(dialog.Dir1.Path(), night());
    dialog.Command1_Click();
    // Entries already present are not filtered out: one single file and the folder's three
    // scenarios twice make 1 + 3 + 3 = 7.
    EXPECT_EQ(names().size(), 7);
    EXPECT_EQ(paths().last(), night() + "/Rain.snl");

    // The interval then loads an added scenario by its name.
    writeScenario(QStringLiteral("dawn"));
    // The position is still 0, on A.snl, so the next entry to load is index 1, dawn.snl.
    timers.Optionex3.setValue(true);
    minutes(5);
    EXPECT_EQ(scenarioShown(), "dawn");
}

TEST_F(AddFolder, AFolderWithoutScenariosSaysSoAndTheDialogStartsAfresh) {
    frmaddscenariodirectory& dialog = openDialog();
    QDir().mkpath(t.folder() + "/config/scenarios/empty");
    t.writeFile(QStringLiteral("config/scenarios/empty/readme.txt"), "x\r\n");
    dialog.Dir1.setPath(t.folder() + "/config/scenarios/empty");
    t.dialogs().answerMsgBox(vbOK);
    dialog.Command1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "No Files Were Found In The Specified Folder.");
    EXPECT_TRUE(names().isEmpty() && paths().isEmpty());
    // The form is unloaded here, not just hidden, so `dialog` must not be used again, and the next
    // opening starts at the scenarios folder instead of at "empty".
    EXPECT_FALSE(f.isLoaded(QStringLiteral("frmaddscenariodirectory")));
    EXPECT_EQ(openDialog().Dir1.Path(), t.folder() + "/config/scenarios");
}

TEST_F(AddFolder, AFolderGoneBeforeSelectAddsNothing) {
    frmaddscenariodirectory& dialog = openDialog();
    dialog.Dir1.setPath(night());
    ASSERT_EQ(dialog.File1.ListCount(), 3);
    // The file list already holds three names when the folder goes, so the empty result shows that
    // Select does not simply add the names on display.
    QDir(night()).removeRecursively();
    t.dialogs().answerMsgBox(vbOK);
    dialog.Command1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "No Files Were Found In The Specified Folder.");
    EXPECT_TRUE(names().isEmpty() && paths().isEmpty());
}

TEST_F(AddFolder, CancelKeepsTheFolderAndAddsNothing) {
    frmaddscenariodirectory& dialog = openDialog();
    dialog.Dir1.setPath(night());
    // Cancel hides the form and leaves its state alone, which is why the next opening still stands
    // at the night folder.
    dialog.Command2_Click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(openDialog().Dir1.Path(), night());
}

TEST_F(AddFolder, APathHasOneSeparatorBetweenFolderAndName) {
    // The root already ends in a separator and gets no second one; the next path has none and gets
    // one.
    EXPECT_EQ(joinedPath(QStringLiteral("/"), QStringLiteral("Rain.snl")), "/Rain.snl");
    EXPECT_EQ(joinedPath(QStringLiteral("/media/usb"), QStringLiteral("Rain.snl")), "/media/usb/Rain.snl");
}

TEST_F(AddFolder, WithoutTheScenariosFolderItStartsAtTheProgramFolder) {
    // The folder has to go before the first opening, since a form that is already loaded keeps its
    // folder.
    QDir(t.folder() + "/config/scenarios").removeRecursively();
    EXPECT_EQ(openDialog().Dir1.Path(), t.folder());
}

TEST_F(AddFolder, ItOpensWhereItWasClosedAndForwardsItsKeys) {
    frmaddscenariodirectory& dialog = openDialog();
    dialog.Move(600, 1800);
    ASSERT_TRUE(dialog.Unload());
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings7", "Maintop"), "1800");
    frmaddscenariodirectory& next = openDialog();
    EXPECT_EQ(next.Left(), 600);
    EXPECT_EQ(next.Top(), 1800);

    int forwarded = 0;
    t.program().setKeyDownHandler([&](int, int) { ++forwarded; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&next, &press);
    EXPECT_EQ(forwarded, 1);
}
