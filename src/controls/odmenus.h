#pragma once
// The main window's menus, drawn by the program itself rather than by the desktop: the menu's background is
// the main window's menu picture laid out as tiles, the highlighted item a blue bar, captions in the
// desktop's menu font with their keyboard shortcuts right-aligned, separators etched lines, and a caption
// that begins with "|" starts a new column.
//
// A menu is built as a QMenu of QActions as usual; the window whose menus are drawn here opens it through
// ODMenus::popupMenu, which shows an ODMenuPopup over the menu's actions. Choosing an item triggers its
// action, exactly as the QMenu would. The desktop's notification area draws a menu handed to it with its
// own look, which is why the main window opens its tray menu itself.
#include <QHash>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QAction;

namespace ovalis {

class ODMenuPopup;

// The menus' state, one per program (Program::shared<ODMenus>()).
class ODMenus {
public:
    // Set by the main window while it loads, before InitODMenus: true draws the backgrounds with
    // MenuPicture and switches the highlight and border colours of MenuItemColour.
    bool MenuPictureOn = false;
    QPixmap MenuPicture;
    // The caption of every item prepared for drawing, under captionKey(): "M", the item's identifier,
    // "-", the window's handle ("M666-1"). Created by the first InitODMenus.
    std::optional<QHash<QString, QString>> MenuCaptions;
    // The identifier of the last menu-bar item: the bar's item count + 665 (664 without a bar).
    int MenuBarLastId = 0;

    // Makes `window`'s menus drawn here from now on; with `prepare`, records its menu bar's captions.
    // The third argument is not used.
    void InitODMenus(QWidget* window, bool prepare, bool unused = false);
    // The menus' colours by name, without regard to case ("Selected", "selectedtext", "BorderColor",
    // "menubg", "GeneralText", "menutext"); as a colour value, red in the lowest byte.
    std::int64_t MenuItemColour(const QString& name) const;

    // Records the captions of `menu`'s items, as the menu opens: all of them when `position` is 0 or less,
    // else only that one. A caption that begins with "|" loses that character and starts a new column.
    void PreparePopupItems(QMenu& menu, QWidget* window, int position = 0);
    // An item's size from its recorded caption (caption and shortcut measured together, a blank between):
    // text + 6 pixels each way, and the 20-pixel picture column of a popup item. A menu-bar item has none.
    QSize MeasureMenuItem(QWidget* window, const QAction* item, bool menuBarItem = false) const;

    // Where an item's caption is recorded, and whether a caption starts a new column.
    QString captionKey(const QAction* item, const QWidget* window) const;
    static bool startsColumn(const QAction* item);
    // The caption recorded for an item, empty when none is.
    QString caption(const QAction* item, const QWidget* window) const;
    // The desktop's menu font.
    static QFont menuFont();

    // Opens `menu` at `globalPos` (kept on the screen): drawn here for a window given to InitODMenus, by
    // the desktop for any other. Returns the drawn popup, or null.
    ODMenuPopup* popupMenu(QWidget* window, QMenu& menu, QPoint globalPos);

    bool drawsMenusOf(const QWidget* window) const { return m_windows.contains(window); }

private:
    int handleOf(const QWidget* window) const { return m_windows.value(window, 0); }
    int identifierOf(QAction* item);
    void recordCaption(const QString& key, const QString& caption);

    QHash<const QWidget*, int> m_windows;
    int m_nextHandle = 1;
    // Popup items are numbered as they are first prepared, above the menu bar's 666 and on.
    int m_nextIdentifier = 1000;
};

// One open menu, drawn on the menu picture. Submenus open beside their item as popups of their own; the
// first popup of a chain is its root, and choosing an item or clicking outside closes the whole chain.
class ODMenuPopup : public QWidget {
    Q_OBJECT
public:
    // The room the desktop adds beside owner-drawn popup items for a submenu's arrow, the border around a
    // popup, and the strip it leaves between columns.
    static constexpr int ArrowRoom = 12;
    static constexpr int Border = 3;
    static constexpr int ColumnGap = 4;

    struct Item {
        QAction* action;
        QRect rect;
    };
    // Places items of the given sizes in columns from the top left (inside the border): a new column at
    // every item marked to start one, and wherever the next item would pass `maxHeight`. The items of a
    // column share its widest width plus ArrowRoom. `size` receives the popup's size.
    static std::vector<QRect> layOut(const std::vector<QSize>& sizes, const std::vector<bool>& breaks,
                                     int maxHeight, QSize* size = nullptr);

    ODMenuPopup(ODMenus& menus, QMenu& menu, QWidget* window, ODMenuPopup* parentPopup = nullptr);
    ~ODMenuPopup() override;

    // Prepares and lays out the menu's items and shows the popup at `globalPos`, kept inside the screen;
    // `avoid` is the item it opens from, which it is moved beside when it does not fit to the right.
    void popup(QPoint globalPos, const QRect& avoid = QRect());

    QMenu& menu() const { return *m_menu; }
    const std::vector<Item>& items() const { return m_items; }
    int selected() const { return m_selected; }
    // Highlights an item (-1 for none), closing a submenu opened from another one.
    void select(int index);
    ODMenuPopup* submenu() const { return m_submenu; }
    // Opens the selected item's submenu; `selectFirst` highlights its first item, as the keyboard does.
    void openSubmenu(bool selectFirst);
    int itemAt(QPoint pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOutItems(int maxHeight);
    void drawItem(QPainter& painter, const Item& item, bool selected) const;
    bool selectable(int index) const;
    void step(int direction);
    void activate(int index);
    ODMenuPopup* root();
    ODMenuPopup* popupUnder(QPoint globalPos);
    void closeChain();

    ODMenus& m_menus;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_window;
    ODMenuPopup* m_parentPopup;
    QPointer<ODMenuPopup> m_submenu;
    std::vector<Item> m_items;
    int m_selected = -1;
    // A release chooses an item only after a press inside the menus, so the release of the click that
    // opened the menu chooses nothing.
    bool m_pressed = false;
};

} // namespace ovalis
