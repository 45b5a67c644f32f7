#pragma once
// The mouse events of labels, picture boxes and images, added to any widget: MouseDown, MouseMove and MouseUp
// with their arguments, Click for a left press let go on the control, DblClick.
#include "controls/controls.h"

#include <QMouseEvent>

namespace ovalis {

template <typename Base> class MouseEvents : public Base {
public:
    explicit MouseEvents(QWidget* parent = nullptr) : Base(parent) { this->setMouseTracking(true); }
    // For bases that take a text first (QLabel).
    MouseEvents(const QString& text, QWidget* parent) : Base(text, parent) { this->setMouseTracking(true); }

    Event onClick;
    Event onDblClick;
    MouseEvent onMouseDown;
    MouseEvent onMouseMove;
    MouseEvent onMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = true;
        fire(onMouseDown, mouseArgs(event));
    }
    void mouseMoveEvent(QMouseEvent* event) override { fire(onMouseMove, mouseArgs(event)); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = m_pressed && event->button() == Qt::LeftButton &&
                           this->rect().contains(event->position().toPoint());
        m_pressed = false;
        fire(onMouseUp, mouseArgs(event));
        if (click) fire(onClick);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        m_pressed = true;
        fire(onMouseDown, mouseArgs(event));
        fire(onDblClick);
    }

private:
    bool m_pressed = false;
};

} // namespace ovalis
