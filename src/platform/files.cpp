#include "platform/files.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis {

namespace {

std::function<int(const QString&)>& saveFailureHook() {
    static std::function<int(const QString&)> hook;
    return hook;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Error writeError(const QString& path, int error) {
    return Error(ErrorCode::PathAccess,
                 QStringLiteral("Could not write %1: %2").arg(path, systemReason(error)));
}

// Writes all of `data` to `fd`, as many calls as it takes. Returns 0 or the
// error number of the call that failed.
int writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// A new file beside `target` that no one else uses, created with the mode a
// new file gets (the user's umask applies). Returns -1 with errno set.
int createTemporary(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

QByteArray readFile(const QString& path, qint64 maxBytes) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (info.isDir()) throw Error(ErrorCode::PathAccess, QStringLiteral("%1 is a folder").arg(path));
    if (path.isEmpty() || !info.isFile())
        throw Error(ErrorCode::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (maxBytes >= 0 && info.size() > maxBytes)
        throw Error(ErrorCode::TypeMismatch,
                    QStringLiteral("%1 is damaged: it is far larger than it can be").arg(path));
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    // Read at most one byte past the limit: a file that grew since it was
    // looked at is refused all the same.
    QByteArray contents = maxBytes >= 0 ? file.read(maxBytes + 1) : file.readAll();
    if (maxBytes >= 0 && contents.size() > maxBytes)
        throw Error(ErrorCode::TypeMismatch,
                    QStringLiteral("%1 is damaged: it is far larger than it can be").arg(path));
    if (file.error() != QFileDevice::NoError)
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return contents;
}

void saveFile(const QString& path, const QByteArray& contents) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (path.isEmpty() || !info.dir().exists())
        throw Error(ErrorCode::PathNotFound, QStringLiteral("Folder not found for %1").arg(path));
    if (info.isDir()) throw Error(ErrorCode::PathAccess, QStringLiteral("%1 is a folder").arg(path));
    // A link is followed: the file it points at is replaced, the link stays.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : resolved;
    const QByteArray targetName = QFile::encodeName(target);

    // Every step is checked by its own error number: a full disk shows up in
    // a write, or only in the flush at the end, and either must keep the old
    // file and say why.
    QByteArray tempName;
    const int fd = createTemporary(targetName, tempName);
    if (fd < 0) throw writeError(path, errno);
    int error = 0;
    if (const auto& hook = saveFailureHook(); hook) error = hook(target);
    if (error != 0) {
        // As a full disk would: part of the contents reaches the file first.
        (void)writeAll(fd, contents.constData(), contents.size() / 2);
    } else {
        error = writeAll(fd, contents.constData(), contents.size());
    }
    struct stat old {};
    if (error == 0 && ::stat(targetName.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && ::rename(tempName.constData(), targetName.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(tempName.constData());
        throw writeError(path, error);
    }
}

void setSaveFailureForTesting(std::function<int(const QString& path)> hook) {
    saveFailureHook() = std::move(hook);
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
