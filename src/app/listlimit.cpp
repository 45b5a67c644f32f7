/*
 * Guards the size limit of the saved lists at both ends: one function cuts an addition down to
 * what fits, the other moves an overlong file out of the way at load. Both tell the user and
 * return what the caller must obey.
 */
#include "app/listlimit.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <QFileInfo>

#include <algorithm>

namespace ovalis {

qsizetype roomInList(Program& program, qsizetype count, qsizetype adding) {
    // With 3 places left and 5 to add, room is 3 and 2 are reported as left out. A count already
    // past the limit gives 0. `adding` must not be negative, since clamp needs ordered bounds.
    const qsizetype room = std::clamp<qsizetype>(kMaxLineListEntries - count, 0, adding);
    if (room < adding)
        program.MsgBox(QStringLiteral("The list is full: it holds %1, the most it can keep. %2 not added.")
                           .arg(lineListEntriesLimit(),
                                adding - room == 1 ? QStringLiteral("1 entry was")
                                                   : QStringLiteral("%1 entries were").arg(adding - room)),
                       vbExclamation);
    return room;
}

bool setTooLongListAside(Program& program, const QString& path, const QString& reason) {
    const QString name = QFileInfo(path).fileName();
    QString outcome;
    bool moved = false;
    try {
        const QString aside = moveAside(path, QStringLiteral("too long, set aside"));
        outcome = QStringLiteral("It has been moved aside, unchanged, to \"%1\" in the same folder, and this "
                                 "session's list will be saved as %2.")
                      .arg(QFileInfo(aside).fileName(), name);
        // Reached only when moveAside did not throw; otherwise the result stays false.
        moved = true;
    } catch (const Error& error) {
        outcome =
            QStringLiteral("It is left as it is, and this session's list will not be saved over it.\n\n%1")
                .arg(error.message());
    }
    resumeNext([&] {
        // One arg call fills all three places, so a "%1" inside a file name is not replaced in
        // turn.
        program.MsgBox(QStringLiteral("%1 was not loaded: %2.\n\n%3").arg(name, reason, outcome),
                       vbExclamation);
    });
    return moved;
}

} // namespace ovalis
