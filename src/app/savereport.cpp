#include "app/savereport.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <QFileInfo>

#include <optional>

namespace ovalis {

namespace {

struct SaveFailures {
    std::optional<QStringList> gathered;
};

// True when the line was taken into the exit's list (or was there already).
bool gather(Program& program, const QString& line) {
    std::optional<QStringList>& gathered = program.shared<SaveFailures>().gathered;
    if (!gathered) return false;
    if (!gathered->contains(line)) gathered->append(line);
    return true;
}

} // namespace

void reportSaveFailure(Program& program, const QString& written, const QString& reason,
                       const QString& message) {
    // A part of a scenario is written under a temporary name: the message
    // names the file the user knows.
    const QString path = savedFileOf(written);
    if (gather(program, QFileInfo(path).fileName() + QStringLiteral(": ") + reason)) return;
    const QString text =
        message.isEmpty() ? QStringLiteral("The file could not be saved:\n%1").arg(path) : message;
    resumeNext([&] { program.MsgBox(text + QStringLiteral("\n\n") + reason, vbExclamation); });
}

void reportSaveFailure(Program& program, const QString& path, const Error& error, const QString& message) {
    reportSaveFailure(program, path, error.message(), message);
}

void reportFailure(Program& program, const QString& reason) {
    if (gather(program, reason)) return;
    resumeNext([&] { program.MsgBox(reason, vbExclamation); });
}

void beginGatheringSaveFailures(Program& program) {
    program.shared<SaveFailures>().gathered = QStringList();
}

QStringList endGatheringSaveFailures(Program& program) {
    std::optional<QStringList>& gathered = program.shared<SaveFailures>().gathered;
    const QStringList lines = gathered.value_or(QStringList());
    gathered.reset();
    return lines;
}

} // namespace ovalis
