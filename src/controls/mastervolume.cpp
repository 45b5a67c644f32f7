/*
 * Draws a level bar with a slider and keeps it in step with a system mixer in both directions.
 * Showing the widget opens the mixer and starts a timer, whose Proc passes volume and mute to
 * setValue and setMute. A left drag goes through moveSlider and valueFromSlider, which writes the
 * volume, and ends in setValue too. The value events are raised there, with m_lastReported holding
 * back repeats. layOut derives the slider's place from m_value, and barColumns the colours that
 * paintEvent draws.
 */
#include "controls/mastervolume.h"

#include "platform/systemmixer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {

constexpr int kPollMilliseconds = 50;

// A colour value as the bar draws it: system colours become the palette's current colour.
std::int64_t rgbValue(std::int64_t value) {
    // Bit 31 marks a system colour, such as the default back colour 0x8000000F. Either way the
    // result holds red in the low byte, then green, then blue, so 0xFF00 is pure green.
    if (value & 0x80000000LL) {
        const QColor c = controlColor(value);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    return value & 0xFFFFFF;
}

// `n` colours from one step past `a` to `b`, each channel stepping evenly in single precision.
void appendGradient(std::vector<std::int64_t>& table, std::int64_t a, std::int64_t b, int n) {
    float step[3] = {0, 0, 0};
    int start[3];
    for (int k = 0; k < 3; ++k) {
        start[k] = int((a >> (8 * k)) & 0xFF);
        const int end = int((b >> (8 * k)) & 0xFF);
        // A channel going from 0 to 255 with n = 5 steps by 51: 51, 102, 153, 204, 255. The start
        // itself is not added, so two runs joined at one colour do not repeat it.
        if (n != 0) step[k] = float(end - start[k]) / float(n);
    }
    for (int j = 1; j <= n; ++j) {
        std::int64_t colour = 0;
        for (int k = 0; k < 3; ++k) {
            const int channel = std::clamp(wholeNumber(start[k] + j * double(step[k])), 0, 255);
            colour |= std::int64_t(channel) << (8 * k);
        }
        table.push_back(colour);
    }
}

} // namespace

MasterVolume::MasterVolume(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resetSlider();
}

MasterVolume::~MasterVolume() {
    // The timer goes first so that no poll can reach a mixer already closed. The mixer is not
    // owned but is used here, so it must outlive this control.
    m_timer.reset();
    if (m_mixer) m_mixer->close();
}

void MasterVolume::ReadProperties(const Properties& stored) {
    setForeColor(stored.ForeColor);
    m_backColor = stored.BackColor;
    m_enabled = stored.Enabled;
    setGradientEndColor(stored.GradientEndColor);
    setGradientMidColor(stored.GradientMidColor);
    setGradientStartColor(stored.GradientStartColor);
    setMute(stored.Mute);
    // The orientation has to be in place before the value, because setValue moves the slider along
    // the axis it selects.
    setOrientation(stored.Orientation);
    setValue(stored.Value);
    setSegmented(stored.Segmented);
    setSegmentSize(stored.SegmentSize);
    setUseGradient(stored.UseGradient);
    m_sliderIcon = stored.SliderIcon;
    m_lastReported = m_value;
    const double trackX = innerWidth() - sliderWidth();
    const double trackY = innerHeight() - sliderHeight();
    m_sliderLeft = trackX * m_value / 100;
    m_sliderTop = trackY - trackY * m_value / 100;
    layOut();
}

void MasterVolume::setBackColor(std::int64_t color) {
    m_backColor = color;
    redraw();
}

void MasterVolume::setForeColor(std::int64_t color) {
    m_foreColor = color;
    redraw();
}

void MasterVolume::setGradientEndColor(std::int64_t color) {
    m_gradient[2] = color;
    redraw();
}

void MasterVolume::setGradientMidColor(std::int64_t color) {
    m_gradient[1] = color;
    redraw();
}

void MasterVolume::setGradientStartColor(std::int64_t color) {
    m_gradient[0] = color;
    redraw();
}

void MasterVolume::setMute(bool mute) {
    m_mute = mute;
    if (m_mixer && m_mixer->isOpen()) m_mixer->setMute(mute);
    redraw();
}

void MasterVolume::setOrientation(int orientation) {
    if (orientation != 0 && orientation != 1) throw ControlError();
    m_orientation = orientation;
    resetSlider();
    layOut();
}

void MasterVolume::setSegmented(bool segmented) {
    m_segmented = segmented;
    redraw();
}

void MasterVolume::setSegmentSize(int size) {
    // A size of 1 would paint every column in the back colour and hide the bar; it becomes 2, and
    // 9 becomes 5.
    m_segmentSize = std::max(2, std::min(5, size));
    redraw();
}

void MasterVolume::setSliderIcon(const QPixmap& icon) {
    m_sliderIcon = icon;
    layOut();
}

void MasterVolume::setUseGradient(bool use) {
    m_useGradient = use;
    redraw();
}

void MasterVolume::setValue(int value) {
    if (value < 0 || value > 100) return;
    m_value = value;
    if (value == m_lastReported) return;
    // During a drag the slider follows the pointer, so a value arriving from a poll does not pull
    // it away. Vertical tracks run upwards: on 80 pixels, value 75 puts the slider's top at 80 -
    // 60 = 20.
    if (!m_dragging) {
        const double trackX = innerWidth() - sliderWidth();
        const double trackY = innerHeight() - sliderHeight();
        if (m_orientation == 0)
            m_sliderLeft = trackX * value / 100;
        else if (m_orientation == 1)
            m_sliderTop = trackY - trackY * value / 100;
    }
    redraw();
    // Set before the events, so a handler that sets the same value again returns early instead of
    // raising them endlessly.
    m_lastReported = value;
    fire(onValueChanged);
    setToolTip(QStringLiteral("Volume:  %1%").arg(value));
    if (value == 100) fire(onArrivedLast);
    if (value == 0) fire(onArrivedFirst);
}

double MasterVolume::sliderWidth() const {
    return m_sliderIcon.isNull() ? 0 : m_sliderIcon.width();
}

double MasterVolume::sliderHeight() const {
    return m_sliderIcon.isNull() ? 0 : m_sliderIcon.height();
}

void MasterVolume::resetSlider() {
    if (m_orientation == 0) {
        m_sliderLeft = 0;
        m_sliderTop = 0;
    } else if (m_orientation == 1) {
        m_sliderLeft = 0;
        m_sliderTop = innerHeight() - sliderHeight();
    }
}

void MasterVolume::layOut() {
    // The picture fixes the control's size across the track. A resize can come back here through
    // resizeEvent; that ends once the size matches the picture, as no further resize is asked for.
    if (!m_sliderIcon.isNull()) {
        if (m_orientation == 0) {
            if (width() == 0) resize(int(sliderWidth()), height());
            if (height() != int(sliderHeight())) resize(width(), int(sliderHeight()));
        } else {
            if (height() == 0) resize(width(), int(sliderHeight()));
            if (width() != int(sliderWidth())) resize(int(sliderWidth()), height());
        }
    }
    if (m_orientation == 0) {
        m_sliderTop = 0;
        // This divides whole numbers, so the slider lands on a whole pixel: value 33 on a track of
        // 150 gives 4950 / 100 = 49.
        m_sliderLeft = wholeNumber(m_value * (innerWidth() - sliderWidth())) / 100;
    } else {
        m_sliderLeft = 0;
        const double track = innerHeight() - sliderHeight();
        m_sliderTop = track - wholeNumber(m_value * track) / 100;
    }
    redraw();
}

std::vector<std::int64_t> MasterVolume::barColumns() const {
    const double across = m_orientation == 0 ? innerWidth() : innerHeight();
    const int length = wholeNumber(m_value / 100.0 * across);
    std::int64_t stops[3];
    for (int k = 0; k < 3; ++k) {
        // Without a gradient all three stops are the fore colour, which gives a plain bar.
        stops[k] = rgbValue(m_useGradient ? m_gradient[k] : m_foreColor);
        // Muted: every channel keeps only its top bit.
        if (m_mute) stops[k] &= 0x808080;
    }
    const int track = wholeNumber(across);
    const int half = track / 2;
    if (half <= 2) return {};
    std::vector<std::int64_t> table;
    table.reserve(std::size_t(track));
    // The first half takes the odd pixel: a track of 101 gives 51 + 50. The table covers the whole
    // track and is cut afterwards, so a column's colour does not depend on the value; at value 50,
    // a track of 200 keeps 100 columns, ending on the middle stop.
    appendGradient(table, stops[0], stops[1], half + track % half);
    appendGradient(table, stops[1], stops[2], half);
    std::vector<std::int64_t> columns(table.begin(),
                                      table.begin() + std::min<std::size_t>(length, table.size()));
    if (m_segmented) {
        // With size 3, columns 3, 6, 9 and so on take the back colour, leaving stripes two pixels
        // wide.
        int counter = 0;
        for (auto& colour : columns)
            if (++counter == m_segmentSize) {
                colour = rgbValue(m_backColor);
                counter = 0;
            }
    }
    return columns;
}

void MasterVolume::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), controlColor(m_backColor));
    const std::vector<std::int64_t> columns = barColumns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int i = int(k) + 1;
        painter.setPen(controlColor(columns[k]));
        if (m_orientation == 0) {
            // A height of 20 gives bottom 18 and a line from 2 to 17, which leaves two pixels free
            // at either end.
            const int bottom = wholeNumber(innerHeight() - 2);
            if (bottom > 2) painter.drawLine(i, 2, i, bottom - 1);
        } else {
            const int y = wholeNumber(innerHeight() - i);
            const int right = wholeNumber(innerWidth() - 2);
            if (right > 2) painter.drawLine(2, y, right - 1, y);
        }
    }
    if (!m_sliderIcon.isNull()) painter.drawPixmap(QPointF(m_sliderLeft, m_sliderTop), m_sliderIcon);
}

void MasterVolume::resizeEvent(QResizeEvent*) {
    layOut();
}

void MasterVolume::showEvent(QShowEvent*) {
    startPolling();
}

void MasterVolume::startPolling() {
    if (!m_mixer) return;
    // An open mixer is closed first, so each show begins with a new open; the timer is started
    // only if that succeeds.
    if (m_mixer->isOpen()) m_mixer->close();
    if (m_mixer->open()) {
        m_timer = std::make_unique<cTimer>();
        m_timer->TmrStart(this, kPollMilliseconds, 0);
    }
    redraw();
}

void MasterVolume::Proc(std::int32_t, std::int32_t) {
    if (!m_mixer) return;
    // A missing reading counts as 0. Otherwise 16384 of a maximum of 65536 becomes value 25.
    const std::uint32_t volume = m_mixer->volume().value_or(0);
    // With no volume control ever found there is no scale to read the volume on: the value stays.
    if (const std::uint32_t maximum = m_mixer->volumeMaximum(); maximum > 0)
        setValue(wholeNumber(double(volume) / maximum * 100));
    if (const std::optional<bool> mute = m_mixer->mute()) setMute(*mute);
}

void MasterVolume::moveSlider(double x, double y) {
    if (m_orientation == 0) {
        // Subtracting the grab offset keeps the slider from jumping under the pointer. With width
        // 120, slider 20 and offset 5, a pointer at 130 gives 125, cut to 100.
        const double p = x - m_grabX;
        const double most = innerWidth() - sliderWidth();
        m_sliderLeft = p < 0 ? 0 : (p > most ? most : p);
    } else if (m_orientation == 1) {
        const double p = y - m_grabY;
        const double most = innerHeight() - sliderHeight();
        m_sliderTop = p < 0 ? 0 : (p > most ? most : p);
    }
    setValue(valueFromSlider());
}

int MasterVolume::valueFromSlider() {
    int v = 0;
    if (m_orientation == 0) {
        const double track = innerWidth() - sliderWidth();
        // With no room to move, this returns before the division and before anything is written to
        // the mixer.
        if (track == 0) return 0;
        v = wholeNumber(m_sliderLeft / track * 100);
        // Snaps the slider to the whole percentage: on a track of 300, position 100 gives 33 and
        // moves to 99.
        m_sliderLeft = v * track / 100;
    } else {
        const double track = innerHeight() - sliderHeight();
        if (track == 0) return 0;
        v = wholeNumber((track - m_sliderTop) / track * 100);
        m_sliderTop = track - v * track / 100;
    }
    if (m_mixer) {
        const std::uint32_t maximum = m_mixer->volumeMaximum();
        // The mixer is written before moveSlider calls setValue, so value handlers run after the
        // volume was sent.
        if (maximum > 0) m_mixer->setVolume(std::uint32_t(wholeNumber(maximum * (v / 100.0))));
    }
    redraw();
    return v;
}

void MasterVolume::pressAt(Qt::MouseButton button, double x, double y, int shift) {
    if (!m_enabled) return;
    if (button == Qt::LeftButton) {
        m_dragging = true;
        // Without a picture the slider has no area, so every left press counts as beside it.
        const bool onSlider = x >= m_sliderLeft && x < m_sliderLeft + sliderWidth() && y >= m_sliderTop &&
                              y < m_sliderTop + sliderHeight();
        if (onSlider) {
            m_grabX = x - m_sliderLeft;
            m_grabY = y - m_sliderTop;
        } else {
            // A press beside the slider brings its centre to the pointer.
            m_grabX = sliderWidth() / 2;
            m_grabY = sliderHeight() / 2;
            moveSlider(x, y);
        }
        // Called after the slider has moved, so the handler reads the new value. shift is this
        // call's own copy; a handler's change to it goes no further.
        if (onMouseDown) onMouseDown(shift);
    } else if (button == Qt::RightButton) {
        setMute(!m_mute);
    }
}

void MasterVolume::moveTo(double x, double y) {
    if (m_dragging) moveSlider(x, y);
}

void MasterVolume::releaseAt(Qt::MouseButton button, double x, double y, int shift) {
    // A click needs the release inside the control and comes before onMouseUp, which also reports
    // a drag that ended outside.
    if (button == Qt::LeftButton && x >= 0 && x < innerWidth() && y >= 0 && y < innerHeight()) fire(onClick);
    if (m_dragging && onMouseUp) onMouseUp(shift);
    m_dragging = false;
}

namespace {
int shiftState(const QMouseEvent* event) {
    return mouseArgs(event).Shift;
}
} // namespace

void MasterVolume::mousePressEvent(QMouseEvent* event) {
    pressAt(event->button(), event->position().x(), event->position().y(), shiftState(event));
}

// Qt keeps sending moves to the widget where the button went down, so a drag goes on beyond the
// edges and relies on the limits in moveSlider.
void MasterVolume::mouseMoveEvent(QMouseEvent* event) {
    moveTo(event->position().x(), event->position().y());
}

void MasterVolume::mouseReleaseEvent(QMouseEvent* event) {
    releaseAt(event->button(), event->position().x(), event->position().y(), shiftState(event));
}

} // namespace ovalis
