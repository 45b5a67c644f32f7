#include "platform/disk/mounttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ovalis {

namespace {

QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// The whole file from its start; a table the kernel builds as it is read, so its size is not known first.
bool readWhole(int fd, QByteArray& into) {
    into.clear();
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        into.append(buffer, got);
    }
}

bool isRemovableDevice(const QString& device) {
    // /dev/sdb1 -> /sys/class/block/sdb1; a partition's own folder has no "removable", its disk's has.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty()) return false;
    QString block = QStringLiteral("/sys/class/block/") + name;
    QFile own(block + QStringLiteral("/removable"));
    if (!own.exists()) {
        const QString disk = QFileInfo(QFileInfo(block).canonicalFilePath()).absolutePath();
        own.setFileName(disk + QStringLiteral("/removable"));
    }
    return own.open(QIODevice::ReadOnly) && own.readAll().trimmed() == "1";
}

} // namespace

QList<MountEntry> parseMountTable(const QByteArray& table) {
    QList<MountEntry> entries;
    for (const QByteArray& line : table.split('\n')) {
        // Fields are parted by single spaces; any other blank in a path (a carriage return) is the path's.
        QList<QByteArray> fields = line.split(' ');
        fields.removeAll(QByteArray());
        if (fields.size() < 4) continue;
        entries.append({unescapeMountField(fields[0]), unescapeMountField(fields[1]),
                        QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3])});
    }
    return entries;
}

QString mountPointInTable(const QString& path, const QList<QString>& mountPoints) {
    const QString clean =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString best;
    for (const QString& point : mountPoints) {
        const bool holds = point == QLatin1String("/") || clean == point || clean.startsWith(point + u'/');
        if (holds && point.size() >= best.size()) best = point;
    }
    return best;
}

bool MountIndex::isCleanAbsolute(QStringView path) {
    if (path.isEmpty() || path.front() != u'/') return false;
    if (path.size() == 1) return true;
    if (path.back() == u'/') return false;
    qsizetype begin = 1;
    while (begin <= path.size()) {
        qsizetype end = path.indexOf(u'/', begin);
        if (end < 0) end = path.size();
        const QStringView name = path.mid(begin, end - begin);
        if (name.isEmpty() || name == u"." || name == u"..") return false;
        begin = end + 1;
    }
    return true;
}

MountIndex::MountIndex(const QList<QString>& mountPoints)
    : m_owned(mountPoints), m_asksEach(std::size_t(mountPoints.size()), false) {
    for (qsizetype i = 0; i < m_owned.size(); ++i)
        m_points.emplace(QStringView(m_owned[i]), i); // a point listed twice: its first place
}

MountIndex::MountIndex(const QList<MountEntry>& entries)
    : MountIndex([&] {
          QList<QString> points;
          points.reserve(entries.size());
          for (const MountEntry& entry : entries)
              points.append(entry.mountPoint);
          return points;
      }()) {
    for (const MountEntry& entry : entries)
        if (!kernelKeepsLookUps(entry)) {
            m_asksEach[std::size_t(m_points.at(entry.mountPoint))] = true;
            m_anyAsksEach = true;
        }
}

bool MountIndex::asksEachLookUp(QStringView mountPoint) const {
    if (!m_anyAsksEach) return false; // most machines: not a look-up in the table for each walk
    const auto found = m_points.find(mountPoint);
    return found != m_points.end() && m_asksEach[std::size_t(found->second)];
}

bool kernelKeepsLookUps(const MountEntry& entry) {
    const QString& type = entry.type;
    if (type == QLatin1String("fuse") || type == QLatin1String("fuseblk") ||
        type.startsWith(QLatin1String("fuse.")) || type == QLatin1String("9p"))
        return false;
    // NFS and SMB shares keep look-ups a while by default, unless mounted not to.
    static const QSet<QString> shares = {QStringLiteral("nfs"), QStringLiteral("nfs4"),
                                         QStringLiteral("cifs"), QStringLiteral("smb3")};
    if (!shares.contains(type)) return true;
    for (const QStringView option : QStringView(entry.options).split(u',')) {
        if (option == u"noac" || option == u"lookupcache=none" || option == u"actimeo=0") return false;
    }
    return true;
}

QString MountIndex::mountPointOf(const QString& path) const {
    const QString clean =
        isCleanAbsolute(path)
            ? path
            : QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // The path itself, then each folder above it: the first that is a mount point is the longest one.
    for (qsizetype end = clean.size(); end > 0; end = clean.lastIndexOf(u'/', end - 1)) {
        const auto found = m_points.find(QStringView(clean).left(end));
        if (found != m_points.end()) return m_owned[found->second];
    }
    if (const auto root = m_points.find(u"/"); root != m_points.end()) return m_owned[root->second];
    return {};
}

bool isFixedDrive(const MountEntry& entry, bool removable) {
    static const QSet<QString> optical = {QStringLiteral("iso9660"), QStringLiteral("udf")};
    if (!entry.device.startsWith(QLatin1String("/dev/"))) return false; // tmpfs, proc, sysfs, network shares
    if (entry.device.startsWith(QLatin1String("/dev/loop")) ||
        entry.device.startsWith(QLatin1String("/dev/sr")))
        return false; // disk images (snaps) and optical drives
    if (optical.contains(entry.type)) return false;
    return !removable;
}

MountTable::MountTable(QString file) : m_file(std::move(file)) {}

MountTable::~MountTable() {
    if (m_fd >= 0) close(m_fd);
}

namespace {

MountTable& processTable() {
    // Never destroyed: a drive look-up finishing on the pool during the process's exit may still ask.
    static MountTable* const table = new MountTable;
    return *table;
}

std::atomic<MountTable*> replacedBy{nullptr}; // a test's table in the process's place

} // namespace

MountTable& MountTable::current() {
    MountTable* const replaced = replacedBy.load();
    return replaced ? *replaced : processTable();
}

MountTable* MountTable::replaceCurrent(MountTable* table) {
    MountTable* const was = replacedBy.exchange(table);
    return was ? was : &processTable();
}

void MountTable::refresh() {
    if (m_fd < 0) {
        // Opened once: the kernel remembers, per open file, which changes of the table it has been told of.
        m_fd = open(QFile::encodeName(m_file).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_entries.clear();
            m_points.clear();
            m_index.reset();
            return;
        }
    } else {
        // The table's file reports a change since this file's last poll as an exceptional condition.
        pollfd watch{m_fd, POLLPRI, 0};
        int ready;
        do
            ready = poll(&watch, 1, 0);
        while (ready < 0 && errno == EINTR);
        if (ready == 0 || (ready > 0 && !(watch.revents & (POLLPRI | POLLERR)))) return;
    }
    // A change that comes between the poll above and this read is in what is read, and the next poll
    // reports it once more: one read too many, never a change missed.
    QByteArray table;
    ++m_reads;
    if (!readWhole(m_fd, table)) {
        close(m_fd);
        m_fd = -1; // opened and read again next time
        m_entries.clear();
        m_points.clear();
        m_index.reset();
        return;
    }
    m_entries = parseMountTable(table);
    m_points.clear();
    m_points.reserve(m_entries.size());
    for (const MountEntry& entry : m_entries)
        m_points.append(entry.mountPoint);
    m_index = std::make_shared<const MountIndex>(m_entries);
}

QList<MountEntry> MountTable::entries() {
    QMutexLocker lock(&m_mutex);
    refresh();
    return m_entries;
}

QList<QString> MountTable::mountPoints() {
    QMutexLocker lock(&m_mutex);
    refresh();
    return m_points;
}

std::shared_ptr<const MountIndex> MountTable::index() {
    QMutexLocker lock(&m_mutex);
    refresh();
    if (!m_index) m_index = std::make_shared<const MountIndex>(m_points); // an empty table
    return m_index;
}

QList<QString> fixedDrives() {
    // Read from the kernel's table and the devices' folders in /sys: no drive is asked anything.
    QList<QString> drives;
    for (const MountEntry& entry : MountTable::current().entries()) {
        if (drives.contains(entry.mountPoint)) continue;
        if (isFixedDrive(entry, isRemovableDevice(entry.device))) drives.append(entry.mountPoint);
    }
    return drives;
}

QStringList volumeMountPoints(const QList<MountEntry>& table) {
    QStringList points;
    for (const MountEntry& entry : table) {
        const QString& point = entry.mountPoint;
        if ((point.startsWith("/media/") || point.startsWith("/run/media/") || point.startsWith("/mnt/")) &&
            !points.contains(point))
            points.append(point);
    }
    return points;
}

} // namespace ovalis
