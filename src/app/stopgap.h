#pragma once
// Plain Qt widgets standing in for the list box, combo box and text box until
// the program's own controls of that kind are in src/controls. Each offers the
// members the windows use, under their names, with the same event rules (a
// change from code raises Change inside the setter, never for an equal value).
// When the real controls land, the windows switch to them and this goes.
#include "controls/controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace ovalis::stopgap {

class ComboBox : public QComboBox {
public:
    explicit ComboBox(QWidget* parent = nullptr) : QComboBox(parent) {
        setEditable(true);
        connect(this, &QComboBox::currentTextChanged, this, [this] { fire(onChange); });
    }
    void AddItem(const QString& item) { addItem(item); }
    void Clear() { clear(); }
    int ListCount() const { return count(); }
    // Counted from 0, -1 for none, as the standard combo box counts.
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index) { setCurrentIndex(index); }
    QString Text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }

    Event onChange;
};

class TextBox : public QLineEdit {
public:
    explicit TextBox(QWidget* parent = nullptr) : QLineEdit(parent) {
        connect(this, &QLineEdit::textChanged, this, [this] { fire(onChange); });
    }
    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }

    Event onChange;
};

// The scenario list: positions counted from 1, 0 meaning none selected.
class KListBox : public QListWidget {
public:
    explicit KListBox(QWidget* parent = nullptr) : QListWidget(parent) {
        connect(this, &QListWidget::itemClicked, this, [this] { fire(onClick); });
        connect(this, &QListWidget::itemDoubleClicked, this, [this] { fire(onDblClick); });
    }
    void AddItem(const QString& item) { addItem(item); }
    void Clear() { clear(); }
    int ListCount() const { return count(); }
    int ListIndex() const { return currentRow() + 1; }
    void setListIndex(int index) {
        if (count() == 0) return;
        if (index <= 0) {
            setCurrentRow(-1);
            clearSelection();
        } else if (index <= count()) {
            setCurrentRow(index - 1);
        }
    }
    QString Text() const {
        const QListWidgetItem* item = currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }
    QString List(int index) const { // counted from 0
        const QListWidgetItem* it = item(index);
        return it ? it->text() : QString();
    }
    void setBackColor(std::int64_t color) { setPaletteColor(this, QPalette::Base, color); }
    void setForeColor(std::int64_t color) { setPaletteColor(this, QPalette::Text, color); }
    void setBarBackColor(std::int64_t) {}
    void setBarButtonColor(std::int64_t) {}

    Event onClick;
    Event onDblClick;
};

} // namespace ovalis::stopgap
