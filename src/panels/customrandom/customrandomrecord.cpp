/*
 * Converts the record to and from its line of text; fields have no names, so read and write must
 * keep the same order.
 */
#include "panels/customrandom/customrandomrecord.h"

#include "platform/errors.h"

namespace ovalis {

CustomRandomRecord CustomRandomRecord::read(RecordReader& reader) {
    const QList<RecordField> fields = reader.read(kFields);
    CustomRandomRecord r;
    int n = 0;
    for (qint32& value : r.sliders) {
        const RecordField& field = fields[n++];
        // n is already the field number here: index 19 gives n = 20, so the master slider stays 0
        // and its text is never converted.
        if (n == kMasterField) continue;
        value = field.toInt32();
    }
    // Field 61 is never used: any value will do.
    ++n;
    for (QString& path : r.paths)
        path = fields[n++].toPath();
    for (QString& caption : r.captions)
        caption = fields[n++].toString();
    return r;
}

CustomRandomRecord CustomRandomRecord::load(const QString& path) {
    RecordReader reader = RecordReader::open(path);
    return read(reader);
}

RecordWriter CustomRandomRecord::write() const {
    RecordWriter w;
    for (qint32 value : sliders)
        w.number(int(value));
    // Needed although read skips it: without it the first path would land in field 61 and be lost.
    w.boolean(flag);
    for (const QString& path : paths)
        w.text(path);
    for (const QString& caption : captions)
        w.text(caption);
    w.endRecord();
    return w;
}

} // namespace ovalis
