#include "platform/disk/pathwalk.h"

#include "platform/disk/mounttable.h"
#include "platform/disk/nolinkopen.h"
#include "platform/textcodec.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

namespace ovalis {

namespace {

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (folder != "/") path += '/';
    path += name;
    return path;
}

QString joinedText(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? folder + name : folder + u'/' + name;
}

template <class Path> Path parentOf(const Path& folder) {
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? Path("/") : folder.left(slash);
}

// The names of a path (a link's target as read), empty ones left out.
QList<QByteArray> namesOf(const QByteArray& path) {
    QList<QByteArray> names;
    qsizetype from = 0;
    while (from < path.size()) {
        qsizetype slash = path.indexOf('/', from);
        if (slash < 0) slash = path.size();
        if (slash > from) names.append(path.mid(from, slash - from));
        from = slash + 1;
    }
    return names;
}

// What a link says, as the disk holds it: read in the folder `at` (or from the link's own descriptor, for the
// name ""). Empty, with errno, where it cannot be read.
QByteArray linkTargetAt(int at, const char* name) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(at, name, target, sizeof target);
    if (length >= ssize_t(sizeof target)) errno = ENAMETOOLONG;
    if (length <= 0 || length >= ssize_t(sizeof target)) return {};
    return QByteArray(target, length);
}

// What the name `fd` was opened at is, as its look-up a moment ago found it: a disk whose answers the kernel
// keeps no time (a share that caches nothing) is not asked again.
bool lookedAt(int fd, struct stat* info) {
    struct statx found {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &found) != 0)
        return ::fstat(fd, info) == 0;
    *info = {};
    info->st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
    info->st_ino = found.stx_ino;
    info->st_mode = found.stx_mode;
    info->st_nlink = found.stx_nlink;
    info->st_uid = found.stx_uid;
    info->st_gid = found.stx_gid;
    info->st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
    info->st_size = off_t(found.stx_size);
    info->st_blksize = blksize_t(found.stx_blksize);
    info->st_blocks = blkcnt_t(found.stx_blocks);
    info->st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
    info->st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
    info->st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
    return true;
}

std::shared_ptr<const int> held(int fd) {
    return std::shared_ptr<const int>(new int(fd), [](const int* at) {
        ::close(*at);
        delete at;
    });
}

// Opens the absolute `path` following no link on the whole of it: where a folder on it has been turned into
// a link, the open fails (ELOOP) rather than go where the link leads.
int openFollowingNoLink(const QByteArray& path, int flags) {
    return ovalis::openFollowingNoLink(AT_FDCWD, path.constData(), flags);
}

// Whether two names are one without regard to case: letters of any script, each name read as the stored
// files are read (UTF-8, a byte that is not read in Windows-1252). So a name stored as text finds the entry
// named in Latin-1 on an old stick ("Mésik" for "M\xe9sik"), and a name a Windows-1252 record holds finds
// the entry named in UTF-8.
bool sameWithoutCase(QByteArrayView entry, QByteArrayView name) {
    if (entry.size() == name.size() && qstrnicmp(entry.data(), entry.size(), name.data(), name.size()) == 0)
        return true;
    return decodeText(entry.toByteArray()).compare(decodeText(name.toByteArray()), Qt::CaseInsensitive) == 0;
}

// The entry of the folder `folder` (a descriptor) that spells `name` without regard to case, the first in
// the order of their bytes where several do; empty where none does. A folder that cannot be read (no
// descriptor left, EIO) says nothing of the name: `error` holds why, and the name is not taken for missing.
QByteArray matchWithoutCase(int folder, const QByteArray& name, int& error) {
    error = 0;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return {};
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return {};
    }
    QByteArray best;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView found(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (sameWithoutCase(found, name) && (best.isEmpty() || found < QByteArrayView(best)))
            best = found.toByteArray();
    }
    ::closedir(dir);
    return best;
}

// Whether a failed look-up says the name is not there (which a question may act on: a file to be made),
// rather than that it could not be looked at.
bool notThere(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The root folder, where every absolute path and link begins, held open for the process's life: opened
// once, not at each walk (and tried again where it could not be, out of descriptors).
std::shared_ptr<const int> rootFolder() {
    static std::mutex mutex;
    static std::shared_ptr<const int> root;
    std::lock_guard lock(mutex);
    if (!root)
        if (const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); fd >= 0) root = held(fd);
    return root;
}

// How many folders a listing's walks hold open between them.
constexpr std::size_t kPassedHeld = 4;

} // namespace

ReachedPath ReachedPath::named(const QString& path) {
    ReachedPath reached;
    reached.m_bytes = fileNameBytes(path);
    reached.m_spelled = path;
    return reached;
}

QString ReachedPath::text() const {
    return fileNameText(m_bytes);
}

int ReachedPath::open(int flags) const {
    if (m_error != 0 || m_bytes.isEmpty()) {
        errno = m_error != 0 ? m_error : ENOENT;
        return -1;
    }
    return openFollowingNoLink(m_bytes, flags);
}

ReachedPath ReachedPath::parent() const {
    ReachedPath folder;
    folder.m_bytes = parentOf(m_bytes);
    folder.m_spelled = parentOf(m_spelled);
    folder.m_error = m_error;
    return folder;
}

QByteArray ReachedPath::lastName() const {
    return m_bytes.mid(m_bytes.lastIndexOf('/') + 1);
}

int ReachedPath::look(struct stat* info) const {
    if (m_looked) {
        *info = *m_looked;
        return 0;
    }
    const int fd = open(O_PATH);
    if (fd < 0) return errno;
    const int result = ::fstat(fd, info) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

std::string mountKey(const QString& mountPoint) {
    return (QStringLiteral("share:") + mountPoint).toStdString();
}

PathWalk::PathWalk(const QString& path, Names names)
    : PathWalk(QByteArrayLiteral("/"),
               fileNameBytes(
                   QDir::isAbsolutePath(path) || path.isEmpty() ? path : QDir::currentPath() + u'/' + path),
               *MountTable::current().index(), names) {}

PathWalk::PathWalk(const QString& from, const QString& left)
    : PathWalk(from, left, *MountTable::current().index()) {}

PathWalk::PathWalk(const QString& from, const QString& left, const MountIndex& points)
    : PathWalk(fileNameBytes(from), fileNameBytes(left), points) {}

PathWalk::PathWalk(const QByteArray& from, const QByteArray& left, const MountIndex& points, Names names)
    : m_done(from.size() > 1 && from.endsWith('/') ? from.chopped(1) : from), m_left(namesOf(left)),
      m_named(m_left.size()), m_names(names) {
    if (m_done.isEmpty()) m_done = QByteArrayLiteral("/");
    m_doneText = fileNameText(m_done);
    m_spelled = m_doneText;
    m_mount = points.mountPointOf(m_doneText);
}

PathWalk PathWalk::throughLink(const QByteArray& from, const QByteArray& target, const MountIndex& points) {
    PathWalk walk(target.startsWith('/') ? QByteArrayLiteral("/") : from, target, points);
    walk.m_links = 1;
    return walk;
}

PathWalk PathWalk::then(const QByteArray& name) const {
    PathWalk walk = *this;
    walk.m_left.append(name);
    ++walk.m_named;
    walk.m_looked.reset();
    walk.m_error = 0;
    return walk;
}

std::string PathWalk::key() const {
    return mountKey(m_mount);
}

ReachedPath PathWalk::reachedPath() const {
    ReachedPath reached;
    reached.m_bytes = m_done;
    for (const QByteArray& name : m_left)
        reached.m_bytes = joined(reached.m_bytes, name);
    reached.m_spelled = m_spelled;
    for (qsizetype i = m_left.size() - m_named; i < m_left.size(); ++i)
        reached.m_spelled = joinedText(reached.m_spelled, fileNameText(m_left[i]));
    reached.m_error = m_error;
    if (m_left.isEmpty()) reached.m_looked = m_looked;
    return reached;
}

QString PathWalk::reached() const {
    return reachedPath().text();
}

bool PathWalk::step() {
    // The table is read again, and indexed, only when it has changed.
    const auto points = MountTable::current().index();
    return step(*points);
}

bool PathWalk::step(const MountIndex& points, Passed* passed) {
    const bool onAnother = stepOn(points, passed);
    if (onAnother) m_at.reset(); // the next disk's steps open its folders themselves
    return onAnother;
}

int PathWalk::openReached(int flags) const {
    if (m_at && m_left.isEmpty() && m_error == 0) {
        char at[32];
        std::snprintf(at, sizeof at, "/proc/self/fd/%d", *m_at);
        const int fd = ::open(at, (flags & ~O_NOFOLLOW) | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        // No /proc: by the name, as walked.
    }
    return reachedPath().open(flags);
}

int PathWalk::heldFolder(Passed* passed) {
    if (m_at) return *m_at;
    if (m_done == "/") {
        if ((m_at = rootFolder())) return *m_at;
    }
    if (passed) {
        m_at = passed->openFolder(m_done);
        return m_at ? *m_at : -1;
    }
    // Where the walk was let go (it waited for another disk, or came back up a folder), by the folders it
    // walked, following no link: one of them turned into a link since cannot take it elsewhere.
    const int fd = openFollowingNoLink(m_done, O_PATH | O_DIRECTORY);
    if (fd >= 0) m_at = held(fd);
    return fd;
}

bool PathWalk::stepOn(const MountIndex& points, Passed* passed) {
    // Whether the walk, now at `folder`, goes on on another disk: it then stops there.
    const auto leavesDisk = [&](const QString& folder) {
        const QString mount = points.mountPointOf(folder);
        if (mount == m_mount) return false;
        m_mount = mount;
        return true;
    };
    // The disk of the folder reached, where known. A name in a folder lies on the folder's disk unless it
    // is a mount point itself, which a walk with a clean path finds by one look-up in the table.
    std::optional<QString> doneMount;
    bool clean = MountIndex::isCleanAbsolute(m_doneText); // stays so as clean names are walked
    const bool holds = !passed && points.asksEachLookUp(m_mount);
    const auto mountOf = [&](const QString& next) -> QString {
        if (!clean) return points.mountPointOf(next);
        if (points.isMountPoint(next)) return next;
        if (!doneMount) doneMount = points.mountPointOf(m_doneText);
        return *doneMount;
    };
    const auto fromRoot = [&] {
        m_done = QByteArrayLiteral("/");
        m_doneText = QStringLiteral("/");
        m_at.reset();
        doneMount.reset();
        clean = true;
    };
    // A run of folders on the way, none of them a disk's own folder as the table has it, is walked in one
    // look-up from the folder held, following no link, so never anywhere the names do not say: a link among
    // them fails it, and they are then walked one by one, the link read where it is. The last name is
    // always looked at on its own.
    bool inRuns = !passed;
    const auto walkRun = [&] {
        qsizetype count = 0;
        QByteArray relative;
        QString text = m_doneText;
        while (clean && count < m_left.size() - 1) {
            const QByteArray& name = m_left[count];
            if (name.isEmpty() || name == "." || name == "..") break;
            const QString nextText = joinedText(text, fileNameText(name));
            if (mountOf(nextText) != m_mount) break;
            text = nextText;
            if (count++ > 0) relative += '/';
            relative += name;
        }
        if (count < 2) return;
        const int folder = heldFolder(nullptr);
        if (folder < 0) return; // the step of the first name meets it
        open_how how{};
        how.flags = std::uint64_t(O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how);
        if (fd < 0) {
            inRuns = false;
            return;
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (m_left.size() == m_named) {
                --m_named;
                m_spelled = joinedText(m_spelled, fileNameText(m_left.front()));
            }
            m_done = joined(m_done, m_left.takeFirst());
        }
        m_doneText = text;
        m_at = held(int(fd));
    };
    while (!m_left.isEmpty()) {
        if (inRuns && m_left.size() > 2) walkRun();
        m_looked.reset();
        // Whether the name is one of the path as named, not of a link's target: its spelling is kept.
        const bool named = m_left.size() == m_named;
        if (named) --m_named;
        QByteArray name = m_left.takeFirst();
        const auto putBack = [&] {
            m_left.prepend(name);
            if (named) ++m_named;
        };
        if (name == ".") continue;
        if (name == "..") {
            if (named) m_spelled = parentOf(m_spelled);
            // Lexically: what is walked holds no link. Above a disk's own folder lies the disk it is
            // mounted on, which answers for the names asked there from now on.
            m_done = parentOf(m_done);
            m_doneText = parentOf(m_doneText);
            m_at.reset();
            doneMount.reset();
            clean = MountIndex::isCleanAbsolute(m_doneText);
            if (leavesDisk(m_doneText)) return true;
            continue;
        }
        QByteArray next = joined(m_done, name);
        QString nameText = fileNameText(name);
        QString nextText = joinedText(m_doneText, nameText);
        // A disk's own folder is looked at by that disk, not by the one it is mounted on.
        if (mountOf(nextText) != m_mount) {
            putBack();
            leavesDisk(nextText);
            return true;
        }
        if (passed && passed->folders.contains(next)) {
            if (named) m_spelled = joinedText(m_spelled, nameText);
            m_done = next;
            m_doneText = nextText;
            m_at.reset();
            continue;
        }
        const int folder = heldFolder(passed);
        if (folder < 0) {
            const int failure = errno;
            if ((failure == ELOOP || failure == ENOTDIR) && ++m_links <= kMostLinks) {
                // A folder walked has been turned into a link since (or into a file): the path is walked
                // again from the root, and goes where the link leads now, on that disk's key.
                putBack();
                m_left = namesOf(m_done) + m_left;
                fromRoot();
                if (leavesDisk(m_doneText)) return true;
                continue;
            }
            m_error = notThere(failure) ? 0 : failure;
            putBack();
            return false;
        }
        // Each name is looked up in the folder held, by its own name. A folder on the way needs no more than
        // its open; the last name is looked at (and on a disk asked each look-up anew, held, so that its
        // open asks for nothing again).
        const bool last = m_left.isEmpty();
        struct stat info {};
        int found = -1;
        bool folderOnWay = false;
        const auto lookUp = [&](const QByteArray& asked) -> int {
            if (!last) {
                found = ::openat(folder, asked.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (found >= 0) {
                    folderOnWay = true;
                    return 0;
                }
                if (errno != ENOTDIR && errno != ELOOP) return errno;
                // A link, or a file: looked at for what it is.
            } else if (holds) {
                found = ::openat(folder, asked.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
                if (found < 0) return errno;
                if (lookedAt(found, &info)) return 0;
                const int failure = errno;
                ::close(found);
                found = -1;
                return failure;
            }
            return ::fstatat(folder, asked.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
        };
        int failure = lookUp(name);
        if (failure == ENOENT && m_names == Names::AnyCase) {
            // Not there as written: the name the folder spells without regard to case, walked on as any
            // other (a link, another disk's mount point).
            int unread = 0;
            const QByteArray matched = matchWithoutCase(folder, name, unread);
            if (unread != 0) failure = unread;
            if (!matched.isEmpty()) {
                name = matched;
                next = joined(m_done, name);
                nameText = fileNameText(name);
                nextText = joinedText(m_doneText, nameText);
                if (mountOf(nextText) != m_mount) {
                    putBack();
                    leavesDisk(nextText);
                    return true;
                }
                failure = lookUp(name);
            }
        }
        if (failure != 0) {
            // What is not there is for the question itself to find (a file it makes); what could not be
            // looked at is an error it meets too, never taken for a file that is not there.
            m_error = notThere(failure) ? 0 : failure;
            putBack();
            return false;
        }
        if (named) m_spelled = joinedText(m_spelled, nameText);
        if (folderOnWay || !S_ISLNK(info.st_mode)) {
            const bool isFolder = folderOnWay || S_ISDIR(info.st_mode);
            m_done = next;
            m_doneText = nextText;
            if (!folderOnWay) m_looked = info;
            m_at = found >= 0 ? held(found) : nullptr;
            if (passed && isFolder) {
                passed->folders.insert(next);
                if (m_at) passed->keep(next, m_at);
            }
            if (!isFolder && !m_left.isEmpty()) return false; // names under a file are not there
            continue;
        }
        const QByteArray target =
            found >= 0 ? linkTargetAt(found, "") : linkTargetAt(folder, name.constData());
        const int unread = errno;
        if (found >= 0) ::close(found);
        if (target.isEmpty() || ++m_links > kMostLinks) {
            m_error = target.isEmpty() ? (unread != 0 ? unread : ENOENT) : ELOOP;
            if (named) m_spelled = parentOf(m_spelled);
            putBack();
            return false;
        }
        m_left = namesOf(target) + m_left;
        inRuns = !passed;
        if (target.startsWith('/')) {
            fromRoot();
            if (leavesDisk(m_doneText)) return true;
        }
    }
    if (!m_looked) {
        // A walk that ends at a folder with no name of its own looked at ("/", a path ending in "..", a
        // link to "/"): the folder is looked at itself, as a last name is, so a question on it is answered
        // as on any other path.
        const int folder = heldFolder(passed);
        struct stat info {};
        if (folder >= 0 && ::fstat(folder, &info) == 0)
            m_looked = info;
        else
            m_error = notThere(errno) ? 0 : errno;
    }
    return false;
}

std::shared_ptr<const int> PathWalk::Passed::openFolder(const QByteArray& folder) {
    for (auto at = m_open.begin(); at != m_open.end(); ++at)
        if (at->first == folder) {
            std::rotate(at, at + 1, m_open.end());
            return m_open.back().second;
        }
    const int fd = openFollowingNoLink(folder, O_PATH | O_DIRECTORY);
    if (fd < 0) return nullptr;
    auto shared = held(fd);
    keep(folder, shared);
    return shared;
}

void PathWalk::Passed::keep(const QByteArray& folder, std::shared_ptr<const int> fd) {
    for (auto at = m_open.begin(); at != m_open.end(); ++at)
        if (at->first == folder) {
            m_open.erase(at);
            break;
        }
    if (m_open.size() == kPassedHeld) m_open.erase(m_open.begin());
    m_open.emplace_back(folder, std::move(fd));
}

} // namespace ovalis
