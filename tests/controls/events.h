#pragma once
// Sends the mouse and key events a user's hand would, straight to a control.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <ostream>

// Lets failed comparisons of texts show the texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace ovalis::test {

inline void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void press(QWidget* w, QPointF pos) {
    mouse(w, QEvent::MouseButtonPress, pos);
}
inline void move(QWidget* w, QPointF pos) {
    mouse(w, QEvent::MouseMove, pos);
}
inline void release(QWidget* w, QPointF pos) {
    mouse(w, QEvent::MouseButtonRelease, pos);
}
inline void doubleClick(QWidget* w, QPointF pos) {
    mouse(w, QEvent::MouseButtonDblClick, pos);
}
inline void click(QWidget* w, QPointF pos) {
    press(w, pos);
    release(w, pos);
}

inline void key(QWidget* w, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(w, &event);
}

// Drops the list down and picks entry `index` from it, as a user choosing with the mouse or the keys.
inline void chooseFromList(QComboBox& combo, int index) {
    combo.showPopup();
    combo.view()->setCurrentIndex(combo.model()->index(index, 0));
    key(combo.view(), Qt::Key_Return);
}

inline void wheel(QWidget* w, int delta) {
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

inline void enter(QWidget* w) {
    const QPointF pos(1, 1);
    QEnterEvent event(pos, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &event);
}

inline void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

} // namespace ovalis::test
