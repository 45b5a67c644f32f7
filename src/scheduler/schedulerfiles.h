#pragma once
// The scheduler's and the alarm's stored records: Timersettings.tmp (the
// scheduler's state at exit), the saved schedules (.sch) and alarm.tmp. Each
// holds one record; the structs give its fields in file order.
//
// Reading never fails and never invents a value: a field the record lacks or
// cannot convert stays unset, and the window leaves that control as it is, so
// a damaged file changes only what can be read of it. `intact` tells whether
// every field was there and converted.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace ovalis {

// The eight time-of-day rows as a schedule keeps them.
struct ScheduleRows {
    static constexpr int kRows = 8;
    template <class T> using PerRow = std::array<std::optional<T>, kRows>;
    PerRow<qint16> enabled;    // the rows' enable check boxes
    PerRow<QString> names;     // the name boxes (shown only)
    PerRow<QString> times;     // the time boxes
    PerRow<QString> scenarios; // the scenarios the rows load
    bool operator==(const ScheduleRows&) const = default;
};

// A saved schedule (.sch): 1-8 enabled, 9-16 names, 17-24 times, 25-32
// scenarios.
struct ScheduleFile {
    static constexpr int kFields = 32;
    ScheduleRows rows;
    bool intact = false;

    static ScheduleFile parse(const QByteArray& bytes);
    // Throws Error when the file cannot be read.
    static ScheduleFile read(const QString& path);
    QByteArray bytes() const;
    // Throws Error when the file cannot be written; the old one then stays.
    void write(const QString& path) const;
};

// Timersettings.tmp: 1-8 enabled, 9-16 names, 17-24 times, 25-32 the rows'
// first options, 33-40 their second options, 41-48 scenarios, 49-51 the
// three modes (off, time of day, interval), 52 the chosen interval item
// (-1 none), 53 random order.
struct TimerSettingsFile {
    static constexpr int kFields = 53;
    ScheduleRows rows;
    ScheduleRows::PerRow<bool> firstOptions;
    ScheduleRows::PerRow<bool> secondOptions;
    std::array<std::optional<bool>, 3> modes;
    std::optional<qint16> intervalItem;
    std::optional<qint16> randomOrder;
    bool intact = false;

    static TimerSettingsFile parse(const QByteArray& bytes);
    static TimerSettingsFile read(const QString& path);
    QByteArray bytes() const;
    void write(const QString& path) const;
};

// alarm.tmp: 1 the chosen duration item (-1 none), 2 repeat, 3 fade in, 4 the
// volume, 5 close the program, 6 shut down, 7 the sound's path, 8 the hour,
// 9 the minute.
struct AlarmFile {
    static constexpr int kFields = 9;
    std::optional<qint16> durationItem;
    std::optional<qint16> repeat;
    std::optional<qint16> fadeIn;
    std::optional<qint32> volume;
    std::optional<qint16> closeProgram;
    std::optional<qint16> shutDown;
    std::optional<QString> sound;
    std::optional<QString> hour;
    std::optional<QString> minute;
    bool intact = false;

    static AlarmFile parse(const QByteArray& bytes);
    static AlarmFile read(const QString& path);
    QByteArray bytes() const;
    void write(const QString& path) const;
    bool operator==(const AlarmFile&) const = default;
};

} // namespace ovalis
