#pragma once
// The scenario list: a list box whose positions count from 1, with 0 meaning
// that nothing is selected. Setting a position does nothing while the list is
// empty or for a position past its end; setting 0 clears the selection. The
// colours take a colour value or its decimal text, as the colour scheme keeps
// them.
#include "controls/listbox.h"

namespace ovalis {

class KListBox : public ListBox {
    Q_OBJECT
public:
    explicit KListBox(QWidget* parent = nullptr);

    void AddItem(const QString& item) { ListBox::AddItem(item); }
    int ListIndex() const { return ListBox::ListIndex() + 1; }
    void setListIndex(int index);

    void setBackColor(std::int64_t color) { ListBox::setBackColor(color); }
    void setBackColor(const QString& color) { setBackColor(colourNumber(color)); }
    void setForeColor(std::int64_t color) { ListBox::setForeColor(color); }
    void setForeColor(const QString& color) { setForeColor(colourNumber(color)); }
    // The list's own scroll bar: its track and its buttons.
    std::int64_t BarBackColor() const { return m_barBack; }
    void setBarBackColor(std::int64_t color);
    void setBarBackColor(const QString& color) { setBarBackColor(colourNumber(color)); }
    std::int64_t BarButtonColor() const { return m_barButton; }
    void setBarButtonColor(std::int64_t color);
    void setBarButtonColor(const QString& color) { setBarButtonColor(colourNumber(color)); }

private:
    static std::int64_t colourNumber(const QString& text);
    void paintBar();

    std::int64_t m_barBack = 0x80000000;
    std::int64_t m_barButton = 0x8000000F;
};

} // namespace ovalis
