#pragma once
// Time of day and the tick count, behind one interface so tests can set them.
#include <QDateTime>
#include <QtGlobal>

namespace ovalis {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time (Now; Time and Date are parts of it).
    virtual QDateTime now() const = 0;
    // Milliseconds since an arbitrary fixed moment, wrapping at 2^32 like the
    // system's tick count.
    virtual quint32 tickCount() const = 0;

    QTime time() const { return now().time(); }
    // Seconds since midnight, with fractions (Timer).
    double timer() const { return now().time().msecsSinceStartOfDay() / 1000.0; }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    quint32 tickCount() const override;
};

} // namespace ovalis
