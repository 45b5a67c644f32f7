/*
 * Drives text, list, menu, shape, picture and option controls from code and with simulated user
 * input, then compares what they report with what is expected. Handlers are plain callbacks that
 * count calls or record values, so a test pins down which steps raise an event and which stay
 * silent. A tally covers just the steps run after its handler was attached. The helpers click, key
 * and chooseFromList play the user.
 */
#include "controls/checkbox.h"
#include "controls/listbox.h"
#include "controls/menuitem.h"
#include "controls/optionbutton.h"
#include "controls/picture.h"
#include "controls/textbox.h"

#include "events.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <vector>

using namespace ovalis;
using namespace ovalis::test;

TEST(TextBox, ChangeOnEveryChangeByCodeOrTypingAndNoneForTheSameText) {
    for (bool multiLine : {false, true}) {
        TextBox box;
        box.setMultiLine(multiLine);
        std::vector<QString> seen;
        bool inside = false;
        // The flag is true just while the code sets text, so a handler run after setText returned
        // would record "(late)". The expected "250" and "" therefore show that the event comes
        // during the call, with the new text already readable.
        box.onChange = [&] { seen.push_back(inside ? box.Text() : QStringLiteral("(late)")); };
        inside = true;
        box.setText("250");
        box.setText("250");
        box.setText("");
        inside = false;
        EXPECT_EQ(seen, (std::vector<QString>{"250", ""})) << multiLine;

        seen.clear();
        box.editor()->setFocus();
        key(box.editor(), Qt::Key_7);
        // The editor inserts the text an event carries, not its key code, hence the explicit "7".
        // The flag is false by now, so "(late)" here simply marks one change.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(box.editor(), &typed);
        EXPECT_EQ(box.Text(), "7") << multiLine;
        EXPECT_EQ(seen, (std::vector<QString>{"(late)"})) << multiLine;
    }
}

TEST(TextBox, LockedBoxTakesNoTypingButCodeStillSetsIt) {
    TextBox box;
    box.setLocked(true);
    int changes = 0;
    box.onChange = [&] { ++changes; };
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(box.editor(), &typed);
    EXPECT_EQ(box.Text(), "");
    // The lock stops the keyboard alone: the one change counted comes from this call, none from
    // the key press.
    box.setText("-5");
    EXPECT_EQ(box.Text(), "-5");
    EXPECT_EQ(changes, 1);
}

TEST(ListBox, SelectionChangesRaiseClickAndListEditsDoNot) {
    ListBox list;
    std::vector<int> seen;
    list.onClick = [&] { seen.push_back(list.ListIndex()); };
    list.AddItem("Rain");
    list.AddItem("Forest");
    list.AddItem("Night", 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.List(0), "Night");

    // The repeated index raises nothing, so the pair leaves a single 2 in the record.
    list.setListIndex(2);
    list.setListIndex(2);
    EXPECT_EQ(list.Text(), "Forest");
    list.AddItem("Dawn", 0); // the selected entry moves down with its text
    EXPECT_EQ(list.ListIndex(), 3);
    EXPECT_EQ(list.Text(), "Forest");
    // Removing the selected entry drops the selection to -1 silently; the -1 recorded comes from
    // setListIndex(-1) below.
    list.RemoveItem(3);
    EXPECT_EQ(list.ListIndex(), -1);
    list.setListIndex(1);
    list.setListIndex(-1);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(seen, (std::vector<int>{2, 1, -1}));
}

TEST(ListBox, RefusesPositionsOutsideTheList) {
    ListBox list;
    list.AddItem("Rain");
    EXPECT_THROW(list.setListIndex(1), ControlError);
    EXPECT_THROW(list.setListIndex(-2), ControlError);
    EXPECT_THROW(list.RemoveItem(1), ControlError);
    // Reading past the end gives an empty string, whereas selecting or removing there throws.
    EXPECT_EQ(list.List(5), "");
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST(ListBox, UserClickSelectsAndRaisesClickOnce) {
    ListBox list;
    list.resize(120, 100);
    for (const char* name : {"Rain", "Forest", "Night"})
        list.AddItem(name);
    list.show();
    int clicks = 0;
    list.onClick = [&] { ++clicks; };
    // The rectangle is in the viewport's coordinates, so the click must go to the viewport rather
    // than to the list itself.
    const QRect second = list.visualItemRect(list.item(1));
    click(list.viewport(), second.center());
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(clicks, 1);
    click(list.viewport(), second.center()); // the selected entry again: reported, as the system list does
    EXPECT_EQ(clicks, 2);
}

TEST(ListBox, KeepsANumberWithEachEntryAndTheLastAddedPosition) {
    ListBox list;
    list.AddItem("Rain");
    list.AddItem("Night", 0);
    EXPECT_EQ(list.NewIndex(), 0);
    // The number belongs to the entry, not the position: Rain is at 1 here and still has -7 after
    // Dawn pushes it to 2.
    list.setItemData(1, -7);
    list.AddItem("Dawn", 0);
    EXPECT_EQ(list.ItemData(2), -7);
    EXPECT_EQ(list.List(2), "Rain");
    // A removal resets NewIndex to -1, and the two entries left make position 2 out of range.
    list.RemoveItem(0);
    EXPECT_EQ(list.NewIndex(), -1);
    EXPECT_THROW(list.ItemData(2), ControlError);
}

TEST(ComboBox, AddingSelectsNothingAndChoosingRaisesClick) {
    ComboBox combo;
    int clicks = 0, changes = 0;
    combo.onClick = [&] { ++clicks; };
    combo.onChange = [&] { ++changes; };
    combo.setText("My scheme");
    combo.AddItem("Default");
    combo.AddItem("Night");
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "My scheme");
    // The text set earlier matched no selection, so this moves the index from -1 to 1 and raises
    // the one click; the repeat adds nothing. The change tally also covers setText above.
    combo.setListIndex(1);
    combo.setListIndex(1);
    EXPECT_EQ(combo.Text(), "Night");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(combo.setListIndex(2), ControlError);
}

// The user's choice from the list: a new entry is a Click; the entry already chosen is no change, but the
// window may want to act on it again.
TEST(ComboBox, ChoosingTheChosenEntryAgainIsReportedApart) {
    ComboBox combo;
    int clicks = 0, again = 0;
    combo.onClick = [&] { ++clicks; };
    combo.onChosenAgain = [&] { ++again; };
    combo.AddItem("Default");
    combo.AddItem("Night");
    combo.show();
    chooseFromList(combo, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(again, 0);
    // Editing the text leaves entry 1 chosen, so picking it again counts as chosen again rather
    // than as a click, and puts "Night" back.
    combo.setText("Night, tweaked");
    chooseFromList(combo, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(combo.Text(), "Night");
    combo.setListIndex(1); // code setting what is there already: nothing
    EXPECT_EQ(again, 1);
    chooseFromList(combo, 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(again, 1);
}

TEST(MenuItem, ChoosingRaisesClickAndKeepsTheTickTheCodeGave) {
    MenuItem item("Mute");
    int clicks = 0;
    item.onClick = [&] { ++clicks; };
    item.trigger();
    EXPECT_FALSE(item.Checked());
    item.setChecked(true);
    // A checkable action would normally flip its tick when triggered; here the tick must stay as
    // code set it, both in Checked and in Qt's own isChecked.
    item.trigger();
    EXPECT_TRUE(item.Checked());
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(clicks, 2);
}

TEST(Shape, FillsAndOutlinesInTheColoursGiven) {
    Shape shape;
    shape.resize(40, 20);
    shape.setFillStyle(0);
    shape.setFillColor(RGB(0xFF, 0x80, 0x80));
    shape.setBorderColor(RGB(0x05, 0x16, 0x15));
    shape.setBorderWidth(2);
    const QImage image = shape.grab().toImage();
    // The first point is the middle of the 40 by 20 shape, the second its left edge, which the 2
    // pixel border covers.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(0x05, 0x16, 0x15));
}

TEST(PictureBox, ReportsMouseInTwipsAndAClickOnRelease) {
    PictureBox box;
    box.resize(100, 50);
    MouseArgs down;
    int clicks = 0;
    box.onMouseDown = [&](const MouseArgs& m) { down = m; };
    box.onClick = [&] { ++clicks; };
    click(&box, {10, 4});
    EXPECT_EQ(down.Button, 1);
    // One pixel is 15 twips: 10 gives 150 and 4 gives 60.
    EXPECT_DOUBLE_EQ(down.X, 150);
    EXPECT_DOUBLE_EQ(down.Y, 60);
    EXPECT_EQ(clicks, 1);
}

TEST(OptionButton, SettingOneClearsItsGroupAndRaisesOnlyItsClick) {
    QWidget window, other;
    OptionButton a("Sequential", &window), b("Random", &window), elsewhere("Other", &other);
    std::vector<QString> clicks;
    // The button pointer is captured by value because the loop variable ends with each pass, while
    // the record is shared by reference.
    for (OptionButton* o : {&a, &b, &elsewhere})
        o->onClick = [&clicks, o] { clicks.push_back(o->Caption() + (o->Value() ? "+" : "-")); };
    // This button has another parent, so it forms its own group and stays set throughout.
    elsewhere.setValue(true);
    a.setValue(true);
    a.setValue(true);
    b.click(); // the user
    // Clearing by code leaves the group with nothing set and raises no click, just as a was
    // cleared without a "Sequential-" when b was clicked.
    b.setValue(false);
    EXPECT_EQ(clicks, (std::vector<QString>{"Other+", "Sequential+", "Random+"}));
    EXPECT_FALSE(a.Value());
    EXPECT_FALSE(b.Value());
    EXPECT_TRUE(elsewhere.Value());
}

TEST(OptionButton, CheckAndOptionBoxesFillWithTheirBackColor) {
    const auto backAt = [](QWidget& button) {
        button.resize(120, 20);
        // Five pixels from the right edge of a 120 pixel button lies past the short caption, so
        // the sample is background.
        return button.grab().toImage().pixelColor(115, 10);
    };
    CheckBox check("Loop");
    // Red sits in the lowest byte: 0xFF8080 is red 0x80, green 0x80 and blue 0xFF.
    check.setBackColor(0xFF8080);
    EXPECT_EQ(backAt(check), QColor(0x80, 0x80, 0xFF));
    OptionButton option("Random");
    option.setBackColor(0xFF8080);
    EXPECT_EQ(backAt(option), QColor(0x80, 0x80, 0xFF));
}
