/*
 * Converts the scheduler's and alarm's records between bytes and structs of optional fields.
 * Reading goes through fieldsOf, which collects the raw fields, then a builder picks each one by
 * its position, counted from 1, and sets intact last. Writing has no positions: bytes() puts the
 * fields one after another, so its order has to match the numbers in the builder. A field added or
 * moved must change in the builder, in bytes() and in kFields together.
 */
#include "scheduler/schedulerfiles.h"

#include "app/statefiles.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/records.h"

#include <QList>

namespace ovalis {

namespace {

// As many fields as the record holds, up to `count`; what was read before a
// damaged stretch stands.
QList<RecordField> fieldsOf(RecordReader reader, int count) {
    QList<RecordField> fields;
    // An Error ends the loop but not the read. If field 20 of a schedule is damaged, the list
    // holds 19 fields: the enabled flags, the names and the first three times are set, the rest
    // stays unset and intact becomes false.
    try {
        while (fields.size() < count && !reader.atEnd())
            fields.append(reader.next());
    } catch (const Error&) {
    }
    return fields;
}

template <class T> bool has(const std::optional<T>& value) {
    return value.has_value();
}
// One unset element makes the whole array count as missing.
template <class T, std::size_t N> bool has(const std::array<std::optional<T>, N>& values) {
    for (const std::optional<T>& v : values)
        if (!v) return false;
    return true;
}

// The overloads are chosen by the target's type, so a struct member's declaration decides how its
// field is converted. Changing that type changes the reading and, through put, the writing.
void take(const QList<RecordField>& f, int n, std::optional<QString>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toString(); });
}
void take(const QList<RecordField>& f, int n, std::optional<qint16>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toInt16(); });
}
void take(const QList<RecordField>& f, int n, std::optional<qint32>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toInt32(); });
}
void take(const QList<RecordField>& f, int n, std::optional<bool>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toBool(); });
}
// Eight fields from `first` on, one per row.
template <class T> void takeRows(const QList<RecordField>& f, int first, ScheduleRows::PerRow<T>& into) {
    // With first 9, row 0 takes field 9 and row 7 takes field 16.
    for (int row = 0; row < ScheduleRows::kRows; ++row)
        take(f, first + row, into[std::size_t(row)]);
}

// An unset value is still written, here as empty text and below as 0 or false. Leaving it out
// would shift every later field down by one. A gap is therefore lost on saving: an unset number
// comes back as 0.
void put(RecordWriter& w, const std::optional<QString>& value) {
    w.text(value.value_or(QString()));
}
void put(RecordWriter& w, const std::optional<qint16>& value) {
    w.number(int(value.value_or(0)));
}
void put(RecordWriter& w, const std::optional<qint32>& value) {
    w.number(int(value.value_or(0)));
}
void put(RecordWriter& w, const std::optional<bool>& value) {
    w.boolean(value.value_or(false));
}
template <class T> void putRows(RecordWriter& w, const ScheduleRows::PerRow<T>& values) {
    for (const std::optional<T>& v : values)
        put(w, v);
}

bool rowsIntact(const ScheduleRows& r) {
    return has(r.enabled) && has(r.names) && has(r.times) && has(r.scenarios);
}

ScheduleFile scheduleFrom(RecordReader reader) {
    const QList<RecordField> f = fieldsOf(std::move(reader), ScheduleFile::kFields);
    ScheduleFile s;
    takeRows(f, 1, s.rows.enabled);
    takeRows(f, 9, s.rows.names);
    takeRows(f, 17, s.rows.times);
    takeRows(f, 25, s.rows.scenarios);
    s.intact = rowsIntact(s.rows);
    return s;
}

// The first 24 fields match a saved schedule, but 25 to 40 hold the two option groups here, so the
// scenarios start at 41 instead of 25. The two kinds of record can't be read by each other's
// builder.
TimerSettingsFile timerSettingsFrom(RecordReader reader) {
    const QList<RecordField> f = fieldsOf(std::move(reader), TimerSettingsFile::kFields);
    TimerSettingsFile s;
    takeRows(f, 1, s.rows.enabled);
    takeRows(f, 9, s.rows.names);
    takeRows(f, 17, s.rows.times);
    takeRows(f, 25, s.firstOptions);
    takeRows(f, 33, s.secondOptions);
    takeRows(f, 41, s.rows.scenarios);
    // Fields 49, 50 and 51 go to modes 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        take(f, 49 + i, s.modes[std::size_t(i)]);
    take(f, 52, s.intervalItem);
    take(f, 53, s.randomOrder);
    s.intact = rowsIntact(s.rows) && has(s.firstOptions) && has(s.secondOptions) && has(s.modes) &&
               has(s.intervalItem) && has(s.randomOrder);
    return s;
}

AlarmFile alarmFrom(RecordReader reader) {
    const QList<RecordField> f = fieldsOf(std::move(reader), AlarmFile::kFields);
    AlarmFile a;
    take(f, 1, a.durationItem);
    take(f, 2, a.repeat);
    take(f, 3, a.fadeIn);
    take(f, 4, a.volume);
    take(f, 5, a.closeProgram);
    take(f, 6, a.shutDown);
    // The alarm's sound file, its bytes kept (RecordField::toPath).
    takeField(f, 7, a.sound, [](const RecordField& field) { return field.toPath(); });
    take(f, 8, a.hour);
    take(f, 9, a.minute);
    a.intact = has(a.durationItem) && has(a.repeat) && has(a.fadeIn) && has(a.volume) &&
               has(a.closeProgram) && has(a.shutDown) && has(a.sound) && has(a.hour) && has(a.minute);
    return a;
}

} // namespace

ScheduleFile ScheduleFile::parse(const QByteArray& bytes) {
    return scheduleFrom(RecordReader::fromBytes(bytes));
}

// The reader is opened before fieldsOf enters its try block, so an Error from opening reaches the
// caller, while damage met during reading only shortens the field list.
ScheduleFile ScheduleFile::read(const QString& path) {
    return scheduleFrom(RecordReader::open(path));
}

// Field order is the one scheduleFrom expects; intact is not stored, as it is worked out again on
// each read.
QByteArray ScheduleFile::bytes() const {
    RecordWriter w;
    putRows(w, rows.enabled);
    putRows(w, rows.names);
    putRows(w, rows.times);
    putRows(w, rows.scenarios);
    w.endRecord();
    return w.bytes();
}

void ScheduleFile::write(const QString& path) const {
    saveFile(path, bytes());
}

TimerSettingsFile TimerSettingsFile::parse(const QByteArray& bytes) {
    return timerSettingsFrom(RecordReader::fromBytes(bytes));
}

TimerSettingsFile TimerSettingsFile::read(const QString& path) {
    return timerSettingsFrom(RecordReader::open(path));
}

QByteArray TimerSettingsFile::bytes() const {
    RecordWriter w;
    putRows(w, rows.enabled);
    putRows(w, rows.names);
    putRows(w, rows.times);
    putRows(w, firstOptions);
    putRows(w, secondOptions);
    // Scenarios follow both option groups, which puts them at 41 to 48.
    putRows(w, rows.scenarios);
    for (const std::optional<bool>& mode : modes)
        put(w, mode);
    put(w, intervalItem);
    put(w, randomOrder);
    w.endRecord();
    return w.bytes();
}

void TimerSettingsFile::write(const QString& path) const {
    saveFile(path, bytes());
}

AlarmFile AlarmFile::parse(const QByteArray& bytes) {
    return alarmFrom(RecordReader::fromBytes(bytes));
}

AlarmFile AlarmFile::read(const QString& path) {
    return alarmFrom(RecordReader::open(path));
}

// The order follows alarmFrom's numbers 1 to 9.
QByteArray AlarmFile::bytes() const {
    RecordWriter w;
    put(w, durationItem);
    put(w, repeat);
    put(w, fadeIn);
    put(w, volume);
    put(w, closeProgram);
    put(w, shutDown);
    put(w, sound);
    put(w, hour);
    put(w, minute);
    w.endRecord();
    return w.bytes();
}

void AlarmFile::write(const QString& path) const {
    saveFile(path, bytes());
}

} // namespace ovalis
