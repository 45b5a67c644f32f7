// The record reader and the text decoder under every record file: fields of
// any kind, conversions, line reading. What must hold: only the program's own
// errors come out, reading always ends, and what was read writes back and
// reads again to the same values.
#include "fuzzing.h"

#include "platform/errors.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <cmath>

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    RecordWriter numbers;
    for (int i = 0; i < 20; ++i)
        numbers.number(i * 13 - 40);
    numbers.number(2.5).number(-0.125).number(1e300).endRecord();
    seeds.add(QStringLiteral("numbers"), numbers.bytes());

    RecordWriter mixed;
    mixed.text(QStringLiteral("Rain on a \"tin\" roof")).boolean(true).boolean(false).empty().number(7);
    mixed.endRecord()
        .text(QString())
        .text(QStringLiteral("Äpfel, Birnen, Ü"))
        .text(QStringLiteral("😀"))
        .endRecord();
    mixed.line(QStringLiteral("a plain line, with a comma"));
    seeds.add(QStringLiteral("mixed"), mixed.bytes());

    // As older files on users' disks hold records: Windows-1252 text, a bare
    // quote inside a string, LF line ends and blanks around fields.
    seeds.add(QStringLiteral("olderfile"),
              QByteArray("\"Caf\xe9 \"Night\" \" , 12 ,#TRUE#\n\"unterminated\n  3.5e2 ,, \"x\"\"y\"\r\n"));
}

namespace {

bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void convertEach(const RecordField& field) {
    (void)field.toString();
    // Only the program's own errors may come out of a conversion.
    try {
        (void)field.toDouble();
    } catch (const Error&) {
    }
    try {
        (void)field.toInt16();
    } catch (const Error&) {
    }
    try {
        (void)field.toInt32();
    } catch (const Error&) {
    }
    try {
        (void)field.toBool();
    } catch (const Error&) {
    }
}

} // namespace

void fuzzOne(const QByteArray& data) {
    const QString text = decodeText(data);
    // What was decoded is kept: encoding it and decoding again gives it
    // back. (A text starting with U+FEFF loses it, as a byte-order mark.)
    if (!text.startsWith(QChar(0xFEFF))) FUZZ_CHECK(decodeText(encodeText(text)) == text);
    // A file's name made text gives back its very bytes; a record's fields, their bytes kept, read as the
    // fallback reads them.
    FUZZ_CHECK(fileNameBytes(fileNameText(data)) == data);
    FUZZ_CHECK(shownName(decodeTextKeepingBytes(data)) == text);

    RecordReader reader = RecordReader::fromBytes(data);
    QList<RecordField> fields;
    while (!reader.atEnd()) {
        fields.append(reader.next());
        // Every field takes at least one character.
        FUZZ_CHECK(fields.size() <= text.size() + 1, QStringLiteral("%1 fields").arg(fields.size()));
    }
    try {
        (void)reader.next();
        fail(__FILE__, __LINE__, "reading past the end is an error");
    } catch (const Error& e) {
        FUZZ_CHECK(e.code() == ErrorCode::InputPastEnd);
    }

    // Everything read writes back and reads again the same.
    RecordWriter again;
    for (const RecordField& field : fields) {
        convertEach(field);
        switch (field.kind()) {
        case RecordField::Kind::Empty:
            again.empty();
            break;
        case RecordField::Kind::Boolean:
            again.boolean(field.toBool());
            break;
        case RecordField::Kind::Quoted:
            again.text(field.raw());
            break;
        case RecordField::Kind::Plain:
            try {
                again.number(field.toDouble());
            } catch (const Error&) {
                again.text(field.raw());
            }
            break;
        }
    }
    again.endRecord();
    RecordReader back = RecordReader::fromBytes(again.bytes());
    const QList<RecordField> read = back.read(int(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const RecordField& was = fields[i];
        const RecordField& now = read[i];
        const QString where =
            QStringLiteral("field %1: \"%2\" read back as \"%3\"").arg(i).arg(was.raw(), now.raw());
        if (was.kind() == RecordField::Kind::Plain && now.kind() == RecordField::Kind::Plain)
            FUZZ_CHECK(sameNumber(was.toDouble(), now.toDouble()), where);
        else if (was.kind() == RecordField::Kind::Plain)
            FUZZ_CHECK(now.kind() == RecordField::Kind::Quoted && now.raw() == was.raw(), where);
        else
            FUZZ_CHECK(now.kind() == was.kind() && now.raw() == was.raw(), where);
    }

    // Line by line, blanks kept: every line ends the reading sooner or later.
    RecordReader lines = RecordReader::fromBytes(data);
    qsizetype count = 0;
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        FUZZ_CHECK(!line.contains(u'\n'));
        FUZZ_CHECK(++count <= text.size());
    }
}

} // namespace ovalis::fuzz
