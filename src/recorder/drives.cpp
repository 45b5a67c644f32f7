#include "recorder/drives.h"

#include <QCoreApplication>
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

WatchedPool::Client& driveCalls() {
    // Never destroyed: a look-up stuck on a dead share must not hold the
    // close of the window that asked.
    static WatchedPool::Client* const client = new WatchedPool::Client(DriveLookups::kStuckAfter);
    return *client;
}

QList<QString> mountedPoints() {
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QString> points;
    for (const MountEntry& entry : parseMountTable(file.readAll()))
        points.append(entry.mountPoint);
    return points;
}

} // namespace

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

DriveLookups::DriveLookups() = default;

DriveLookups::~DriveLookups() {
    for (auto& [key, pending] : m_out)
        pending->m_late.clear();
}

std::shared_ptr<DriveLookups::Pending> DriveLookups::start(const QString& path, Measure measure,
                                                           Holding holding) {
    const QString key = mountPointInTable(path, mountedPoints());
    // A mount point is its own drive, a file bound over another one
    // included, which the folders' look-up would take for the drive below.
    const bool named = holding == Holding::No || key == QDir::cleanPath(path);
    // The same question still out is not asked again; another one about the
    // same drive waits behind it in the pool, on no thread of its own.
    const QString asked = (named ? QStringLiteral("=") : QStringLiteral("~")) + path;
    if (const auto out = m_out.find(asked); out != m_out.end()) {
        if (!out->second->m_taken && !out->second->m_answer.ready()) return out->second;
        out->second->m_late.clear(); // a newer look-up answers them
    }
    std::erase_if(m_out, [](const auto& out) { return out.second->m_taken; });
    auto pending = std::make_shared<Pending>();
    m_out[asked] = pending;
    driveCalls().run((QStringLiteral("drive:") + key).toStdString(),
                     [pending, path, named, measure = std::move(measure)] {
                         DriveFound found;
                         found.mountPoint = named ? path : mountPointOf(path);
                         if (!found.mountPoint.isEmpty())
                             found.space = measure ? measure(found.mountPoint) : driveSpace(found.mountPoint);
                         pending->m_answer.set(std::move(found));
                         QCoreApplication* app = QCoreApplication::instance();
                         if (!app) return;
                         QMetaObject::invokeMethod(
                             app,
                             [pending] {
                                 if (pending->m_taken) return;
                                 pending->m_taken = true;
                                 for (const Late& late : std::exchange(pending->m_late, {}))
                                     late(pending->m_answer.value());
                             },
                             Qt::QueuedConnection);
                     });
    return pending;
}

void DriveLookups::wait(const std::vector<std::shared_ptr<Pending>>& pending,
                        std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    for (const auto& p : pending) {
        if (p->m_taken) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (p->m_answer.wait(p->m_overdue ? std::chrono::milliseconds(0)
                                          : std::max(left, std::chrono::milliseconds(0))))
            p->m_taken = true;
        else
            p->m_overdue = true;
    }
}

void DriveLookups::whenAnswered(const std::shared_ptr<Pending>& pending, Late late) {
    if (pending->m_taken) return;
    pending->m_late.push_back(std::move(late));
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
    // Read from the kernel's table and the devices' folders in /sys: no
    // drive is asked anything.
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
