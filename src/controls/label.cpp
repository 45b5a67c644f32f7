#include "controls/label.h"

namespace ovalis {

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& caption, QWidget* parent) : MouseEvents<QLabel>(caption, parent) {
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void Label::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

void Label::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

} // namespace ovalis
