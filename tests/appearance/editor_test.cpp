// The colour-scheme window as the user works it: the scheme list and its
// buttons, the snapshot "Close" returns to, the swatches and its place on
// the screen.
#include "appearance/schemefixture.h"
#include "controls/events.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace ovalis::test {
namespace {

struct Editor : ::testing::Test, SchemeWindows {
    frmDemo* d = nullptr;
    void SetUp() override {
        writeScheme(QStringLiteral("A"), 100);
        writeScheme(QStringLiteral("B"), 200);
        writeScheme(QStringLiteral("C"), 300);
        main();
        d = &demo();
    }
    QStringList listed() {
        QStringList names;
        for (int i = 0; i < d->Combo1.ListCount(); ++i)
            names << d->Combo1.List(i);
        return names;
    }
    QString role5() { return v().SchemeColours[5]; }
};

TEST_F(Editor, NextAndPreviousStepThroughTheList) {
    // Plain functions rather than member pointers: gcc's sanitizers report
    // calls through member pointers of these windows falsely.
    const auto next = [](frmDemo& x) { x.r7_Click(); };
    const auto previous = [](frmDemo& x) { x.r6_Click(); };
    ASSERT_EQ(listed(), (QStringList{"A", "B", "C"}));
    struct Case {
        const char* what;
        QStringList files; // the list is refilled from these
        int selected;      // -1: none
        void (*button)(frmDemo&);
        QString text;  // the list's text afterwards
        QString role5; // the scheme loaded ("" = none loaded)
    };
    const Case cases[] = {
        {"> on the last gives the first", {"A", "B", "C"}, 2, next, "A", "100"},
        {"> in the middle gives the next", {"A", "B", "C"}, 0, next, "B", "200"},
        {"> with one entry loads it again", {"A"}, 0, next, "A", "100"},
        {"> with nothing chosen gives the first", {"A", "B"}, -1, next, "A", "100"},
        {"< on the first loads it again", {"A", "B", "C"}, 0, previous, "A", "100"},
        {"< gives the one before", {"A", "B", "C"}, 2, previous, "B", "200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(colors(QString())).removeRecursively();
        QDir().mkpath(colors(QString()));
        for (const QString& name : c.files)
            writeScheme(name, 100 * (int(name.at(0).unicode()) - 'A' + 1));
        d->Combo1.Clear();
        d->RefreshSchemeList(colors(QString()));
        d->Combo1.setText(QStringLiteral("typed"));
        if (c.selected >= 0) d->Combo1.setListIndex(c.selected);
        v().SchemeColours[5] = QStringLiteral("7");
        c.button(*d);
        EXPECT_EQ(d->Combo1.Text(), c.text);
        EXPECT_EQ(role5(), c.role5.isEmpty() ? QStringLiteral("7") : c.role5);
    }

    // An empty list: neither button does anything.
    d->Combo1.Clear();
    d->Combo1.setText(QStringLiteral("typed"));
    v().SchemeColours[5] = QStringLiteral("7");
    d->r7_Click();
    d->r6_Click();
    EXPECT_EQ(d->Combo1.Text(), "typed");
    EXPECT_EQ(role5(), "7");
}

// The way back from colours tweaked since a scheme was chosen: choosing it again from the list.
TEST_F(Editor, ChoosingTheChosenSchemeReadsItsFileAgain) {
    d->show();
    chooseFromList(d->Combo1, 1);
    ASSERT_EQ(role5(), "200");
    v().SchemeColours[5] = QStringLiteral("7");
    chooseFromList(d->Combo1, 1);
    EXPECT_EQ(role5(), "200");
    EXPECT_EQ(d->Combo1.Text(), "B");
}

TEST_F(Editor, SaveSaveAsAndDelete) {
    // "Save" under a typed name: written, listed only after the next refill.
    v().SchemeColours[5] = QStringLiteral("555");
    d->Combo1.setText(QStringLiteral("Dusk"));
    t.dialogs().answerMsgBox(vbYes);
    d->chameleonButton12_Click();
    EXPECT_EQ(t.dialogs().calls().at(0).prompt, "This will overwrite the color profile - Dusk. Continue?");
    EXPECT_EQ(t.dialogs().calls().at(0).style, vbYesNo);
    EXPECT_TRUE(FileExists(colors(QStringLiteral("Dusk.clr"))));
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C"}));

    // "Save As" onto an existing name, answered No.
    t.dialogs().clearCalls();
    t.dialogs().answerInputBox(QStringLiteral("A"));
    t.dialogs().answerMsgBox(vbNo);
    t.dialogs().answerMsgBox(vbOK);
    d->xpbs1_Click();
    EXPECT_EQ(t.dialogs().calls().at(1).prompt, "A preset already exists with this name. Overwrite?");
    EXPECT_EQ(t.dialogs().calls().at(2).prompt, "Not saved");
    EXPECT_EQ(t.readFile(QStringLiteral("config/colors/A.clr")).left(7), "\"100\",\"");

    // A name that cannot be a file name in the folder, and a write that
    // fails, each say why; then the name is asked again.
    t.dialogs().clearCalls();
    QDir().mkpath(colors(QStringLiteral("Stuck.clr")));
    const struct {
        QString name;
        const char* says;
    } refused[] = {
        {"../Out", "A color scheme name cannot be \".\" or \"..\" and cannot hold a control character"},
        {"a/b", "A color scheme name cannot be"},
        {"..", "A color scheme name cannot be"},
        {"Two\nLines", "A color scheme name cannot be"},
        {QString(300, u'x'), "This color scheme name is too long to be a file name."},
        {"Stuck", "The color scheme \"Stuck\" could not be saved.\n\n"},
    };
    for (const auto& r : refused) {
        t.dialogs().answerInputBox(r.name);
        t.dialogs().answerMsgBox(vbOK);
    }
    t.dialogs().answerInputBox(QStringLiteral("Night"));
    d->xpbs1_Click();
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 2 * std::size(refused) + 1);
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(refused[i].name.toStdString());
        EXPECT_TRUE(calls[2 * i + 1].prompt.startsWith(QString::fromUtf8(refused[i].says)))
            << calls[2 * i + 1].prompt.toStdString();
    }
    EXPECT_TRUE(calls[2 * 5 + 1].prompt.contains("is a folder")) << "and the system's reason";
    EXPECT_FALSE(QFile::exists(t.folder() + QStringLiteral("/config/Out.clr")));
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C", "Dusk", "Night"}));
    EXPECT_EQ(d->Combo1.Text(), "Night");

    // "Save" of such a name: its failure notice, nothing written.
    t.dialogs().clearCalls();
    d->Combo1.setText(QStringLiteral("../Out"));
    t.dialogs().answerMsgBox(vbOK);
    d->chameleonButton12_Click();
    EXPECT_EQ(t.dialogs().calls().at(0).prompt,
              "There was a problem saving the file. Please use the 'save as' option");
    // "Save" with no name.
    d->Combo1.setText(QString());
    t.dialogs().answerMsgBox(vbOK);
    d->chameleonButton12_Click();
    EXPECT_EQ(t.dialogs().calls().at(1).prompt,
              "There is no scheme selected. Please use the 'save as' option");

    // A write that fails keeps the old file and says so.
    QDir().mkpath(colors(QStringLiteral("Stuck.clr")));
    d->Combo1.setText(QStringLiteral("Stuck"));
    t.dialogs().answerMsgBox(vbYes);
    t.dialogs().answerMsgBox(vbOK);
    d->chameleonButton12_Click();
    EXPECT_EQ(t.dialogs().calls().at(3).prompt,
              "There was a problem saving the file. Please use the 'save as' option");

    // "Del": the file goes, the list is refilled, the colours stay.
    t.dialogs().clearCalls();
    d->Combo1.setText(QStringLiteral("Dusk"));
    t.dialogs().answerMsgBox(vbYes);
    d->xpbs3_Click();
    EXPECT_EQ(t.dialogs().calls().at(0).prompt, "This will delete the preset - Dusk. Continue?");
    EXPECT_FALSE(FileExists(colors(QStringLiteral("Dusk.clr"))));
    EXPECT_EQ(d->Combo1.Text(), "No Preset Selected");
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C", "Night"}));
    EXPECT_EQ(role5(), "555");
    // ... and a name that would leave the folder deletes nothing.
    t.writeFile(QStringLiteral("config/Keep.clr"), "x");
    d->Combo1.setText(QStringLiteral("../Keep"));
    t.dialogs().answerMsgBox(vbYes);
    d->xpbs3_Click();
    EXPECT_TRUE(QFile::exists(t.folder() + QStringLiteral("/config/Keep.clr")));
}

TEST_F(Editor, RestoreDefaultWithAndWithoutItsFile) {
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        if (withFile) writeScheme(QStringLiteral("Default"), 4242);
        v().SchemeColours[5] = QStringLiteral("77");
        t.dialogs().answerMsgBox(vbYes);
        d->xpbs2_Click();
        EXPECT_EQ(t.dialogs().calls().back().prompt, "This will restore the default color scheme. Continue?");
        EXPECT_EQ(d->Combo1.Text(), "Default");
        EXPECT_EQ(role5(), withFile ? "4242" : "77");
        EXPECT_EQ(main().chameleonButton9.BackColor(), withFile ? 4242 : 77) << "and applied";
    }
}

TEST_F(Editor, CloseGoesBackToTheSnapshotUnlessApplied) {
    d->Combo1.setListIndex(0); // A
    for (bool applied : {false, true}) {
        SCOPED_TRACE(applied);
        d->Show();
        d->Form_Activate();
        EXPECT_FALSE(v().SchemeApplied);
        d->Combo1.setListIndex(1); // B
        EXPECT_EQ(role5(), "200");
        if (applied) d->chameleonButton4_Click();
        d->r1_Click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(role5(), applied ? "200" : "100");
        d->Combo1.setListIndex(0);
    }
    // A snapshot that cannot be written leaves the window usable.
    QDir(colors(QString())).removeRecursively();
    d->Form_Activate();
    d->r1_Click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(Editor, SwatchesOpenThePickerOnTheirRole) {
    // An LCD swatch chooses CUSTOM even when the picker is then cancelled.
    d->scombobox1.setListIndex(2);
    d->chameleonButton7_Click();
    EXPECT_EQ(d->scombobox1.Text(), "CUSTOM");
    EXPECT_TRUE(d->chameleonButton7.isVisibleTo(d));
    EXPECT_TRUE(picker().isVisible());
    EXPECT_EQ(v().PickedColourRole, "4");
    picker().chameleonButton5_Click();
    EXPECT_FALSE(picker().isVisible());
    EXPECT_EQ(d->scombobox1.Text(), "CUSTOM");

    // Another swatch pressed while the picker is open: Select writes its role.
    d->roleSwatch_Click(12);
    d->roleSwatch_Click(14);
    EXPECT_EQ(v().PickedColourRole, "14");
    picker().hsbred.setValue(1);
    picker().hsbgreen.setValue(2);
    picker().hsbblue.setValue(3);
    const QString role12 = v().SchemeColours[12];
    picker().chameleonButton4_Click();
    EXPECT_EQ(v().SchemeColours[14], QString::number(RGB(1, 2, 3)));
    EXPECT_EQ(v().SchemeColours[12], role12);

    // "Advanced" toggles the right part.
    EXPECT_EQ(d->Width(), frmDemo::kCompactWidth);
    d->chameleonButton10_Click();
    EXPECT_EQ(d->Width(), frmDemo::kAdvancedWidth);
    EXPECT_EQ(d->chameleonButton10.Caption(), "Advanced <<");
    d->chameleonButton10_Click();
    EXPECT_EQ(d->Width(), frmDemo::kCompactWidth);
    EXPECT_EQ(d->chameleonButton10.Caption(), "Advanced >>");
}

TEST_F(Editor, BothWindowsOpenWhereTheyWereClosed) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Frmcolorpicker& p = picker();
    p.Move(300, 600);
    d->Move(450, 900);
    ASSERT_TRUE(p.Unload());
    ASSERT_TRUE(d->Unload());
    EXPECT_EQ(demo().Top(), 900) << "no 500 twips added at each start";
    EXPECT_EQ(demo().Left(), 450);
    EXPECT_EQ(picker().Top(), 600);
    // A place off every screen is pulled back onto it.
    ASSERT_TRUE(demo().Unload());
    t.settings().SaveSetting(t.program().title(), QStringLiteral("Settings15"), QStringLiteral("Maintop"),
                             QString::number(pixelsToTwips(area.bottom() + 2000)));
    EXPECT_TRUE(area.intersects(demo().geometry()));
}

TEST_F(Editor, ScreenshotsAtBothWidths) {
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    d->Combo1.setText(QStringLiteral("Evening"));
    d->chameleonButton5.setBackColor(RGB(40, 60, 90));
    d->chameleonButton6.setBackColor(RGB(120, 220, 255));
    d->chameleonButton8.setBackColor(RGB(60, 90, 130));
    d->chameleonButton7.setBackColor(RGB(50, 70, 100));
    d->docolors();
    EXPECT_TRUE(d->grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/frmDemo-compact.png")));
    d->chameleonButton10_Click();
    d->scombobox1.setListIndex(10);
    EXPECT_TRUE(d->grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/frmDemo-advanced.png")));
}

} // namespace
} // namespace ovalis::test
