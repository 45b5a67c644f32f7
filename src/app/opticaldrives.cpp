#include "app/opticaldrives.h"

#include "platform/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QStringList cdDrives(Program& program) {
    QStringList drives = program.shared<OpticalDrives>().find();
    const QString image =
        program.GetSetting(program.exeName(), QStringLiteral("Options"), QStringLiteral("CD Image"));
    if (image.isEmpty()) return drives;
    // The image may sit on a share gone quiet: it is looked at off the window's thread, and one whose disk
    // has not answered in a moment is listed, not yet known rather than missing (its device shows no disc
    // until the disk answers).
    FileLookups& lookups = program.lookups();
    const auto found = lookups.start(image, [image](const QString& reached) {
        return FoundFile{image, QFileInfo(reached).isFile()};
    });
    lookups.wait({found});
    if (!found->answered() || found->found().exists) drives.append(image);
    return drives;
}

} // namespace ovalis
