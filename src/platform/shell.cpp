/*
 * Resolves program names to files and starts them through QProcess, or hands an address to the
 * desktop's handler. Both start methods get their file from executableFor and refuse a path that
 * is not executable; one then detaches the program, the other keeps a QProcess until it ends. No
 * state is held between calls, and a watched program's end is reported only while the calling
 * thread's event loop runs.
 */
#include "platform/shell.h"

#include "platform/endsignals.h"
#include "platform/paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ovalis {

QString DesktopShell::executableFor(const QString& program) {
    const QString resolved = resolvePath(program);
    if (QFileInfo(resolved).isFile()) return resolved;
    if (program.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        const QString bare = resolvePath(program.chopped(4));
        if (QFileInfo(bare).isFile()) return bare;
    }
    // With neither file found, a path fails the callers' executable check, while a bare name can
    // still be found on PATH.
    return resolved;
}

bool DesktopShell::startProgram(const QString& program, const QStringList& arguments, int) {
    if (program.isEmpty()) return false;
    const QString file = executableFor(program);
    // A bare name ("xdg-open") is looked up on PATH by QProcess; a path must exist.
    if (file.contains(u'/') && !QFileInfo(file).isExecutable()) return false;
    const QString workingFolder = file.contains(u'/') ? QFileInfo(file).absolutePath() : QDir::currentPath();
    // Started through fork(), which gives the child the end signals back.
    return QProcess::startDetached(file, arguments, workingFolder);
}

bool DesktopShell::startProgramWatched(const QString& program, const QStringList& arguments,
                                       std::function<void(int exitCode)> onExit, int) {
    if (program.isEmpty()) return false;
    const QString file = executableFor(program);
    if (file.contains(u'/') && !QFileInfo(file).isExecutable()) return false;
    // Has no parent: the finished handler or the failed start below must delete it.
    auto* process = new QProcess;
    process->setProgram(file);
    process->setArguments(arguments);
    if (file.contains(u'/')) process->setWorkingDirectory(QFileInfo(file).absolutePath());
    // Left as pipes, the output would pile up unread in QProcess's buffers.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier(&giveEndSignalsBackInChild);
    QObject::connect(process, &QProcess::finished, process,
                     [process, onExit = std::move(onExit)](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (onExit) onExit(status == QProcess::NormalExit ? exitCode : -1);
                     });
    process->start();
    if (!process->waitForStarted()) {
        // Disconnected first, so onExit cannot run after false is returned.
        process->disconnect();
        process->deleteLater();
        return false;
    }
    return true;
}

bool DesktopShell::openAddress(const QString& address) {
    if (address.isEmpty()) return false;
    const QUrl url = QUrl::fromUserInput(address);
    if (url.isLocalFile() || !url.isValid()) {
        const QString local = resolvePath(url.isLocalFile() ? url.toLocalFile() : address);
        if (!QFileInfo::exists(local)) return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(local));
    }
    return QDesktopServices::openUrl(url);
}

} // namespace ovalis
