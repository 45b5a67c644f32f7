/*
 * Turns left-button mouse events on attached handles, or direct calls from a window's own
 * handlers, into moves of the window. A press records where mouse and window stood; a move or
 * release without one does nothing. Targets are worked out from that pair in screen coordinates,
 * so the window's own movement does not disturb them.
 */
#include "platform/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace ovalis {

WindowDrag::WindowDrag(QWidget* window, Follow follow, std::function<bool()> option)
    : QObject(window), m_window(window), m_follow(follow), m_option(std::move(option)) {}

void WindowDrag::attach(QWidget* handle) {
    handle->installEventFilter(this);
}

void WindowDrag::press(const QPoint& globalPos) {
    if (!m_window) return;
    m_dragging = true;
    m_pressGlobal = globalPos;
    m_windowAtPress = m_window->pos();
}

void WindowDrag::placeAt(const QPoint& globalPos) {
    // Window at (100, 50), pressed at (300, 60), mouse now at (310, 55): the target is (110, 45).
    const QPoint target = m_windowAtPress + (globalPos - m_pressGlobal);
    if (target == m_window->pos()) return;
    m_window->move(target);
    if (onMoved) onMoved(target);
}

void WindowDrag::move(const QPoint& globalPos) {
    if (!m_dragging || !m_window) return;
    if (m_follow == Follow::Always || optionOn()) placeAt(globalPos);
}

void WindowDrag::release(const QPoint& globalPos) {
    if (!m_dragging || !m_window) return;
    // Cleared before the last placement, so onMoved then sees dragging() as false.
    m_dragging = false;
    if (m_follow == Follow::WhileOptionThenRelease) placeAt(globalPos);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) press(e->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) release(e->globalPosition().toPoint());
        break;
    }
    default:
        break;
    }
    // The base filter returns false, so the handle still receives its mouse events.
    return QObject::eventFilter(watched, event);
}

bool startSystemMove(QWidget* window) {
    if (!window) return false;
    // Null until the top-level widget's native window exists; the result is then false.
    QWindow* handle = window->window()->windowHandle();
    return handle && handle->startSystemMove();
}

} // namespace ovalis
