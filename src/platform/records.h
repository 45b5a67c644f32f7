#pragma once
// The record files of the program: a record per line, fields separated by
// commas, strings in double quotes, numbers plain, Booleans as #TRUE# and
// #FALSE#, an empty value as nothing between its commas, CR LF at the end.
// Records are written field by field and read back by position.
//
// Reading takes fields the way the records are laid out: CR LF or LF end a line, a line
// end also ends a field (so reading goes on into the next line when a record
// is asked for more fields than its line holds), blanks around fields are
// dropped, and asking for a field past the end of the file is an error
// (Error(InputPastEnd)) the caller handles. A quoted string runs to its
// closing quote, line breaks included: a text of several lines is stored with
// its line breaks inside the quotes.
//
// A double quote inside a string is written doubled and read back as one.
// Records already on users' disks may hold it bare, which splits the record; a
// bare quote that is not followed by a comma or the line end is therefore read
// as part of the string, which recovers such records.
#include "platform/errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ovalis {

class RecordField {
public:
    enum class Kind { Empty, Plain, Quoted, Boolean };

    RecordField() = default;
    RecordField(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind kind() const { return m_kind; }
    // The field as read: the text between the quotes, the plain text, or
    // "#TRUE#" / "#FALSE#"; a byte that is not UTF-8 kept (see toPath).
    const QString& raw() const { return m_text; }
    bool isEmpty() const { return m_kind == Kind::Empty; }

    // Conversions as a typed variable takes a field: a string takes any
    // field (a Boolean reads "True"/"False"); a number takes a finite numeric text,
    // an empty field (0) or a Boolean (-1/0), and throws Error(TypeMismatch)
    // otherwise; whole numbers round halves to even and throw Error(Overflow)
    // outside their range; a Boolean takes #TRUE#/#FALSE#, a number (non-zero
    // is true), the words True/False or an empty field (false).
    QString toString() const;
    // A string that names a file or folder: where the record holds bytes
    // that are not UTF-8, toString reads them in Windows-1252, and this keeps
    // them as the disk's bytes (fileNameText), so the path finds a file named
    // in Latin-1 and, written back, is the same bytes. The walk of such a path
    // still finds the file its Windows-1252 reading names.
    QString toPath() const;
    double toDouble() const;
    qint16 toInt16() const;
    qint32 toInt32() const;
    bool toBool() const;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
};

class RecordReader {
public:
    explicit RecordReader(QString text) : m_text(std::move(text)) {}
    // Decodes UTF-8 with the Windows-1252 fallback (each field's bytes kept
    // for RecordField::toPath).
    static RecordReader fromBytes(const QByteArray& bytes);
    // No record file of the program comes near this size; a larger file is
    // damaged and is refused before it is read.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Reads the whole file (resolved without regard to case); throws
    // Error(FileNotFound), Error(PathAccess), or Error(TypeMismatch) for a
    // file over kMaxFileBytes. A file a RecordFilesReadAhead of this thread
    // holds is taken from it instead.
    static RecordReader open(const QString& path);

    // True at the end of the text (EOF).
    bool atEnd() const { return m_pos >= m_text.size(); }

    RecordField next();
    // Exactly `count` fields, or Error(InputPastEnd) when the file ends first.
    QList<RecordField> read(int count);
    // The rest of the current line, blanks kept (Line Input).
    QString readLine();
    // The same, for a line that names a file: its bytes kept as toPath keeps them.
    QString readPathLine();

    QString readString() { return next().toString(); }
    QString readPath() { return next().toPath(); }
    double readDouble() { return next().toDouble(); }
    qint16 readInt16() { return next().toInt16(); }
    qint32 readInt32() { return next().toInt32(); }
    bool readBool() { return next().toBool(); }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    void skipBlanks();
    void finishField();
    QString readQuoted();

    QString m_text;
    qsizetype m_pos = 0;
};

// A record file as a read off the window's thread found it: its bytes, or
// the error RecordReader::open would have thrown.
struct RecordFileRead {
    QByteArray bytes;
    std::optional<Error> failed;
};

// Record files read already, off the window's thread, where a file on a
// share that stopped answering holds no window. While one of these lives,
// RecordReader::open on the thread that made it takes a file named here from
// it, as it was read (or throws the error its read met), and asks the disk
// nothing: the windows that read their records by path parse what was read
// for them, with the same checks and the same messages as from the disk.
class RecordFilesReadAhead {
public:
    RecordFilesReadAhead();
    ~RecordFilesReadAhead();
    RecordFilesReadAhead(const RecordFilesReadAhead&) = delete;
    RecordFilesReadAhead& operator=(const RecordFilesReadAhead&) = delete;

    // `path` as the reader will name it to RecordReader::open.
    void add(const QString& path, RecordFileRead read) { m_files.insert(path, std::move(read)); }

private:
    friend class RecordReader;
    // The innermost on this thread holding `path`, or null.
    static const RecordFileRead* find(const QString& path);

    QHash<QString, RecordFileRead> m_files;
    RecordFilesReadAhead* m_outer;
};

class RecordWriter {
public:
    // A path read with toPath is written back as the bytes it was read from.
    RecordWriter& text(const QString& value);
    RecordWriter& number(int value) { return number(qint64(value)); }
    RecordWriter& number(qint64 value);
    RecordWriter& number(double value);
    RecordWriter& boolean(bool value);
    RecordWriter& empty();
    // Ends the current record with CR LF.
    RecordWriter& endRecord();
    // A plain line, as it is, ended with CR LF (Print #).
    RecordWriter& line(const QString& value);

    const QString& text() const { return m_out; }
    QByteArray bytes() const;
    // Saves through saveFile: the old file is replaced only once this is
    // completely written; throws Error on failure.
    void save(const QString& path) const;

private:
    void separate();

    QString m_out;
    bool m_inRecord = false;
};

} // namespace ovalis
