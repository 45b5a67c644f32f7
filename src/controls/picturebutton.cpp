/*
 * Turns Qt mouse events into the control's own events and a state that selects the picture. Each
 * handler raises the caller's event for the move, press or release first and changes the state
 * afterwards; redraw() then fits the control to the selected picture. Entering is noticed in
 * mouseMoved(), which starts Timer1, and the timer's tick notices leaving.
 */
#include "controls/picturebutton.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace ovalis {

PictureButton::PictureButton(QWidget* parent)
    : QWidget(parent), m_measured(twipsToPixels(1635), twipsToPixels(855)) {
    pointerOver = [this] { return QApplication::widgetAt(QCursor::pos()) == this; };
    // A Timer starts out enabled, so it is switched off before it gets an interval; otherwise
    // setInterval() would start it.
    Timer1.setEnabled(false);
    Timer1.setInterval(1);
    Timer1.onTimer = [this] { Timer1_Timer(); };
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    redraw();
}

void PictureButton::setPicture(const QPixmap& picture) {
    m_pictures[0] = picture;
    redraw();
}

void PictureButton::setPictureHover(const QPixmap& picture) {
    m_pictures[1] = picture;
    redraw();
}

void PictureButton::setPictureDown(const QPixmap& picture) {
    m_pictures[2] = picture;
    redraw();
}

const QPixmap& PictureButton::shown() const {
    return m_pictures[m_state == 1 ? 1 : m_state == 2 ? 2 : 0];
}

void PictureButton::redraw() {
    // The control measures the picture it shows and takes its size; with none it keeps the last size.
    if (!shown().isNull()) m_measured = shown().size();
    if (size() != m_measured) {
        // The flag keeps resizeEvent() from calling redraw() again for this resize. A resize from
        // elsewhere does reach redraw(), which puts the measured size back.
        m_sizing = true;
        resize(m_measured);
        m_sizing = false;
    }
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!shown().isNull()) painter.drawPixmap(0, 0, shown());
}

void PictureButton::resizeEvent(QResizeEvent*) {
    if (!m_sizing) redraw();
}

void PictureButton::mouseMoved(const MouseArgs& args) {
    fire(onMouseMove, args);
    if (args.Button != 0 && args.Button != 1) return;
    // No leave event is raised here; a running Timer1 does that on its next tick.
    if (!pointerOver()) {
        m_hovering = false;
        m_state = 0;
        redraw();
    } else if (args.Button == 0 && !m_hovering) {
        Timer1.setEnabled(true);
        m_hovering = true;
        fire(onMouseEnter);
        m_state = 1;
        redraw();
    } else if (args.Button == 1) {
        m_state = 2;
        redraw();
        m_hovering = false;
    }
}

void PictureButton::mousePressed(const MouseArgs& args) {
    fire(onMouseDown, args);
    if (args.Button == 1) {
        m_state = 2;
        redraw();
    }
}

void PictureButton::mouseReleased(const MouseArgs& args) {
    fire(onMouseUp, args);
    m_state = pointerOver() ? 1 : 0;
    redraw();
}

void PictureButton::Timer1_Timer() {
    if (pointerOver()) return;
    // Stopped before the handler runs, so one departure raises onMouseLeave once.
    Timer1.setEnabled(false);
    m_hovering = false;
    fire(onMouseLeave);
    m_state = 0;
    redraw();
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    mouseMoved(mouseArgs(event));
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    mousePressed(mouseArgs(event));
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    MouseArgs args = mouseArgs(event);
    mouseReleased(args);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) fire(onClick);
}

// Qt sends this in place of the second press, so that press raises no onMouseDown, while its
// release still goes through mouseReleaseEvent().
void PictureButton::mouseDoubleClickEvent(QMouseEvent*) {
    fire(onDblClick);
}

} // namespace ovalis
