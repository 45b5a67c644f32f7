#pragma once
// Text files are written as UTF-8. Files already on users' disks may be in
// the Windows-1252 code page, so reading takes UTF-8 where the bytes form
// UTF-8 and reads every other byte as Windows-1252.
//
// A file's name is the disk's bytes, which need not be UTF-8 (a folder named in Latin-1 on an old stick or
// share). Made into text for the program to hold, each byte that is not part of UTF-8 becomes a code point
// of its own that no UTF-8 text decodes to, U+DC80 + (byte - 0x80) (a lone low surrogate, as Python's
// "surrogateescape" keeps them), and goes back to the same byte wherever the text is made into bytes again:
// the name opened, the path stored. Where such a name is shown, the byte reads as the stored files read it,
// in Windows-1252.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ovalis {

QString decodeText(const QByteArray& bytes);
// UTF-8, with the bytes a file name kept as fileNameText kept them.
QByteArray encodeText(QStringView text);

// A file's name or path as text, every byte kept; and back.
QString fileNameText(QByteArrayView bytes);
QByteArray fileNameBytes(QStringView text);
// The same as decodeText, with every byte kept as fileNameText keeps it, for a stored file whose fields may
// name files: shownName gives what decodeText would have read.
QString decodeTextKeepingBytes(const QByteArray& bytes);
// A name or path to show: each byte fileNameText kept reads as its Windows-1252 character.
QString shownName(QStringView text);
// Whether `text` holds a byte fileNameText kept.
bool holdsKeptBytes(QStringView text);

} // namespace ovalis
