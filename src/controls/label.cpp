#include "controls/label.h"

#include <QMouseEvent>

namespace ovalis {

Label::Label(QWidget* parent) : Label(QString(), parent) {}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setMouseTracking(true);
}

void Label::setForeColor(std::int64_t color) {
    m_foreColor = color;
    setPaletteColor(this, QPalette::WindowText, color);
}

void Label::setBackColor(std::int64_t color) {
    m_backColor = color;
    setPaletteColor(this, QPalette::Window, color);
}

void Label::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    fire(onMouseDown, mouseArgs(event));
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    fire(onMouseMove, mouseArgs(event));
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    fire(onMouseUp, mouseArgs(event));
    if (click && event->button() == Qt::LeftButton) fire(onClick);
}

void Label::mouseDoubleClickEvent(QMouseEvent*) {
    m_pressed = true;
    fire(onDblClick);
}

} // namespace ovalis
