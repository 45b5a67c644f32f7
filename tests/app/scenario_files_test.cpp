// Save As, Save and Delete of a scenario's files: the round trip through
// every part, the questions and messages, names that cannot be file names,
// part files two scenarios would share, and saves that fail.
#include "scenariofixture.h"

#include "platform/disk/answerpatience.h"
#include "platform/files.h"
#include "platform/fileset.h"
#include "platform/records.h"
#include "support/hangingmount.h"
#include "support/latin1folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>

using namespace ovalis;
using ovalis::test::ScenarioTest;

namespace {

// A scenario on disk is thirteen files: the name file and parts 1 to 12. The part number follows
// the name with nothing between them, so "Night" part 11 and "Night1" part 1 are both Night11.scs.
// The tests on shared files rest on this.
QStringList setFiles(const QString& name) {
    QStringList files{name + QStringLiteral(".snl")};
    for (int part = 1; part <= 12; ++part)
        files << name + QString::number(part) + QStringLiteral(".scs");
    return files;
}

// The scenarios folder with a user's link to a scenario kept on a network share whose server has gone
// quiet: the list comes at once, the linked one in it, rather than when the share answers.
TEST(ScenarioList, ALinkIntoADeadShareDoesNotHoldTheList) {
    using namespace std::chrono_literals;
    ovalis::testing::HangingMount share;
    // Where the hanging mount cannot be set up, its own text gives the reason and the test is
    // skipped rather than failed.
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    // The file is made through the source side while the link below goes through the mounted side,
    // so the setup is finished before lookups freeze. The unnamed QFile closes at the end of the
    // statement and leaves an empty file behind.
    QFile(QString::fromStdString(share.source("Night.snl").string())).open(QIODevice::WriteOnly);
    QTemporaryDir folder;
    QFile(folder.path() + QStringLiteral("/Rain.snl")).open(QIODevice::WriteOnly);
    QFile::link(QString::fromStdString(share.path("Night.snl").string()),
                folder.path() + QStringLiteral("/Nas.snl"));
    share.releaseAfter(60s); // should the list wait for the share, the test fails instead of hanging
    share.freezeLookups();
    setAnswerPatience(kAnswerPatience); // a user's moment, whatever an earlier test here set
    QElapsedTimer clock;
    clock.start();
    const QStringList names = ScenarioFiles(folder.path()).names();
    // The limit is 20 s and the share is released after 60 s, so a list that waited for the share
    // could not come in under it.
    EXPECT_LT(clock.elapsed(), 20000);
    // Nas is listed although its target cannot be looked up at this point.
    EXPECT_EQ(names, QStringList({QStringLiteral("Nas"), QStringLiteral("Rain")}));
    share.release();
}

// The scenarios folder as a link to a folder named in Latin-1: the list is the folder's scenarios.
TEST(ScenarioList, AFolderBehindALinkToALatin1NamedFolderIsListed) {
    QTemporaryDir config;
    // Night1.scs is there to show that a part file adds no name of its own: the .snl file alone
    // makes a scenario.
    ASSERT_TRUE(ovalis::testing::linkToLatin1Folder(config.path(), QStringLiteral("scenarios"),
                                                    {"Night.snl", "Night1.scs"}));
    EXPECT_EQ(ScenarioFiles(config.path() + QStringLiteral("/scenarios")).names(),
              QStringList{QStringLiteral("Night")});
}

} // namespace

// The changed state is saved as "Mine", wiped by loading "Rain" and brought back by loading
// "Mine". A further save as "Again" then compares whole part files, which also catches fields that
// the single value checks do not look at.
TEST_F(ScenarioTest, SaveAsThenLoadRoundTripsEveryPart) {
    writeScenario(QStringLiteral("Rain"));
    f.FRMOPTIONS().Check20.setValue(1);
    main.doload(QStringLiteral("Rain"));
    // The user changes the soundscape and the main window's part.
    f.frmback().Check[5].setValue(1);
    main.ucSlider1.setValue(55);
    main.ucSlider2.setValue(66);
    main.ucSlider4.setValue(77);
    main.hscroll2.setValue(3333);
    main.Text7.setText(QStringLiteral("Notes, with \"quotes\""));
    main.Label23.setCaption(QStringLiteral("Mountains"));
    main.Label24.setCaption(QStringLiteral("Peak.jpg"));
    f.frmremote2().File1Selected = QStringLiteral("waves.avi");
    f.frmremote2().File2Selected = QStringLiteral("Peak.jpg");

    // Answers are queued before the click, because the handler asks its questions while it runs.
    t.dialogs().answerInputBox(QStringLiteral("Mine"));
    main.chameleonButton3_Click();

    // prompts() hands over the questions shown since its last call and forgets them, so each check
    // sees its own step. There is one here: "Mine" is a new name, so no overwrite question
    // follows.
    EXPECT_TRUE(prompts() == QStringList{QStringLiteral("Please type a name to identify this scenario")});
    EXPECT_EQ(main.LCD1.rowText(3), "Mine");
    EXPECT_EQ(f.frmremote2().Label15.Caption(), "Scn: Mine");
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Rain")}));
    // Entry 0 of the list is not a scenario; the names start at index 1. A save leaves the list on
    // entry 0, not on the new name.
    EXPECT_EQ(main.combobox1.ListIndex(), 0);
    EXPECT_EQ(scenarioFile(QStringLiteral("Mine.snl")), "\"Mine\"\r\n");
    // Numbers stand bare and texts in quotes, with a quote inside a text doubled. The fields from
    // "first" to "Thunder" are not set by this test; the others are the values given above.
    EXPECT_EQ(
        scenarioFile(QStringLiteral("Mine6.scs")),
        "55,66,77,3333,\"first\",\"third\",\"third\",\"Thunder\",\"Mountains\",\"waves.avi\",\"Peak.jpg\","
        "\"Notes, with \"\"quotes\"\"\"\r\n");
    // Everything changes, and the load brings the scenario back.
    main.doload(QStringLiteral("Rain"));
    // Rain has this box off. Seeing 0 here proves that the 1 found after loading "Mine" comes from
    // its files and is not left over from the user's change.
    EXPECT_EQ(f.frmback().Check[5].Value(), 0);
    main.doload(QStringLiteral("Mine"));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(f.frmback().Check[3].Value(), 1);
    EXPECT_EQ(f.frmback().Check[5].Value(), 1);
    EXPECT_EQ(main.ucSlider1.value(), 55);
    EXPECT_EQ(main.ucSlider2.value(), 66);
    EXPECT_EQ(main.ucSlider4.value(), 77);
    EXPECT_EQ(main.hscroll2.value(), 3333);
    EXPECT_EQ(main.Text7.Text(), "Notes, with \"quotes\"");
    EXPECT_EQ(main.Label23.Caption(), "Mountains");
    EXPECT_EQ(main.Label24.Caption(), "Peak.jpg");
    EXPECT_EQ(v().LastScenarioName, "Mine");

    // Saved again, the loaded scenario gives every part back as it was.
    t.dialogs().answerInputBox(QStringLiteral("Again"));
    main.chameleonButton3_Click();
    // Drops the input box's prompt.
    prompts();
    // Parts 7 and 9 are left out of the comparison; a save may go without writing them, as the
    // test of a fresh program's save allows.
    for (int part : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12})
        EXPECT_EQ(scenarioFile(QStringLiteral("Again%1.scs").arg(part)),
                  scenarioFile(QStringLiteral("Mine%1.scs").arg(part)))
            << part;
}

// A quoted field may run over several lines, so the load must read on past a line end until the
// quote closes. The notes hold bare LF in the program and CR LF in the file, and both directions
// of that change are checked.
TEST_F(ScenarioTest, NotesOfSeveralLinesComeBackWhole) {
    // As the user types them: three lines, the last with a comma and quotes.
    const QString notes = QStringLiteral("Rain at night\nthen wind\nand \"thunder\", far off");
    main.Text7.setText(notes);
    t.dialogs().answerInputBox(QStringLiteral("Storm"));
    main.chameleonButton3_Click();
    // The line breaks are CR LF inside the quotes, as the scenario files hold them.
    EXPECT_TRUE(scenarioFile(QStringLiteral("Storm6.scs"))
                    .endsWith("\"Rain at night\r\nthen wind\r\nand \"\"thunder\"\", far off\"\r\n"));
    // Other text goes in first, so that the notes can come back from the file alone.
    main.Text7.setText(QStringLiteral("something else"));
    main.doload(QStringLiteral("Storm"));
    EXPECT_EQ(main.Text7.Text(), notes);
    EXPECT_EQ(v().LastScenarioName, "Storm");
}

// With nothing loaded, the save has just the program's starting state to write. The set must still
// be complete enough to load without a message.
TEST_F(ScenarioTest, AScenarioSavedBeforeAnyLoadLoadsAgain) {
    t.dialogs().answerInputBox(QStringLiteral("Fresh"));
    main.chameleonButton3_Click();
    prompts();
    // Parts 7 and 9 may be missing after such a save; the other eleven files must exist.
    for (const QString& file : setFiles(QStringLiteral("Fresh")))
        EXPECT_TRUE(exists(file) || file == "Fresh7.scs" || file == "Fresh9.scs") << file.toStdString();

    main.doload(QStringLiteral("Fresh"));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(main.LCD1.rowText(3), "Fresh");
    EXPECT_EQ(main.LCD1.rowText(4), "Loading..........");
}

// The steps build on each other: the cancelled Save As leaves no current scenario, the refused
// overwrite leaves "rain" as the current one, and Save then works on that name.
TEST_F(ScenarioTest, SaveAsQuestionsCancelAndSave) {
    writeScenario(QStringLiteral("Rain"));
    const QByteArray rain6 = scenarioFile(QStringLiteral("Rain6.scs"));

    // Cancel: nothing written, no current scenario, and Save says so.
    main.LCD1.write(QStringLiteral("Earlier"), 3);
    t.dialogs().answerInputBox(QString());
    main.chameleonButton3_Click();
    EXPECT_EQ(v().CurrentScenario, "");
    EXPECT_EQ(main.LCD1.rowText(3), "Earlier");
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton15_Click();
    // The input box of the cancelled Save As is still among the prompts, so the last one is taken.
    EXPECT_EQ(prompts().last(), "There is no scenario currently selected. Please use the 'save as' option.");

    // An existing name in another case, answered No: "Not saved".
    t.dialogs().answerInputBox(QStringLiteral("rain"));
    t.dialogs().answerMsgBox(vbNo);
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton3_Click();
    // The first prompt is the input box, skipped here.
    EXPECT_EQ(prompts().mid(1),
              (QStringList{QStringLiteral("A preset already exists with this name. Overwrite?"),
                           QStringLiteral("Not saved")}));
    EXPECT_EQ(scenarioFile(QStringLiteral("Rain6.scs")), rain6);
    // The typed name becomes the current scenario even though nothing was saved, which is why Save
    // offers it next.
    EXPECT_EQ(v().CurrentScenario, "rain");
    EXPECT_EQ(v().LastScenarioName, "rain");

    // Save then offers that name; No writes nothing, Yes writes the set.
    t.dialogs().answerMsgBox(vbNo);
    main.chameleonButton15_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("This will overwrite the scenario - rain. Continue?")});
    // The flag makes the Save As handler write over the current scenario without asking for a
    // name. Left set after a No, it would let the next Save As do that unasked.
    EXPECT_FALSE(main.OverwriteFlag);
    EXPECT_EQ(scenarioFile(QStringLiteral("Rain6.scs")), rain6);
    t.dialogs().answerMsgBox(vbYes);
    main.chameleonButton15_Click();
    EXPECT_EQ(prompts().size(), 1);
    EXPECT_FALSE(main.OverwriteFlag);
    // Rain was never loaded here, so the program's own state differs from what its part 6 held.
    EXPECT_NE(scenarioFile(QStringLiteral("Rain6.scs")), rain6);
    EXPECT_EQ(main.LCD1.rowText(3), "rain");
    // One entry in the old spelling: saving as "rain" replaced Rain's files instead of putting a
    // second set beside them.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Rain")});
}

// A refused name must cost nothing: one message after the input box, no new file in the scenarios
// folder, and the current scenario kept.
TEST_F(ScenarioTest, ANameThatCannotBeAFileNameIsRefused) {
    // These cover path separators, the two dot names, wildcards, other reserved characters, a
    // control character, and a name of 300 letters, past the 255 bytes that common file systems
    // allow.
    const QString names[] = {"a/b", "..",        ".",     "..\\up", "x*",      "what?",
                             "c:d", "tab\there", "pipe|", "<less>", "quote\"", QString(300, u'n')};
    const QStringList before = QDir(t.folder() + "/config/scenarios").entryList(QDir::Files);
    v().CurrentScenario = QStringLiteral("Kept");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        t.dialogs().answerInputBox(name);
        t.dialogs().answerMsgBox(vbOK);
        main.chameleonButton3_Click();
        const QStringList shown = prompts();
        // Stops here on a wrong count, since the next line reads the second prompt.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[1].contains("name")) << shown[1].toStdString();
        EXPECT_EQ(v().CurrentScenario, "Kept");
    }
    EXPECT_EQ(QDir(t.folder() + "/config/scenarios").entryList(QDir::Files), before);
    EXPECT_FALSE(QFileInfo::exists(t.folder() + "/config/b.snl"));
}

// Saving under such a name would overwrite a part of the existing scenario, so it is refused
// before anything is written.
TEST_F(ScenarioTest, ANameWhosePartFilesAreAnotherScenariosIsRefused) {
    struct Case {
        const char* existing;
        const char* typed;
        const char* sharedFile;
    };
    // The clash is tried from both sides. Typed "Night1" needs Night11.scs for its part 1, which
    // is part 11 of Night. Typed "night" needs night11.scs for its part 11, which is part 1 of
    // Night1 but for the case of a letter.
    const Case cases[] = {{"Night", "Night1", "Night11.scs"}, {"Night1", "night", "night11.scs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a program and folder of its own; otherwise the first case's files would
        // clash in the second.
        test::TestProgram t2{mainProgramTitle(), mainProgramExeName()};
        frmmain& m = forms(t2.program()).frmmain();
        const QString existing = QString::fromLatin1(c.existing);
        t2.writeFile("config/scenarios/" + existing + ".snl", "\"x\"\r\n");
        for (int part = 1; part <= 12; ++part)
            t2.writeFile("config/scenarios/" + existing + QString::number(part) + ".scs", "before\r\n");

        t2.dialogs().answerInputBox(QString::fromLatin1(c.typed));
        t2.dialogs().answerMsgBox(vbOK);
        m.chameleonButton3_Click();

        // Call 0 is the input box and call 1 the refusal.
        const QString message = t2.dialogs().calls().at(1).prompt;
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.sharedFile), Qt::CaseInsensitive))
            << message.toStdString();
        EXPECT_TRUE(message.contains("\"" + existing + "\"")) << message.toStdString();
        // Thirteen is the name file and the twelve parts of the existing scenario, so nothing was
        // added.
        EXPECT_EQ(QDir(t2.folder() + "/config/scenarios").entryList(QDir::Files).size(), 13);
        for (int part = 1; part <= 12; ++part)
            EXPECT_EQ(t2.readFile("config/scenarios/" + existing + QString::number(part) + ".scs"),
                      "before\r\n");
    }
}

TEST_F(ScenarioTest, DeleteRemovesTheSetButNeverAnotherScenariosFile) {
    writeScenario(QStringLiteral("Night"));
    writeScenario(QStringLiteral("Night1"));
    refillList();
    // Entry 0 is no scenario, so index 1 is Night and index 2 is Night1.
    main.combobox1.setListIndex(2);
    ASSERT_EQ(main.combobox1.Text(), "Night1");
    v().CurrentScenario = QStringLiteral("Night1");

    t.dialogs().answerMsgBox(vbYes);
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton10_Click();

    const QStringList shown = prompts();
    EXPECT_EQ(shown[0], "This will delete the scenario - Night1 .Do you wish to continue?");
    // Night1 part 1 is Night part 11, and Night1 part 2 is Night part 12.
    EXPECT_TRUE(shown[1].contains("Night11.scs")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("Night12.scs")) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("\"Night\"")) << shown[1].toStdString();
    // Of Night1's thirteen files, the two that Night also uses must stay and the other eleven must
    // go.
    for (const QString& file : setFiles(QStringLiteral("Night1")))
        EXPECT_EQ(exists(file), file == "Night11.scs" || file == "Night12.scs") << file.toStdString();
    for (const QString& file : setFiles(QStringLiteral("Night")))
        EXPECT_TRUE(exists(file)) << file.toStdString();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Night")});
    // Deleting a scenario does not clear it as the current one.
    EXPECT_EQ(v().CurrentScenario, "Night1");
}

TEST_F(ScenarioTest, DeleteGoesOnPastMissingFilesAndNamesWhatItCouldNotRemove) {
    // Rain gets parts 1 to 5, so seven of the files that Delete looks for are not there.
    writeScenario(QStringLiteral("Rain"), {1, 2, 3, 4, 5});
    writeScenario(QStringLiteral("Stuck"));
    // A part that cannot be removed: a folder where the file should be.
    QFile::remove(t.folder() + "/config/scenarios/Stuck3.scs");
    QDir().mkpath(t.folder() + "/config/scenarios/Stuck3.scs");
    refillList();

    main.combobox1.setListIndex(1);
    t.dialogs().answerMsgBox(vbYes);
    main.chameleonButton10_Click();
    EXPECT_EQ(prompts().size(), 1) << "missing parts are passed silently";
    for (const QString& file : setFiles(QStringLiteral("Rain")))
        EXPECT_FALSE(exists(file)) << file.toStdString();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Stuck")});

    // Rain has left the list, so index 1 is now Stuck.
    main.combobox1.setListIndex(1);
    t.dialogs().answerMsgBox(vbYes);
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton10_Click();
    const QStringList shown = prompts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("Stuck3.scs")) << shown[1].toStdString();
    // Part 4 comes after the one that could not be removed. Its absence from the message, and from
    // the folder below, shows that Delete went on.
    EXPECT_FALSE(shown[1].contains("Stuck4.scs"));
    for (const QString& file : setFiles(QStringLiteral("Stuck")))
        EXPECT_EQ(exists(file), file == "Stuck3.scs") << file.toStdString();
    // The name file is gone, so the scenario is no longer listed although its part 3 remains.
    EXPECT_TRUE(listed().isEmpty());
}

// Without a scenario selected, Delete just shows a message. With one selected, a No leaves both
// the files and the list alone.
TEST_F(ScenarioTest, DeleteAsksFirst) {
    writeScenario(QStringLiteral("Rain"));
    refillList();
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton10_Click();
    EXPECT_EQ(prompts(),
              QStringList{"Please select the scenario you wish to delete from the list to the left."});
    main.combobox1.setListIndex(1);
    t.dialogs().answerMsgBox(vbNo);
    main.chameleonButton10_Click();
    EXPECT_TRUE(exists(QStringLiteral("Rain.snl")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Rain")});
}

TEST_F(ScenarioTest, ASaveThatFailsLeavesEveryFileAsItWas) {
    const QString folder = t.folder() + "/config/scenarios/";
    // Folders are counted too, because the obstacles in this test are folders with a scenario
    // file's name.
    const auto filesThere = [&] { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    // The name file cannot be written: nothing is.
    QDir().mkpath(folder + "Blocked.snl");
    main.LCD1.write(QStringLiteral("Earlier"), 3);
    t.dialogs().answerInputBox(QStringLiteral("Blocked"));
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton3_Click();
    QStringList shown = prompts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("could not be saved")) << shown[1].toStdString();
    EXPECT_EQ(filesThere(), QStringList{"Blocked.snl"});
    EXPECT_EQ(main.LCD1.rowText(3), "Earlier");

    // One part cannot be written: the new scenario is not saved at all, and
    // a file that was there before stays ("Half12.scs" would be part 2 of a
    // scenario "Half1").
    QDir().mkpath(folder + "Half6.scs");
    // There is no Half1.snl, so this file belongs to no scenario and the name "Half" is not
    // refused. It is also part 12 of "Half", so the failed save must leave its contents alone.
    t.writeFile(rel("Half12.scs"), "kept\r\n");
    t.dialogs().answerInputBox(QStringLiteral("Half"));
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton3_Click();
    shown = prompts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("Half6.scs")) << shown[1].toStdString();
    // An exact list, so neither finished parts nor temporary files of the failed save remain.
    // Names sort as text, which puts Half12 before Half6.
    EXPECT_EQ(filesThere(), (QStringList{"Blocked.snl", "Half12.scs", "Half6.scs"}));
    EXPECT_EQ(scenarioFile(QStringLiteral("Half12.scs")), "kept\r\n");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(main.LCD1.rowText(3), "Earlier");
    EXPECT_NE(f.frmremote2().Label15.Caption(), "Scn: Half");

    // Saved over, with the disk full at part 6: the old scenario stays whole.
    writeScenario(QStringLiteral("Rain"));
    QList<QByteArray> before;
    for (const QString& file : setFiles(QStringLiteral("Rain")))
        before << scenarioFile(file);
    // The hook gets each path a save is about to write and returns the error to fail with, or 0 to
    // go on. The dot after "scs" matches the temporary name that part 6 is written under, not the
    // final name.
    setSaveFailureForTesting([](const QString& path) { return path.contains("/Rain6.scs.") ? ENOSPC : 0; });
    v().CurrentScenario = QStringLiteral("Rain");
    t.dialogs().answerMsgBox(vbYes);
    t.dialogs().answerMsgBox(vbOK);
    main.chameleonButton15_Click();
    // An empty hook lets later saves through again.
    setSaveFailureForTesting({});
    shown = prompts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains("Rain6.scs")) << shown[1].toStdString();
    QList<QByteArray> after;
    for (const QString& file : setFiles(QStringLiteral("Rain")))
        after << scenarioFile(file);
    EXPECT_EQ(after, before);
    // Three entries from the steps above and Rain's thirteen files: no temporary file is left
    // over.
    EXPECT_EQ(filesThere().size(), 3 + 13);
}

// Letter case is ignored, but a pattern is not expanded: "*.snl" and "R?in.snl" would both fit
// Rain.snl and must still give false. A folder and an empty path are no files either.
TEST_F(ScenarioTest, FileExistsIsAnExactTestForAPlainFile) {
    writeScenario(QStringLiteral("Rain"), {1});
    const QString folder = t.folder() + "/config/scenarios/";
    QDir().mkpath(folder + "Dir.snl");
    EXPECT_TRUE(main.FileExists(folder + "Rain.snl"));
    EXPECT_TRUE(main.FileExists(folder + "RAIN1.SCS"));
    for (const QString& path : {folder + "*.snl", folder + "R?in.snl", folder + "Dir.snl", folder, QString()})
        EXPECT_FALSE(main.FileExists(path)) << path.toStdString();
}

TEST_F(ScenarioTest, TheTrayMenuIsBuiltOnceFromTheFolder) {
    writeScenario(QStringLiteral("Rock & Roll"));
    main.buildscenariomenu(ScenarioFiles(t.folder() + QStringLiteral("/config/scenarios")).names());
    ASSERT_EQ(main.MNUFILELIST.size(), 1u);
    // In a menu text a single & marks the shortcut letter, so the name's & is doubled to be shown
    // as itself.
    EXPECT_EQ(main.MNUFILELIST[0]->text(), "Rock && Roll");
    t.dialogs().answerInputBox(QStringLiteral("Later"));
    main.chameleonButton3_Click();
    prompts();
    EXPECT_EQ(main.MNUFILELIST.size(), 1u) << "a scenario saved later waits for the next start";
    main.MNUFILELIST[0]->trigger();
    // The name arrives with its single &, so the doubled menu text must not be passed on as the
    // scenario's name.
    EXPECT_EQ(v().CurrentScenario, "Rock & Roll");
    EXPECT_EQ(main.LCD1.rowText(3), "Rock & Roll");
}

// A save that fails names the file the user knows in every message, never
// the temporary name it was being written under.
TEST_F(ScenarioTest, AFailedSaveNamesTheScenariosOwnFiles) {
    const struct {
        QString file;
        int messages; // after the name's input box
    } cases[] = {
        {"Night.snl", 1},  // the save's own message
        {"Night1.scs", 2}, // bank one's message, then the save's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The path must hold the file's name between a slash and a dot, as the temporary name
        // does. So "Night1.scs" does not also stop Night11.scs.
        setSaveFailureForTesting(
            [&](const QString& path) { return path.contains(u'/' + c.file + u'.') ? EROFS : 0; });
        t.dialogs().answerInputBox(QStringLiteral("Night"));
        for (int i = 0; i < c.messages; ++i)
            t.dialogs().answerMsgBox(vbOK);
        main.chameleonButton3_Click();
        // The hook refers to this round's case, so it is taken away before the round ends.
        setSaveFailureForTesting({});
        const QStringList shown = prompts();
        ASSERT_EQ(shown.size(), 1 + c.messages);
        EXPECT_TRUE(shown[1].contains(c.file + ": Read-only file system")) << shown[1].toStdString();
        EXPECT_TRUE(shown.back().contains("could not be saved")) << shown.back().toStdString();
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains("ovalis-save")) << text.toStdString();
        // With no name file left behind, the next round finds "Night" still unused and gets no
        // overwrite question.
        EXPECT_FALSE(exists(QStringLiteral("Night.snl")));
    }
}

// An earlier save's journal that cannot be completed, found by a start or by
// Save As itself: the user is told once, and Save As goes on saving.
TEST_F(ScenarioTest, AJournalThatCannotBeCompletedDoesNotStopSaveAs) {
    const QString folder = t.folder() + "/config/scenarios/";
    int n = 0;
    for (const bool journalIsAFolder : {false, true}) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(journalIsAFolder ? "saving.journal is a folder" : "a part is a folder") +
                         (atStart ? ", found at a start" : ", found by Save As"));
            // The x after the number keeps the names apart: none of them is another with a part
            // number added.
            const QString old = QStringLiteral("Old%1x").arg(++n);
            const QString fresh = QStringLiteral("New%1x").arg(n);
            writeScenario(old);
            const QStringList set{old + "1.scs", old + "3.scs", old + ".snl"};
            // The state that a cut save leaves: new contents under temporary names, all with the
            // tag that the journal gives, beside the old files.
            for (const QString& file : set)
                t.writeFile(rel(temporaryName(file, "k1ll")), "\"new\"\r\n");
            if (journalIsAFolder) {
                // A folder cannot be read as a journal, so nothing tells which files to put in
                // place.
                QDir().mkpath(folder + "saving.journal");
            } else {
                // A folder in the place of part 3 keeps the new part from being moved there, while
                // the journal itself is readable.
                QFile::remove(folder + old + "3.scs");
                QDir().mkpath(folder + old + "3.scs");
                t.writeFile(rel("saving.journal"), formatSetSaveJournal({"k1ll", set}));
            }
            const QString notice = journalIsAFolder ? "saving.journal (set aside" : old + "3.scs";

            if (atStart) {
                t.dialogs().answerMsgBox(vbOK);
                // The step that a start runs for interrupted saves. It reports here, so the Save
                // As below has nothing left to report.
                main.finishInterruptedSaves();
                const QStringList shown = prompts();
                ASSERT_EQ(shown.size(), 1);
                EXPECT_TRUE(shown[0].contains(notice)) << shown[0].toStdString();
            }
            t.dialogs().answerInputBox(fresh);
            // When Save As finds the journal itself, the notice comes after the input box, as one
            // more message to answer.
            if (!atStart) t.dialogs().answerMsgBox(vbOK);
            main.chameleonButton3_Click();
            QStringList shown = prompts();
            ASSERT_EQ(shown.size(), atStart ? 1 : 2);
            if (!atStart) EXPECT_TRUE(shown[1].contains(notice)) << shown[1].toStdString();
            EXPECT_TRUE(listed().contains(fresh));
            for (int part = 1; part <= 12; ++part)
                EXPECT_TRUE(exists(fresh + QString::number(part) + ".scs")) << part;
            // With a readable journal, the files that can be put in place are, in spite of part 3,
            // so the name file is the new one. With a folder as the journal, the old name file
            // stays.
            EXPECT_EQ(scenarioFile(old + ".snl"),
                      journalIsAFolder ? "\"" + old.toUtf8() + "\"\r\n" : "\"new\"\r\n");

            // Said once: the next save has nothing to say.
            t.dialogs().answerMsgBox(vbYes);
            main.chameleonButton15_Click();
            // The one prompt is the question whether to overwrite the scenario just saved.
            EXPECT_EQ(prompts().size(), 1);
            EXPECT_FALSE(QFileInfo::exists(folder + "saving.journal"));
        }
    }
}
