#include "controls/optionbutton.h"

namespace ovalis {

OptionButton::OptionButton(QWidget* parent) : OptionButton(QString(), parent) {}

OptionButton::OptionButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    // Buttons fill with the button face by default; these show the window's colour behind their caption.
    setBackgroundRole(QPalette::Window);
    // The group is kept here, so that code sets follow the same rule as clicks.
    setAutoExclusive(false);
    setAutoFillBackground(true);
}

void OptionButton::setValue(bool value) {
    if (value == isChecked()) return;
    setChecked(value);
    if (!value) return;
    if (parentWidget()) {
        for (auto* other : parentWidget()->findChildren<OptionButton*>(Qt::FindDirectChildrenOnly))
            if (other != this) other->setChecked(false);
    }
    fire(onClick);
}

void OptionButton::nextCheckState() {
    setValue(true);
}

void OptionButton::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

void OptionButton::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

Frame::Frame(QWidget* parent) : QGroupBox(parent) {
    setAutoFillBackground(true);
}

void Frame::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

void Frame::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

void Frame::setBorderStyle(int style) {
    m_borderStyle = style;
    setFlat(style == 0);
}

} // namespace ovalis
