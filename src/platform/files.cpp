#include "platform/files.h"

#include "platform/errors.h"
#include "platform/fileset.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis {

namespace {

std::function<int(const QString&)>& saveFailureHook() {
    static std::function<int(const QString&)> hook;
    return hook;
}

// The system's sync of a folder's descriptor.
void systemFolderSync(const QString&, int fd) {
    (void)::fsync(fd);
}

// Every folder sync is made through here, and nowhere else: tests put their own in its place, which sees the
// very call a save relies on.
std::function<void(const QString&, int)>& folderSync() {
    static std::function<void(const QString&, int)> sync = systemFolderSync;
    return sync;
}

// Every cap on what a file may hold says the same: the file is not what the
// program wrote.
Error tooLargeError(const QString& path) {
    return Error(ErrorCode::TypeMismatch,
                 QStringLiteral("%1 is damaged: it is far larger than it can be").arg(path));
}

// What stands where a file was looked for, as a message names it.
QString kindOf(mode_t mode) {
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISLNK(mode)) return QStringLiteral("a link");
    return QStringLiteral("something other than a file");
}

// What temporaryName puts after the token.
const QString kTemporaryEnding = QStringLiteral(".ovalis-save");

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
// new file gets (the user's umask applies) and locked, so that the clean-up
// at a start leaves it to this save. Returns -1 with errno set.
int createTemporary(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = fileNameBytes(temporaryName(fileNameText(target), newTemporaryToken()));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    return -1;
}

// Opens a leftover for its lock without following a link or waiting on a
// special file; -1 when it cannot be opened.
int openLeftover(const QByteArray& name) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_WRONLY | flags);
    return fd;
}

// The names in the folder that read as a save's leftovers, read from the
// folder itself: nothing in it is looked at, so a link a user keeps there to a
// share that stopped answering holds nothing (a leftover is never a link).
QList<QByteArray> leftoverNamesIn(int dirFd) {
    QList<QByteArray> names;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* const dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (entry->d_type != DT_LNK && isSaveLeftover(fileNameText(name))) names.append(name);
    }
    ::closedir(dir);
    return names;
}

// The leftovers of one folder (see removeSaveLeftovers).
int removeLeftoversIn(const QString& folder, const QDateTime& startedAt) {
    const QByteArray folderName = fileNameBytes(folder);
    const int dirFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    int removed = 0;
    // A set of files being replaced together holds its folder locked, and
    // its journal is looked for only once the lock is ours: looked for
    // before, a journal written in between (and left by a kill) would find
    // its staged files gone, and its set half in place.
    struct stat journal {};
    if (::flock(dirFd, LOCK_SH | LOCK_NB) == 0 &&
        ::fstatat(dirFd, fileNameBytes(FileSetSave::kJournalName).constData(), &journal,
                  AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
        const qint64 before = startedAt.toMSecsSinceEpoch();
        for (const QByteArray& name : leftoverNamesIn(dirFd)) {
            const QByteArray path = folderName + '/' + name;
            const int fd = openLeftover(path);
            if (fd < 0) continue;
            struct stat st {};
            const bool old = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                             qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 < before;
            // A save under way holds its file locked until it is renamed.
            if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0) ++removed;
            ::close(fd);
        }
    }
    ::close(dirFd);
    return removed;
}

// savePlace on the name as the system has it; the file as the system names
// it too, so a link's end whose name is no valid text is still found.
struct SavePlaceAt {
    QByteArray file;
    QString refused;
};

// What stands at `name` (notAFile), and the file a save there replaces.
struct StandsAt {
    QByteArray file;
    QString notAFile;
};

StandsAt standsAt(const QByteArray& name) {
    struct stat own {};
    if (::lstat(name.constData(), &own) != 0 || S_ISREG(own.st_mode)) return {name, {}};
    if (!S_ISLNK(own.st_mode)) return {name, kindOf(own.st_mode)};
    // A link that leads nowhere (to nothing, or round in a loop) is replaced
    // itself, as a missing file is made: nothing it names is touched.
    struct stat end {};
    if (::stat(name.constData(), &end) != 0) return {name, {}};
    char* const real = ::realpath(name.constData(), nullptr);
    const QByteArray leadsTo = real ? QByteArray(real) : name;
    std::free(real);
    if (S_ISREG(end.st_mode)) return {leadsTo, {}};
    return {name,
            QStringLiteral("a link to %1, which is %2").arg(fileNameText(leadsTo), kindOf(end.st_mode))};
}

SavePlaceAt savePlaceAt(const QByteArray& name) {
    StandsAt there = standsAt(name);
    if (there.notAFile.isEmpty()) return {std::move(there.file), {}};
    return {name, QStringLiteral("it is %1, not a regular file").arg(there.notAFile)};
}

} // namespace

QByteArray readFile(const QString& path, qint64 maxBytes) {
    return readFile(path, maxBytes, {});
}

QByteArray readFile(const QString& path, qint64 maxBytes,
                    const std::function<void(QByteArrayView)>& inspect) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (info.isDir()) throw Error(ErrorCode::PathAccess, QStringLiteral("%1 is a folder").arg(path));
    if (path.isEmpty() || !info.isFile())
        throw Error(ErrorCode::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    if (maxBytes >= 0 && info.size() > maxBytes) throw tooLargeError(path);
    // Opened here, so that why it could not be is known: a program out of descriptors has not lost the file.
    const int fd = ::open(fileNameBytes(resolved).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw Error(isDescriptorShortage(error) ? ErrorCode::TooManyFiles
                    : error == ENOENT           ? ErrorCode::FileNotFound
                                                : ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, systemReason(error)));
    }
    return readOpenedFile(fd, path, info.size(), maxBytes, inspect);
}

QByteArray readOpenedFile(int fd, const QString& path, qint64 size, qint64 maxBytes,
                          const std::function<void(QByteArrayView)>& inspect) {
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    // Read at most one byte past the limit: a file that grew since it was
    // looked at is refused all the same.
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray contents;
    if (maxBytes >= 0) contents.reserve(qsizetype(std::min(size, maxBytes) + 1));
    for (;;) {
        const qint64 want = maxBytes >= 0 ? std::min(kPiece, maxBytes + 1 - contents.size()) : kPiece;
        if (want <= 0) break;
        const qsizetype before = contents.size();
        contents.resize(before + qsizetype(want));
        const qint64 got = file.read(contents.data() + before, want);
        contents.resize(before + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0) break;
        if (inspect) inspect(QByteArrayView(contents.constData() + before, qsizetype(got)));
    }
    if (maxBytes >= 0 && contents.size() > maxBytes) throw tooLargeError(path);
    if (file.error() != QFileDevice::NoError)
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return contents;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

SavePlace savePlace(const QString& path) {
    SavePlaceAt place = savePlaceAt(fileNameBytes(path));
    return {fileNameText(place.file), std::move(place.refused)};
}

QString whyNotReplaceable(const QString& path) {
    return savePlace(path).refused;
}

QString notAFile(const QString& path) {
    return standsAt(fileNameBytes(path)).notAFile;
}

QString appendToFile(const QString& path, QByteArrayView bytes) {
    const int fd =
        ::open(fileNameBytes(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return systemReason(errno);
    int error = writeAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? QString() : systemReason(error);
}

QString PieceSave::open(const QString& path) {
    discard();
    // Through a link, the file at the end of it is replaced and the link
    // stays.
    SavePlaceAt place = savePlaceAt(fileNameBytes(path));
    if (!place.refused.isEmpty()) return place.refused;
    m_file = std::move(place.file);
    m_fd = createTemporary(m_file, m_temporary);
    return m_fd < 0 ? systemReason(errno) : QString();
}

QString PieceSave::write(QByteArrayView piece) {
    if (m_fd < 0) return systemReason(EBADF);
    const int error = writeAll(m_fd, piece.data(), piece.size());
    if (error == 0) return {};
    discard();
    return systemReason(error);
}

QString PieceSave::commit(struct stat* written) {
    if (m_fd < 0) return systemReason(EBADF);
    // Every step is checked by its own error number: a full disk shows up in
    // a write, or only in the flush at the end, and either must keep the old
    // file and say why.
    int error = 0;
    struct stat old {};
    if (::stat(m_file.constData(), &old) == 0 && ::fchmod(m_fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0 && ::fsync(m_fd) != 0) error = errno;
    // Looked at again just before the rename: the rename never follows a
    // link, and would put the file in the place of whatever stands there by
    // then (a device node made while the file was being written).
    const QString why = error == 0 ? savePlaceAt(m_file).refused : QString();
    // Renamed while still open, so the lock holds until the file is in
    // place; the contents are on the disk already, so closing cannot lose them.
    if (error == 0 && why.isEmpty() && ::rename(m_temporary.constData(), m_file.constData()) != 0)
        error = errno;
    if (error != 0 || !why.isEmpty()) {
        discard();
        return why.isEmpty() ? systemReason(error) : why;
    }
    if (written && ::fstat(m_fd, written) != 0) *written = {};
    ::close(m_fd);
    m_fd = -1;
    // The rename is an entry of the folder: only a synced folder keeps it.
    const QFileInfo placed(fileNameText(m_file));
    if (!isSaveLeftover(placed.fileName())) syncFolder(placed.absolutePath());
    return {};
}

void PieceSave::discard() {
    if (m_fd < 0) return;
    ::unlink(m_temporary.constData());
    ::close(m_fd);
    m_fd = -1;
}

void saveFile(const QString& path, const QByteArray& contents, struct stat* written) {
    const QString resolved = resolvePath(path);
    const QFileInfo info(resolved);
    if (path.isEmpty() || !info.dir().exists())
        throw Error(ErrorCode::PathNotFound,
                    QStringLiteral("Folder not found for %1").arg(savedFileOf(path)));
    if (info.isDir())
        throw Error(ErrorCode::PathAccess, QStringLiteral("%1 is a folder").arg(savedFileOf(path)));
    const auto notWritten = [&](const QString& why) {
        return Error(ErrorCode::PathAccess,
                     QStringLiteral("Could not write %1: %2").arg(savedFileOf(path), why));
    };
    PieceSave save;
    if (const QString why = save.open(resolved); !why.isEmpty()) throw notWritten(why);
    if (const auto& hook = saveFailureHook(); hook) {
        if (const int error = hook(fileNameText(save.m_file)); error != 0) {
            // As a full disk would: part of the contents reaches the file first.
            (void)save.write(QByteArrayView(contents).first(contents.size() / 2));
            throw notWritten(systemReason(error));
        }
    }
    if (const QString why = save.write(contents); !why.isEmpty()) throw notWritten(why);
    if (const QString why = save.commit(written); !why.isEmpty()) throw notWritten(why);
}

void syncFolder(const QString& folder, int fd) {
    const int own =
        fd >= 0 ? -1 : ::open(fileNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int synced = fd >= 0 ? fd : own;
    if (synced >= 0) folderSync()(folder, synced);
    if (own >= 0) ::close(own);
}

void setFolderSyncForTesting(std::function<void(const QString& folder, int fd)> sync) {
    folderSync() = sync ? std::move(sync) : systemFolderSync;
}

QString temporaryName(const QString& target, const QString& token) {
    return target + u'.' + token + kTemporaryEnding;
}

QString newTemporaryToken() {
    return QString::number(QRandomGenerator::global()->generate(), 36);
}

bool isSaveLeftover(const QString& fileName) {
    // The token is a 32-bit number in base 36: at most seven characters.
    static const QRegularExpression pattern(QStringLiteral("^.+\\.[0-9a-z]{1,7}") +
                                            QRegularExpression::escape(kTemporaryEnding) + u'$');
    return pattern.match(fileName).hasMatch();
}

QString savedFileOf(const QString& path) {
    QString file = path;
    while (isSaveLeftover(lastPathComponent(file)))
        file.chop(kTemporaryEnding.size() + 1 + file.section(u'.', -2, -2).size());
    return file;
}

int removeSaveLeftovers(const QString& folder, const QDateTime& startedAt) {
    return removeLeftoversIn(resolvePath(folder), startedAt);
}

void setSaveFailureForTesting(std::function<int(const QString& path)> hook) {
    saveFailureHook() = std::move(hook);
}

QStringList readLineList(const QString& path) {
    // Counted on the bytes as they are read: a CR or an LF byte ends a line
    // in UTF-8 and in Windows-1252 alike, so the count is the entries the
    // text gives.
    qsizetype entries = 0;
    bool inEntry = false;
    const auto count = [&](QByteArrayView piece) {
        for (const char c : piece) {
            if (c == '\r' || c == '\n') {
                inEntry = false;
            } else if (!inEntry) {
                inEntry = true;
                if (++entries > kMaxLineListEntries)
                    throw Error(ErrorCode::TypeMismatch,
                                QStringLiteral("%1 holds more than %2, the most a list can hold")
                                    .arg(path, lineListEntriesLimit()));
            }
        }
    };
    // The lists name files: a name's bytes are kept, to be written back as they were read.
    RecordReader reader(decodeTextKeepingBytes(readFile(path, kMaxLineListBytes, count)));
    QStringList values;
    values.reserve(entries);
    while (!reader.atEnd()) {
        QString value = reader.readPathLine();
        if (!value.isEmpty()) values.append(std::move(value));
    }
    return values;
}

void writeLineList(const QString& path, const QStringList& values) {
    const auto tooLong = [&](const QString& limit) {
        return Error(
            ErrorCode::Overflow,
            QStringLiteral("Could not write %1: the list is longer than the %2 that can be read back")
                .arg(path, limit));
    };
    // Every character takes at least a byte: a list with too many is refused
    // before it is put together.
    qint64 characters = 0;
    qsizetype entries = 0;
    for (const QString& value : values) {
        characters += value.size() + 2;
        if (!value.isEmpty()) ++entries;
    }
    if (entries > kMaxLineListEntries) throw tooLong(lineListEntriesLimit());
    const QString bytesLimit = QStringLiteral("%1 MB").arg(kMaxLineListBytes / (1024 * 1024));
    if (characters > kMaxLineListBytes) throw tooLong(bytesLimit);
    RecordWriter writer;
    for (const QString& value : values)
        writer.line(value);
    const QByteArray bytes = writer.bytes();
    if (bytes.size() > kMaxLineListBytes) throw tooLong(bytesLimit);
    saveFile(path, bytes);
}

QString lineListEntriesLimit() {
    return QStringLiteral("%1 entries")
        .arg(QLocale(QLocale::English).toString(qlonglong(kMaxLineListEntries)));
}

QString moveAside(const QString& path, const QString& label) {
    const QFileInfo info(path);
    const QByteArray from = fileNameBytes(path);
    QString why = QStringLiteral("there is no free name beside it");
    for (int n = 1; n <= 100; ++n) {
        const QString name = info.fileName() + (n == 1 ? QStringLiteral(" (%1)").arg(label)
                                                       : QStringLiteral(" (%1 %2)").arg(label).arg(n));
        const QString target = info.dir().filePath(name);
        const QByteArray to = fileNameBytes(target);
        // RENAME_NOREPLACE: a name taken between a look and the rename is
        // not replaced. A file system without it gets the look alone.
        int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            struct stat st {};
            if (::lstat(to.constData(), &st) == 0) continue;
            result = ::rename(from.constData(), to.constData());
        }
        if (result == 0) return target;
        if (errno == EEXIST) continue;
        why = systemReason(errno);
        break;
    }
    throw Error(ErrorCode::PathAccess, QStringLiteral("Could not move %1 aside: %2").arg(path, why));
}

} // namespace ovalis
