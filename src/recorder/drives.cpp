#include "recorder/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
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
    if (statvfs(QFile::encodeName(mountPoint).constData(), &s) != 0) return std::nullopt;
    const quint64 unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    return DriveSpace{quint64(s.f_blocks) * unit, quint64(s.f_bavail) * unit, quint64(s.f_bfree) * unit};
}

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

bool isRemovableDevice(const QString& device) {
    // /dev/sdb1 -> /sys/class/block/sdb1; a partition's own folder has no
    // "removable", its disk's has.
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
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4) continue;
        entries.append({unescapeMountField(fields[0]), unescapeMountField(fields[1]),
                        QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3])});
    }
    return entries;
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

QList<QString> fixedDrives() {
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QString> drives;
    for (const MountEntry& entry : parseMountTable(file.readAll())) {
        if (drives.contains(entry.mountPoint)) continue;
        if (isFixedDrive(entry, isRemovableDevice(entry.device))) drives.append(entry.mountPoint);
    }
    return drives;
}

QString DriveSizeText(quint64 bytes) {
    QString digits = QString::number(bytes);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.append(u',');
        text.append(digits[i]);
    }
    // Each cut leaves a text too short for the next.
    if (text.size() >= 5 && text.size() <= 7) text = text.left(text.size() - 4) + QStringLiteral(" KB");
    if (text.size() >= 9 && text.size() <= 11) text = text.left(text.size() - 8) + QStringLiteral(" MB");
    if (text.size() >= 13 && text.size() <= 15) text = text.left(text.size() - 12) + QStringLiteral(" GB");
    return text;
}

} // namespace ovalis::recorder
