// The menus the program draws itself: their colours, the captions they record as a menu opens, the item
// sizes and columns, how an open menu looks and how it answers the keyboard and the pointer.
#include "controls/odmenus.h"
#include "platform/colorvalue.h"

#include "events.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ovalis;
using namespace ovalis::test;

namespace {

// A pale two-tone tile, so a pixel tells whether the picture shows there.
QPixmap tile() {
    // The tones alternate with the parity of x + y, so neighbouring pixels always differ. Both are
    // light, with qGray near 220, far above the limit of 100 in dark().
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(230, 220, 200) : qRgb(210, 225, 215));
    return QPixmap::fromImage(image);
}

// The menus of one window, drawn on the tile.
struct Menus {
    // Members are destroyed in reverse order, so menus outlives the window it was initialised with
    // and the menu it opened.
    ODMenus menus;
    QWidget window;
    QMenu menu;
    Menus() {
        // The switch also picks colours, not just the background: with it on, "Selected" is
        // RGB(64, 77, 191), the blue the drawing test looks for.
        menus.MenuPictureOn = true;
        menus.MenuPicture = tile();
        menus.InitODMenus(&window, true, false);
    }
    ~Menus() {
        // Closes whatever a test left open.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Deletions put off with deleteLater are carried out here, while the window, the menu and
        // the ODMenus still exist. Without it they would wait for an event loop and could run into
        // a later test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ODMenuPopup* open() { return menus.popupMenu(&window, menu, QPoint(0, 0)); }
};

// Gives the colour the bare picture has at a point of the popup, taking the tile to repeat from
// the popup's top left corner. The point (10, 3) falls on tile pixel (2, 3), whose odd sum gives
// (230, 220, 200). Coordinates must not be negative, since % would then give a negative index.
QColor pictureAt(QPoint p) {
    return tile().toImage().pixelColor(p.x() % 8, p.y() % 8);
}

bool dark(QColor c) {
    return qGray(c.rgb()) < 100;
}

// Expects the text as it appears on screen: no marking ampersands, and a blank in place of the
// tab.
int textAdvance(const QString& shown) {
    return QFontMetrics(ODMenus::menuFont()).horizontalAdvance(shown);
}

} // namespace

TEST(ODMenus, ColoursByNameWithoutRegardToCase) {
    struct Case {
        const char* name;
        bool pictureOn;
        std::int64_t colour;
    };
    const Case cases[] = {
        {"Selected", true, RGB(64, 77, 191)},
        {"selected", true, RGB(64, 77, 191)},
        {"SELECTED", false, RGB(186, 186, 204)},
        {"BorderColor", true, RGB(240, 72, 72)},
        {"bordercolor", false, RGB(85, 85, 118)},
        {"MenuBG", true, RGB(255, 0, 0)},
        {"SelectedText", false, RGB(255, 255, 255)},
        {"GeneralText", true, 0},
        {"menutext", true, 0},
        {"anything else", false, 0},
    };
    for (const Case& c : cases) {
        // A fresh object that was never given a window is enough, as colours depend only on the
        // name and MenuPictureOn.
        ODMenus menus;
        menus.MenuPictureOn = c.pictureOn;
        EXPECT_EQ(menus.MenuItemColour(QString::fromLatin1(c.name)), c.colour)
            << c.name << " " << c.pictureOn;
    }
}

TEST(ODMenus, RecordsCaptionsAsAMenuOpensAndMeasuresFromThem) {
    Menus m;
    EXPECT_EQ(m.menus.MenuBarLastId, 664) << "a window without a menu bar";
    // The map is dereferenced further down, so a missing one has to end the test here.
    ASSERT_TRUE(m.menus.MenuCaptions.has_value());

    QAction* open = m.menu.addAction(QStringLiteral("&Open\tCtrl+O"));
    QAction* line = m.menu.addSeparator();
    QAction* rain = m.menu.addAction(QStringLiteral("|Rain && Thunder"));
    // Records the captions without showing a popup; caption(), captionKey() and startsColumn() are
    // then asked about the same actions.
    m.menus.PreparePopupItems(m.menu, &m.window);

    EXPECT_EQ(m.menus.caption(open, &m.window), "&Open\tCtrl+O");
    // Only the leading bar is taken off. The doubled ampersand stays in the record and becomes a
    // single one when the text is measured.
    EXPECT_EQ(m.menus.caption(rain, &m.window), "Rain && Thunder") << "the column mark is not shown";
    EXPECT_TRUE(ODMenus::startsColumn(rain));
    EXPECT_FALSE(ODMenus::startsColumn(open));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^M\\d+-\\d+$"))
                    .match(m.menus.captionKey(open, &m.window))
                    .hasMatch());
    EXPECT_EQ(m.menus.MenuCaptions->value(m.menus.captionKey(open, &m.window)), "&Open\tCtrl+O");

    // Caption, one blank and shortcut, plus 6 and the 20-pixel picture column; an ampersand takes no room.
    const int height = QFontMetrics(ODMenus::menuFont()).height() + 6;
    struct Case {
        QAction* item;
        int width;
    };
    // A separator has no text, so its width is just 6 + 20 = 26, yet it gets the full row height.
    const Case cases[] = {{open, textAdvance(QStringLiteral("Open Ctrl+O")) + 26},
                          {rain, textAdvance(QStringLiteral("Rain & Thunder")) + 26},
                          {line, 26}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.menus.MeasureMenuItem(&m.window, c.item), QSize(c.width, height))
            << c.item->text().toStdString();
    }

    // A second opening changes nothing; a caption the program has changed is recorded anew in its place.
    const QHash<QString, QString> first = *m.menus.MenuCaptions;
    m.menus.PreparePopupItems(m.menu, &m.window);
    EXPECT_EQ(*m.menus.MenuCaptions, first);
    rain->setText(QStringLiteral("Rain"));
    m.menus.PreparePopupItems(m.menu, &m.window);
    EXPECT_EQ(m.menus.caption(rain, &m.window), "Rain");
    EXPECT_FALSE(ODMenus::startsColumn(rain));
    // An equal count shows that the new caption replaced the old one under the same key and added
    // no entry.
    EXPECT_EQ(m.menus.MenuCaptions->size(), first.size());
}

TEST(ODMenus, MenuBarItemsAreNumberedFrom666AndHaveNoPictureColumn) {
    ODMenus menus;
    QWidget window;
    auto* bar = new QMenuBar(&window);
    QAction* file = bar->addAction(QStringLiteral("File"));
    bar->addAction(QStringLiteral("Help"));
    // The bar is filled before this call, so its two items take 666 and 667, and the last of these
    // is what MenuBarLastId holds.
    menus.InitODMenus(&window, true, false);
    EXPECT_EQ(menus.MenuBarLastId, 667);
    EXPECT_EQ(menus.captionKey(file, &window), "M666-1");
    EXPECT_EQ(menus.caption(file, &window), "File");
    // The last argument marks a menu bar item, which leaves out the 20 pixels for the picture and
    // keeps only the 6.
    EXPECT_EQ(menus.MeasureMenuItem(&window, file, true).width(), textAdvance(QStringLiteral("File")) + 6);
}

TEST(ODMenus, ItemsStandInColumns) {
    using B = ODMenuPopup;
    struct Case {
        const char* what;
        std::vector<bool> breaks;
        int maxHeight;
        std::vector<QRect> rects;
        QSize size;
    };
    // Four items 50, 80, 60 and 40 wide, 20 high; a column is as wide as its widest item and the arrow room.
    const int a = B::Border, w1 = 80 + B::ArrowRoom, x2 = a + w1 + B::ColumnGap;
    // Every rectangle in a column has the column's full width, not its own item's. After a break
    // the second column holds the items 60 and 40 wide, so it is 60 + ArrowRoom. The maximum
    // height includes both borders: 2 * a + 40 takes exactly two rows of 20, and a third would
    // need 2 * a + 60, so it moves to the next column.
    const Case cases[] = {
        {"one column",
         {false, false, false, false},
         1000,
         {{a, a, w1, 20}, {a, a + 20, w1, 20}, {a, a + 40, w1, 20}, {a, a + 60, w1, 20}},
         {a + w1 + a, a + 80 + a}},
        {"a marked item starts a column",
         {false, false, true, false},
         1000,
         {{a, a, w1, 20},
          {a, a + 20, w1, 20},
          {x2, a, 60 + B::ArrowRoom, 20},
          {x2, a + 20, 60 + B::ArrowRoom, 20}},
         {x2 + 60 + B::ArrowRoom + a, a + 40 + a}},
        {"a mark on the first item changes nothing",
         {true, false, false, false},
         1000,
         {{a, a, w1, 20}, {a, a + 20, w1, 20}, {a, a + 40, w1, 20}, {a, a + 60, w1, 20}},
         {a + w1 + a, a + 80 + a}},
        {"a column that would pass the screen wraps",
         {false, false, false, false},
         2 * a + 40,
         {{a, a, w1, 20},
          {a, a + 20, w1, 20},
          {x2, a, 60 + B::ArrowRoom, 20},
          {x2, a + 20, 60 + B::ArrowRoom, 20}},
         {x2 + 60 + B::ArrowRoom + a, a + 40 + a}},
    };
    for (const Case& c : cases) {
        QSize size;
        EXPECT_EQ(B::layOut({{50, 20}, {80, 20}, {60, 20}, {40, 20}}, c.breaks, c.maxHeight, &size), c.rects)
            << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
}

TEST(ODMenus, AnOpenMenuIsDrawnOnThePicture) {
    Menus m;
    m.menu.addAction(QStringLiteral("Open Sounds"));
    QAction* mute = m.menu.addAction(QStringLiteral("Mute"));
    mute->setCheckable(true);
    mute->setChecked(true);
    m.menu.addAction(QStringLiteral("Quiet"))->setCheckable(true);
    m.menu.addSeparator();
    m.menu.addAction(QStringLiteral("|Second"));
    m.menu.addAction(QStringLiteral("Disabled"))->setEnabled(false);

    ODMenuPopup* popup = m.open();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    const std::vector<ODMenuPopup::Item>& items = popup->items();
    // The separator counts as an item, so "|Second" is number 4 and "Disabled" number 5.
    ASSERT_EQ(items.size(), 6u);
    // Each call draws the popup afresh. An image taken earlier does not follow a later select(),
    // so it has to be taken again after each one.
    const auto shot = [&] { return popup->grab().toImage(); };

    // "|Second" heads a second column; the strip between the columns shows the picture.
    EXPECT_EQ(items[4].rect.top(), items[0].rect.top());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap.
    EXPECT_EQ(items[4].rect.left(), items[0].rect.right() + 1 + ODMenuPopup::ColumnGap);
    QImage image = shot();
    for (int y = items[0].rect.top(); y <= items[3].rect.bottom(); ++y)
        for (int x = items[0].rect.right() + 1; x < items[4].rect.left(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), pictureAt({x, y})) << x << "," << y;

    // The caption stands on the picture: no box of colour behind the text.
    const QRect caption = items[0]
                              .rect.adjusted(26, 3, 0, -3)
                              .intersected(QRect(items[0].rect.left() + 26, 0,
                                                 textAdvance(QStringLiteral("Open Sounds")), 10000));
    // Counts the pixels in the caption's box that still show the tile. Thin letters leave more
    // than half of them untouched, while a filled box behind the text would leave hardly any.
    int picture = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            picture += image.pixelColor(x, y) == pictureAt({x, y});
    EXPECT_GT(picture, caption.width() * caption.height() / 2);

    // The checked item shows a check mark in its picture column; the unchecked one does not.
    const auto marks = [&](const QRect& row) {
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.left() + 20; ++x)
                n += dark(image.pixelColor(x, y));
        return n;
    };
    EXPECT_GT(marks(items[1].rect), 5);
    EXPECT_EQ(marks(items[2].rect), 0);

    // The highlight: a blue bar on an enabled item, none on a disabled one.
    const QColor blue = toQColor(RGB(64, 77, 191));
    popup->select(0);
    image = shot();
    // A point at the right end of the row, clear of the caption, so the colour read is the bar or
    // the picture and not a letter.
    const QPoint end(items[0].rect.right() - 1, items[0].rect.center().y());
    EXPECT_EQ(image.pixelColor(end), blue);
    popup->select(5);
    image = shot();
    const QPoint disabledEnd(items[5].rect.right() - 1, items[5].rect.center().y());
    EXPECT_EQ(image.pixelColor(disabledEnd), pictureAt(disabledEnd));
    // Moving the selection to the disabled item must also take the bar off the first one.
    EXPECT_NE(image.pixelColor(end), blue);
}

TEST(ODMenus, TheKeyboardMovesOpensAndChooses) {
    Menus m;
    int chosen = 0;
    QAction* first = m.menu.addAction(QStringLiteral("&First"));
    m.menu.addSeparator();
    QMenu* sub = m.menu.addMenu(QStringLiteral("&Visual "));
    QAction* slides = sub->addAction(QStringLiteral("Slideshow"));
    QAction* last = m.menu.addAction(QStringLiteral("La&st"));
    for (QAction* a : {first, slides, last})
        QObject::connect(a, &QAction::triggered, [&chosen, a, first, slides] {
            chosen = a == first ? 1 : a == slides ? 2 : 3;
        });

    // A closed popup may be deleted as well as hidden. QPointer turns null in that case, so the
    // checks below accept either outcome.
    QPointer<ODMenuPopup> popup = m.open();
    // Nothing is selected at first: one Down reaches item 0, the next skips the separator at 1 and
    // lands on 2. Had the menu opened with item 0 selected, the second would have reached 3.
    key(popup, Qt::Key_Down);
    key(popup, Qt::Key_Down);
    EXPECT_EQ(popup->selected(), 2) << "the separator is passed over";
    key(popup, Qt::Key_Right);
    QPointer<ODMenuPopup> child = popup->submenu();
    ASSERT_TRUE(child);
    EXPECT_EQ(&child->menu(), sub);
    EXPECT_EQ(child->selected(), 0);
    // Left closes the submenu alone; its parent stays open and takes the next keys.
    key(child, Qt::Key_Left);
    EXPECT_FALSE(child && child->isVisible());
    EXPECT_TRUE(popup->isVisible());
    // From 2 the first Up skips the separator to 0, and the second goes past the top to the last
    // item, 3.
    key(popup, Qt::Key_Up);
    key(popup, Qt::Key_Up);
    EXPECT_EQ(popup->selected(), 3) << "the selection wraps round";
    key(popup, Qt::Key_Return);
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(popup && popup->isVisible());

    // A letter that an item underlines chooses it; Escape closes without choosing.
    popup = m.open();
    // "La&st" underlines its s, and the event carries that letter as text besides the key code.
    QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QApplication::sendEvent(popup, &s);
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(popup && popup->isVisible());
    popup = m.open();
    // Cleared before Escape, so that any action it triggered would show as a value other than 0.
    chosen = 0;
    key(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_EQ(chosen, 0);
}

TEST(ODMenus, ThePointerOpensSubmenusAndChooses) {
    Menus m;
    int chosen = 0;
    m.menu.addAction(QStringLiteral("First"));
    QMenu* sub = m.menu.addMenu(QStringLiteral("Visual "));
    QObject::connect(sub->addAction(QStringLiteral("Slideshow")), &QAction::triggered, [&] { ++chosen; });

    QPointer<ODMenuPopup> popup = m.open();
    const QPoint onVisual = popup->items()[1].rect.center();
    // The submenu is expected at once, with no event loop run in between.
    move(popup, onVisual);
    QPointer<ODMenuPopup> child = popup->submenu();
    ASSERT_TRUE(child && child->isVisible());
    // The submenu may overlap its parent by the width of the border, but no more.
    EXPECT_GE(child->x(), popup->x() + popup->width() - ODMenuPopup::Border) << "beside its item";

    // The release of the click that opened the menu chooses nothing.
    const QPoint onSlides = child->items()[0].rect.center();
    release(child, onSlides);
    EXPECT_EQ(chosen, 0);
    click(child, onSlides);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(popup && popup->isVisible());

    // A click outside every open menu closes them all.
    popup = m.open();
    move(popup, onVisual);
    child = popup->submenu();
    ASSERT_TRUE(child);
    // The press goes to the submenu, so the point must be in its coordinates. With the popup at
    // (0, 0) and the submenu at (120, 30), the popup's corner maps to (-120, -30) and the press to
    // (-170, -80), which is (-50, -50) on the screen and outside both.
    press(child, QPoint(-50, -50) + child->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))));
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_EQ(chosen, 1);
}

TEST(ODMenus, AWindowNotGivenToTheMenusGetsTheDesktopsMenu) {
    ODMenus menus;
    QWidget other;
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    // The window was never passed to InitODMenus, so no ODMenuPopup is made and the null result
    // says so.
    EXPECT_EQ(menus.popupMenu(&other, menu, QPoint(0, 0)), nullptr);
    // There is no Menus object here whose destructor would close what is left open.
    menu.close();
}
