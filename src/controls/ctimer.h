#pragma once
// A periodic call-back for an object that has no timer control of its own: the owner implements iTimer,
// hands itself to a cTimer with an interval and an identifier of its choosing, and its Proc is then called
// on every tick with the milliseconds since the start and that identifier. The master-volume control polls
// the desktop's mixer through one.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace ovalis {

class iTimer {
public:
    virtual ~iTimer() = default;
    virtual void Proc(std::int32_t elapsedMilliseconds, std::int32_t timerId) = 0;
};

class cTimer : public QObject {
    Q_OBJECT
public:
    // `tickCount`: the system's millisecond tick count (32 bits, wrapping); tests hand in their own.
    using TickSource = std::function<std::uint32_t()>;
    explicit cTimer(TickSource tickCount = {}, QObject* parent = nullptr);
    // Ending the object stops its timer first, so no tick reaches an owner that has gone.
    ~cTimer() override;

    // Starts calling `owner` every `interval` ms unless a timer already runs (then false and nothing
    // changes). The owner is not kept alive by the timer: it stops or ends the timer before it ends.
    bool TmrStart(iTimer* owner, std::int32_t interval, std::int32_t timerId);
    // Stops the running timer; true also when none runs.
    bool TmrStop();

    bool running() const { return m_timer.isActive(); }
    // One tick as the platform's timer delivers it (tests call it directly).
    void tick();

private:
    QTimer m_timer;
    TickSource m_tickCount;
    iTimer* m_owner = nullptr;
    std::uint32_t m_startTick = 0;
    std::int32_t m_timerId = 0;
};

} // namespace ovalis
