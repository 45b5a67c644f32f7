#include "app/savereport.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <QFileInfo>

namespace ovalis {

void reportSaveFailure(Program& program, const QString& written, const QString& reason,
                       const QString& message) {
    // A part of a scenario is written under a temporary name: the message
    // names the file the user knows.
    const QString path = savedFileOf(written);
    if (program.gatherMessage(QFileInfo(path).fileName() + QStringLiteral(": ") + reason)) return;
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
