#pragma once
// A three-state picture button: one picture while the pointer is away, another while it hovers, a third
// while the left button holds it down. It always takes the size of the picture it shows (1635 x 855 twips
// with no picture at all) and passes the mouse on, with two events of its own for the pointer entering and
// leaving. Leaving is found by polling the pointer every millisecond while it hovers.
#include "controls/controls.h"
#include "controls/timer.h"

#include <QPixmap>
#include <QWidget>

namespace ovalis {

class PictureButton : public QWidget {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return m_pictures[0]; }
    void setPicture(const QPixmap& picture);
    const QPixmap& PictureHover() const { return m_pictures[1]; }
    void setPictureHover(const QPixmap& picture);
    const QPixmap& PictureDown() const { return m_pictures[2]; }
    void setPictureDown(const QPixmap& picture);

    // 0 normal, 1 hover, 2 down.
    int state() const { return m_state; }

    Event onClick;
    Event onDblClick;
    MouseEvent onMouseMove;
    MouseEvent onMouseUp;
    MouseEvent onMouseDown;
    Event onMouseEnter;
    Event onMouseLeave;

    Timer Timer1;
    // Whether the pointer is over this control (tests give their own).
    std::function<bool()> pointerOver;

    // The control's own handling of the mouse (the Qt events call these).
    void mouseMoved(const MouseArgs& args);
    void mousePressed(const MouseArgs& args);
    void mouseReleased(const MouseArgs& args);
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void redraw();
    const QPixmap& shown() const;

    QPixmap m_pictures[3];
    QSize m_measured;
    int m_state = 0;
    bool m_hovering = false;
    bool m_sizing = false;
};

} // namespace ovalis
