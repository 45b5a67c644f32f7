#include "controls/ctimer.h"

#include <QDebug>
#include <QElapsedTimer>

#include <exception>

namespace ovalis {

namespace {
std::uint32_t systemTickCount() {
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(since.elapsed());
}
} // namespace

cTimer::cTimer(TickSource tickCount, QObject* parent)
    : QObject(parent), m_tickCount(tickCount ? std::move(tickCount) : TickSource(systemTickCount)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &cTimer::tick);
}

cTimer::~cTimer() {
    TmrStop();
}

bool cTimer::TmrStart(iTimer* owner, std::int32_t interval, std::int32_t timerId) {
    if (m_timer.isActive()) return false;
    m_timerId = timerId;
    m_owner = owner;
    m_startTick = m_tickCount();
    m_timer.start(std::max(0, interval));
    return m_timer.isActive();
}

bool cTimer::TmrStop() {
    m_timer.stop();
    return true;
}

void cTimer::tick() {
    if (!m_timer.isActive() || !m_owner) return;
    // Unsigned arithmetic: the elapsed time wraps to 0 after 2^32 ms instead of failing.
    const auto elapsed = static_cast<std::int32_t>(m_tickCount() - m_startTick);
    try {
        m_owner->Proc(elapsed, m_timerId);
    } catch (const std::exception& e) {
        // A failing poll must not stop the timer: the next tick tries again.
        qWarning("timer call-back failed: %s", e.what());
    }
}

} // namespace ovalis
