#pragma once
// Several files of one folder replaced as one change (a scenario's name file
// and its twelve parts): after a kill or a power loss the folder holds all of
// the old files or all of the new ones, never some of each.
//
// Each new file is written, with saveFile, under a temporary name beside the
// file it replaces (temporaryName, with one token for the whole set). Once
// every one is written, commit() records the renames still to do in a small
// journal in the folder, renames the files into place in the order they were
// staged, and removes the journal. A start that finds a journal (the program
// was killed while renaming) finishes the renames: finishInterruptedSetSave.
// Temporary files without a journal belong to a set that never reached its
// commit: removeSaveLeftovers takes them away, and the old files stay as they
// were. A save that fails before its commit removes its temporary files and
// nothing else: no file it replaces is touched before the commit.
//
// A file of the set that is a link to a file is saved through the link, as
// saveFile saves one: the file it leads to gets the new contents, staged
// beside it in its own folder (so the rename never crosses file systems),
// and the link stays. The journal names the link; a finish follows it again.
// That folder is not the set's, and its lock is not held: the set's folder
// is finished before any folder's clean-up at a start.
//
// A file of the set goes only where a file was, or nothing (whyNotReplaceable):
// a folder, a device, a pipe or a socket in its place, or a link to one, is
// never replaced. It is looked for as the file is staged, at the commit, and
// just before each rename.
//
// A journal that cannot be completed is not left to stop every later save:
// where a folder or anything else that is not a file now stands in place of
// one of its files, the other files go in and that one is left out; a folder
// named as the journal is renamed out of the way. The user is told once, by
// the notice the caller shows.
//
// Two programs on one folder (a second copy started while the first saves):
// a FileSetSave holds the folder's lock from its construction until it is
// destroyed, and whoever else looks at the folder takes the lock first and
// only then looks for a journal. The start's clean-up (removeSaveLeftovers)
// takes it shared and without waiting: while a set is being saved it leaves
// the folder alone, and once it holds the lock, a journal there is one a
// kill left, whose temporary files it keeps for the next finish.
// finishInterruptedSetSave takes it exclusively, without waiting, and leaves
// a journal to the program saving there now. A second FileSetSave waits a
// moment for the first to be done, then fails. Because the journal is looked
// for under the lock, it cannot appear between the look and the clean-up,
// which would otherwise remove a committed set's files and leave it half old,
// half new.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovalis {

// What a journal holds: the token of the temporary names and the files of
// the folder still to be put in place, in order.
struct SetSaveJournal {
    QString token;
    QStringList files;
    bool operator==(const SetSaveJournal&) const = default;
};

// No journal comes near this size; a larger file is damaged.
constexpr qint64 kMaxSetSaveJournalBytes = 64 * 1024;

QByteArray formatSetSaveJournal(const SetSaveJournal& journal);
// The journal, or nothing when the bytes are not one: a file name that is not
// a plain name in the folder (a separator, "..", a control character, a
// temporary file's name) or a token that is not one makes the whole journal
// void.
std::optional<SetSaveJournal> parseSetSaveJournal(const QByteArray& bytes);

class FileSetSave {
public:
    // The journal's name in the folder.
    static const QString kJournalName;

    // Takes the folder's lock (another program's save there is waited for a
    // moment) and finishes a journal an earlier commit left, as
    // finishInterruptedSetSave does. Throws Error(PathAccess) when the folder
    // cannot be locked or an earlier journal cannot be finished for now (a
    // rename it asks for fails, the folder cannot be written).
    explicit FileSetSave(const QString& folder);
    // A set that was not committed: its temporary files are removed.
    ~FileSetSave();
    FileSetSave(const FileSetSave&) = delete;
    FileSetSave& operator=(const FileSetSave&) = delete;

    // The path the new contents of `fileName` (a file of the folder, named as
    // on disk) are to be written to. Throws Error(PathAccess) when a folder or
    // anything else that is not a file stands where the file would go.
    QString stage(const QString& fileName);
    // Puts every staged file in place, in the order staged. Throws
    // Error(PathAccess) when a staged file was not written or something that
    // is not a file now stands where one goes (nothing is replaced then), or
    // a rename fails (the journal then stays, and the next start finishes it).
    void commit();
    // True once the journal is written: the set then goes in whole, now or
    // at the next start.
    bool committed() const { return m_committed; }
    // What the user is to be told about an earlier journal that could not be
    // completed and was set aside as this save began; empty when there was
    // none.
    const QString& notice() const { return m_notice; }

private:
    QString m_folder;
    int m_lock = -1;
    QString m_token;
    QStringList m_files;
    QStringList m_staged; // where each file's new contents are written
    bool m_committed = false;
    QString m_notice;
};

// At a start: takes the folder's lock, puts in place what a commit that was
// cut short left to rename in `folder`, and removes its journal. A damaged
// journal is removed as it is (its temporary files are then leftovers, and
// the old files stay). A journal that cannot be completed (see above) is set
// aside, and `notice`, when given, says what the user is to be told.
// Returns false when a journal is still there afterwards (a rename failed
// for a reason that may pass: a read-only folder) or another program is
// saving in the folder right now.
bool finishInterruptedSetSave(const QString& folder, QString* notice = nullptr);

} // namespace ovalis
