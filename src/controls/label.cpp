/*
 * Labels start opaque, top-left aligned and wrapping; the two helpers turn groups of them into
 * transparent one-line text.
 */
#include "controls/label.h"

namespace ovalis {

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& caption, QWidget* parent) : MouseEvents<QLabel>(caption, parent) {
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void setPlainLabels(std::initializer_list<Label*> labels) {
    for (Label* label : labels) {
        label->setBackStyle(0);
        label->setWordWrap(false);
    }
}

void setPlainLabels(std::span<Label> labels, QWidget& spare) {
    for (Label& label : labels) {
        label.setBackStyle(0);
        label.setWordWrap(false);
        // Qt treats a parentless widget as its own window; `spare` must outlive the array, because
        // a parent deletes its remaining children.
        if (!label.parentWidget()) {
            label.setParent(&spare);
            label.hide();
        }
    }
}

void Label::setForeColor(std::int64_t color) {
    // Kept as given, so ForeColor() returns the same number whatever the palette holds.
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

void Label::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

} // namespace ovalis
