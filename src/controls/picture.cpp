/*
 * Paints four window controls from stored properties. Most setters only store a value and call
 * update(), so the drawing itself happens in paintEvent() and several changes in a row can end in
 * one repaint. Colours stay as the numbers they were given and go through controlColor() at each
 * paint. Line also positions itself: its end points and pen width decide its geometry, so changing
 * either goes through place().
 */
#include "controls/picture.h"

#include <QPainter>
#include <algorithm>

namespace ovalis {

PictureBox::PictureBox(QWidget* parent) : MouseEvents<QWidget>(parent) {
    // Qt does not clear the background under this attribute, so paintEvent() has to cover the
    // whole rectangle, which its fillRect() does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    update();
}

void PictureBox::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

void PictureBox::setBorderStyle(int style) {
    m_borderStyle = style;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = controlColor(m_backColor);
    p.fillRect(rect(), back);
    // A border moves the picture in by one pixel, clear of the top and left lines; the right and
    // bottom lines go over a picture that reaches them.
    const int inset = m_borderStyle != 0 ? 1 : 0;
    if (!m_picture.isNull()) p.drawPixmap(inset, inset, m_picture);
    if (m_borderStyle != 0) {
        p.setPen(back.darker(160));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(back.lighter(140));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
}

Image::Image(QWidget* parent) : MouseEvents<QWidget>(parent) {}

void Image::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

void Image::setStretch(bool stretch) {
    m_stretch = stretch;
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        p.drawPixmap(rect(), m_picture);
    else
        p.drawPixmap(0, 0, m_picture);
}

Shape::Shape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setShape(int shape) {
    m_shape = shape;
    update();
}

void Shape::setFillColor(std::int64_t color) {
    m_fillColor = color;
    update();
}

void Shape::setFillStyle(int style) {
    m_fillStyle = style;
    update();
}

void Shape::setBackColor(std::int64_t color) {
    m_backColor = color;
    update();
}

void Shape::setBackStyle(int style) {
    m_backStyle = style;
    update();
}

void Shape::setBorderColor(std::int64_t color) {
    m_borderColor = color;
    update();
}

void Shape::setBorderWidth(int width) {
    m_borderWidth = std::max(0, width);
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_shape >= 2);
    // Squares and circles take the shorter side and sit in the middle of the control.
    QRectF r = QRectF(rect());
    // A 100 x 60 control gives side 60 and a square at x 20, y 0.
    if (m_shape == 1 || m_shape == 3 || m_shape == 5) {
        const double side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    // The pen straddles the outline, so half its width comes off each side to keep the stroke
    // inside: width 4 moves the edges in by 2.
    const double half = m_borderWidth / 2.0;
    r.adjust(half, half, -half, -half);
    const auto draw = [&] {
        if (m_shape == 2 || m_shape == 3)
            p.drawEllipse(r);
        else if (m_shape == 4 || m_shape == 5)
            p.drawRoundedRect(r, std::min(r.width(), r.height()) / 6, std::min(r.width(), r.height()) / 6);
        else
            p.drawRect(r);
    };
    p.setPen(Qt::NoPen);
    if (m_backStyle == 1) {
        p.setBrush(controlColor(m_backColor));
        draw();
    }
    if (m_fillStyle == 0) {
        p.setBrush(controlColor(m_fillColor));
        draw();
    }
    // A QPen of width 0 still draws a one-pixel line, so a border of 0 has to skip this step.
    if (m_borderWidth > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(controlColor(m_borderColor), m_borderWidth));
        draw();
    }
}

Line::Line(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setLine(double x1, double y1, double x2, double y2) {
    m_from = QPointF(x1 / kTwipsPerPixel, y1 / kTwipsPerPixel);
    m_to = QPointF(x2 / kTwipsPerPixel, y2 / kTwipsPerPixel);
    place();
}

void Line::setBorderColor(std::int64_t color) {
    m_borderColor = color;
    update();
}

void Line::setBorderWidth(int width) {
    // The pen width is also the padding of the control, so a new width needs new geometry as well
    // as a repaint.
    m_borderWidth = std::max(1, width);
    place();
}

void Line::place() {
    // The control covers the line's bounding box, widened by the pen, so it can paint anywhere along it.
    const QRectF box = QRectF(m_from, m_to).normalized();
    // From (10, 20) to (50, 20) with width 1 the control is at 9, 19 and measures 43 x 3, so even
    // a flat line has room. The extra 1 makes up for the fraction lost by rounding the corner
    // down.
    const int pad = m_borderWidth;
    setGeometry(QRect(int(std::floor(box.left())) - pad, int(std::floor(box.top())) - pad,
                      int(std::ceil(box.width())) + 2 * pad + 1, int(std::ceil(box.height())) + 2 * pad + 1));
    // Swapping one diagonal for the other leaves the geometry as it was, and then setGeometry()
    // alone would not repaint.
    update();
}

void Line::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(controlColor(m_borderColor), m_borderWidth, Qt::SolidLine, Qt::FlatCap));
    // The end points are in the container's pixels but painting starts at the control's own
    // corner: (10, 20) in a control at 9, 19 is drawn at (1, 1).
    const QPointF origin = QPointF(geometry().topLeft());
    p.drawLine(m_from - origin, m_to - origin);
}

} // namespace ovalis
