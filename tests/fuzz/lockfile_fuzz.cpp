// The lock files another program (or an earlier run) left: whatever one
// holds, taking the lock either leaves it byte for byte as it was (a holder
// that may be alive, or a file too young to be given up) or takes it over,
// and then the file names this process until it is let go of, and is gone
// after.
#include "fuzzing.h"

#include "platform/lockfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <chrono>

namespace ovalis::fuzz {

namespace {

QString lockPath() {
    static const QString path = [] {
        const QString folder = testProgram().folder() + QStringLiteral("/fuzzlock");
        QDir().mkpath(folder);
        return folder + QStringLiteral("/ovalis6.ini.lock");
    }();
    return path;
}

QByteArray onDisk() {
    QFile file(lockPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

} // namespace

void writeSeeds(Seeds& seeds) {
    {
        // As QLockFile leaves it: this process, which no longer holds it.
        QFile::remove(lockPath());
        QLockFile qt(lockPath());
        if (!qt.tryLock(0)) fail(__FILE__, __LINE__, "a lock file made");
        seeds.addFile(QStringLiteral("this-process.lock"), lockPath());
    }
    seeds.add(QStringLiteral("init.lock"), "1\ninit\n\n");
    seeds.add(QStringLiteral("gone.lock"), "2147483646\nsettings_writer\n\n");
    seeds.add(QStringLiteral("other-machine.lock"), "1234\novalis6\nelsewhere\nid\nboot\n");
    seeds.add(QStringLiteral("empty.lock"), "");
}

void fuzzOne(const QByteArray& data) {
    QFile file(lockPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "input written");
    file.close();
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid()) + '\n';

    {
        LockFile lock(lockPath(), std::chrono::seconds(30));
        const LockFile::Taking taking = lock.lock(std::chrono::milliseconds(0));
        FUZZ_CHECK(taking == LockFile::Taking::Held || taking == LockFile::Taking::Busy);
        if (taking == LockFile::Taking::Busy) {
            FUZZ_CHECK(onDisk() == data, QStringLiteral("a lock not taken over was changed"));
            return;
        }
        FUZZ_CHECK(onDisk().startsWith(self), QStringLiteral("a lock taken does not name its holder"));
        // Held here: another taker in this process waits.
        LockFile second(lockPath(), std::chrono::seconds(30));
        FUZZ_CHECK(second.lock(std::chrono::milliseconds(0)) == LockFile::Taking::Busy);
    }
    FUZZ_CHECK(!QFile::exists(lockPath()), QStringLiteral("a lock let go of is still there"));
}

} // namespace ovalis::fuzz
