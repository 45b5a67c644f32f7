/*
 * Turns comma-separated text records into typed fields and back. The reader decodes the bytes into
 * one string and walks a single position forward through it; a comma and a line end both finish a
 * field, so callers must ask for fields in the order they were written. A field keeps its text and
 * kind, and a wrong type is noticed only when a conversion is asked for. The writer builds its
 * text in memory, putting commas between fields until the record is ended. Opening a file first
 * consults the current thread's chain of read-ahead objects, then the disk.
 */
#include "platform/records.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/textcodec.h"

#include <QLocale>

#include <cmath>
#include <utility>

namespace ovalis {

namespace {

// next() stores these exact spellings whatever the case in the file, so the conversions can
// compare with a plain ==.
const QString kTrue = QStringLiteral("#TRUE#");
const QString kFalse = QStringLiteral("#FALSE#");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

Error typeMismatch(const QString& text) {
    return Error(ErrorCode::TypeMismatch, QStringLiteral("Type mismatch: \"%1\"").arg(text));
}

// A number as the program writes them. "nan" and "inf" are not among them:
// a file holding them is damaged, and taking them would move a slider to
// nowhere or to its end without a word.
bool parseNumber(const QString& text, double& out) {
    bool ok = false;
    // The C locale keeps the decimal point a dot on every desktop. `out` is written even on
    // failure, so check the result first.
    out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(out);
}

} // namespace

QString RecordField::toString() const {
    if (m_kind == Kind::Boolean) return m_text == kTrue ? QStringLiteral("True") : QStringLiteral("False");
    return holdsKeptBytes(m_text) ? shownName(m_text) : m_text;
}

// Unlike toString, this leaves kept bytes as they are, so the text can still name its file.
QString RecordField::toPath() const {
    if (m_kind == Kind::Boolean) return toString();
    return m_text;
}

// True counts as -1, and blank text as 0 even when quoted. The words True and False are accepted
// by toBool but throw a type mismatch here.
double RecordField::toDouble() const {
    switch (m_kind) {
    case Kind::Empty:
        return 0;
    case Kind::Boolean:
        return m_text == kTrue ? -1 : 0;
    case Kind::Plain:
    case Kind::Quoted:
        break;
    }
    double value = 0;
    if (m_text.trimmed().isEmpty()) return 0;
    if (!parseNumber(m_text, value)) throw typeMismatch(toString());
    return value;
}

qint16 RecordField::toInt16() const {
    // The qualifier is needed: a bare toInt16 would find this member, which takes no argument.
    return ovalis::toInt16(toDouble());
}
qint32 RecordField::toInt32() const {
    return ovalis::toInt32(toDouble());
}

bool RecordField::toBool() const {
    switch (m_kind) {
    case Kind::Empty:
        return false;
    case Kind::Boolean:
        return m_text == kTrue;
    case Kind::Plain:
    case Kind::Quoted:
        break;
    }
    // Words are tried before numbers: "true" gives true, "0.5" and "-1" give true, "0" and blank
    // text give false, "abc" throws.
    const QString t = m_text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0) return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
    double value = 0;
    if (!parseNumber(t, value)) throw typeMismatch(toString());
    return value != 0;
}

RecordReader RecordReader::fromBytes(const QByteArray& bytes) {
    return RecordReader(decodeTextKeepingBytes(bytes));
}

RecordReader RecordReader::open(const QString& path) {
    if (const RecordFileRead* read = RecordFilesReadAhead::find(path)) {
        // A failure met while reading ahead surfaces here, where the caller expects errors from
        // opening.
        if (read->failed) throw *read->failed;
        return fromBytes(read->bytes);
    }
    return fromBytes(readFile(path, kMaxFileBytes));
}

namespace {
// Per thread: only the thread that read ahead parses what it read, and a
// pool thread reading a record of the same name meanwhile reads its disk.
thread_local RecordFilesReadAhead* tRecordsReadAhead = nullptr;
} // namespace

// Each object puts itself at the head of its thread's chain and remembers the previous head, so
// they must be destroyed on the same thread in reverse order.
RecordFilesReadAhead::RecordFilesReadAhead() : m_outer(std::exchange(tRecordsReadAhead, this)) {}

RecordFilesReadAhead::~RecordFilesReadAhead() {
    tRecordsReadAhead = m_outer;
}

const RecordFileRead* RecordFilesReadAhead::find(const QString& path) {
    // The innermost object wins. The pointer returned leads into its map, so it must not outlive
    // that object.
    for (const RecordFilesReadAhead* at = tRecordsReadAhead; at; at = at->m_outer)
        if (const auto it = at->m_files.constFind(path); it != at->m_files.cend()) return &*it;
    return nullptr;
}

bool RecordReader::atLineEnd() const {
    return m_pos < m_text.size() && (m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n');
}

void RecordReader::skipLineEnd() {
    // CR LF, a lone CR and a lone LF each count as one line end.
    if (m_pos < m_text.size() && m_text[m_pos] == u'\r') ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == u'\n') ++m_pos;
}

void RecordReader::skipBlanks() {
    while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
        ++m_pos;
}

// After a field: drop blanks, then its comma or its line end.
void RecordReader::finishField() {
    // Just one separator is taken, so "1,,2" yields 1, an empty field and 2.
    skipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == u',') {
        ++m_pos;
    } else {
        skipLineEnd();
    }
}

QString RecordReader::readQuoted() {
    ++m_pos; // opening quote
    QString value;
    // Line breaks inside the quotes belong to the string (a note of several
    // lines is written that way), so the string runs to its closing quote.
    while (m_pos < m_text.size()) {
        const QChar c = m_text[m_pos++];
        if (c != u'"') {
            value.append(c);
            continue;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == u'"') { // doubled quote
            value.append(u'"');
            ++m_pos;
            continue;
        }
        // A quote closes the string only if a comma, a line end or the end of the text follows,
        // blanks aside. In "say "hi" now",5 the quotes around hi are followed by letters, so they
        // stay in the value; the one before the comma closes it.
        qsizetype after = m_pos;
        while (after < m_text.size() && isBlank(m_text[after]))
            ++after;
        if (after >= m_text.size() || m_text[after] == u',' || m_text[after] == u'\r' ||
            m_text[after] == u'\n')
            return value;   // the closing quote
        value.append(u'"'); // a bare quote inside the string
    }
    return value; // unterminated: the end of the text closes it
}

RecordField RecordReader::next() {
    if (atEnd()) throw Error(ErrorCode::InputPastEnd, QStringLiteral("Input past end of file"));
    skipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        QString value = readQuoted();
        finishField();
        return RecordField(RecordField::Kind::Quoted, std::move(value));
    }
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != u',' && !atLineEnd())
        ++m_pos;
    const QString value = m_text.mid(start, m_pos - start).trimmed();
    finishField();
    if (value.isEmpty()) return RecordField();
    // Only unquoted text gets here; a quoted "#TRUE#" stays a string.
    if (value.compare(kTrue, Qt::CaseInsensitive) == 0) return RecordField(RecordField::Kind::Boolean, kTrue);
    if (value.compare(kFalse, Qt::CaseInsensitive) == 0)
        return RecordField(RecordField::Kind::Boolean, kFalse);
    return RecordField(RecordField::Kind::Plain, value);
}

// Counts fields, not lines, so it runs on across line ends.
QList<RecordField> RecordReader::read(int count) {
    QList<RecordField> fields;
    fields.reserve(count);
    for (int i = 0; i < count; ++i)
        fields.append(next());
    return fields;
}

// Takes the rest of the current line raw, commas and quotes included; an empty line gives "" and
// is consumed.
QString RecordReader::readPathLine() {
    if (atEnd()) throw Error(ErrorCode::InputPastEnd, QStringLiteral("Input past end of file"));
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && !atLineEnd())
        ++m_pos;
    QString line = m_text.mid(start, m_pos - start);
    skipLineEnd();
    return line;
}

QString RecordReader::readLine() {
    QString line = readPathLine();
    return holdsKeptBytes(line) ? shownName(line) : line;
}

void RecordWriter::separate() {
    if (m_inRecord) m_out.append(u',');
    m_inRecord = true;
}

RecordWriter& RecordWriter::text(const QString& value) {
    separate();
    QString quoted = value;
    // Doubling is undone by readQuoted: a "b" is written as "a ""b""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    m_out.append(u'"').append(quoted).append(u'"');
    return *this;
}

RecordWriter& RecordWriter::number(qint64 value) {
    separate();
    m_out.append(QString::number(value));
    return *this;
}

RecordWriter& RecordWriter::number(double value) {
    separate();
    // Shortest form that reads back as the same double; a decimal comma would split the field in
    // two.
    m_out.append(QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
    return *this;
}

RecordWriter& RecordWriter::boolean(bool value) {
    separate();
    m_out.append(value ? kTrue : kFalse);
    return *this;
}

RecordWriter& RecordWriter::empty() {
    separate();
    return *this;
}

RecordWriter& RecordWriter::endRecord() {
    // With no field before it, this writes a blank line, which next() reads as one empty field.
    m_out.append(QStringLiteral("\r\n"));
    m_inRecord = false;
    return *this;
}

RecordWriter& RecordWriter::line(const QString& value) {
    // Ends an open record first, so the line starts on its own. The value is written unquoted, for
    // readLine or readPathLine.
    if (m_inRecord) endRecord();
    m_out.append(value).append(QStringLiteral("\r\n"));
    return *this;
}

QByteArray RecordWriter::bytes() const {
    return encodeText(m_out);
}

void RecordWriter::save(const QString& path) const {
    saveFile(path, bytes());
}

} // namespace ovalis
