#include "platform/disk/pathwalk.h"

#include "platform/disk/mounttable.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace ovalis {

namespace {

QString joined(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? folder + name : folder + u'/' + name;
}

QString parentOf(const QString& folder) {
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// What a link says, or nothing when it cannot be read.
QString linkTarget(const QByteArray& link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target)) return {};
    return QFile::decodeName(QByteArray::fromRawData(target, length));
}

// What a link says, read from a descriptor (O_PATH) of the link itself, or nothing when it cannot be read.
QString linkTargetAt(int link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target)) return {};
    return QFile::decodeName(QByteArray::fromRawData(target, length));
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

} // namespace

std::string mountKey(const QString& mountPoint) {
    return (QStringLiteral("share:") + mountPoint).toStdString();
}

PathWalk::PathWalk(const QString& path)
    : PathWalk(QStringLiteral("/"),
               QDir::isAbsolutePath(path) || path.isEmpty() ? path : QDir::currentPath() + u'/' + path) {}

PathWalk::PathWalk(const QString& from, const QString& left)
    : PathWalk(from, left, *MountTable::current().index()) {}

PathWalk::PathWalk(const QString& from, const QString& left, const MountIndex& points)
    : m_done(from.size() > 1 && from.endsWith(u'/') ? from.chopped(1) : from),
      m_left(left.split(u'/', Qt::SkipEmptyParts)), m_mount(points.mountPointOf(m_done)) {
    if (m_done.isEmpty()) m_done = QStringLiteral("/");
}

PathWalk PathWalk::throughLink(const QString& from, const QString& target, const MountIndex& points) {
    const bool fromRoot = target.startsWith(u'/');
    PathWalk walk(fromRoot ? QStringLiteral("/") : from, target, points);
    walk.m_links = 1;
    return walk;
}

PathWalk PathWalk::then(const QString& name) const {
    PathWalk walk = *this;
    walk.m_left.append(name);
    walk.m_looked.reset();
    return walk;
}

std::string PathWalk::key() const {
    return mountKey(m_mount);
}

QString PathWalk::reached() const {
    QString path = m_done;
    for (const QString& name : m_left)
        path = joined(path, name);
    return path;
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
    if (m_at && m_left.isEmpty()) {
        char at[32];
        std::snprintf(at, sizeof at, "/proc/self/fd/%d", *m_at);
        const int fd = ::open(at, (flags & ~O_NOFOLLOW) | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        // No /proc: by the name, as walked.
    }
    const QByteArray path = QFile::encodeName(reached());
    if (m_looked) {
        // The walk found no link on the way: the open follows none either, so a folder turned into a link
        // since cannot lead it elsewhere (another disk, one that may not answer). One look-up, as a plain
        // open.
        open_how how{};
        how.flags = std::uint64_t(flags | O_NOFOLLOW | O_CLOEXEC);
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.constData(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
        return ::open(path.constData(), flags | O_NOFOLLOW | O_CLOEXEC); // a kernel without openat2
    }
    return ::open(path.constData(), flags | O_CLOEXEC);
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
    bool clean = MountIndex::isCleanAbsolute(m_done); // stays so as clean names are walked
    const bool holds = !passed && points.asksEachLookUp(m_mount);
    const auto mountOf = [&](const QString& next) -> QString {
        if (!clean) return points.mountPointOf(next);
        if (points.isMountPoint(next)) return next;
        if (!doneMount) doneMount = points.mountPointOf(m_done);
        return *doneMount;
    };
    while (!m_left.isEmpty()) {
        m_looked.reset();
        const QString name = m_left.takeFirst();
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) {
            // Lexically: what is walked holds no link. Above a disk's own folder lies the disk it is
            // mounted on, which answers for the names asked there from now on.
            m_done = parentOf(m_done);
            m_at.reset();
            doneMount.reset();
            clean = MountIndex::isCleanAbsolute(m_done);
            if (leavesDisk(m_done)) return true;
            continue;
        }
        const QString next = joined(m_done, name);
        // A disk's own folder is looked at by that disk, not by the one it is mounted on.
        const QString nextMount = mountOf(next);
        if (nextMount != m_mount) {
            m_left.prepend(name);
            leavesDisk(next);
            return true;
        }
        if (passed && passed->folders.contains(next)) {
            m_done = next;
            doneMount = nextMount;
            continue;
        }
        struct stat info {};
        int found = -1;
        bool there;
        if (holds) {
            // On a disk that is asked each look-up anew, the name is looked up from its folder held open,
            // not through every folder of its path again, and its look-up is then held in its turn.
            if (!m_at) {
                const int folder = ::open(QFile::encodeName(m_done).constData(),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (folder >= 0) m_at = held(folder);
            }
            if (m_at)
                found = ::openat(*m_at, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            there = m_at ? found >= 0 && lookedAt(found, &info)
                         : ::lstat(QFile::encodeName(next).constData(), &info) == 0;
        } else {
            // Elsewhere the kernel has the folders' look-ups at hand: one look at the name, by its path or,
            // in a folder that walks beside this one look into too, from the folder they share.
            const int in = passed ? passed->openFolder(m_done) : -1;
            there = in >= 0
                        ? ::fstatat(in, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                        : ::lstat(QFile::encodeName(next).constData(), &info) == 0;
        }
        if (!there) {
            if (found >= 0) ::close(found);
            // What is not there (or may not be looked at) is for the question itself to find.
            m_left.prepend(name);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (passed && S_ISDIR(info.st_mode)) passed->folders.insert(next);
            m_done = next;
            doneMount = nextMount;
            m_looked = info;
            m_at = found >= 0 ? held(found) : nullptr;
            continue;
        }
        const QString target = found >= 0 ? linkTargetAt(found) : linkTarget(QFile::encodeName(next));
        if (found >= 0) ::close(found);
        if (target.isEmpty() || ++m_links > kMostLinks) {
            m_left.prepend(name);
            return false;
        }
        m_left = target.split(u'/', Qt::SkipEmptyParts) + m_left;
        if (target.startsWith(u'/')) {
            m_done = QStringLiteral("/");
            m_at.reset();
            doneMount.reset();
            clean = true;
            if (leavesDisk(m_done)) return true;
        }
    }
    return false;
}

PathWalk::Passed::~Passed() {
    if (m_fd >= 0) ::close(m_fd);
}

int PathWalk::Passed::openFolder(const QString& folder) {
    if (folder == m_open) return m_fd;
    if (folder != m_last) {
        m_last = folder; // held open when a second name is looked up in it
        return -1;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    m_open = m_fd >= 0 ? folder : QString();
    return m_fd;
}

} // namespace ovalis
