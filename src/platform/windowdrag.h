#pragma once
// Dragging the borderless windows by their title strip or bare background:
// the window moves by the mouse's travel since the button went down.
//
//   Follow::Always         the window follows the mouse.
//   Follow::WhileOption    it follows only while the option "Show window
//                          contents while dragging" is on; otherwise it stays.
//   Follow::WhileOptionThenRelease
//                          as WhileOption, and when the button is released the
//                          window moves to where the mouse then is (so with
//                          the option off it jumps there at the end).
//
// The option is read through a callback at each mouse event, since the
// options window owns it.
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;

namespace ovalis {

class WindowDrag : public QObject {
    Q_OBJECT

public:
    enum class Follow { Always, WhileOption, WhileOptionThenRelease };

    explicit WindowDrag(QWidget* window, Follow follow = Follow::Always, std::function<bool()> option = {});

    // Mouse presses, moves and releases on `handle` (the strip or background)
    // drive the drag. A window can attach several handles.
    void attach(QWidget* handle);

    // The steps themselves, in screen coordinates, for windows that take the
    // mouse events in their own handlers.
    void press(const QPoint& globalPos);
    void move(const QPoint& globalPos);
    void release(const QPoint& globalPos);
    bool dragging() const { return m_dragging; }

    // Called with the window's new position (pixels) whenever the drag moved
    // it: a window that carries others along moves them here.
    std::function<void(const QPoint&)> onMoved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool optionOn() const { return !m_option || m_option(); }
    void placeAt(const QPoint& globalPos);

    QPointer<QWidget> m_window;
    Follow m_follow;
    std::function<bool()> m_option;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
};

// Hands the drag to the desktop's own window move, as a press on the title
// bar would (the backgrounds of the MP3 player and the remote). Returns false
// where the desktop does not offer it.
bool startSystemMove(QWidget* window);

} // namespace ovalis
