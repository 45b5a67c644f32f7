#pragma once
// Runs one test of this executable again as a child process, in a private
// namespace where a small file system of its own (tmpfs of `size`) is mounted
// on a fresh folder, named to the child by OVALIS_FULL_DISK. That is a real
// full disk to fill, without touching the machine's. Where the machine allows
// no such namespace, the caller skips.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ovalis::test {

struct SmallDiskRun {
    bool ran = false;    // false: no private file system here; `output` says why
    bool passed = false; // the child's one test passed
    QString output;
};

inline SmallDiskRun runOnSmallDisk(const QString& gtestName, const QString& size) {
    SmallDiskRun run;
    QTemporaryDir mountPoint;
    if (!mountPoint.isValid()) {
        run.output = QStringLiteral("no temporary folder");
        return run;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVALIS_FULL_DISK"), mountPoint.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$1\" || exit 77; shift; exec \"$@\"").arg(size),
                 QStringLiteral("sh"), mountPoint.path(), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + gtestName});
    if (!child.waitForStarted()) {
        run.output = QStringLiteral("no unshare here");
        return run;
    }
    const bool finished = child.waitForFinished(60000);
    run.output = QString::fromLocal8Bit(child.readAll());
    if (finished && (child.exitCode() == 77 || (child.exitCode() != 0 && run.output.contains("unshare:"))))
        return run;
    run.ran = true;
    run.passed = finished && child.exitCode() == 0 && run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
}

// The small file system's folder in the child; empty in the parent.
inline QString smallDiskFolder() {
    return QString::fromLocal8Bit(qgetenv("OVALIS_FULL_DISK"));
}

} // namespace ovalis::test
