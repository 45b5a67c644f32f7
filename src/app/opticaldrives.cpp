#include "app/opticaldrives.h"

#include <QDir>
#include <QFile>

namespace ovalis {

QStringList systemOpticalDrives(const QString& sysBlockFolder) {
    // SCSI peripheral device type 5 is a CD/DVD unit; the kernel reports it
    // for every optical drive, whatever its bus.
    constexpr char kOpticalType[] = "5";
    QStringList drives;
    const QDir blocks(sysBlockFolder);
    for (const QString& name :
         blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QFile type(blocks.filePath(name + QStringLiteral("/device/type")));
        if (!type.open(QIODevice::ReadOnly)) continue;
        if (type.readAll().trimmed() == kOpticalType) drives.append(QStringLiteral("/dev/") + name);
    }
    return drives;
}

} // namespace ovalis
