// The fourteen presets: assigning a scenario (the buttons flash until a
// preset is clicked), loading a preset's scenario, the preset display, and
// saving, loading and clearing preset lists.
#include "scenariofixture.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>

using namespace ovalis;
using ovalis::test::ScenarioTest;

namespace {

// The caption of a preset that has no scenario, both at the start and after a clear.
const QString kUnassigned = QStringLiteral("Currently Unassigned");

// Works on the captions in Label300 and the buttons in cmdpreset, which share an index: caption 2
// belongs to button 2.
struct Presets : ScenarioTest {
    // The tests expect role 11 on a button whose preset has a scenario and role 5 on one without,
    // whatever colours the scheme gives them.
    std::int64_t role(int r) { return v().schemeColour(r); }
    QStringList captions() {
        QStringList out;
        for (const CarrierLabel& label : main.Label300)
            out << label.Caption();
        return out;
    }
    // The file answer is queued before the click that opens the dialog. Picking a file starts the
    // flashing, and while that lasts a preset click stores the name instead of loading it, so the
    // order of the two clicks matters.
    void assign(const QString& file, int index) {
        t.dialogs().answerFileDialog(file);
        main.xpbs24_Click();
        main.cmdpreset_Click(index);
    }
};

} // namespace

TEST_F(Presets, AssignmentFlashesUntilAPresetIsClicked) {
    // The scenario and its display row get known values here, so that the end of the test can tell
    // that assigning touched neither.
    v().CurrentScenario = QStringLiteral("Current");
    main.LCD1.write(QStringLiteral("Current"), 3);
    // Preset 2 is given a name first, so the later click has to replace an assignment and not just
    // fill a free preset.
    assign(QStringLiteral("/elsewhere/Old.snl"), 2);

    // The name has a dot inside it: only the final .snl may be cut off, giving "Rain.Forest" and
    // not "Rain".
    t.dialogs().answerFileDialog(t.folder() + QStringLiteral("/config/scenarios/Rain.Forest.snl"));
    main.xpbs24_Click();
    const test::DialogCall& call = t.dialogs().calls().back();
    EXPECT_EQ(call.file.dialogTitle, "Select the scenario file to be assigned to the preset");
    EXPECT_EQ(call.file.filter, "Sonmira Ovalis 6.0 Scenario Files (*.snl)| *.snl");
    EXPECT_EQ(call.file.initDir, t.folder() + QStringLiteral("/config/scenarios/"));
    EXPECT_EQ(call.file.fileName, "");
    EXPECT_TRUE(main.Timerflash.Enabled());
    EXPECT_EQ(main.PresetFlashState, "flashing");

    // A cancelled dialog keeps the flashing and the file picked before.
    t.dialogs().answerFileDialog(QString());
    main.xpbs24_Click();
    EXPECT_TRUE(main.Timerflash.Enabled());

    // The handler is called directly, so each call is one step of the flashing with no waiting on
    // the clock. The first step turns the buttons white, the second gives them the other colour.
    main.Timerflash_Timer();
    for (chameleonButton& b : main.cmdpreset)
        EXPECT_EQ(b.BackColor(), 0xFFFFFF);
    main.Timerflash_Timer();
    for (chameleonButton& b : main.cmdpreset)
        EXPECT_EQ(b.BackOver(), 0x0000FF);

    main.cmdpreset_Click(2); // an assigned preset takes the new name
    EXPECT_EQ(main.Label300[2].Caption(), "Rain.Forest");
    EXPECT_EQ(main.PresetFlashState, "notflashing");
    EXPECT_FALSE(main.Timerflash.Enabled());
    // The click must also undo the flash colours on all fourteen buttons: the one just assigned
    // gets role 11, the other thirteen go back to role 5.
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(main.cmdpreset[i].BackColor(), role(i == 2 ? 11 : 5)) << i;
        EXPECT_EQ(main.cmdpreset[i].BackOver(), role(i == 2 ? 11 : 5)) << i;
    }
    EXPECT_EQ(v().CurrentScenario, "Current");
    EXPECT_EQ(main.LCD1.rowText(3), "Current") << "assigning loads nothing";
}

TEST_F(Presets, AClickLoadsTheAssignedScenario) {
    writeScenario(QStringLiteral("Rain"));
    // The click inside assign ends the flashing, so the next click on preset 4 loads.
    assign(QStringLiteral("Rain.snl"), 4);
    v().CurrentScenario = QStringLiteral("Before");

    main.cmdpreset_Click(0); // unassigned: nothing
    EXPECT_EQ(v().CurrentScenario, "Before");
    // This goes through the button's own callback instead of the form's method, so it also checks
    // that the button is wired to the handler with its index, 4.
    main.cmdpreset[4].onClick();
    EXPECT_EQ(v().CurrentScenario, "Rain");
    EXPECT_EQ(main.LCD1.rowText(3), "Rain");

    // A preset whose scenario is gone still loads by name, and fails.
    assign(QStringLiteral("Gone.snl"), 5);
    // No scenario file was written for this name. The assignment accepted it all the same, and the
    // failure shows only now, on row 4 of the display.
    main.cmdpreset_Click(5);
    EXPECT_EQ(main.LCD1.rowText(4), "Load error");
}

TEST_F(Presets, TheDisplayNamesThePresetUnderThePointer) {
    main.Label300[3].setCaption(QString());
    main.Label300[1].setCaption(QStringLiteral("Rain"));
    // An empty caption is shown as "Unassigned", while the starting caption and a scenario's name
    // are shown as they stand.
    const std::pair<int, const char*> cases[] = {{0, "Currently Unassigned"}, {3, "Unassigned"}, {1, "Rain"}};
    for (const auto& [index, shown] : cases) {
        main.cmdpreset[std::size_t(index)].onMouseMove({});
        EXPECT_EQ(main.LCD5.rowText(3), shown);
        main.cmdpreset[std::size_t(index)].onMouseOut();
        EXPECT_EQ(main.LCD5.rowText(3), "No preset selected");
    }
}

TEST_F(Presets, AListSavedLoadsTheSameCaptions) {
    main.Label300[0].setCaption(QStringLiteral("Rain"));
    // The comma in this name would split it in two on loading if the quotes in the file were not
    // honoured.
    main.Label300[13].setCaption(QStringLiteral("Sea, calm"));
    const QString path = t.folder() + QStringLiteral("/config/presets/mine.pst");
    t.dialogs().answerFileDialog(path);
    main.chameleonButton14_Click();
    const test::DialogCall& call = t.dialogs().calls().back();
    EXPECT_EQ(call.kind, test::DialogCall::Kind::SaveFile);
    EXPECT_EQ(call.file.dialogTitle, "Save Preset List");
    EXPECT_EQ(call.file.filter, "Sonmira Ovalis Preset Files (*.pst)| *.pst");
    QByteArray expected = "\"Rain\"";
    // Twelve untouched presets lie between the first and the last, which makes fourteen quoted
    // fields on one line ended by CR LF.
    for (int i = 1; i < 13; ++i)
        expected += ",\"Currently Unassigned\"";
    expected += ",\"Sea, calm\"\r\n";
    EXPECT_EQ(t.readFile(QStringLiteral("config/presets/mine.pst")), expected);

    // A cancelled save writes nothing, even after a save.
    t.dialogs().answerFileDialog(QString());
    main.chameleonButton14_Click();

    // The clear asks before it acts, so its Yes is queued first. With every caption reset, the
    // names found after the load can only have come from the file.
    t.dialogs().answerMsgBox(vbYes);
    main.chameleonButton7_Click();
    EXPECT_EQ(captions(), QStringList(14, kUnassigned));
    for (chameleonButton& b : main.cmdpreset)
        EXPECT_EQ(b.BackColor(), role(5));

    t.dialogs().answerFileDialog(path);
    main.chameleonButton24_Click();
    EXPECT_EQ(t.dialogs().calls().back().file.dialogTitle, "Load Preset List");
    QStringList want(14, kUnassigned);
    want[0] = QStringLiteral("Rain");
    want[13] = QStringLiteral("Sea, calm");
    EXPECT_EQ(captions(), want);
    // Loading has to recolour the buttons as well as set the captions: preset 0 now has a name,
    // preset 1 does not.
    EXPECT_EQ(main.cmdpreset[0].BackColor(), role(11));
    EXPECT_EQ(main.cmdpreset[1].BackColor(), role(5));
}

TEST_F(Presets, AShortOrMissingListChangesNoCaption) {
    QByteArray thirteen = "\"A\"";
    // One "A" and twelve "B" make thirteen fields, one fewer than the fourteen presets.
    for (int i = 1; i < 13; ++i)
        thirteen += ",\"B\"";
    const QString shortList = t.writeFile(QStringLiteral("config/presets/short.pst"), thirteen + "\r\n");
    main.Label300[6].setCaption(QStringLiteral("Kept"));
    for (const QString& path : {shortList, t.folder() + QStringLiteral("/config/presets/none.pst")}) {
        t.dialogs().answerFileDialog(path);
        t.dialogs().answerMsgBox(vbOK);
        main.chameleonButton24_Click();
        EXPECT_EQ(t.dialogs().calls().back().prompt, "The preset file could not be opened.");
        // Had the short list been applied field by field before its end was found missing, this
        // caption would now be "B" and the first one "A".
        EXPECT_EQ(main.Label300[6].Caption(), "Kept");
        EXPECT_EQ(main.Label300[0].Caption(), kUnassigned);
    }
}

// A list that cannot be saved says so, and why.
TEST_F(Presets, AListThatCannotBeSavedSaysWhy) {
    // An error of 0 injects nothing, so the first case fails on its missing folder alone. In the
    // second the folder is not the obstacle, and the injected EROFS supplies the reason.
    const struct {
        const char* folder;
        int error; // the disk's, for every save
        const char* why;
    } cases[] = {
        {"/no such folder", 0, "Folder not found for "},
        {"/config/presets", EROFS, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = t.folder() + QString::fromLatin1(c.folder) + QStringLiteral("/mine.pst");
        setSaveFailureForTesting([&](const QString&) { return c.error; });
        t.dialogs().answerFileDialog(path);
        t.dialogs().answerMsgBox(vbOK);
        main.chameleonButton14_Click();
        // The hook is removed before the pass ends, because it refers to this pass's case and
        // would otherwise go on acting on later saves.
        setSaveFailureForTesting({});
        const QString shown = t.dialogs().calls().back().prompt;
        EXPECT_TRUE(shown.startsWith("The preset file could not be saved.\n\n")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.why))) << shown.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(Presets, ClearAsksFirst) {
    main.Label300[2].setCaption(QStringLiteral("Rain"));
    // The refusal is queued before the click, and the assigned caption must survive it.
    t.dialogs().answerMsgBox(vbNo);
    main.chameleonButton7_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "This will clear all presets. Continue?");
    EXPECT_EQ(main.Label300[2].Caption(), "Rain");
}
