/*
 * Puts a list box and an editable combo box on top of Qt's widgets, caching the reported selection
 * in m_index. Qt's selection signals lead to one handler in each class, which compares the new row
 * with m_index, stores it and raises onClick only when they differ. Adding, removing and clearing
 * run inside quietly, which mutes that handler, and then bring m_index up to date, because entries
 * may have shifted. Positions are checked before such an edit, so a ControlError leaves list and
 * flag as they were.
 */
#include "controls/listbox.h"

#include "platform/textcodec.h"

#include <QLineEdit>
#include <QScrollBar>

namespace ovalis {

namespace {
void checkPosition(int index, int count) {
    if (index < 0 || index >= count) throw ControlError();
}

// An entry that names a file whose name is not UTF-8 (its bytes kept, see textcodec.h) shows the name as it
// reads; the entry itself, which List gives, keeps the bytes under this role.
constexpr int kKeptRole = Qt::UserRole + 1;

void setEntry(QListWidgetItem& item, const QString& text) {
    const bool kept = holdsKeptBytes(text);
    item.setText(kept ? shownName(text) : text);
    // An invalid QVariant wipes the role, so an entry changed from a kept name to plain text does
    // not go on giving the old name from List.
    item.setData(kKeptRole, kept ? QVariant(text) : QVariant());
}

// Runs an edit of the list without reporting the selection moves it causes.
template <typename Fn> void quietly(bool& quiet, Fn&& edit) {
    // The former value is put back rather than false, so an edit nested in another leaves the
    // outer one quiet.
    const bool was = quiet;
    quiet = true;
    edit();
    quiet = was;
}
} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Selection, not the keyboard's current row, is what the list reports: focusing the list selects
    // nothing.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { rowChanged(selectedRow()); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { fire(onDblClick); });
    // A click that did not move the selection has not been reported yet.
    connect(this, &QListWidget::itemClicked, this, [this] {
        // With row 2 selected, a click on row 2 finds both at 2 and fires here; a click on row 4
        // has moved m_index to 4, and rowChanged has already fired.
        if (m_index == m_indexAtPress && m_index != -1) fire(onClick);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fire(onScroll); });
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    // Must be taken before the base class handles the press, since that is what moves the
    // selection and m_index.
    m_indexAtPress = m_index;
    QListWidget::mousePressEvent(event);
}

int ListBox::selectedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::rowChanged(int row) {
    if (m_quiet || row == m_index) return;
    // Stored before firing, so a handler that reads ListIndex or Text gets the new row. A cleared
    // selection, -1, is reported too but has nothing to scroll to.
    m_index = row;
    if (row >= 0) scrollToItem(item(row));
    fire(onClick);
}

void ListBox::AddItem(const QString& text, int index) {
    if (index != -1 && (index < 0 || index > count())) throw ControlError();
    quietly(m_quiet, [&] {
        m_newIndex = index == -1 ? count() : index;
        insertItem(m_newIndex, text);
        setEntry(*item(m_newIndex), text);
        // An entry inserted above the selected one pushes it down: with row 3 selected, adding at
        // 1 makes this 4.
        m_index = selectedRow();
    });
}

void ListBox::RemoveItem(int index) {
    checkPosition(index, count());
    quietly(m_quiet, [&] {
        // Removing the selected entry leaves nothing selected; Qt would select a neighbour.
        const bool wasSelected = index == m_index;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete takeItem(index);
        m_newIndex = -1;
        if (wasSelected) setCurrentRow(-1, QItemSelectionModel::Clear);
        m_index = selectedRow();
    });
}

void ListBox::Clear() {
    quietly(m_quiet, [&] {
        clear();
        m_index = -1;
        m_newIndex = -1;
    });
}

void ListBox::setListIndex(int index) {
    if (index != -1) checkPosition(index, count());
    if (index == m_index) return;
    if (index == -1)
        clearSelection(); // reports through itemSelectionChanged, inside this call
    else
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

QString ListBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    const QVariant kept = item(index)->data(kKeptRole);
    return kept.isValid() ? kept.toString() : item(index)->text();
}

void ListBox::setList(int index, const QString& text) {
    checkPosition(index, count());
    setEntry(*item(index), text);
}

int ListBox::ItemData(int index) const {
    checkPosition(index, count());
    return item(index)->data(Qt::UserRole).toInt();
}

void ListBox::setItemData(int index, int data) {
    checkPosition(index, count());
    item(index)->setData(Qt::UserRole, data);
}

void ListBox::setExtendedSelection(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool ListBox::Selected(int index) const {
    return index >= 0 && index < count() && item(index)->isSelected();
}

void ListBox::setSelected(int index, bool selected) {
    checkPosition(index, count());
    item(index)->setSelected(selected);
}

QString ListBox::Text() const {
    return List(m_index);
}

int ListBox::TopIndex() const {
    // Asks for the entry just inside the viewport's corner; where none lies there, the invalid
    // index gives row -1.
    return count() == 0 ? -1 : indexAt(QPoint(2, 2)).row();
}

void ListBox::setTopIndex(int index) {
    checkPosition(index, count());
    scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

void ListBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Base, color);
}

void ListBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::Text, color);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, &ComboBox::indexChanged);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const bool again = m_changes == m_changesAtPopup && index == m_index && index >= 0;
        // The count starts at 0 and rises, so -1 matches none of its values: an activation without
        // a drop-down, as by keyboard, is not taken for a repeated choice.
        m_changesAtPopup = -1;
        if (again) fire(onChosenAgain);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text == m_text) return;
        m_text = text;
        fire(onChange);
    });
}

void ComboBox::showPopup() {
    m_changesAtPopup = m_changes;
    QComboBox::showPopup();
}

void ComboBox::indexChanged(int index) {
    // The count and the text are kept up even while quiet; only the report is held back.
    ++m_changes;
    m_text = currentText();
    if (m_quiet || index == m_index) return;
    m_index = index;
    fire(onClick);
}

void ComboBox::AddItem(const QString& text, int index) {
    if (index != -1 && (index < 0 || index > count())) throw ControlError();
    quietly(m_quiet, [&] {
        // Qt selects the first entry put into an empty box; ours selects nothing and keeps what it shows.
        const QString typed = currentText();
        const bool noneChosen = m_index == -1;
        insertItem(index == -1 ? count() : index, text);
        if (noneChosen) {
            // This empties the text field as well, so the typed text has to go back after it, not
            // before.
            setCurrentIndex(-1);
            setEditText(typed);
        }
        m_index = currentIndex();
    });
}

void ComboBox::RemoveItem(int index) {
    checkPosition(index, count());
    quietly(m_quiet, [&] {
        const bool selected = index == m_index;
        removeItem(index);
        // Qt moves on to another entry when the current one goes; this leaves none chosen.
        if (selected) setCurrentIndex(-1);
        m_index = currentIndex();
        m_text = currentText();
    });
}

void ComboBox::Clear() {
    quietly(m_quiet, [&] {
        clear();
        m_index = -1;
        m_text.clear();
    });
}

void ComboBox::setListIndex(int index) {
    if (index != -1) checkPosition(index, count());
    if (index == m_index) return;
    setCurrentIndex(index); // reports through indexChanged, inside this call
}

QString ComboBox::List(int index) const {
    return index >= 0 && index < count() ? itemText(index) : QString();
}

void ComboBox::setText(const QString& text) {
    if (text == currentText()) return;
    setEditText(text);
    m_text = text;
    // setEditText does not emit textEdited, so the event is raised here. No entry is looked up,
    // and ListIndex keeps its value.
    fire(onChange);
}

void ComboBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Base, color);
}

void ComboBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::Text, color);
}

} // namespace ovalis
