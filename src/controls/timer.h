#pragma once
// The timer control: while Enabled and Interval (milliseconds, 0 to 65535) is above 0 it raises onTimer every
// Interval. Interval 0 never ticks. Setting Interval, or enabling the timer, starts the count afresh.
#include "controls/controls.h"

#include <QObject>
#include <QTimer>

namespace ovalis {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds); // outside 0..65535: ControlError
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Whether a tick is due at all (enabled with a non-zero interval).
    bool running() const { return m_timer.isActive(); }

    Event onTimer;

private:
    void restart();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};

} // namespace ovalis
