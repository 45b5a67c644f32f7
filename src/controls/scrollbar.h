#pragma once
// The standard scroll bars (VScrollBar, HScrollBar), also used as two-arrow spinners. Value, Min, Max,
// SmallChange and LargeChange are 16-bit whole numbers (Min 0, Max 32767, steps 1 by
// default). Change is raised inside every change of Value by code, arrows, keys, wheel and page clicks, and
// once when a thumb drag ends with a new value; Scroll while the thumb is dragged. An equal value raises
// nothing; a Value outside Min..Max throws ControlError and the bar keeps its value. A handler may set Value
// again: that change runs its handler again, inside the setting, before the outer handler goes on.
#include "controls/controls.h"

#include <QScrollBar>

namespace ovalis {

class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Value() const { return value(); }
    void setValue(int value);
    int Min() const { return minimum(); }
    void setMin(int min);
    int Max() const { return maximum(); }
    void setMax(int max);
    int SmallChange() const { return singleStep(); }
    void setSmallChange(int step);
    int LargeChange() const { return pageStep(); }
    void setLargeChange(int step);

    Event onChange;
    Event onScroll;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void valueMoved(int value);
    bool isSpinner() const;

    int m_codeSets = 0;     // depth of setValue calls in progress
    int m_valueAtPress = 0; // where a thumb drag began
    int m_pressedArrow = 0; // spinner arrow held down: -1 the first, 1 the second
};

class VScrollBar : public ScrollBar {
    Q_OBJECT
public:
    explicit VScrollBar(QWidget* parent = nullptr) : ScrollBar(Qt::Vertical, parent) {}
};

class HScrollBar : public ScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr) : ScrollBar(Qt::Horizontal, parent) {}
};

} // namespace ovalis
