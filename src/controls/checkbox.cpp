/*
 * Keeps the value as a number beside Qt's check state and sends user clicks and code alike through
 * setValue, so both raise onClick in the same way.
 */
#include "controls/checkbox.h"

namespace ovalis {

CheckBox::CheckBox(QWidget* parent) : CheckBox(QString(), parent) {}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // Buttons fill with the button face by default; these show the window's colour behind their caption.
    setBackgroundRole(QPalette::Window);
    setTristate(true);
    setAutoFillBackground(true);
}

void CheckBox::setValue(int value) {
    if (value < 0 || value > 2) throw ControlError();
    if (value == m_value) return;
    // Stored before onClick fires, so a handler that sets the same value again returns at the test
    // above instead of recursing.
    m_value = value;
    setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
    fire(onClick);
}

void CheckBox::nextCheckState() {
    setValue(m_value == 0 ? 1 : 0);
}

void CheckBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

void CheckBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

} // namespace ovalis
