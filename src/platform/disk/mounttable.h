#pragma once
// The mount table: which file systems are mounted where, as the kernel lists them for this process. Read
// from the kernel alone, so nothing here asks a mounted drive anything and nothing here can hang on a dead
// share; a drive list is built from it, and a drive's space is asked for later, off the window's thread.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ovalis {

struct MountEntry {
    QString device;
    QString mountPoint;
    QString type;
    QString options;
};

// The lines of a mount table in the form of /proc/self/mounts (fields split by blanks, blanks inside a field
// written as \040).
QList<MountEntry> parseMountTable(const QByteArray& table);

// The mount point the table gives for `path`: the longest one that holds it as a folder. Nothing on the
// drive is asked, so it cannot hang; folders reached through links may lie on another drive.
QString mountPointInTable(const QString& path, const QList<QString>& mountPoints);

// The mount points of a table, indexed: the one that holds a path is found by the path's own folders, a hash
// look-up each, whatever the number of mounts (a desktop with many snaps, containers or automounts lists
// hundreds). A walk asks at every name it passes, so its cost does not grow with the table.
class MountIndex {
public:
    explicit MountIndex(const QList<QString>& mountPoints);
    // The same for a table's entries, each point with whether the kernel keeps its disk's look-ups.
    explicit MountIndex(const QList<MountEntry>& entries);
    // What mountPointInTable(path, mountPoints) gives.
    QString mountPointOf(const QString& path) const;
    // Whether `path`, absolute and clean, is one of the mount points: then it is its own disk's, and any
    // other such path is its folder's disk's.
    bool isMountPoint(QStringView path) const { return m_points.count(path) != 0; }
    // Whether the disk mounted at `mountPoint` (as mountPointOf gives it) has each look-up of a name asked of
    // it anew: see kernelKeepsLookUps.
    bool asksEachLookUp(QStringView mountPoint) const;

    // Whether `path` is absolute and already what QDir::cleanPath makes of it: no empty, "." or ".." name,
    // and no '/' at its end but the root's. A walk asks only about such paths, and they need no cleaning.
    static bool isCleanAbsolute(QStringView path);

private:
    struct Hash {
        std::size_t operator()(QStringView point) const { return qHash(point); }
    };
    QList<QString> m_owned;
    // Into m_owned, each to its place there: a look-up allocates nothing, and the point it finds is handed
    // out as the table's own string.
    std::unordered_map<QStringView, qsizetype, Hash> m_points;
    std::vector<bool> m_asksEach; // by a point's place in m_owned; any mount listed at the point
    bool m_anyAsksEach = false;
};

// Whether the kernel keeps what a look-up of a name on the mounted file system found, for later look-ups to
// use: not on a FUSE file system (its program says for how long, often not at all) nor on a 9p share, nor on
// a network share mounted to look each name up anew. There a path is best walked from a folder held open,
// each name once.
bool kernelKeepsLookUps(const MountEntry& entry);

// Whether a mounted file system counts as a fixed drive: a local block device, not a memory, kernel,
// network, removable or optical one. `removable` tells whether the system reports the device as removable.
bool isFixedDrive(const MountEntry& entry, bool removable);

// One mount table file, kept open and read again only when the kernel says it has changed (a mount, an
// unmount, a remount): a window asks for the table many times a second while recording, and a machine may
// have hundreds of mounts, while the table changes seldom.
class MountTable {
public:
    explicit MountTable(QString file = QStringLiteral("/proc/self/mounts"));
    ~MountTable();
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // This process's own table, or the table a test put in its place.
    static MountTable& current();
    // Puts `table` in the place of this process's own (tests: a scripted table, in a file of the form of
    // /proc/self/mounts), or the process's own back for nullptr. Gives the table that was in place.
    static MountTable* replaceCurrent(MountTable* table);

    // The entries as they are now; empty when the table cannot be read.
    QList<MountEntry> entries();
    // Their mount points, in the table's order (a point mounted over twice is listed twice).
    QList<QString> mountPoints();
    // Their index, made once for each change of the table.
    std::shared_ptr<const MountIndex> index();

    // How many times the file has been read (tests).
    int reads() {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }

private:
    // Under m_mutex: reads the table again where it has changed since the last read.
    void refresh();

    QMutex m_mutex;
    QString m_file;
    int m_fd = -1;
    int m_reads = 0;
    QList<MountEntry> m_entries;
    QList<QString> m_points;
    std::shared_ptr<const MountIndex> m_index;
};

// The fixed drives of this computer, in the order the system mounted them, each mount point once.
QList<QString> fixedDrives();

// The mount points of the kernel's mount table (the format of /proc/self/mounts) that lie under /media,
// /run/media or /mnt, each once, in the table's order: the disks and shares mounted for the user, which the
// drive list and the file boxes' places offer.
QStringList volumeMountPoints(const QList<MountEntry>& table);

} // namespace ovalis
