#pragma once
// Text files are written as UTF-8. Files already on users' disks may be in
// the Windows-1252 code page, so reading takes UTF-8 where the bytes form
// UTF-8 and reads every other byte as Windows-1252.
#include <QByteArray>
#include <QString>

namespace ovalis {

QString decodeText(const QByteArray& bytes);
QByteArray encodeText(const QString& text);

} // namespace ovalis
