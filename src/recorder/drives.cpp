#include "recorder/drives.h"

#include "platform/disk/mounttable.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace ovalis::recorder {

QString mountPointOf(const QString& path) {
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) return {};
        folder = up;
    }
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.rootPath() : QString();
}

std::optional<DriveSpace> driveSpace(const QString& mountPoint) {
    if (mountPoint.isEmpty()) return std::nullopt;
    struct statvfs s {};
    if (statvfs(fileNameBytes(mountPoint).constData(), &s) != 0) return std::nullopt;
    const quint64 unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    return DriveSpace{quint64(s.f_blocks) * unit, quint64(s.f_bavail) * unit, quint64(s.f_bfree) * unit};
}

std::shared_ptr<DriveLookups::Pending> DriveLookups::start(const QString& path, Measure measure,
                                                           Holding holding) {
    // The table is read again only when it has changed: this runs at each progress report.
    const QString point = mountPointInTable(path, MountTable::current().mountPoints());
    // A mount point is its own drive, a file bound over another one included, which the folders' look-up
    // would take for the drive below.
    const bool named = holding == Holding::No || point == QDir::cleanPath(path);
    // The same question still out is not asked again; another one about the same drive waits behind it in
    // the pool, on no thread of its own.
    const QString asked = (named ? QStringLiteral("=") : QStringLiteral("~")) + path;
    std::erase_if(m_out, [](const auto& out) { return out.second->answered(); });
    if (const auto out = m_out.find(asked); out != m_out.end()) return out->second;
    auto pending =
        m_lookups.startAt(path, [path, named, measure = std::move(measure)](const QString& reached) {
            DriveFound found;
            found.mountPoint = named ? path : mountPointOf(reached);
            if (!found.mountPoint.isEmpty())
                found.space = measure ? measure(found.mountPoint) : driveSpace(found.mountPoint);
            return found;
        });
    m_out[asked] = pending;
    return pending;
}

} // namespace ovalis::recorder
