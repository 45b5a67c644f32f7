#pragma once
// Picture box, image, shape and line: the surfaces and decorations of the windows.
#include "controls/mouseevents.h"

#include <QPixmap>
#include <QWidget>

namespace ovalis {

// A container with a back colour and a picture drawn at its top-left corner, unscaled.
class PictureBox : public MouseEvents<QWidget> {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    const QPixmap& Picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    // 0 none, 1 a sunken single line.
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_backColor = 0x8000000F;
    QPixmap m_picture;
    int m_borderStyle = 1;
};

// A picture without a background of its own; Stretch scales the picture to the control.
class Image : public MouseEvents<QWidget> {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};

// A drawn figure that takes no mouse input. Its Shape property is shape()/setShape(), since a member cannot
// share the class's name: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded
// rectangle, 5 rounded square. FillStyle 0 solid, 1 transparent (the default); BackStyle 0 transparent (the
// default), 1 opaque in BackColor.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent = nullptr);

    int shape() const { return m_shape; }
    void setShape(int shape);
    std::int64_t FillColor() const { return m_fillColor; }
    void setFillColor(std::int64_t color);
    int FillStyle() const { return m_fillStyle; }
    void setFillStyle(int style);
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    int BackStyle() const { return m_backStyle; }
    void setBackStyle(int style);
    std::int64_t BorderColor() const { return m_borderColor; }
    void setBorderColor(std::int64_t color);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_shape = 0;
    std::int64_t m_fillColor = 0;
    int m_fillStyle = 1;
    std::int64_t m_backColor = 0x80000005;
    int m_backStyle = 0;
    std::int64_t m_borderColor = 0x80000008;
    int m_borderWidth = 1;
};

// A straight line between two points given in the container's twips.
class Line : public QWidget {
    Q_OBJECT
public:
    explicit Line(QWidget* parent = nullptr);

    void setLine(double x1, double y1, double x2, double y2);
    std::int64_t BorderColor() const { return m_borderColor; }
    void setBorderColor(std::int64_t color);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointF m_from, m_to; // pixels in the container
    std::int64_t m_borderColor = 0x80000008;
    int m_borderWidth = 1;
};

} // namespace ovalis
