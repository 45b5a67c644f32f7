// The scheduler's and the alarm's records: saved schedules (.sch),
// Timersettings.tmp and alarm.tmp. Any bytes parse; every value read is
// written back and read again unchanged, and a record that was whole stays
// whole.
#include "fuzzing.h"

#include "scheduler/schedulerfiles.h"

namespace ovalis::fuzz {

namespace {

// The check runs one way: a value missing from the first read passes whatever the second read
// gives, while a value that was there must come back equal. With 5 read first, a second read of 5
// passes, and 6 or an empty optional fails.
template <class T> bool kept(const std::optional<T>& read, const std::optional<T>& again) {
    return !read || read == again;
}
// Compares slot by slot, so a value that comes back in a neighbouring slot fails even though it is
// still in the array. Empty slots of the first read are skipped by the overload for single values.
template <class T, std::size_t N>
bool kept(const std::array<std::optional<T>, N>& read, const std::array<std::optional<T>, N>& again) {
    for (std::size_t i = 0; i < N; ++i)
        if (!kept(read[i], again[i])) return false;
    return true;
}
bool kept(const ScheduleRows& read, const ScheduleRows& again) {
    return kept(read.enabled, again.enabled) && kept(read.names, again.names) &&
           kept(read.times, again.times) && kept(read.scenarios, again.scenarios);
}

ScheduleRows sampleRows() {
    ScheduleRows rows;
    for (int i = 0; i < ScheduleRows::kRows; ++i) {
        // Alternates 0 and 1 by row, so the seed holds both states.
        rows.enabled[std::size_t(i)] = qint16(i % 2);
        // The quotes here and the comma in the scenario text put characters into the seed that a
        // quoted, comma-separated record has to carry through unharmed.
        rows.names[std::size_t(i)] = QStringLiteral("Row \"%1\"").arg(i);
        rows.times[std::size_t(i)] = QStringLiteral("%1:30").arg(8 + i);
        rows.scenarios[std::size_t(i)] = QStringLiteral("Night, %1").arg(i);
    }
    return rows;
}

} // namespace

void writeSeeds(Seeds& seeds) {
    ScheduleFile schedule;
    schedule.rows = sampleRows();
    seeds.add(QStringLiteral("schedule.sch"), schedule.bytes());

    TimerSettingsFile timers;
    timers.rows = sampleRows();
    // One index fills both option arrays, so secondOptions must be at least as long as
    // firstOptions. The different steps keep the two apart: index 2 is false in the first and true
    // in the second.
    for (std::size_t i = 0; i < timers.firstOptions.size(); ++i) {
        timers.firstOptions[i] = i % 3 == 0;
        timers.secondOptions[i] = i % 2 == 0;
    }
    timers.modes = {false, true, false};
    timers.intervalItem = 3;
    timers.randomOrder = 1;
    seeds.add(QStringLiteral("Timersettings.tmp"), timers.bytes());

    AlarmFile alarm;
    alarm.durationItem = 2;
    alarm.repeat = 1;
    alarm.fadeIn = 0;
    alarm.volume = 180;
    alarm.closeProgram = 0;
    alarm.shutDown = 0;
    alarm.sound = QStringLiteral("config/alarms/default.wav");
    alarm.hour = QStringLiteral("07");
    alarm.minute = QStringLiteral("15");
    seeds.add(QStringLiteral("alarm.tmp"), alarm.bytes());
}

void fuzzOne(const QByteArray& data) {
    // No try surrounds the parsing, so an error thrown for odd bytes would leave this function
    // instead of being accepted.
    const ScheduleFile schedule = ScheduleFile::parse(data);
    const ScheduleFile scheduleAgain = ScheduleFile::parse(schedule.bytes());
    FUZZ_CHECK(kept(schedule.rows, scheduleAgain.rows));
    // An implication only: a damaged record may come back intact once it has been written out, but
    // an intact one must not come back damaged.
    FUZZ_CHECK(!schedule.intact || scheduleAgain.intact);
    // Stricter than kept: after one write and read, another round must give equal rows, with gaps
    // compared too.
    FUZZ_CHECK(ScheduleFile::parse(scheduleAgain.bytes()).rows == scheduleAgain.rows);

    const TimerSettingsFile timers = TimerSettingsFile::parse(data);
    const TimerSettingsFile timersAgain = TimerSettingsFile::parse(timers.bytes());
    FUZZ_CHECK(kept(timers.rows, timersAgain.rows));
    FUZZ_CHECK(kept(timers.firstOptions, timersAgain.firstOptions));
    FUZZ_CHECK(kept(timers.secondOptions, timersAgain.secondOptions));
    FUZZ_CHECK(kept(timers.modes, timersAgain.modes));
    FUZZ_CHECK(kept(timers.intervalItem, timersAgain.intervalItem));
    FUZZ_CHECK(kept(timers.randomOrder, timersAgain.randomOrder));
    FUZZ_CHECK(!timers.intact || timersAgain.intact);

    const AlarmFile alarm = AlarmFile::parse(data);
    const AlarmFile alarmAgain = AlarmFile::parse(alarm.bytes());
    FUZZ_CHECK(kept(alarm.durationItem, alarmAgain.durationItem));
    FUZZ_CHECK(kept(alarm.repeat, alarmAgain.repeat));
    FUZZ_CHECK(kept(alarm.fadeIn, alarmAgain.fadeIn));
    FUZZ_CHECK(kept(alarm.volume, alarmAgain.volume));
    FUZZ_CHECK(kept(alarm.closeProgram, alarmAgain.closeProgram));
    FUZZ_CHECK(kept(alarm.shutDown, alarmAgain.shutDown));
    FUZZ_CHECK(kept(alarm.sound, alarmAgain.sound));
    FUZZ_CHECK(kept(alarm.hour, alarmAgain.hour));
    FUZZ_CHECK(kept(alarm.minute, alarmAgain.minute));
    FUZZ_CHECK(!alarm.intact || alarmAgain.intact);
    // Compares the alarm as a whole after a further round, where the checks above go value by
    // value and pass over missing ones.
    FUZZ_CHECK(AlarmFile::parse(alarmAgain.bytes()) == alarmAgain);
}

} // namespace ovalis::fuzz
