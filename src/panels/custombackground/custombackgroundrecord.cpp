/*
 * Converts the custom background page's record between one line of fields and a struct. Reading
 * takes all the fields first, then checks the numbers into a local struct, so an error leaves the
 * caller with no half-filled record. Writing puts the same groups out in the same order, since a
 * field is known only by its position.
 */
#include "panels/custombackground/custombackgroundrecord.h"

#include "platform/errors.h"

#include <cmath>

namespace ovalis {

namespace {

Error damaged(int field) {
    return Error(ErrorCode::InvalidPropertyValue,
                 QStringLiteral("Field %1 of the record is damaged.").arg(field));
}

} // namespace

CustomBackgroundRecord CustomBackgroundRecord::read(RecordReader& reader) {
    const QList<RecordField> fields = reader.read(kFields);
    CustomBackgroundRecord r;
    // One index runs through all five loops: 58 + 36 + 34 + 17 + 17 = 162 fields.
    int n = 0;
    for (double& value : r.sliders) {
        value = fields[n++].toDouble();
        // n has already moved on, so it is the field's number counted from 1: fields[0] is
        // reported as field 1.
        if (!std::isfinite(value)) throw damaged(n);
    }
    for (qint16& state : r.states) {
        state = fields[n++].toInt16();
        if (state < 0 || state > 2) throw damaged(n);
    }
    for (qint16& spinner : r.spinners) {
        spinner = fields[n++].toInt16();
        if (spinner < 0) throw damaged(n);
    }
    for (QString& path : r.paths)
        path = fields[n++].toPath();
    for (QString& name : r.names)
        name = fields[n++].toString();
    return r;
}

CustomBackgroundRecord CustomBackgroundRecord::load(const QString& path) {
    RecordReader reader = RecordReader::open(path);
    return read(reader);
}

RecordWriter CustomBackgroundRecord::write() const {
    RecordWriter w;
    // The cast drops any fraction: 127.9 is written as 127.
    for (double value : sliders)
        w.number(qint64(value));
    for (qint16 state : states)
        w.number(int(state));
    for (qint16 spinner : spinners)
        w.number(int(spinner));
    for (const QString& path : paths)
        w.text(path);
    for (const QString& name : names)
        w.text(name);
    w.endRecord();
    return w;
}

} // namespace ovalis
