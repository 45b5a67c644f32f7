// The kernel's mount table as the drive list reads it: every place it lists lies under /media, /run/media or
// /mnt and comes once, and a table written again from those places, their blanks and backslashes escaped as
// the kernel escapes them, reads back the same.
#include "fuzzing.h"

#include "controls/filelists.h"

namespace ovalis::fuzz {

namespace {

QByteArray escaped(const QString& field) {
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(int(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("mounts"), "sysfs /sys sysfs rw,nosuid 0 0\n"
                                        "/dev/sdb1 /media/ann/My\\040Disk vfat rw 0 0\n"
                                        "server:/music /mnt/music nfs4 rw,vers=4.2 0 0\n"
                                        "/dev/sdd1 /run/media/ann/stick ext4 rw 0 0\n");
    seeds.add(QStringLiteral("blanks"), "/dev/sde1 /mnt/a\rb\\011c\\134 ext4 rw 0 0\n"
                                        "/dev/sdf1 /mnt/x\\012y\x0b ext4 rw 0 0\n");
}

void fuzzOne(const QByteArray& data) {
    const QStringList points = volumeMountPoints(parseMountTable(data));
    QByteArray table;
    for (const QString& point : points) {
        FUZZ_CHECK(point.startsWith("/media/") || point.startsWith("/run/media/") ||
                       point.startsWith("/mnt/"),
                   point);
        FUZZ_CHECK(points.count(point) == 1, point);
        table += "/dev/x " + escaped(point) + " ext4 rw 0 0\n";
    }
    FUZZ_CHECK(volumeMountPoints(parseMountTable(table)) == points, QStringLiteral("the mount table reads back otherwise"));
}

} // namespace ovalis::fuzz
