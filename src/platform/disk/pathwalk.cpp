#include "platform/disk/pathwalk.h"

#include "platform/disk/mounttable.h"

#include <sys/stat.h>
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
QString linkTarget(const QString& link) {
    const QByteArray name = QFile::encodeName(link);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), std::size_t(target.size()));
    if (length <= 0 || length >= target.size()) return {};
    target.truncate(length);
    return QFile::decodeName(target);
}

} // namespace

std::string mountKey(const QString& mountPoint) {
    return (QStringLiteral("share:") + mountPoint).toStdString();
}

PathWalk::PathWalk(const QString& path)
    : PathWalk(QStringLiteral("/"),
               QDir::isAbsolutePath(path) || path.isEmpty() ? path : QDir::currentPath() + u'/' + path) {}

PathWalk::PathWalk(const QString& from, const QString& left)
    : m_done(from.size() > 1 && from.endsWith(u'/') ? from.chopped(1) : from),
      m_left(left.split(u'/', Qt::SkipEmptyParts)),
      m_mount(MountTable::current().index()->mountPointOf(m_done)) {
    if (m_done.isEmpty()) m_done = QStringLiteral("/");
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
    // Whether the walk, now at `folder`, goes on on another disk: it then stops there.
    const auto leavesDisk = [&](const QString& folder) {
        const QString mount = points->mountPointOf(folder);
        if (mount == m_mount) return false;
        m_mount = mount;
        return true;
    };
    while (!m_left.isEmpty()) {
        const QString name = m_left.takeFirst();
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) {
            // Lexically: what is walked holds no link. Above a disk's own folder lies the disk it is
            // mounted on, which answers for the names asked there from now on.
            m_done = parentOf(m_done);
            if (leavesDisk(m_done)) return true;
            continue;
        }
        const QString next = joined(m_done, name);
        // A disk's own folder is looked at by that disk, not by the one it is mounted on.
        if (points->mountPointOf(next) != m_mount) {
            m_left.prepend(name);
            leavesDisk(next);
            return true;
        }
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0) {
            // What is not there (or may not be looked at) is for the question itself to find.
            m_left.prepend(name);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            m_done = next;
            continue;
        }
        const QString target = linkTarget(next);
        if (target.isEmpty() || ++m_links > kMostLinks) {
            m_left.prepend(name);
            return false;
        }
        m_left = target.split(u'/', Qt::SkipEmptyParts) + m_left;
        if (target.startsWith(u'/')) {
            m_done = QStringLiteral("/");
            if (leavesDisk(m_done)) return true;
        }
    }
    return false;
}

} // namespace ovalis
