#include "controls/ucslider.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {
constexpr double kThumbLength = 9; // pixels along the groove
constexpr double kGrooveDepth = 6; // pixels across it
constexpr double kEndMargin = 2;   // between the thumb at an end and the control's edge
} // namespace

ucSlider::ucSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize ucSlider::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(100, 18) : QSize(18, 100);
}

Qt::Orientation ucSlider::orientation() const {
    if (m_orientation) return *m_orientation;
    return height() > width() ? Qt::Vertical : Qt::Horizontal;
}

void ucSlider::store(long long value) {
    const int clamped = static_cast<int>(std::clamp<long long>(value, m_min, m_max));
    if (clamped == m_value) return;
    m_value = clamped;
    update();
    fire(onChange);
}

void ucSlider::setValue(double value) {
    if (std::isnan(value)) return;
    store(wholeNumber(std::clamp(value, double(m_min), double(m_max))));
}

void ucSlider::setValue(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (ok) setValue(number);
}

void ucSlider::setMin(int min) {
    m_min = min;
    if (m_max < m_min) m_max = m_min;
    update();
    store(m_value);
}

void ucSlider::setMax(int max) {
    m_max = max;
    if (m_min > m_max) m_min = m_max;
    update();
    store(m_value);
}

void ucSlider::setTickfrequency(int frequency) {
    m_tickfrequency = std::max(0, frequency);
    update();
}

void ucSlider::setBackcolor(std::int64_t color) {
    m_backcolor = color;
    update();
}

void ucSlider::setHighlightcolor(std::int64_t color) {
    m_highlightcolor = color;
    update();
}

void ucSlider::setHighlightcolorend(std::int64_t color) {
    m_highlightcolorend = color;
    update();
}

void ucSlider::setHighlightstyle(int style) {
    m_highlightstyle = style;
    update();
}

double ucSlider::fractionOf(int value) const {
    if (m_max == m_min) return 0;
    return double(value - m_min) / double(m_max - m_min);
}

QRectF ucSlider::grooveRect() const {
    const QRectF r = QRectF(rect());
    const double inset = kEndMargin + kThumbLength / 2 - 2;
    if (orientation() == Qt::Horizontal)
        return QRectF(r.left() + inset, r.center().y() - kGrooveDepth / 2, r.width() - 2 * inset,
                      kGrooveDepth);
    return QRectF(r.center().x() - kGrooveDepth / 2, r.top() + inset, kGrooveDepth, r.height() - 2 * inset);
}

QRectF ucSlider::thumbRect() const {
    const QRectF r = QRectF(rect());
    const double travel =
        (orientation() == Qt::Horizontal ? r.width() : r.height()) - 2 * kEndMargin - kThumbLength;
    const double along = kEndMargin + std::max(0.0, travel) * fractionOf(m_value);
    const double across = std::min(orientation() == Qt::Horizontal ? r.height() : r.width(), 16.0) - 2;
    if (orientation() == Qt::Horizontal)
        return QRectF(along, r.center().y() - across / 2, kThumbLength, across);
    // Vertical sliders have their maximum at the top.
    return QRectF(r.center().x() - across / 2, r.height() - along - kThumbLength, across, kThumbLength);
}

int ucSlider::valueAt(QPointF pos) const {
    const bool horizontal = orientation() == Qt::Horizontal;
    const double length = (horizontal ? width() : height()) - 2 * kEndMargin - kThumbLength;
    if (length <= 0) return m_value;
    double along = (horizontal ? pos.x() : height() - pos.y()) - kEndMargin - kThumbLength / 2 - m_grabOffset;
    const double fraction = std::clamp(along / length, 0.0, 1.0);
    return wholeNumber(m_min + fraction * (m_max - m_min));
}

QColor ucSlider::trackColor(const QColor& back) {
    // On a light face, the desktop's sunk groove: the face darkened.
    if (!isDarkFace(back)) return back.darker(125);
    // On a dark face the face is mixed towards white, in the least step that stands out: the face lightened
    // by a factor (lighter()) stays black on a black face, and every slider there looks full.
    const QColor thumb = toQColor(kThumbFace), outline = toQColor(kThumbOutline);
    constexpr int kSteps = 32;
    QColor best = back;
    double bestLeast = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const float t = float(step) / kSteps;
        const auto toWhite = [t](float channel) { return channel + (1 - channel) * t; };
        const QColor c =
            QColor::fromRgbF(toWhite(back.redF()), toWhite(back.greenF()), toWhite(back.blueF()));
        const double least =
            std::min(contrastRatio(c, back), std::max(contrastRatio(c, thumb), contrastRatio(c, outline)));
        if (least >= 3.0) return c;
        // (A vivid face that no mix stands off this far: the one that stands out most.)
        if (least > bestLeast) {
            best = c;
            bestLeast = least;
        }
    }
    return best;
}

void ucSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool horizontal = orientation() == Qt::Horizontal;
    const bool sounding = m_highlightstyle == 1 || m_highlightstyle == 3;
    // A sounding slot's slider is lit: a brighter ground inside a frame in the gradient's end colour.
    const QColor back = sounding ? controlColor(m_backcolor).lighter(115) : controlColor(m_backcolor);
    p.fillRect(rect(), back);

    // The groove: sunk into the background, its lit part a gradient from the start colour at the minimum end.
    const QRectF groove = grooveRect();
    const bool darkBack = isDarkFace(back);
    p.setPen(Qt::NoPen);
    p.setBrush(darkBack ? back.lighter(170) : back.darker(165));
    p.drawRoundedRect(groove, 3, 3);
    p.setBrush(trackColor(back));
    p.drawRoundedRect(groove.adjusted(1, 1, -1, -1), 2, 2);

    const QColor start = controlColor(m_highlightcolor);
    const QColor end = controlColor(m_highlightcolorend);
    // A disabled slider shows its value faintly.
    p.setOpacity(enabled ? 1.0 : 0.4);
    const QRectF thumb = thumbRect();
    QRectF lit = groove.adjusted(1, 1, -1, -1);
    if (horizontal)
        lit.setRight(std::max(lit.left(), thumb.center().x()));
    else
        lit.setTop(std::min(lit.bottom(), thumb.center().y()));
    // The gradient runs over the lit part, from the minimum end to the thumb, so both colours always show.
    QLinearGradient gradient = horizontal ? QLinearGradient(lit.topLeft(), lit.topRight())
                                          : QLinearGradient(lit.bottomLeft(), lit.topLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    if (lit.width() > 0 && lit.height() > 0) {
        p.setBrush(gradient);
        p.drawRoundedRect(lit, 2, 2);
        // A soft gloss along the lit part keeps it from looking flat.
        QLinearGradient gloss = horizontal ? QLinearGradient(lit.topLeft(), lit.bottomLeft())
                                           : QLinearGradient(lit.topLeft(), lit.topRight());
        gloss.setColorAt(0, QColor(255, 255, 255, 90));
        gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
        p.setBrush(gloss);
        p.drawRoundedRect(lit, 2, 2);
    }

    // Tick marks along the far edge, one every tickfrequency steps.
    if (m_tickfrequency > 0 && m_max > m_min && (m_max - m_min) / m_tickfrequency <= 200) {
        p.setPen(QPen(darkBack ? back.lighter(200) : back.darker(170), 1));
        for (int v = m_min; v <= m_max; v += m_tickfrequency) {
            const double f = fractionOf(v);
            if (horizontal) {
                const double x = groove.left() + 2 + f * (groove.width() - 4);
                p.drawLine(QPointF(x, height() - 3), QPointF(x, height() - 1));
            } else {
                const double y = groove.bottom() - 2 - f * (groove.height() - 4);
                p.drawLine(QPointF(width() - 3, y), QPointF(width() - 1, y));
            }
        }
    }

    // The marks of a sounding slot: the frame; style 3 (pan) also shows the centre of the range.
    if (sounding) {
        const QColor mark = end;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mark, 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        if (m_highlightstyle == 3) {
            p.setPen(QPen(mark, 1));
            if (horizontal)
                p.drawLine(QPointF(groove.center().x(), 1.5), QPointF(groove.center().x(), groove.top() - 1));
            else
                p.drawLine(QPointF(1.5, groove.center().y()),
                           QPointF(groove.left() - 1, groove.center().y()));
        }
    }

    // The thumb: a raised grip.
    QLinearGradient face = horizontal ? QLinearGradient(thumb.topLeft(), thumb.bottomLeft())
                                      : QLinearGradient(thumb.topLeft(), thumb.topRight());
    face.setColorAt(0, enabled ? QColor(252, 252, 252) : QColor(235, 235, 235));
    face.setColorAt(1, enabled ? toQColor(kThumbFace) : QColor(215, 215, 215));
    p.setPen(QPen(enabled ? toQColor(kThumbOutline) : QColor(150, 150, 150), 1));
    p.setBrush(face);
    p.drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setPen(QPen(enabled ? QColor(120, 124, 132) : QColor(180, 180, 180), 1));
    const QPointF c = thumb.center();
    for (int i = -1; i <= 1; ++i) {
        if (horizontal)
            p.drawLine(QPointF(c.x() + 2 * i, c.y() - 3), QPointF(c.x() + 2 * i, c.y() + 3));
        else
            p.drawLine(QPointF(c.x() - 3, c.y() + 2 * i), QPointF(c.x() + 3, c.y() + 2 * i));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(thumb.adjusted(-1.5, -1.5, 1.5, 1.5), 3, 3);
    }
}

void ucSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragging = true;
    const QRectF thumb = thumbRect();
    // Grabbing the thumb keeps it under the pointer; anywhere else on the track it jumps there.
    if (thumb.contains(event->position()))
        m_grabOffset = orientation() == Qt::Horizontal ? event->position().x() - thumb.center().x()
                                                       : thumb.center().y() - event->position().y();
    else
        m_grabOffset = 0;
    store(valueAt(event->position()));
}

void ucSlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) store(valueAt(event->position()));
}

void ucSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    m_grabOffset = 0;
    fire(onRelease);
}

void ucSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double-click does not move the value again; it is a gesture of its own.
    m_dragging = true;
    fire(onDblClick);
}

void ucSlider::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0) return event->ignore();
    store(static_cast<long long>(m_value) + (delta > 0 ? m_smallchange : -m_smallchange));
    event->accept();
}

void ucSlider::keyPressEvent(QKeyEvent* event) {
    const long long v = m_value;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        store(v + m_smallchange);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        store(v - m_smallchange);
        break;
    case Qt::Key_PageUp:
        store(v + m_largechange);
        break;
    case Qt::Key_PageDown:
        store(v - m_largechange);
        break;
    case Qt::Key_Home:
        store(m_min);
        break;
    case Qt::Key_End:
        store(m_max);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
}

void ucSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

} // namespace ovalis
