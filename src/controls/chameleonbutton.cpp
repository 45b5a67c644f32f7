/*
 * Draws a push button by hand and turns mouse and key input into its events. The input handlers
 * keep m_hovered and m_pressed up to date and ask for a repaint; paintEvent derives the whole look
 * from these two, m_value and the colours. A left release on the button and the Space and Enter
 * keys meet in click(), which flips a two-state button and then fires onClick. Events fire after
 * the state has been updated, so a handler reads the new state.
 */
#include "controls/chameleonbutton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace ovalis {

chameleonButton::chameleonButton(QWidget* parent) : chameleonButton(QString(), parent) {}

chameleonButton::chameleonButton(const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a mouse button is held, and onMouseMove would
    // stay silent on a plain pass over the button.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

QSize chameleonButton::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(m_caption) + 16, fontMetrics().height() + 10);
}

void chameleonButton::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void chameleonButton::setBackColor(std::int64_t color) {
    m_backColor = color;
    update();
}

void chameleonButton::setForeColor(std::int64_t color) {
    m_foreColor = color;
    update();
}

void chameleonButton::setBackOver(std::int64_t color) {
    m_backOver = color;
    update();
}

void chameleonButton::setForeOver(std::int64_t color) {
    m_foreOver = color;
    update();
}

void chameleonButton::setValue(bool value) {
    m_value = value;
    update();
}

void chameleonButton::click() {
    // Checked here as well because an onMouseUp handler may disable the button just before
    // mouseReleaseEvent calls this.
    if (!isEnabled()) return;
    if (m_checkBoxBehaviour) setValue(!m_value);
    fire(onClick);
}

void chameleonButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool sunk = m_pressed || (m_checkBoxBehaviour && m_value);
    const bool over = m_hovered && isEnabled();
    QColor face = controlColor(over ? m_backOver : m_backColor);
    if (sunk) face = face.darker(118);
    // Half a pixel inwards, so that a pen one pixel wide covers whole pixels instead of blurring
    // over two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A face with a little relief: lighter at the top when raised, at the bottom when pressed.
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, sunk ? face.darker(108) : face.lighter(112));
    fill.setColorAt(1, sunk ? face.lighter(104) : face.darker(106));
    // A darker edge would be lost on a dark face, so there the edge is lighter than the face.
    const QColor edge = face.lightness() > 60 ? face.darker(175) : face.lighter(220);
    p.setPen(QPen(isEnabled() ? edge : edge.lighter(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(sunk ? QColor(0, 0, 0, 40) : QColor(255, 255, 255, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);

    QColor text = controlColor(over ? ForeOver() : m_foreColor);
    if (!isEnabled()) {
        // Disabled text ignores ForeColor and is a shade of the face itself, darker on a light
        // face and lighter on a dark one.
        text = face.lightness() > 128 ? face.darker(160) : face.lighter(160);
    }
    p.setPen(text);
    const QRect textRect = rect().adjusted(3, 1, -3, -1).translated(sunk ? 1 : 0, sunk ? 1 : 0);
    // Captions were sized in the designs for a narrower font than the desktop's; one that
    // does not fit on a line is drawn a little smaller rather than cut off.
    QFont captionFont = font();
    // At most three steps of half a point, so 9 points can end at 7.5, and none once the size is 6
    // or less. A font sized in pixels reports -1 points and is left as it is.
    for (int step = 0; step < 3 && captionFont.pointSizeF() > 6; ++step) {
        if (QFontMetrics(captionFont).horizontalAdvance(m_caption) <= textRect.width()) break;
        captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    }
    p.setFont(captionFont);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, m_caption);
    if (hasFocus()) {
        p.setPen(QPen(text, 1, Qt::DotLine));
        p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    }
}

void chameleonButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void chameleonButton::leaveEvent(QEvent* event) {
    // Remembered before clearing, so that onMouseOut fires only after a real enter while its
    // handler already sees isHovered() as false.
    const bool was = m_hovered;
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
    if (was) fire(onMouseOut);
}

void chameleonButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    fire(onMouseDown, mouseArgs(event));
}

void chameleonButton::mouseMoveEvent(QMouseEvent* event) {
    // A held button looks pressed only while the pointer is on it, as a push button does.
    if (event->buttons() & Qt::LeftButton) {
        // Qt keeps sending moves to the widget while the button is held, even from outside it.
        // Dragging off clears m_pressed, so a release there is no click; dragging back sets it
        // again.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != m_pressed) {
            m_pressed = inside;
            update();
        }
    }
    fire(onMouseMove, mouseArgs(event));
}

void chameleonButton::mouseReleaseEvent(QMouseEvent* event) {
    // Must be read before m_pressed is cleared. The order that follows is onMouseUp first, then
    // onClick.
    const bool clicked = event->button() == Qt::LeftButton && m_pressed;
    m_pressed = false;
    update();
    fire(onMouseUp, mouseArgs(event));
    if (clicked) click();
}

void chameleonButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QWidget::keyPressEvent(event);
}

void chameleonButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget gets no release event, so a button disabled while held would otherwise
        // stay drawn as pressed.
        m_pressed = false;
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace ovalis
