#include "controls/timer.h"

#include "platform/laterboxes.h"

namespace ovalis {

Timer::Timer(QObject* parent) : QObject(parent) {
    // A box the tick's work asks for comes after the tick (laterboxes.h), so this timer and every other
    // one go on under it.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const TimerSlot slot;
        fire(onTimer);
    });
}

void Timer::setInterval(int milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) throw ControlError();
    m_interval = milliseconds;
    restart();
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    restart();
}

void Timer::restart() {
    m_timer.stop();
    if (m_enabled && m_interval > 0) m_timer.start(m_interval);
}

} // namespace ovalis
