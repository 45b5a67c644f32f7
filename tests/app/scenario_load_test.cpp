// Loading a scenario by name: the files it needs, the order and messages of
// the load, the main window's own part, the commands that start a load, the
// random choice, and a load asked for while another runs.
#include "scenariofixture.h"

#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "support/descriptors.h"

#include <utility>
#include <vector>

using namespace ovalis;
using ovalis::test::ScenarioTest;

namespace {

// What the status row of LCD1 holds once a user's load has run to its end, even if some of the
// later parts were absent or damaged. A load that stops early leaves "Load error" there, and the
// scheduler's leaves "Scenario Autochanged".
const QString kTenDots = QStringLiteral("Loading..........");

} // namespace

TEST_F(ScenarioTest, AScenarioAlreadyOnDiskLoadsEveryPart) {
    writeScenario(QStringLiteral("Rain"));
    // With this option at 0 the sliders checked below would keep their old positions, so it is set
    // before the load.
    f.FRMOPTIONS().Check20.setValue(1);

    main.doload(QStringLiteral("Rain"));

    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(f.frmback().Check[3].Value(), 1);
    EXPECT_EQ(f.frmback().ucSlider[3].value(), 200);
    EXPECT_EQ(f.frmback2().Check[3].Value(), 1);
    // Part 6.
    EXPECT_EQ(main.ucSlider1.value(), 40);
    EXPECT_EQ(main.ucSlider2.value(), 70);
    EXPECT_EQ(main.ucSlider4.value(), 30);
    EXPECT_EQ(main.hscroll2.value(), 1200);
    EXPECT_EQ(main.Text1.Text(), "first");
    EXPECT_EQ(main.Text3.Text(), "third");
    EXPECT_EQ(main.Text4.Text(), "Thunder");
    EXPECT_EQ(main.Label23.Caption(), "Forest");
    EXPECT_EQ(main.Label24.Caption(), "Dawn.jpg");
    EXPECT_EQ(main.Text7.Text(), "Rain on the roof, at night");
    EXPECT_EQ(main.LCD7.rowText(3), "Thunder");
    EXPECT_EQ(main.LCD8.rowText(3), "Forest");
    // The end of the load.
    EXPECT_EQ(main.LCD1.rowText(3), "Rain");
    EXPECT_EQ(main.LCD1.rowText(4), kTenDots);
    EXPECT_EQ(f.frmremote2().Label15.Caption(), "Scn: Rain");
    EXPECT_EQ(v().CurrentScenario, "Rain");
    // This name arrives with part 6, so it shows that part 6 was taken. CurrentScenario does not
    // show as much, since a load that fails sets it too.
    EXPECT_EQ(v().LastScenarioName, "Rain");
    EXPECT_TRUE(scenarioControlsEnabled());
}

// Ten failing loads run in one program, each of the five parts missing once for the user and once
// for the scheduler. What a load must leave alone is set to a marker or noted beforehand.
TEST_F(ScenarioTest, AMissingPartOneToFiveFailsBeforeAnythingLoads) {
    for (const bool scheduler : {false, true}) {
        for (int missing = 1; missing <= 5; ++missing) {
            SCOPED_TRACE(::testing::Message() << "part " << missing << (scheduler ? " scheduler" : " user"));
            // Parts 7 to 12 are absent in each pass as well. A load that went on past the missing
            // part would raise boxes about them, which the check for no prompts after the loops
            // would catch.
            QList<int> parts{1, 2, 3, 4, 5, 6};
            parts.removeOne(missing);
            // Each pass gets its own name, so that files from an earlier pass cannot stand in for
            // the missing part: part 3 missing for the scheduler gives "Rain31", whose first file
            // is Rain311.scs.
            const QString name = QStringLiteral("Rain%1%2").arg(missing).arg(scheduler);
            writeScenario(name, parts);
            f.frmremote2().Label15.setCaption(QStringLiteral("Scn: Before"));
            if (scheduler) v().AutoChangeMark = QStringLiteral("Auto");
            const QString notesBefore = main.Text7.Text();

            main.doload(name);

            EXPECT_EQ(main.LCD1.rowText(4), scheduler ? "Autoload error" : "Load error");
            EXPECT_EQ(main.LCD1.rowText(3), "");
            EXPECT_EQ(f.frmremote2().Label15.Caption(), "Scn: Before");
            // The name is stored although the load failed, so CurrentScenario alone is no proof
            // that a scenario was applied.
            EXPECT_EQ(v().CurrentScenario, name);
            // A failed load has to use up the mark too. Left set, it would make the next load the
            // user asks for report itself as the scheduler's.
            EXPECT_EQ(v().AutoChangeMark, "");
            EXPECT_EQ(f.frmback().Check[3].Value(), 0) << "no panel loads";
            EXPECT_EQ(main.Text7.Text(), notesBefore);
            EXPECT_TRUE(scenarioControlsEnabled());
        }
    }
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(ScenarioTest, ANameLeadingOutOfTheScenariosFolderLoadsNothing) {
    // From config/scenarios the name "../Out" leads to config/Out1.scs and its fellows. All twelve
    // are really there, so the load error comes from the name being refused and not from a part
    // that is missing.
    for (int part = 1; part <= 12; ++part)
        t.writeFile(QStringLiteral("config/Out%1.scs").arg(part),
                    part == 1 ? QByteArray(test::kBankOneRecord)
                              : test::numberedRecord(test::partFields(part), 1));
    main.doload(QStringLiteral("../Out"));
    EXPECT_EQ(main.LCD1.rowText(4), "Load error");
    EXPECT_EQ(f.frmback().Check[3].Value(), 0);
}

TEST_F(ScenarioTest, AbsentLaterPartsAreLeftToTheirPanelsAndTheLoadGoesOn) {
    writeScenario(QStringLiteral("Rain"), {1, 2, 3, 4, 5});
    v().LastScenarioName = QStringLiteral("Before");
    // One answer for each of the four boxes expected below, queued before the load because the
    // boxes come up inside it.
    for (int i = 0; i < 4; ++i)
        t.dialogs().answerMsgBox(vbOK);

    main.doload(QStringLiteral("Rain"));

    // The list is compared in order, so it also fixes the sequence in which the panels report
    // their absent parts.
    EXPECT_EQ(prompts(),
              (QStringList{QStringLiteral("There was a problem loading the background bank two settings."),
                           QStringLiteral("The file could not be opened correctly -2"),
                           QStringLiteral("The file could not be opened correctly -3"),
                           QStringLiteral("The file could not be opened correctly -4")}));
    EXPECT_EQ(f.frmback().Check[3].Value(), 1);
    EXPECT_EQ(main.LCD1.rowText(4), kTenDots);
    EXPECT_EQ(main.LCD1.rowText(3), "Rain");
    EXPECT_EQ(v().LastScenarioName, "Before") << "part 6 skipped";
}

TEST_F(ScenarioTest, TheSchedulersLoadSaysSoAndClearsItsMark) {
    writeScenario(QStringLiteral("Rain"));
    // doload takes no argument that says who asked. A mark set beforehand is what makes it a
    // scheduler's load, and doload clears it again.
    v().AutoChangeMark = QStringLiteral("Auto");
    main.doload(QStringLiteral("Rain"));
    EXPECT_EQ(main.LCD1.rowText(4), "Scenario Autochanged");
    EXPECT_EQ(v().AutoChangeMark, "");
}

TEST_F(ScenarioTest, PartSixSlidersFollowTheOptionAndADamagedPartSixChangesNothing) {
    struct Case {
        const char* name;
        // -1 leaves Check20 as the program sets it at the start, which has to act like 1.
        int option;
        QByteArray part6;
        bool slidersTaken;
        bool textsTaken;
    };
    // A whole record has twelve fields, four numbers and then eight texts. In the 40000 case only
    // the fourth number is too large for 16 bits (at most 32767), yet the three good ones before
    // it must not be applied either: the record is checked as a whole before anything changes.
    const Case cases[] = {
        {"options as the window starts", -1, test::kMainRecord, true, true},
        {"option on", 1, test::kMainRecord, true, true},
        {"option off", 0, test::kMainRecord, false, true},
        {"MP3 beyond 16 bits", 1, "40,70,30,40000,\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"\r\n", false,
         false},
        {"eleven fields", 1, "40,70,30,1200,\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\"\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a program of its own, because the values a damaged part must leave alone
        // are the starting ones, and an earlier case would have moved them.
        test::TestProgram t2{mainProgramTitle(), mainProgramExeName()};
        Forms f2{t2.program()};
        frmmain& m = f2.frmmain();
        if (c.option >= 0) f2.FRMOPTIONS().Check20.setValue(c.option);
        t2.writeFile(QStringLiteral("config/scenarios/S.snl"), "\"S\"\r\n");
        for (int part = 1; part <= 12; ++part) {
            const QByteArray record = part == 6                ? c.part6
                                      : part == 1 || part == 8 ? QByteArray(test::kBankOneRecord)
                                      : part == 5              ? QByteArray(test::kBwavesRecord)
                                                  : test::numberedRecord(test::partFields(part), part);
            t2.writeFile(QStringLiteral("config/scenarios/S%1.scs").arg(part), record);
        }
        const int before = m.ucSlider2.value();
        const int cdBefore = m.ucSlider4.value();
        const int randomBefore = m.ucSlider1.value();
        const int mp3Before = m.hscroll2.value();
        const QString notesBefore = m.Text7.Text();

        m.doload(QStringLiteral("S"));

        // Of the four sliders only this one is not brought back by parts 2 and 3, so it alone
        // shows whether part 6 was applied. With 40000 in the record it keeps its old value, while
        // ucSlider2 still ends at 70.
        EXPECT_EQ(m.ucSlider4.value(), c.slidersTaken ? 30 : cdBefore);
        // Parts 2 and 3 come after part 6 and bring back the custom pages'
        // copies of the random, MP3 and background sliders, unless the
        // option keeps the volumes.
        EXPECT_EQ(m.ucSlider2.value(), c.option == 0 ? before : 70);
        EXPECT_EQ(m.ucSlider1.value(), c.option == 0 ? randomBefore : 40);
        EXPECT_EQ(m.hscroll2.value(), c.option == 0 ? mp3Before : 1200);
        EXPECT_EQ(m.Text7.Text(), c.textsTaken ? QStringLiteral("Rain on the roof, at night") : notesBefore);
        EXPECT_EQ(values(t2.program()).LastScenarioName, c.textsTaken ? "S" : "");
        // A damaged part 6 does not count as a load error; the load ends as usual in all five
        // cases.
        EXPECT_EQ(m.LCD1.rowText(4), kTenDots);
    }
}

TEST_F(ScenarioTest, TheColourSchemePartIsReadOnlyWithItsOption) {
    // The scheme is applied through the colour-scheme window's Apply, which
    // paints the main window; with the option off nothing is repainted.
    writeScenario(QStringLiteral("Rain"));
    v().SchemeColours[5] = QStringLiteral("255");
    // The load with the option off has to come first. Once the button has been painted 255, a load
    // that left it alone could not be told from one that painted it again.
    f.FRMOPTIONS().Check1.setValue(0);
    main.doload(QStringLiteral("Rain"));
    EXPECT_NE(main.chameleonButton9.BackColor(), 255);
    f.FRMOPTIONS().Check1.setValue(1);
    main.doload(QStringLiteral("Rain"));
    EXPECT_EQ(main.chameleonButton9.BackColor(), 255);
    EXPECT_EQ(main.LCD1.rowText(4), kTenDots);
}

TEST_F(ScenarioTest, EveryLoadCommandLoadsTheNameItGives) {
    writeScenario(QStringLiteral("Brook"));
    writeScenario(QStringLiteral("Wind"));
    refillList();
    main.buildscenariomenu();
    // The positions used below rest on this order: 1 is Brook and 2 is Wind. The commands then
    // load Wind, Brook and Wind in turn, so one that did nothing would leave the previous name and
    // fail.
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("Brook"), QStringLiteral("Wind")}));

    main.combobox1.setListIndex(2);
    main.chameleonButton4.onClick();
    EXPECT_EQ(v().CurrentScenario, "Wind");

    main.combobox1.setListIndex(1);
    main.combobox1.onDblClick();
    EXPECT_EQ(v().CurrentScenario, "Brook");

    // The list was last set to position 1, so loading Wind shows that the menu goes by the
    // position it is given and not by the list's selection.
    main.mnufilelist_click(2);
    EXPECT_EQ(v().CurrentScenario, "Wind");
    EXPECT_EQ(main.LCD1.rowText(3), "Wind");

    // Load with nothing selected loads the empty name.
    main.combobox1.setListIndex(0);
    main.chameleonButton4_Click();
    // The empty name goes the way of any scenario without its files: it is stored as the current
    // one, and then the load fails.
    EXPECT_EQ(v().CurrentScenario, "");
    EXPECT_EQ(main.LCD1.rowText(4), "Load error");
}

TEST_F(ScenarioTest, TheRandomChoiceDrawsOnceAmongTheOtherEntries) {
    struct Case {
        const char* name;
        QStringList items;
        int selected;
        // The draw, from 0 up to but not including 1, is spread over the entries that are not
        // selected. With three entries and none selected, 0.5 of 3 is 1.5, which gives the second,
        // Sea. With Sea selected, 0.5 of the 2 left is 1, which gives the second of Brook and
        // Wind.
        float drawn;
        QString loads; // "" for none
    };
    const Case cases[] = {
        {"one entry, none selected", {"Brook"}, 0, 0.9f, "Brook"},
        {"two entries, the first selected", {"Brook", "Wind"}, 1, 0.0f, "Wind"},
        {"two entries, the first selected, a high draw", {"Brook", "Wind"}, 1, 0.99f, "Wind"},
        {"three entries, none selected", {"Brook", "Sea", "Wind"}, 0, 0.5f, "Sea"},
        {"three entries, the middle selected", {"Brook", "Sea", "Wind"}, 2, 0.5f, "Wind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.combobox1.Clear();
        for (const QString& item : c.items)
            main.combobox1.AddItem(item);
        main.combobox1.setListIndex(c.selected);
        // Emptied so that the name left by the case before cannot pass for this one's result.
        v().CurrentScenario.clear();
        const int reseeds = t.random().randomizeCalls();
        t.random().script({c.drawn});

        main.chameleonButton9_Click();

        EXPECT_EQ(v().CurrentScenario, c.loads);
        // The choice also moves the list's selection to the entry it loads.
        EXPECT_EQ(main.combobox1.Text(), c.loads);
        EXPECT_EQ(t.random().randomizeCalls(), reseeds + 1);
        // Nothing left means that the scripted draw was really used, even where only one entry
        // could be chosen.
        EXPECT_EQ(t.random().scriptedLeft(), 0u);
    }
}

// A list whose one entry is already selected counts as empty, down to the wording of the message.
// The button and the tray's item both leave the current scenario alone, but only the button raises
// a box.
TEST_F(ScenarioTest, TheRandomChoiceWithNothingToChoose) {
    struct Case {
        const char* name;
        QStringList items;
        int selected;
    };
    const Case cases[] = {{"empty list", {}, 0}, {"the one entry already selected", {"Brook"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.combobox1.Clear();
        for (const QString& item : c.items)
            main.combobox1.AddItem(item);
        main.combobox1.setListIndex(c.selected);
        v().CurrentScenario = QStringLiteral("Before");

        main.fg_Click(); // the tray's item says nothing
        EXPECT_TRUE(prompts().isEmpty());

        // Queued only now, since the tray's item above must get by without a box.
        t.dialogs().answerMsgBox(vbOK);
        main.chameleonButton9_Click();
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("There are no files in the list")});
        EXPECT_EQ(v().CurrentScenario, "Before");
        // The count is for the whole test, so in neither case may the generator be reseeded: the
        // command gives up before it comes to the draw.
        EXPECT_EQ(t.random().randomizeCalls(), 0);
    }
}

TEST_F(ScenarioTest, ALoadAskedForDuringALoadRunsAfterIt) {
    writeScenario(QStringLiteral("First"));
    writeScenario(QStringLiteral("Second"));
    // The scheduler fires while the first load is applying part 6.
    QString currentWhenAsked;
    // The second load applies a part 6 as well and can fire this handler again. Without the flag
    // it could ask for yet another load each time.
    bool asked = false;
    main.Text4.onChange = [&] {
        if (asked) return;
        asked = true;
        v().AutoChangeMark = QStringLiteral("Auto");
        main.doload(QStringLiteral("Second"));
        // Read straight after the inner doload returns, while the outer load is still at part 6.
        // It shows that the inner call only left its request behind.
        currentWhenAsked = v().CurrentScenario;
    };

    // This one call returns after both loads: no event loop runs before the checks below, and they
    // already find the second scenario in place.
    main.doload(QStringLiteral("First"));

    EXPECT_TRUE(asked);
    EXPECT_EQ(currentWhenAsked, "First") << "the second load waited";
    EXPECT_EQ(v().CurrentScenario, "Second");
    EXPECT_EQ(main.LCD1.rowText(3), "Second");
    // The mark was set in the middle of the user's load, and the load it was meant for still
    // reports itself as the scheduler's.
    EXPECT_EQ(main.LCD1.rowText(4), "Scenario Autochanged");
    EXPECT_EQ(f.frmremote2().Label15.Caption(), "Scn: Second");
    EXPECT_EQ(v().AutoChangeMark, "");
    EXPECT_TRUE(scenarioControlsEnabled());
}

TEST(ScenarioList, PositionsCountFromOneAndZeroIsNone) {
    KListBox list;
    // On an empty list position 1 is ignored, whereas a position past the end of a filled list
    // throws, as shown further down.
    list.setListIndex(1); // empty: nothing happens
    EXPECT_EQ(list.ListIndex(), 0);
    list.AddItem(QStringLiteral("Brook"));
    list.AddItem(QStringLiteral("Wind"));
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(list.Text(), "");
    list.setListIndex(2);
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(list.Text(), "Wind");
    EXPECT_THROW(list.setListIndex(3), ControlError); // past the end: refused, kept
    EXPECT_EQ(list.ListIndex(), 2);
    list.setListIndex(0);
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(list.Text(), "");
    // The bar colours are given as decimal text and read back as numbers.
    list.setBarBackColor(QStringLiteral("255"));
    list.setBarButtonColor(QStringLiteral("65280"));
    EXPECT_EQ(list.BarBackColor(), 255);
    EXPECT_EQ(list.BarButtonColor(), 65280);
}

// Out of descriptors the program can tell nothing of its files: the lists of its own files and every page's
// load say that, not that a list is empty or a file is damaged or gone, and nothing on the pages changes.
TEST_F(ScenarioTest, OutOfDescriptorsTheListsAndThePagesSaySoRatherThanCallTheFilesGone) {
    if (ovalis::testing::kSanitizersNeedDescriptors)
        GTEST_SKIP() << "the sanitizers' own checks need descriptors";
    writeScenario(QStringLiteral("Rain"));
    const QString part = t.folder() + QStringLiteral("/config/scenarios/Rain1.scs");
    // Each page is paired with the words its message opens with. All four are handed the same bank
    // one file, whatever layout they read, because it cannot be opened at all here.
    const std::vector<std::pair<SoundPage*, QString>> pages = {
        {&f.frmback(), QStringLiteral("The sounds of Background Bank One")},
        {&f.frmrandommain(), QStringLiteral("The sounds of Random Bank One")},
        {&f.frmbackbw(), QStringLiteral("The Bwaves settings")},
        {&f.frmcustom(), QStringLiteral("The custom random sounds")},
    };
    frmeffects& effects = f.frmeffects();
    frmDemo& schemes = f.frmDemo();
    // Seven answers: one for each of the four pages and one for each of the three lists.
    for (std::size_t i = 0; i < pages.size() + 3; ++i)
        t.dialogs().answerMsgBox(vbOK);
    {
        // The descriptors are held for this block only. The refill after it needs them back.
        ovalis::testing::NoFreeDescriptors full;
        refillList();
        effects.FillEqPresetList();
        schemes.RefreshSchemeList(t.folder() + QStringLiteral("/config/colors"));
        for (const auto& [page, what] : pages)
            page->doload(part);
    }
    const QString because = QStringLiteral(", because the program could not open more files.");
    QStringList expected;
    // Same order as the three list calls above, since the prompts are compared in sequence.
    for (const char* list : {"scenarios", "effect presets", "colour schemes"})
        expected << QStringLiteral("The list of %1 could not be read").arg(QLatin1String(list)) + because +
                        QStringLiteral(" None of its files has been moved or deleted. Please restart the "
                                       "program to see them.");
    for (const auto& [page, what] : pages)
        expected << what + QStringLiteral(" could not be loaded") + because +
                        QStringLiteral(" They have not been moved or deleted, and nothing has been changed. "
                                       "Please load the scenario again later, or restart the program.");
    EXPECT_EQ(prompts(), expected);
    EXPECT_EQ(f.frmback().Check[3].Value(), 0);
    // With descriptors free again the same call finds Rain, so the failed reading did no lasting
    // harm to the list.
    refillList();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Rain")});
}
