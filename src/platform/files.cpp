#include "platform/files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace ovalis {

QByteArray readFile(const QString& path) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (path.isEmpty() || !info.isFile())
        throw Error(ErrorCode::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void saveFile(const QString& path, const QByteArray& contents) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (path.isEmpty() || !info.dir().exists())
        throw Error(ErrorCode::PathNotFound, QStringLiteral("Folder not found for %1").arg(path));
    if (info.isDir()) throw Error(ErrorCode::PathAccess, QStringLiteral("%1 is a folder").arg(path));
    QSaveFile file(resolved);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

QStringList readLineList(const QString& path) {
    RecordReader reader(decodeText(readFile(path)));
    QStringList values;
    while (!reader.atEnd())
        values.append(reader.readLine());
    return values;
}

void writeLineList(const QString& path, const QStringList& values) {
    RecordWriter writer;
    for (const QString& value : values)
        writer.line(value);
    writer.save(path);
}

} // namespace ovalis
