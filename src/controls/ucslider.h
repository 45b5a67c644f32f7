#pragma once
// The slider behind every volume, pan, speed, position and colour-channel control: a whole-number value
// between min and max, drawn as a two-colour gradient over a background colour.
//
// Change is raised inside every change of value, by code or by the user (continuously while dragged), once
// per change and never for an equal value; mirrored sliders that copy each other rely on that to stop. A
// value outside the range is clamped, never refused. Windows that also handle a Scroll event
// wire that handler to onChange: a change is reported once. onRelease is raised when the mouse lets go of the
// slider (a seek or "Custom" takes effect then); onDblClick on a double-click (reset or open a companion
// window).
#include "controls/controls.h"

#include <QString>
#include <QWidget>
#include <concepts>
#include <optional>

namespace ovalis {

class ucSlider : public QWidget {
    Q_OBJECT
public:
    explicit ucSlider(QWidget* parent = nullptr);

    int value() const { return m_value; }
    template <std::integral T> void setValue(T value) { store(static_cast<long long>(value)); }
    void setValue(double value);        // to the nearest whole number, halves to even
    void setValue(const QString& text); // a number in text; text that holds no number changes nothing

    int min() const { return m_min; }
    void setMin(int min); // a value outside the new range is clamped into it (raising Change)
    int max() const { return m_max; }
    void setMax(int max);
    int smallchange() const { return m_smallchange; }
    void setSmallchange(int step) { m_smallchange = step > 0 ? step : 1; }
    int largechange() const { return m_largechange; }
    void setLargechange(int step) { m_largechange = step > 0 ? step : 1; }
    int tickfrequency() const { return m_tickfrequency; }
    void setTickfrequency(int frequency);

    std::int64_t backcolor() const { return m_backcolor; }
    void setBackcolor(std::int64_t color);
    std::int64_t highlightcolor() const { return m_highlightcolor; }
    void setHighlightcolor(std::int64_t color);
    std::int64_t highlightcolorend() const { return m_highlightcolorend; }
    void setHighlightcolorend(std::int64_t color);
    // 0 no mark; 1 and 3 the two marks of a sounding slot (3 also marks the centre, for pan sliders).
    int highlightstyle() const { return m_highlightstyle; }
    void setHighlightstyle(int style);
    // Stored with the designs; the drawing does not depend on them.
    int highlightpaintmode() const { return m_highlightpaintmode; }
    void setHighlightpaintmode(int mode) { m_highlightpaintmode = mode; }
    int highlightmode() const { return m_highlightmode; }
    void setHighlightmode(int mode) { m_highlightmode = mode; }

    // Horizontal (min at the left) unless the control is taller than wide (min at the bottom); a window can
    // fix it.
    Qt::Orientation orientation() const;
    void setOrientation(Qt::Orientation orientation) {
        m_orientation = orientation;
        update();
    }

    Event onChange;
    Event onRelease;  // the third notification
    Event onDblClick; // the fourth notification

    QSize sizeHint() const override;

    // The thumb: a light grip (its face runs from near white down to kThumbFace) with a dark outline.
    static constexpr std::int64_t kThumbFace = RGB(200, 204, 210);
    static constexpr std::int64_t kThumbOutline = RGB(70, 74, 82);
    // The colour of the track beyond the thumb on a face of `back`: it shows how far the value could go. On a
    // dark face it stands 3:1 off the face and off the thumb (its face or its outline) wherever a colour can;
    // on a light one it is the desktop's sunk groove.
    static QColor trackColor(const QColor& back);
    static bool isDarkFace(const QColor& back) { return back.lightness() < 96; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void store(long long value);
    QRectF grooveRect() const;
    QRectF thumbRect() const;
    double fractionOf(int value) const;
    int valueAt(QPointF pos) const;

    int m_value = 100;
    int m_min = 0;
    int m_max = 100;
    int m_smallchange = 1;
    int m_largechange = 10;
    int m_tickfrequency = 0;
    std::int64_t m_backcolor = 0x8000000F; // button face
    std::int64_t m_highlightcolor = RGB(255, 192, 192);
    std::int64_t m_highlightcolorend = RGB(0, 0, 64);
    int m_highlightstyle = 0;
    int m_highlightpaintmode = 0;
    int m_highlightmode = 0;
    std::optional<Qt::Orientation> m_orientation;
    bool m_dragging = false;
    double m_grabOffset = 0; // pointer to thumb centre when a drag began on the thumb
};

} // namespace ovalis
