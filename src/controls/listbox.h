#pragma once
// The standard list box and combo box. Positions count from 0 and ListIndex -1 means no selection; a
// ListIndex outside -1..ListCount-1 throws ControlError. Click is raised inside every change of the
// selection, by the user or by setListIndex, and not for the selection already there; adding, removing and
// clearing raise nothing. The list box keeps its selected entry in view.
#include "controls/controls.h"

#include <QComboBox>
#include <QListWidget>

namespace ovalis {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void AddItem(const QString& text, int index = -1); // -1: at the end
    void RemoveItem(int index);                        // outside the list: ControlError
    void Clear();
    int ListCount() const { return count(); }
    int ListIndex() const { return m_index; }
    void setListIndex(int index);
    QString List(int index) const; // "" outside the list
    void setList(int index, const QString& text);
    QString Text() const; // the selected entry, "" when none
    int TopIndex() const;
    void setTopIndex(int index);
    int NewIndex() const { return m_newIndex; } // position of the entry added last; -1 after removing
    int ItemData(int index) const;              // the number kept with an entry
    void setItemData(int index, int data);
    // Extended selection: several entries selected at once (shift and
    // control with the mouse); ListIndex is then the first selected entry.
    void setExtendedSelection(bool on);
    bool Selected(int index) const; // false outside the list
    void setSelected(int index, bool selected);

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    // Keeps the rows, and the selection drawn on them, clear of a strip along the right edge where another
    // part lies over the list.
    void setRightMargin(int pixels) { setViewportMargins(0, 0, pixels, 0); }

    Event onClick;
    Event onDblClick;
    Event onScroll;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int selectedRow() const;
    void rowChanged(int row);

    int m_index = -1;
    int m_indexAtPress = -1;
    int m_newIndex = -1;
    bool m_quiet = false; // the list is being edited, not selected
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
};

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    // Editable: the default style, a drop-down with a text field.
    explicit ComboBox(QWidget* parent = nullptr);

    void AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    int ListIndex() const { return m_index; }
    void setListIndex(int index);
    QString List(int index) const;
    // The text in the box: the chosen entry, or what was typed or set.
    QString Text() const { return currentText(); }
    void setText(const QString& text);

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onClick;  // a new entry chosen
    Event onChange; // the text edited
    // The user chose, from the list, the entry that was chosen already: no change, so no Click.
    Event onChosenAgain;

    void showPopup() override;

private:
    void indexChanged(int index);

    int m_index = -1;
    // Changes of the chosen entry, counted, and the count when the list last dropped down: a choice
    // from the list that changed nothing leaves the two equal.
    int m_changes = 0;
    int m_changesAtPopup = -1;
    bool m_quiet = false;
    QString m_text;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
};

} // namespace ovalis
