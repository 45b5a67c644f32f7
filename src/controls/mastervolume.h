#pragma once
// The desktop's master volume as a level bar with a small slider picture on it, horizontal or vertical. It
// follows changes made anywhere else (the desktop's volume applet, the keyboard's volume keys) by polling
// the mixer every 50 ms while shown; dragging the slider with the left button sets the volume at once; a
// right click switches mute. Muted, the bar is drawn in darkened colours.
#include "controls/controls.h"
#include "controls/ctimer.h"

#include <QPixmap>
#include <QWidget>

#include <vector>

namespace ovalis {

class SystemMixer;

class MasterVolume : public QWidget, public iTimer {
    Q_OBJECT
public:
    // What the window's design stores for an instance; a key it lacks takes these defaults.
    struct Properties {
        std::int64_t ForeColor = 0xFF00;
        std::int64_t BackColor = 0x8000000F;
        bool Enabled = true;
        std::int64_t GradientEndColor = 0xFF;
        std::int64_t GradientMidColor = 0xFFFF;
        std::int64_t GradientStartColor = 0xFF00;
        bool Mute = false;
        int Orientation = 0;
        int Value = 0;
        bool Segmented = true;
        int SegmentSize = 3;
        bool UseGradient = true;
        QPixmap SliderIcon;
    };

    // A new control without stored properties: no segments, no gradient, value 0.
    explicit MasterVolume(QWidget* parent = nullptr);
    ~MasterVolume() override;

    // Reads a design's stored properties in their order, then places the slider for the value.
    void ReadProperties(const Properties& stored);

    // The mixer the control shows; without one (or when it cannot be opened) nothing polls and nothing is
    // written, but the control still draws and takes the user's moves.
    void setMixer(SystemMixer* mixer) { m_mixer = mixer; }

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);
    std::int64_t GradientEndColor() const { return m_gradient[2]; }
    void setGradientEndColor(std::int64_t color);
    std::int64_t GradientMidColor() const { return m_gradient[1]; }
    void setGradientMidColor(std::int64_t color);
    std::int64_t GradientStartColor() const { return m_gradient[0]; }
    void setGradientStartColor(std::int64_t color);
    // Writes the state to the mixer when one is open.
    void setMute(bool mute);
    bool muted() const { return m_mute; }
    int Orientation() const { return m_orientation; }
    // 0 horizontal (0 at the left), 1 vertical (0 at the bottom); anything else: ControlError (any other
    // value would draw nothing and let a drag write volume 0).
    void setOrientation(int orientation);
    bool Segmented() const { return m_segmented; }
    void setSegmented(bool segmented);
    int SegmentSize() const { return m_segmentSize; }
    void setSegmentSize(int size); // kept within 2 to 5
    const QPixmap& SliderIcon() const { return m_sliderIcon; }
    void setSliderIcon(const QPixmap& icon);
    bool UseGradient() const { return m_useGradient; }
    void setUseGradient(bool use);
    int Value() const { return m_value; }
    // 0 to 100; anything else is ignored. Never writes to the mixer: only a drag does.
    void setValue(int value);

    // The poll: reads the volume and mute of the mixer.
    void Proc(std::int32_t elapsedMilliseconds, std::int32_t timerId) override;
    // Opens the mixer and starts the poll, as showing the control does.
    void startPolling();
    bool polling() const { return m_timer && m_timer->running(); }

    // The slider's place in the control's pixels.
    double sliderLeft() const { return m_sliderLeft; }
    double sliderTop() const { return m_sliderTop; }
    // The colour of each bar column (1 to the bar's length) as the next redraw draws it.
    std::vector<std::int64_t> barColumns() const;

    Event onClick;
    Event onArrivedFirst;
    Event onArrivedLast;
    Event onValueChanged;
    std::function<void(int& shift)> onMouseDown;
    std::function<void(int& shift)> onMouseUp;

    // Mouse handling in the control's pixels (the Qt events call these; tests too).
    void pressAt(Qt::MouseButton button, double x, double y, int shift = 0);
    void moveTo(double x, double y);
    void releaseAt(Qt::MouseButton button, double x, double y, int shift = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double innerWidth() const { return width(); }
    double innerHeight() const { return height(); }
    double sliderWidth() const;
    double sliderHeight() const;
    void layOut();
    void resetSlider();
    void moveSlider(double x, double y);
    int valueFromSlider();
    void redraw() { update(); }

    SystemMixer* m_mixer = nullptr;
    std::unique_ptr<cTimer> m_timer;
    std::int64_t m_backColor = 0x8000000F;
    std::int64_t m_foreColor = 0;
    std::int64_t m_gradient[3] = {0xFF00, 0xFFFF, 0xFF};
    bool m_enabled = true;
    bool m_mute = false;
    int m_orientation = 0;
    bool m_segmented = false;
    int m_segmentSize = 3;
    bool m_useGradient = false;
    int m_value = 0;
    int m_lastReported = 0;
    QPixmap m_sliderIcon;
    double m_sliderLeft = 0;
    double m_sliderTop = 0;
    bool m_dragging = false;
    double m_grabX = 0;
    double m_grabY = 0;
};

} // namespace ovalis
