// The file picker "Files to be loaded" and the custom background page's
// loading of the files it hands over.
#include "custombackgroundfixture.h"

#include "app/programvalues.h"
#include "panels/custombackground/Form2.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

using namespace ovalis;
using ovalis::testing::rms;

namespace {

// The picker tests run on the program object the custom background page belongs to, so the mode
// and the picked files reached through v() are shared by both windows. open() brings the picker up
// in a mode and on a folder, chosen() and paths() read back its two lists, and activate() stands
// in for the window system when the window comes forward.
struct PickerFixture : test::CustomBackgroundFixture {
    Form2& picker() { return forms(t.program()).Form2(); }
    ProgramValues& v() { return values(t.program()); }

    // `count` short WAV files "01.wav", "02.wav" ... in `folder`.
    QString folderOf(const QString& folder, int count) {
        QDir().mkpath(folder);
        // The number is padded to two digits so that order by name is also order by number;
        // without it "10.wav" would sort before "2.wav". The tests count on this when they expect
        // the 17th file to be "17.wav".
        for (int i = 1; i <= count; ++i)
            writeTone(folder + QStringLiteral("/%1.wav").arg(i, 2, 10, QLatin1Char('0')), 200 + 10 * i);
        return folder;
    }
    // Opens the picker as the page's "Dir" button of `mode` does, on `folder`.
    void open(const QString& mode, const QString& folder) {
        // The mode has to be set before Form_Activate() runs, because activation takes the layout
        // and the start folder from it.
        v().FilePickerMode = mode;
        QEvent leave(QEvent::WindowDeactivate); // the picker was left before
        QApplication::sendEvent(&picker(), &leave);
        // Shown as the button shows it: a hidden window takes no activation.
        picker().show();
        // Activation moves Dir1 to the mode's own start folder, so the test's folder can only be
        // set after it.
        picker().Form_Activate();
        picker().Dir1.setPath(folder);
    }
    QStringList chosen() {
        QStringList names;
        for (int i = 0; i < picker().lbfiles.ListCount(); ++i)
            names << picker().lbfiles.List(i);
        return names;
    }
    // The picker keeps each full path in list1 at the index its bare name has in lbfiles;
    // comparing paths() with chosen() shows whether the two still match.
    QStringList paths() {
        QStringList full;
        for (int i = 0; i < picker().list1.ListCount(); ++i)
            full << picker().list1.List(i);
        return full;
    }
    // Sends the bare window event instead of calling Form_Activate(), so the form's own decision
    // whether to clear its lists is under test too.
    void activate() {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&picker(), &activate);
    }
};

} // namespace

TEST(FilePicker, ModesSetTheLayoutAndTheStartFolder) {
    PickerFixture f;
    struct Case {
        QString mode;
        int listHeight, buttonsTop;
        QString folder;
    };
    // The sizes are in twips and multiples of 15, so at 15 twips to a pixel they are whole pixels
    // (3375 is 225) and survive the way back through pixelsToTwips unchanged.
    const Case cases[] = {{"Back", 3375, 4080, "soundbanks/background sounds"},
                          {"Random", 5520, 6360, "soundbanks/random sounds"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        f.v().FilePickerMode = c.mode;
        f.picker().Form_Activate();
        EXPECT_EQ(pixelsToTwips(f.picker().lbfiles.height()), c.listHeight);
        EXPECT_EQ(pixelsToTwips(f.picker().xpbs39.y()), c.buttonsTop);
        // Dir1 must hold the absolute path of the folder, and File1 must have followed it without
        // being set by the test.
        EXPECT_EQ(f.picker().Dir1.Path(), f.t.program().path(c.folder));
        EXPECT_EQ(f.picker().File1.Path(), f.picker().Dir1.Path());
        EXPECT_EQ(f.picker().File1.Pattern(), "*.wav");
    }
}

TEST(FilePicker, AddAllTakesUpToTheModesLimit) {
    PickerFixture f;
    const QString folder = f.folderOf(f.homeFile("forty"), 40);
    f.writeTone(folder + "/UPPER.WAV");
    f.writeTone(folder + "/other.ogg", 440, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // An unknown mode has a limit of 0. The last row also shows that opening clears the lists: the
    // 28 names taken in "Random" must be gone before it.
    const std::pair<QString, int> cases[] = {{"Back", 17}, {"Random", 28}, {"", 0}};
    for (const auto& [mode, count] : cases) {
        SCOPED_TRACE(mode.toStdString());
        f.open(mode, folder);
        EXPECT_EQ(f.picker().File1.ListCount(), 41); // any case of ".wav", nothing else
        f.picker().cmdMask_Click();
        ASSERT_EQ(f.chosen().size(), count);
        // front() and back() need a list that is not empty, which the row with 0 does not give.
        if (count) {
            EXPECT_EQ(f.chosen().front(), "01.wav");
            // "Add all" takes files from the top, so the last path ends in 17.wav for "Back" and
            // 28.wav for "Random".
            EXPECT_EQ(f.paths().back(),
                      folder + QStringLiteral("/%1.wav").arg(count, 2, 10, QLatin1Char('0')));
        }
    }
}

TEST(FilePicker, AddSelectedWalksUpAndStopsAtTheLimitWithAMessage) {
    PickerFixture f;
    const QString folder = f.folderOf(f.homeFile("few"), 5);
    // Fifteen files fit whole under the limit, which leaves room for exactly one more before "add
    // selected" refuses.
    f.open("Back", f.folderOf(f.homeFile("many"), 15));
    f.picker().cmdMask_Click();
    ASSERT_EQ(f.chosen().size(), 15);
    f.picker().Dir1.setPath(folder);
    // Rows 0, 2 and 4 are 01.wav, 03.wav and 05.wav. Walking up from the bottom, 05.wav becomes
    // the 16th entry and 03.wav meets the limit. This button stops at 16, where "add all" goes to
    // 17 in the same mode.
    for (int i : {0, 2, 4})
        f.picker().File1.setSelected(i, true);
    f.t.dialogs().answerMsgBox(vbOK);
    f.picker().xpbs210_Click();
    EXPECT_EQ(f.chosen().size(), 16);
    EXPECT_EQ(f.chosen().back(), "05.wav"); // the bottom-most selected
    const test::DialogCall& call = f.t.dialogs().calls().back();
    EXPECT_EQ(call.prompt, "No more than 16 sounds can be added to the list when choosing background sounds");
    EXPECT_EQ(call.style, int(vbInformation));

    // Under the limit the selected files come in reverse order, as does a
    // double-click, which has no limit.
    f.picker().xpbs41_Click();
    // Nothing is selected anew here: the three rows stay selected through the stopped attempt and
    // through the clearing of the list.
    f.picker().xpbs210_Click();
    EXPECT_EQ(f.chosen(), (QStringList{"05.wav", "03.wav", "01.wav"}));
    // The same three files are added a second time, 3 + 3 = 6, so duplicates are accepted.
    f.picker().File1_DblClick();
    EXPECT_EQ(f.chosen().size(), 6);

    // A full list facing an empty folder says nothing.
    f.open("Random", f.folderOf(f.homeFile("thirty"), 30));
    // "Add all" fills the list to the 28 of mode "Random", leaving two of the thirty files out.
    f.picker().cmdMask_Click();
    QDir().mkpath(f.homeFile("empty"));
    f.picker().Dir1.setPath(f.homeFile("empty"));
    // calls() still holds the message from the first part of the test, so silence is proved by a
    // count that does not grow.
    const std::size_t before = f.t.dialogs().calls().size();
    f.picker().xpbs210_Click();
    EXPECT_EQ(f.t.dialogs().calls().size(), before);
    // The full list in mode "Random".
    f.picker().Dir1.setPath(folder);
    // The test selects no row after coming back to this folder; the full list alone is enough to
    // bring the message.
    f.t.dialogs().answerMsgBox(vbOK);
    f.picker().xpbs210_Click();
    EXPECT_EQ(f.t.dialogs().calls().back().prompt,
              "No more than 28 sounds can be added to the list when choosing random sounds");
    EXPECT_EQ(f.chosen().size(), 28);
}

TEST(FilePicker, UpDownRemoveAndClearKeepBothListsTogether) {
    PickerFixture f;
    f.open("Back", f.folderOf(f.homeFile("four"), 4));
    f.picker().cmdMask_Click();
    ListBox& list = f.picker().lbfiles;
    // The order after "add all", 01 to 04, which the cases that must change nothing expect to find
    // again.
    const QStringList start = f.chosen();
    struct Case {
        const char* what;
        int selected;
        // A pointer to the handler, so that one loop can drive the up, down and remove buttons.
        void (Form2::*click)();
        QStringList after;
        int selectedAfter;
    };
    // An index of -1 means no selection. A moved entry takes the selection with it: "down" on
    // index 0 swaps 01 and 02 and leaves index 1 selected, while a removal leaves nothing
    // selected. At either end of the list a move changes neither the order nor the selection.
    const Case cases[] = {
        {"up at the top", 0, &Form2::xpbs39_Click, start, 0},
        {"down at the bottom", 3, &Form2::xpbs42_Click, start, 3},
        {"remove with nothing selected", -1, &Form2::xpbs38_Click, start, -1},
        {"down on the first", 0, &Form2::xpbs42_Click, {"02.wav", "01.wav", "03.wav", "04.wav"}, 1},
        {"up on the third", 2, &Form2::xpbs39_Click, {"01.wav", "03.wav", "02.wav", "04.wav"}, 1},
        {"remove the second", 1, &Form2::xpbs38_Click, {"01.wav", "03.wav", "04.wav"}, -1},
    };
    for (const Case& c : cases) {
        // The list is cleared and filled again for each case, so no case depends on the one
        // before.
        SCOPED_TRACE(c.what);
        f.picker().xpbs41_Click();
        f.picker().cmdMask_Click();
        list.setListIndex(c.selected);
        (f.picker().*c.click)();
        EXPECT_EQ(f.chosen(), c.after);
        EXPECT_EQ(list.ListIndex(), c.selectedAfter);
        QStringList names;
        // Only the part after the last slash is compared, which must give the same names in the
        // same order as lbfiles.
        for (const QString& path : f.paths())
            names << path.section(u'/', -1);
        EXPECT_EQ(names, c.after); // the full paths moved with the names
    }
    // The list still holds the result of the last case: 01, 03, 04. The double-click removes 01,
    // so a new case at the end of the table would change what is expected here.
    f.picker().lbfiles.setListIndex(0);
    f.picker().lbfiles_DblClick();
    EXPECT_EQ(f.chosen(), (QStringList{"03.wav", "04.wav"}));
    f.picker().xpbs41_Click();
    EXPECT_TRUE(f.chosen().isEmpty());
    EXPECT_TRUE(f.paths().isEmpty());
}

TEST(FilePicker, LoadFilesHandsOverTwentyEightAtMostAndEmptiesTheRest) {
    PickerFixture f;
    // The one-entry list set below would become 28 entries if anything were handed over, so
    // finding it whole shows that the empty pick stopped early.
    Form2& picker = f.picker();
    // An empty list: the message, the window stays, the last pick is kept.
    f.v().PickedFiles = QStringList{"kept"};
    f.v().FilePickerMode = "Back";
    picker.Show();
    f.t.dialogs().answerMsgBox(vbOK);
    picker.chameleonButton1_Click();
    EXPECT_EQ(f.t.dialogs().calls().back().prompt,
              "No files were selected. Please add one or more files to the list and retry.");
    EXPECT_EQ(f.t.dialogs().calls().back().style, int(vbOKOnly));
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(f.v().PickedFiles, QStringList{"kept"});

    // 10, then 3: entries 4 to 28 are empty again.
    const QString folder = f.folderOf(f.homeFile("thirty"), 30);
    // The larger count has to come first: only then would paths left over from the 10 show up
    // behind the 3.
    for (int count : {10, 3}) {
        f.open("Back", folder);
        for (int i = 0; i < count; ++i)
            picker.File1.setSelected(i, true);
        // The double-click adds from the bottom up, so the file of row 0, 01.wav, ends up last, at
        // index count - 1.
        picker.File1_DblClick();
        picker.command12_Click();
        ASSERT_EQ(f.v().PickedFiles.size(), 28);
        EXPECT_EQ(f.v().PickedFiles[count - 1], folder + "/01.wav");
        for (int i = count; i < 28; ++i)
            EXPECT_TRUE(f.v().PickedFiles[i].isEmpty()) << count << " " << i;
    }
    EXPECT_FALSE(picker.isVisible());

    // 30: 28 handed over, the page takes 17, all off.
    frmbackcustom& page = f.page();
    // Slot 17 is loaded and ticked beforehand, so that the load has a running sound to replace and
    // switch off.
    f.choose(17, f.writeTone(f.homeFile("old.wav")));
    page.Check[17].setValue(1);
    f.open("Back", folder);
    picker.xpbs41_Click();
    picker.cmdMask_Click(); // 17
    // Rows 17 to 29 are the thirteen files "add all" left out. The double-click has no limit, so
    // the list can grow to 17 + 13 = 30, past the 28 that are handed over.
    for (int i = 17; i < 30; ++i)
        picker.File1.setSelected(i, true);
    picker.File1_DblClick(); // 13 more
    ASSERT_EQ(picker.lbfiles.ListCount(), 30);
    picker.command12_Click();
    EXPECT_EQ(f.v().PickedFiles.size(), 28);
    EXPECT_FALSE(f.v().PickedFiles[27].isEmpty());
    // The first seventeen entries came from "add all" and are in ascending order, so slot k shows
    // the name of file k.
    for (int k = 1; k <= 17; ++k) {
        EXPECT_EQ(page.Check[std::size_t(k)].Caption(), QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(page.Check[std::size_t(k)].Value(), 0);
        EXPECT_NE(page.SlotSample[std::size_t(k)], 0);
    }
    EXPECT_EQ(f.sound().GetChannelsPlaying(), 0);
}

TEST(FilePicker, PickedFilesLoadIntoTheSlotsFromTheFullPath) {
    PickerFixture f;
    frmbackcustom& page = f.page();
    const QString inside = f.writeTone(f.programFile("soundbanks/background sounds/rain.wav"));
    const QString outside = f.writeTone(f.homeFile("waves.wav"));
    f.choose(3, f.writeTone(f.homeFile("keep.wav")));
    // The list is brought to 28 entries with empty strings, the shape in which the picker hands it
    // over.
    f.v().PickedFiles = QStringList{inside, outside};
    while (f.v().PickedFiles.size() < 28)
        f.v().PickedFiles.append(QString());
    page.Command1_Click();
    EXPECT_EQ(page.Check[1].Caption(), "rain");
    // A sound inside the program folder is stored relative to it, with a leading backslash and
    // backslashes between the parts.
    EXPECT_EQ(page.SlotPath[1], "\\soundbanks\\background sounds\\rain.wav");
    EXPECT_EQ(page.Check[2].Caption(), "waves");
    EXPECT_EQ(page.SlotPath[2], outside);       // stored whole
    EXPECT_EQ(page.Check[3].Caption(), "keep"); // past the pick: kept
    page.Check[2].setValue(1);
    EXPECT_TRUE(f.sound().IsPlaying(page.SlotChannel[2]));
    EXPECT_GT(rms(f.render(4410), 0, 0, 4410), 0.01);
}

TEST(FilePicker, ActivationClearsTheListsButNotAfterItsOwnMessage) {
    PickerFixture f;
    f.open("Back", f.folderOf(f.homeFile("three"), 3));
    f.picker().cmdMask_Click();
    // The picker's own message box closes: the list stays.
    f.picker().xpbs41_Click();
    // The list has just been cleared, so command12_Click() takes the path that ends in the message
    // box.
    f.t.dialogs().answerMsgBox(vbOK);
    f.picker().command12_Click();
    // The list is filled again before the activation. No deactivation has reached the picker since
    // it was opened, which is why this activation must leave the three names alone.
    f.picker().cmdMask_Click();
    f.activate();
    EXPECT_EQ(f.chosen().size(), 3);
    // The user goes to another window of the program and comes back.
    QEvent leave(QEvent::WindowDeactivate);
    QApplication::sendEvent(&f.picker(), &leave);
    f.activate();
    EXPECT_TRUE(f.chosen().isEmpty());
    EXPECT_TRUE(f.paths().isEmpty());
    // A true return also leaves the folder the user had gone to and starts again at the mode's
    // own.
    EXPECT_EQ(f.picker().Dir1.Path(), f.t.program().path("soundbanks/background sounds"));
}

TEST(FilePicker, NamesWithALineBreakAreNotListed) {
    PickerFixture f;
    const QString folder = f.folderOf(f.homeFile("odd"), 2);
    // The folder now holds three WAV files, but only the two with plain names may be counted or
    // added.
    f.writeTone(folder + "/two\nlines.wav");
    f.open("Random", folder);
    EXPECT_EQ(f.picker().File1.ListCount(), 2);
    f.picker().cmdMask_Click();
    EXPECT_EQ(f.chosen().size(), 2);
}

TEST(FilePicker, DriveMessageKeysDraggingAndTheStoredPosition) {
    PickerFixture f;
    Form2& picker = f.picker();
    f.open("Back", f.folderOf(f.homeFile("a"), 1));
    // A place that cannot be read any more: the message, the lists stay.
    const QString place = f.folderOf(f.homeFile("place"), 1);
    // Setting the drive is enough to move Dir1; the test calls no handler for it.
    picker.Drive1.setDrive(place);
    EXPECT_EQ(picker.Dir1.Path(), place);
    QDir(place).removeRecursively();
    f.t.dialogs().answerMsgBox(vbOK);
    // Called by hand, since the drive stays the same and only the folder behind it has gone.
    picker.Drive1_Change();
    EXPECT_EQ(f.t.dialogs().calls().back().prompt, "This drive cannot be accessed. Please select another.");
    EXPECT_EQ(picker.Dir1.Path(), place);

    std::vector<int> keys;
    f.t.program().setKeyDownHandler([&keys](int code, int) { keys.push_back(code); });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&picker, &press);
    // The handler gets the Visual Basic key code, 116 for F5, and not Qt's own value.
    EXPECT_EQ(keys, std::vector<int>{116});
    // An F-key pressed in a list stays with it, though the list leaves it unused and it travels up to the
    // window: the picker does not preview its controls' keys.
    for (QWidget* list : std::initializer_list<QWidget*>{&picker.File1, &picker.Dir1, &picker.lbfiles}) {
        // Had one of these F6 presses been passed on, 117 would stand behind the 116 in keys.
        list->setFocus();
        QKeyEvent inList(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
        QApplication::sendEvent(list, &inList);
    }
    EXPECT_EQ(keys, std::vector<int>{116});

    picker.Move(1500, 1500);
    // The position is written while the window unloads, so the settings can be read only after
    // this call.
    ASSERT_TRUE(picker.Unload());
    EXPECT_EQ(f.t.settings().GetSetting("Sonmiraovalis6.0", "Settings3", "Mainleft"), "1500");
    EXPECT_EQ(f.t.settings().GetSetting("Sonmiraovalis6.0", "Settings3", "Maintop"), "1500");
}

TEST(FilePicker, TheNewUserPicksWavFilesFromHomeInTheirOrder) {
    PickerFixture f;
    frmbackcustom& page = f.page();
    const QString folder = f.homeFile("My Sounds");
    f.writeTone(folder + "/birds.wav");
    f.writeTone(folder + "/creek.wav");
    f.writeTone(folder + "/wind.wav");
    f.main().xpbs200_Click();
    page.chameleonButton[39].onClick();
    Form2& picker = f.picker();
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(f.v().FilePickerMode, "Back");
    picker.Form_Activate();
    picker.Dir1.setPath(folder);
    picker.cmdmask.onClick();
    // Row 2 is wind.wav; moved up once, it stands before creek.wav, and the slots must follow that
    // order.
    picker.lbfiles.setListIndex(2);
    picker.xpbs39.onClick(); // wind up
    picker.chameleonButton1.onClick();
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(page.Check[1].Caption(), "birds");
    EXPECT_EQ(page.Check[2].Caption(), "wind");
    EXPECT_EQ(page.Check[3].Caption(), "creek");
    QCheckBox& box = page.Check[2];
    // click() goes through Qt's own click handling, as the user's mouse does, where other tests
    // set the value directly.
    box.click();
    EXPECT_GT(rms(f.render(4410), 0, 0, 4410), 0.01);

    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    // Loading the files hid the window, so it is shown again for the pictures.
    picker.Show();
    for (const char* mode : {"Back", "Random"}) {
        f.v().FilePickerMode = QString::fromLatin1(mode);
        picker.Form_Activate();
        picker.Dir1.setPath(folder);
        picker.cmdMask_Click();
        EXPECT_TRUE(picker.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/picker-") + mode + ".png"));
    }
}
