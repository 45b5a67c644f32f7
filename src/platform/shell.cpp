#include "platform/shell.h"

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
    return resolved;
}

bool DesktopShell::startProgram(const QString& program, const QStringList& arguments, int) {
    if (program.isEmpty()) return false;
    const QString file = executableFor(program);
    // A bare name ("xdg-open") is looked up on PATH by QProcess; a path must exist.
    if (file.contains(u'/') && !QFileInfo(file).isExecutable()) return false;
    const QString workingFolder = file.contains(u'/') ? QFileInfo(file).absolutePath() : QDir::currentPath();
    return QProcess::startDetached(file, arguments, workingFolder);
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
