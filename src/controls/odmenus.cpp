#include "controls/odmenus.h"

#include "platform/colorvalue.h"
#include "platform/numbers.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace ovalis {

namespace {

// Where the module keeps its marks on an item: the identifier it was given and whether its caption
// starts a new column.
constexpr char IdentifierProperty[] = "ODMenuId";
constexpr char ColumnProperty[] = "ODMenuBreak";

// Every popup item keeps a column for a picture (or check mark) at its left; captions start after it.
constexpr int PictureColumn = 20;
constexpr int CaptionX = PictureColumn + 6;
// Shortcuts end this far from the item's right edge.
constexpr int ShortcutMargin = 10;

// The edges of the classic desktop's raised and etched lines.
const QColor Highlight3D(255, 255, 255);
const QColor Light3D(212, 208, 200);
const QColor Shadow3D(128, 128, 128);
const QColor DarkShadow3D(64, 64, 64);

int nearest(double value) {
    return int(roundHalfEven(value));
}

// The character a caption underlines ("&File" -> 'f'), or a null character.
QChar mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// A caption as it is shown: an ampersand underlines the next character and two stand for one.
QString shownText(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

} // namespace

// ---- The module -------------------------------------------------------------

void ODMenus::InitODMenus(QWidget* window, bool prepare, bool /*unused*/) {
    if (!MenuCaptions) MenuCaptions.emplace();
    if (!window) return;
    // Once per window: a second call keeps the window's handle and its recorded captions.
    if (!m_windows.contains(window)) {
        m_windows.insert(window, m_nextHandle++);
        QObject::connect(window, &QObject::destroyed, window, [this, window] { m_windows.remove(window); });
    }
    if (!prepare) return;

    // The menu bar's items get the identifiers 666 on; its last one is remembered for the drawing of
    // the bar's end. A window without a bar has none (664).
    QMenuBar* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QAction*> barItems = bar ? bar->actions() : QList<QAction*>();
    const int n = bar ? int(barItems.size()) : -1;
    MenuBarLastId = n + 665;
    // A maximised window's bar begins with the window's own menu, which is not ours.
    for (int p = window->isMaximized() ? 1 : 0; p < n; ++p) {
        QAction* item = barItems[p];
        item->setProperty(IdentifierProperty, 666 + p);
        if (!item->text().isEmpty()) recordCaption(captionKey(item, window), item->text());
    }
}

std::int64_t ODMenus::MenuItemColour(const QString& name) const {
    const QString key = name.toLower();
    if (key == u"menubg") return RGB(255, 0, 0);
    if (key == u"selected") return MenuPictureOn ? RGB(64, 77, 191) : RGB(186, 186, 204);
    if (key == u"selectedtext") return RGB(255, 255, 255);
    if (key == u"bordercolor") return MenuPictureOn ? RGB(240, 72, 72) : RGB(85, 85, 118);
    // "generaltext", "menutext" and any other name.
    return 0;
}

void ODMenus::PreparePopupItems(QMenu& menu, QWidget* window, int position) {
    if (!MenuCaptions) MenuCaptions.emplace();
    const QList<QAction*> items = menu.actions();
    const int first = position > 0 ? position : 0;
    const int last = position > 0 ? std::min(position, int(items.size()) - 1) : int(items.size()) - 1;
    for (int p = first; p <= last; ++p) {
        QAction* item = items[p];
        // The caption is taken afresh at every opening, so one the program has changed since is
        // recorded anew and an unchanged one stays as it was.
        QString text = item->isSeparator() ? QString() : item->text();
        const bool column = text.startsWith(u'|');
        if (column) text.remove(0, 1);
        item->setProperty(ColumnProperty, column);
        identifierOf(item);
        if (!text.isEmpty()) recordCaption(captionKey(item, window), text);
    }
}

QSize ODMenus::MeasureMenuItem(QWidget* window, const QAction* item, bool menuBarItem) const {
    // Caption and shortcut are measured as one text with a blank between them.
    QString text = caption(item, window);
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) text[tab] = u' ';
    const QFontMetrics metrics(menuFont());
    const int width = metrics.horizontalAdvance(shownText(text));
    return {width + 6 + (menuBarItem ? 0 : PictureColumn), metrics.height() + 6};
}

QString ODMenus::captionKey(const QAction* item, const QWidget* window) const {
    return QStringLiteral("M%1-%2").arg(item->property(IdentifierProperty).toInt()).arg(handleOf(window));
}

bool ODMenus::startsColumn(const QAction* item) {
    return item->property(ColumnProperty).toBool();
}

QString ODMenus::caption(const QAction* item, const QWidget* window) const {
    if (!MenuCaptions || !item->property(IdentifierProperty).isValid()) return QString();
    return MenuCaptions->value(captionKey(item, window));
}

QFont ODMenus::menuFont() {
    return QApplication::font("QMenu");
}

ODMenuPopup* ODMenus::popupMenu(QWidget* window, QMenu& menu, QPoint globalPos) {
    if (!drawsMenusOf(window)) {
        menu.popup(globalPos);
        return nullptr;
    }
    auto* popup = new ODMenuPopup(*this, menu, window);
    popup->popup(globalPos);
    return popup;
}

int ODMenus::identifierOf(QAction* item) {
    const QVariant id = item->property(IdentifierProperty);
    if (id.isValid()) return id.toInt();
    item->setProperty(IdentifierProperty, m_nextIdentifier);
    return m_nextIdentifier++;
}

void ODMenus::recordCaption(const QString& key, const QString& caption) {
    MenuCaptions->remove(key);
    MenuCaptions->insert(key, caption);
}

// ---- The popup --------------------------------------------------------------

std::vector<QRect> ODMenuPopup::layOut(const std::vector<QSize>& sizes, const std::vector<bool>& breaks,
                                       int maxHeight, QSize* size) {
    std::vector<QRect> rects(sizes.size());
    int x = Border;
    int y = Border;
    int bottom = Border;
    std::size_t columnStart = 0;
    int columnWidth = 0;
    const auto closeColumn = [&](std::size_t end) {
        for (std::size_t i = columnStart; i < end; ++i)
            rects[i].setWidth(columnWidth + ArrowRoom);
    };
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const bool full = y > Border && y + sizes[i].height() > maxHeight - Border;
        if (i > columnStart && ((i < breaks.size() && breaks[i]) || full)) {
            closeColumn(i);
            x += columnWidth + ArrowRoom + ColumnGap;
            y = Border;
            columnStart = i;
            columnWidth = 0;
        }
        rects[i] = QRect(QPoint(x, y), sizes[i]);
        y += sizes[i].height();
        bottom = std::max(bottom, y);
        columnWidth = std::max(columnWidth, sizes[i].width());
    }
    closeColumn(sizes.size());
    if (size) *size = QSize(x + (sizes.empty() ? 0 : columnWidth + ArrowRoom) + Border, bottom + Border);
    return rects;
}

ODMenuPopup::ODMenuPopup(ODMenus& menus, QMenu& menu, QWidget* window, ODMenuPopup* parentPopup)
    : QWidget(parentPopup ? static_cast<QWidget*>(parentPopup) : window, Qt::Popup), m_menus(menus),
      m_menu(&menu), m_window(window), m_parentPopup(parentPopup) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFont(ODMenus::menuFont());
}

ODMenuPopup::~ODMenuPopup() = default;

void ODMenuPopup::popup(QPoint globalPos, const QRect& avoid) {
    // A menu that fills itself as it opens does so before its items are read.
    emit m_menu->aboutToShow();
    m_menus.PreparePopupItems(*m_menu, m_window, 0);

    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    layOutItems(area.height());

    // Kept on the screen: one that would pass the right or bottom edge opens to the left of or above the
    // point (a submenu to the left of its item).
    int x = globalPos.x();
    int y = globalPos.y();
    if (x + width() > area.right() + 1) x = avoid.isNull() ? x - width() : avoid.left() - width() + Border;
    if (y + height() > area.bottom() + 1) y = avoid.isNull() ? y - height() : area.bottom() + 1 - height();
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - height()));
    move(x, y);
    show();
}

void ODMenuPopup::layOutItems(int maxHeight) {
    m_items.clear();
    std::vector<QSize> sizes;
    std::vector<bool> breaks;
    for (QAction* action : m_menu->actions()) {
        if (!action->isVisible()) continue;
        m_items.push_back({action, QRect()});
        // A separator measures as an item without a caption.
        sizes.push_back(m_menus.MeasureMenuItem(m_window, action));
        breaks.push_back(ODMenus::startsColumn(action));
    }
    QSize size;
    const std::vector<QRect> rects = layOut(sizes, breaks, maxHeight, &size);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i].rect = rects[i];
    m_selected = -1;
    resize(size);
}

void ODMenuPopup::select(int index) {
    if (index == m_selected) return;
    if (m_submenu) m_submenu->close();
    m_selected = index;
    update();
}

void ODMenuPopup::openSubmenu(bool selectFirst) {
    if (m_selected < 0) return;
    const Item& item = m_items[std::size_t(m_selected)];
    QMenu* sub = item.action->menu();
    if (!sub || !item.action->isEnabled()) return;
    if (!m_submenu || &m_submenu->menu() != sub) {
        if (m_submenu) m_submenu->close();
        m_submenu = new ODMenuPopup(m_menus, *sub, m_window, this);
        // Beside its item, its first item level with it; to the left when there is no room on the right.
        const QPoint at = mapToGlobal(QPoint(width() - Border, item.rect.top() - Border));
        m_submenu->popup(at,
                         QRect(mapToGlobal(QPoint(0, item.rect.top())), QSize(width(), item.rect.height())));
    }
    if (selectFirst && m_submenu->selected() < 0) m_submenu->step(1);
}

int ODMenuPopup::itemAt(QPoint pos) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].rect.contains(pos)) return int(i);
    return -1;
}

void ODMenuPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture laid out as tiles from the popup's corner continues seamlessly across items, columns
    // and the strips between columns. Without a picture to draw, the area stays plain.
    painter.fillRect(rect(), palette().window());
    if (!m_menus.MenuPictureOn)
        painter.fillRect(rect(), toQColor(m_menus.MenuItemColour(QStringLiteral("menubg"))));
    else if (!m_menus.MenuPicture.isNull())
        painter.fillRect(rect(), QBrush(m_menus.MenuPicture));

    for (std::size_t i = 0; i < m_items.size(); ++i)
        drawItem(painter, m_items[i], int(i) == m_selected);

    // The raised border of a popup menu.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const auto edge = [&](const QColor& topLeft, const QColor& bottomRight, int inset) {
        const QRect e = r.adjusted(inset, inset, -inset, -inset);
        painter.setPen(topLeft);
        painter.drawLine(e.topLeft(), e.topRight());
        painter.drawLine(e.topLeft(), e.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(e.bottomLeft(), e.bottomRight());
        painter.drawLine(e.topRight(), e.bottomRight());
    };
    edge(Light3D, DarkShadow3D, 0);
    edge(Highlight3D, Shadow3D, 1);
}

void ODMenuPopup::drawItem(QPainter& painter, const Item& item, bool selected) const {
    const QRect r = item.rect;
    const QAction* action = item.action;
    const bool disabled = !action->isEnabled();
    const bool checked = action->isCheckable() && action->isChecked();
    const bool lit = selected && !disabled;
    const QColor selectedColour = toQColor(m_menus.MenuItemColour(QStringLiteral("Selected")));

    // A checked item's highlight takes its picture column too.
    if (checked && lit) painter.fillRect(r, selectedColour);

    if (action->isSeparator()) {
        // An etched line across the middle, 5 pixels in from either side.
        const int y = r.top() + nearest((r.height() - 2) / 2.0);
        painter.setPen(Shadow3D);
        painter.drawLine(r.left() + 5, y, r.left() + r.width() - 6, y);
        painter.setPen(Highlight3D);
        painter.drawLine(r.left() + 5, y + 1, r.left() + r.width() - 6, y + 1);
        return;
    }

    QString text = m_menus.caption(action, m_window);
    QString shortcut;
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
    }

    if (lit) painter.fillRect(r.adjusted(checked ? PictureColumn : 0, 0, 0, 0), selectedColour);
    const QColor textColour = toQColor(
        m_menus.MenuItemColour(selected ? QStringLiteral("SelectedText") : QStringLiteral("menutext")));

    // Captions are drawn straight onto the picture, with no box of colour behind them.
    painter.setFont(font());
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font());
    const int y = r.top() + nearest((r.height() - metrics.height()) / 2.0);
    const auto draw = [&](int x, const QString& s) {
        const QRect box(x, y, r.right() + 1 - x, metrics.height());
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (disabled) {
            // Embossed: a white copy one pixel down and right under a grey one.
            painter.setPen(Highlight3D);
            painter.drawText(box.translated(1, 1), flags, s);
            painter.setPen(Shadow3D);
        } else {
            painter.setPen(textColour);
        }
        painter.drawText(box, flags, s);
    };
    draw(r.left() + CaptionX, text);
    if (!shortcut.isEmpty()) {
        const int width = metrics.horizontalAdvance(shownText(shortcut));
        draw(r.left() + r.width() - ShortcutMargin - width, shortcut);
    }

    const QColor markColour = disabled ? Shadow3D : textColour;
    const int cy = r.top() + r.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        // A tick in the picture column.
        painter.setPen(QPen(markColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF tick[] = {
            {r.left() + 5.5, cy + 0.0}, {r.left() + 8.5, cy + 3.0}, {r.left() + 14.5, cy - 3.5}};
        painter.drawPolyline(tick, 3);
    }
    if (action->menu()) {
        // The arrow of an item that opens a submenu, in the room the desktop leaves for it.
        const double right = r.left() + r.width() - 5.0;
        QPainterPath arrow;
        arrow.moveTo(right - 4, cy - 4);
        arrow.lineTo(right, cy);
        arrow.lineTo(right - 4, cy + 4);
        arrow.closeSubpath();
        painter.fillPath(arrow, markColour);
    }
    painter.restore();
}

bool ODMenuPopup::selectable(int index) const {
    return index >= 0 && index < int(m_items.size()) && !m_items[std::size_t(index)].action->isSeparator();
}

void ODMenuPopup::step(int direction) {
    const int n = int(m_items.size());
    int i = m_selected >= 0 ? m_selected : (direction > 0 ? -1 : n);
    for (int tries = 0; tries < n; ++tries) {
        i = (i + direction + n) % n;
        if (selectable(i)) {
            select(i);
            return;
        }
    }
}

void ODMenuPopup::activate(int index) {
    if (!selectable(index)) return;
    const QPointer<QAction> action = m_items[std::size_t(index)].action;
    if (!action->isEnabled()) return;
    if (action->menu()) {
        select(index);
        openSubmenu(true);
        return;
    }
    // The menus close before the item runs, so whatever it opens is not hidden behind them.
    closeChain();
    if (action) action->trigger();
}

ODMenuPopup* ODMenuPopup::root() {
    ODMenuPopup* p = this;
    while (p->m_parentPopup)
        p = p->m_parentPopup;
    return p;
}

ODMenuPopup* ODMenuPopup::popupUnder(QPoint globalPos) {
    for (ODMenuPopup* p = this; p; p = p->m_parentPopup)
        if (p->isVisible() && p->geometry().contains(globalPos)) return p;
    return nullptr;
}

void ODMenuPopup::closeChain() {
    root()->close();
}

void ODMenuPopup::mouseMoveEvent(QMouseEvent* event) {
    // The open submenu receives every move; one over a menu further up is that menu's.
    const QPoint global = event->globalPosition().toPoint();
    ODMenuPopup* target = popupUnder(global);
    if (!target) return;
    const int index = target->itemAt(target->mapFromGlobal(global));
    if (index < 0 || index == target->m_selected) return;
    target->select(index);
    target->openSubmenu(false);
}

void ODMenuPopup::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    ODMenuPopup* target = popupUnder(global);
    if (!target) {
        // A click outside every open menu closes them all.
        closeChain();
        return;
    }
    root()->m_pressed = true;
    const int index = target->itemAt(target->mapFromGlobal(global));
    if (index >= 0 && index != target->m_selected) target->select(index);
    target->openSubmenu(false);
}

void ODMenuPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (!std::exchange(root()->m_pressed, false)) return;
    const QPoint global = event->globalPosition().toPoint();
    ODMenuPopup* target = popupUnder(global);
    if (!target) return;
    const int index = target->itemAt(target->mapFromGlobal(global));
    if (target->selectable(index) && !target->m_items[std::size_t(index)].action->menu())
        target->activate(index);
}

void ODMenuPopup::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        step(-1);
        return;
    case Qt::Key_Down:
        step(1);
        return;
    case Qt::Key_Right:
        openSubmenu(true);
        return;
    case Qt::Key_Left:
        // Back to the menu it opened from; the first menu stays.
        if (m_parentPopup) close();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(m_selected);
        return;
    default:
        break;
    }
    // A letter chooses the item that underlines it; with several, it moves to the next of them.
    const QString typed = event->text();
    if (typed.size() != 1 || !typed[0].isPrint()) return;
    const QChar letter = typed[0].toLower();
    std::vector<int> matches;
    for (int i = 0; i < int(m_items.size()); ++i)
        if (selectable(i) && mnemonicOf(m_menus.caption(m_items[std::size_t(i)].action, m_window)) == letter)
            matches.push_back(i);
    if (matches.empty()) return;
    if (matches.size() == 1) {
        select(matches.front());
        activate(matches.front());
        return;
    }
    const auto next = std::upper_bound(matches.begin(), matches.end(), m_selected);
    select(next == matches.end() ? matches.front() : *next);
}

void ODMenuPopup::hideEvent(QHideEvent* event) {
    if (m_submenu) m_submenu->close();
    if (m_menu) emit m_menu->aboutToHide();
    QWidget::hideEvent(event);
}

} // namespace ovalis
