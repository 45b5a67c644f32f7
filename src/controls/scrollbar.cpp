#include "controls/scrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace ovalis {

namespace {
constexpr int kLowest = -32768;
constexpr int kHighest = 32767;

void checkRange(int value, int low, int high) {
    if (value < low || value > high) throw ControlError();
}
} // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    // Spinners take the keyboard focus, and the arrow keys work on them, as on any scroll bar.
    setFocusPolicy(Qt::StrongFocus);
    QScrollBar::setRange(0, kHighest);
    setSingleStep(1);
    setPageStep(1);
    QScrollBar::setValue(0);
    connect(this, &QAbstractSlider::valueChanged, this, &ScrollBar::valueMoved);
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { m_valueAtPress = value(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (value() != m_valueAtPress) fire(onChange);
    });
}

void ScrollBar::valueMoved(int) {
    // A thumb being dragged reports Scroll and leaves Change to its release; anything else is a Change.
    if (isSliderDown() && m_codeSets == 0)
        fire(onScroll);
    else
        fire(onChange);
}

void ScrollBar::setValue(int value) {
    checkRange(value, minimum(), maximum());
    if (value == this->value()) return;
    ++m_codeSets;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{m_codeSets};
    QScrollBar::setValue(value); // raises Change through valueMoved, inside this call
}

void ScrollBar::setMin(int min) {
    checkRange(min, kLowest, kHighest);
    // A range that no longer holds the value moves it, which is a change like any other.
    QScrollBar::setMinimum(min);
}

void ScrollBar::setMax(int max) {
    checkRange(max, kLowest, kHighest);
    QScrollBar::setMaximum(max);
}

void ScrollBar::setSmallChange(int step) {
    checkRange(step, 1, kHighest);
    setSingleStep(step);
}

void ScrollBar::setLargeChange(int step) {
    checkRange(step, 1, kHighest);
    setPageStep(step);
}

bool ScrollBar::isSpinner() const {
    // So short along its length that only its two arrows fit.
    return orientation() == Qt::Vertical ? height() < 2 * width() + 8 : width() < 2 * height() + 8;
}

void ScrollBar::paintEvent(QPaintEvent* event) {
    if (!isSpinner()) return QScrollBar::paintEvent(event);
    // The style would squeeze a track between the arrows; a spinner shows only its two arrow buttons.
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool vertical = orientation() == Qt::Vertical;
    const QRect first = vertical ? QRect(0, 0, width(), height() / 2) : QRect(0, 0, width() / 2, height());
    const QRect second = vertical ? QRect(0, height() / 2, width(), height() - height() / 2)
                                  : QRect(width() / 2, 0, width() - width() / 2, height());
    const auto drawArrow = [&](const QRect& r, QStyle::SubControl control, QStyle::PrimitiveElement arrow) {
        QStyleOptionButton button;
        button.QStyleOption::operator=(opt);
        button.rect = r;
        button.state = opt.state & ~(QStyle::State_Sunken | QStyle::State_MouseOver);
        const bool held = (control == QStyle::SC_ScrollBarSubLine ? -1 : 1) == m_pressedArrow;
        button.state |= held ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &p, this);
        QStyleOption a = opt;
        a.rect = r.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrow, &a, &p, this);
    };
    drawArrow(first, QStyle::SC_ScrollBarSubLine,
              vertical ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft);
    drawArrow(second, QStyle::SC_ScrollBarAddLine,
              vertical ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight);
}

void ScrollBar::mousePressEvent(QMouseEvent* event) {
    if (!isSpinner() || event->button() != Qt::LeftButton) return QScrollBar::mousePressEvent(event);
    const bool first = orientation() == Qt::Vertical ? event->position().y() < height() / 2
                                                     : event->position().x() < width() / 2;
    m_pressedArrow = first ? -1 : 1;
    update();
    const SliderAction action = first ? SliderSingleStepSub : SliderSingleStepAdd;
    setRepeatAction(action);
    triggerAction(action);
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressedArrow == 0) return QScrollBar::mouseReleaseEvent(event);
    m_pressedArrow = 0;
    setRepeatAction(SliderNoAction);
    update();
}

} // namespace ovalis
