#include "app/savereport.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <QFileInfo>

namespace ovalis {

namespace {

// The reason a save failed, as a line of the exit's message gives it: the
// line names the file and its folder is named above it, so the path the
// reason repeats is left out ("Could not write /f/main.tmp: Read-only file
// system" is "Read-only file system"; "/f/main.tmp is a folder" is "it is a
// folder").
QString reasonWithoutPath(const QString& reason, const QString& path) {
    const QString written = QStringLiteral("Could not write %1: ").arg(path);
    if (reason.startsWith(written)) return reason.mid(written.size());
    QString shorter = reason;
    return shorter.replace(path, QStringLiteral("it"));
}

} // namespace

void reportSaveFailure(Program& program, const QString& written, const QString& reason,
                       const QString& message) {
    // A part of a scenario is written under a temporary name: the message
    // names the file the user knows.
    const QString path = savedFileOf(written);
    const QFileInfo file(path);
    if (program.gatherMessage(file.fileName() + QStringLiteral(": ") + reasonWithoutPath(reason, path),
                              file.absolutePath()))
        return;
    const QString text =
        message.isEmpty() ? QStringLiteral("The file could not be saved:\n%1").arg(path) : message;
    resumeNext([&] { program.MsgBox(text + QStringLiteral("\n\n") + reason, vbExclamation); });
}

void reportSaveFailure(Program& program, const QString& path, const Error& error, const QString& message) {
    reportSaveFailure(program, path, error.message(), message);
}

void reportFailure(Program& program, const QString& reason) {
    if (program.gatherMessage(reason)) return;
    resumeNext([&] { program.MsgBox(reason, vbExclamation); });
}

} // namespace ovalis
