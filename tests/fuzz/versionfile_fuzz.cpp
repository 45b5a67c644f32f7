// The updater's version file, as it arrives from the web: the newest
// version on the first line and the installer's SHA-256 on the second. One
// that is taken holds a version and a 32-byte checksum and, written again,
// reads the same; a version is never newer than itself, and of two versions
// at most one is newer than the other.
#include "fuzzing.h"

#include "updater/webupdate.h"

namespace ovalis::fuzz {

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("version"), "6.0.1\r\n" + QByteArray(64, 'a') + "\r\n");
    seeds.add(QStringLiteral("version-lf"),
              "6.10.0.2\n0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef\n");
}

void fuzzOne(const QByteArray& data) {
    using namespace updater;
    const std::optional<VersionFile> file = readVersionFile(data);
    if (file) {
        FUZZ_CHECK(isVersion(file->version) && file->sha256.size() == 32);
        FUZZ_CHECK(readVersionFile(file->version.toUtf8() + "\r\n" + file->sha256.toHex() + "\r\n") == file,
                   QStringLiteral("the version file reads back otherwise"));
        FUZZ_CHECK(!isNewerVersion(file->version, file->version));
    }
    // Two versions from the input's halves, as the installed and the published.
    const QString a = QString::fromUtf8(data.left(data.size() / 2)).trimmed();
    const QString b = QString::fromUtf8(data.mid(data.size() / 2)).trimmed();
    FUZZ_CHECK(!(isNewerVersion(a, b) && isNewerVersion(b, a)), QStringLiteral("each newer than the other"));
    if (isNewerVersion(a, b)) FUZZ_CHECK(isVersion(a) && isVersion(b));
}

} // namespace ovalis::fuzz
