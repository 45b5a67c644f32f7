#pragma once
// The disks the recorder watches. A "drive" here is a mount point: the one a
// file lives on, its space from statvfs, and the list of fixed drives (the
// mounted local block-device file systems) for the drive browser.
#include <QList>
#include <QString>

#include <optional>

namespace ovalis::recorder {

struct DriveSpace {
    quint64 total = 0;
    quint64 freeToUser = 0; // what an ordinary user may still write
    quint64 freeAll = 0;    // including the space kept for the system
};

// The mount point holding `path` (which need not exist yet: its nearest
// existing folder decides); empty when none can be found.
QString mountPointOf(const QString& path);
std::optional<DriveSpace> driveSpace(const QString& mountPoint);

struct MountEntry {
    QString device;
    QString mountPoint;
    QString type;
    QString options;
};

// The lines of a mount table in the form of /proc/self/mounts (fields split
// by blanks, blanks inside a field written as \040).
QList<MountEntry> parseMountTable(const QByteArray& table);
// Whether a mounted file system counts as a fixed drive: a local block
// device, not a memory, kernel, network, removable or optical one.
// `removable` tells whether the system reports the device as removable.
bool isFixedDrive(const MountEntry& entry, bool removable);
// The fixed drives of this computer, in the order the system mounted them,
// each mount point once.
QList<QString> fixedDrives();

// A count of bytes as the drive browser shows it: grouped by thousands and
// cut (not rounded) to KB, MB or GB in powers of 1000 ("80 GB"); below 1,000
// and from 10^12 up the grouped number alone.
QString DriveSizeText(quint64 bytes);

} // namespace ovalis::recorder
