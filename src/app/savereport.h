#pragma once
// How a window tells the user that a file could not be saved. Every save
// reports through here, so a failure names its file and is shown once:
// while the exit routine runs, failures are gathered (one line each, the
// file's name and why) and the exit shows them together in one message at
// its end (Program::beginGatheringMessages); at any other time the window's
// own message shows at once.
#include "platform/errors.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace ovalis {

class Program;

// `path`: the file that kept its old contents; `reason`: why (the error's
// message). Outside the exit `message` is shown, or, when empty, "The file
// could not be saved:" with the path; the reason follows it.
void reportSaveFailure(Program& program, const QString& path, const QString& reason,
                       const QString& message = QString());
void reportSaveFailure(Program& program, const QString& path, const Error& error,
                       const QString& message = QString());
// A failure that names its file in its reason (a window's unload that
// failed): gathered during the exit, shown at once otherwise.
void reportFailure(Program& program, const QString& reason);

// One step of an unload that keeps something worth less than what the
// unload does after it (a window's place in the settings store, before its
// state file): when it fails, the failure is reported as above and the
// unload goes on.
template <class Step> void reportAndGoOn(Program& program, Step&& step);

template <class Step> void reportAndGoOn(Program& program, Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const Error& error) {
        reportFailure(program, error.message());
    } catch (...) {
        reportFailure(program, QStringLiteral("Unknown error"));
    }
}

} // namespace ovalis
