/*
 * Stores colour schemes as single records and reads them back. Two tables map field positions to
 * role numbers, and reading and writing both go through them, so the two directions agree on the
 * order. The scheme and part readers fill a local record and throw at the first bad field, so a
 * caller gets a whole scheme or none. The state reader takes its fields one by one and leaves out
 * those that fail.
 */
#include "appearance/schemefiles.h"

#include "app/statefiles.h"
#include "platform/errors.h"
#include "platform/records.h"

namespace ovalis {

namespace {

// The roles of the quoted fields 1 to 4 and 10 to 16 (0: not a role field).
constexpr std::array<int, 17> kRoleOfField = {0, 14, 15, 11, 8, 0, 0, 0, 0, 0, 5, 6, 10, 12, 13, 7, 9};
// The LCD roles of fields 6 to 9.
constexpr std::array<int, 4> kLcdRoles = {1, 2, 4, 3};

constexpr int kSchemeFields = 16;
constexpr int kPartFields = 19;

[[noreturn]] void unreadable(const QString& why) {
    throw Error(ErrorCode::TypeMismatch, why);
}

qint16 presetOf(const RecordField& field) {
    const qint16 preset = field.toInt16();
    if (preset < 0 || preset > SchemeRecord::kCustomPreset)
        unreadable(QStringLiteral("LCD preset out of range"));
    return preset;
}

// Fields 1 to 4 and 6 to 16 (field 5, the preset, is the caller's).
void takeColours(const QList<RecordField>& fields, SchemeRecord& scheme) {
    // Fields count from 1 and the list from 0: field 11 is read at index 10 and goes to role
    // kRoleOfField[11], which is 6.
    for (int field = 1; field <= kSchemeFields; ++field) {
        const int role = kRoleOfField[std::size_t(field)];
        if (role == 0) continue;
        const QString text = fields.at(field - 1).toString();
        if (!isColourText(text)) unreadable(QStringLiteral("colour %1 is not a number").arg(field));
        scheme.roles[std::size_t(role)] = text;
    }
    // The last two LCD fields are not in role order: field 8 (i = 2) fills lcd[4] and field 9
    // fills lcd[3].
    for (int i = 0; i < 4; ++i)
        scheme.lcd[std::size_t(kLcdRoles[std::size_t(i)])] = fields.at(6 + i - 1).toInt32();
}

void putColours(RecordWriter& w, const SchemeRecord& scheme) {
    for (int field = 1; field <= kSchemeFields; ++field) {
        if (field == 5) {
            w.number(int(scheme.preset));
        } else if (field >= 6 && field <= 9) {
            w.number(qint64(scheme.lcd[std::size_t(kLcdRoles[std::size_t(field - 6)])]));
        } else {
            // The role is never 0 here, because fields 5 to 9 took the branches above. The text
            // goes out as held; a role left empty would be refused by takeColours on the next
            // read.
            w.text(scheme.roles[std::size_t(kRoleOfField[std::size_t(field)])]);
        }
    }
}

QList<RecordField> readFields(const QString& path, int count) {
    return RecordReader::open(path).read(count);
}

} // namespace

bool isColourText(const QString& text) {
    bool ok = false;
    // 64 bits are needed because a system colour such as 0x8000000F is 2147483663, beyond a signed
    // 32-bit number.
    text.trimmed().toLongLong(&ok);
    return ok;
}

SchemeRecord readSchemeFile(const QString& path) {
    const QList<RecordField> fields = readFields(path, kSchemeFields);
    SchemeRecord scheme;
    takeColours(fields, scheme);
    scheme.preset = presetOf(fields.at(4));
    return scheme;
}

SchemePart readSchemePart(const QString& path) {
    const QList<RecordField> fields = readFields(path, kPartFields);
    SchemePart part;
    takeColours(fields, part.scheme);
    part.name = fields.at(17).toString();
    // The preset counts from field 19, not from its copy in field 5, so if the two differ the last
    // one wins.
    part.scheme.preset = presetOf(fields.at(18));
    return part;
}

void writeSchemeFile(const QString& path, const SchemeRecord& scheme) {
    RecordWriter w;
    putColours(w, scheme);
    w.endRecord().save(path);
}

void writeSchemePart(const QString& path, const SchemePart& part) {
    RecordWriter w;
    putColours(w, part.scheme);
    w.text(part.scheme.roles[11]).text(part.name).number(int(part.scheme.preset)).endRecord().save(path);
}

ColorsState readColorsState(const QString& path) {
    const QList<RecordField> fields = readStateFields(path, 8);
    ColorsState s;
    // A converter that throws costs only its own field: that member stays unset and the following
    // ones are still read.
    takeField(fields, 1, s.preset, [](const RecordField& f) {
        const qint16 preset = f.toInt16();
        if (preset < 0 || preset > SchemeRecord::kCustomPreset)
            unreadable(QStringLiteral("LCD preset out of range"));
        return preset;
    });
    for (int i = 0; i < 4; ++i)
        takeField(fields, 2 + i, s.lcd[std::size_t(kLcdRoles[std::size_t(i)])],
                  [](const RecordField& f) { return f.toInt32(); });
    const auto colour = [](const RecordField& f) {
        const QString text = f.toString();
        if (!isColourText(text)) unreadable(QStringLiteral("colour is not a number"));
        return text;
    };
    takeField(fields, 6, s.role9, colour);
    takeField(fields, 7, s.role11, colour);
    takeField(fields, 8, s.name, [](const RecordField& f) { return f.toString(); });
    return s;
}

void writeColorsState(const QString& path, const SchemeRecord& scheme, const QString& name) {
    RecordWriter w;
    w.number(int(scheme.preset));
    // Same order as the loop in readColorsState: roles 1, 2, 4, 3.
    for (int role : kLcdRoles)
        w.number(qint64(scheme.lcd[std::size_t(role)]));
    w.text(scheme.roles[9]).text(scheme.roles[11]).text(name).endRecord().save(path);
}

} // namespace ovalis
