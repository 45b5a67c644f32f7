#pragma once
// Whole-file reading and the safe save. A save never replaces a file until the
// new contents are completely on disk: they go to a temporary file in the same
// folder, which is then renamed over the old one. A failed save leaves the old
// file as it was and throws, so the caller can tell the user.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct stat;

namespace ovalis {

// Reads a whole file (resolved without regard to case). Throws
// Error(FileNotFound) when there is no such file, Error(PathAccess) when it
// cannot be read, and Error(TypeMismatch) when `maxBytes` is given and the
// file is larger (it is then not read at all).
QByteArray readFile(const QString& path, qint64 maxBytes = -1);
// The same, handing each piece to `inspect` as it is read: what `inspect`
// throws ends the read there, so a file can be judged before all of it is in.
QByteArray readFile(const QString& path, qint64 maxBytes, const std::function<void(QByteArrayView)>& inspect);
// The same, of a file already opened as `fd` (which it takes and closes) and found `size` bytes long: a file
// opened where a walk reached it, not by a name that could lead elsewhere by now. `path` names it in errors.
QByteArray readOpenedFile(int fd, const QString& path, qint64 size, qint64 maxBytes = -1,
                          const std::function<void(QByteArrayView)>& inspect = {});

// Replaces (or creates) the file with `contents`. The folder must exist: the
// programs create no folders. Throws Error(PathNotFound) for a missing folder
// and Error(PathAccess) for any other failure, with the system's reason ("No
// space left on device"); the old file is then untouched. Each write, the
// flush to the disk and the rename are checked. A message names the file the
// user knows (savedFileOf), never the temporary one.
//
// The new contents go to temporaryName(NAME, <random>) beside the file, which
// the save holds locked until it is renamed. A save that is killed leaves it
// behind; removeSaveLeftovers clears such files at the next start.
//
// Once the new file is in place its folder is synced too, so that a power cut
// just after the save cannot bring the old file back. A set's staged file
// (FileSetSave) is the exception: the set syncs its folder at its commit, once
// for all of its files. `written`, when given, receives the status of the
// file this save put in place, taken from the save's own descriptor: a path
// looked at afterwards may already name another program's save.
//
// A save replaces a file and nothing else (whyNotReplaceable): a device, a
// pipe, a socket or a folder at the path, or at the end of the links there,
// makes it fail with Error(PathAccess) saying so, and stays as it was. It is
// looked at before anything is written and again just before the rename.
// Through a link, the file the link leads to (through any chain of links) is
// replaced, in its own folder, and the link stays; a link that leads nowhere
// is replaced by the new file.
void saveFile(const QString& path, const QByteArray& contents, struct stat* written = nullptr);

// Appends `bytes` to the file (made when missing): the system's reason when
// it could not, empty when it did. For logs, which are only ever added to.
QString appendToFile(const QString& path, QByteArrayView bytes);

// A save made piece by piece, for contents too large to hold at once (a
// download), under every rule of saveFile: the pieces go to a temporary file
// beside the file, which replaces it only at commit(). Each step says why it
// failed (the system's reason, or whyNotReplaceable's), empty when it did
// not. A save that is not committed (a failed step, discard(), or the object
// going) removes its temporary file and leaves the old file as it was.
//
// Each step waits for the disk as long as it takes: a save into a folder
// that may sit on a share is made off the window's thread, steps and end
// (the object going) alike.
class PieceSave {
public:
    PieceSave() = default;
    ~PieceSave() { discard(); }
    PieceSave(const PieceSave&) = delete;
    PieceSave& operator=(const PieceSave&) = delete;

    QString open(const QString& path);
    QString write(QByteArrayView piece);
    // Gives the new file the old one's mode, flushes it to the disk, looks
    // at the place again and renames the file into it; then syncs the folder.
    QString commit(struct stat* written = nullptr);
    void discard();

private:
    friend void saveFile(const QString& path, const QByteArray& contents, struct stat* written);

    QByteArray m_file; // the file replaced (at the end of any links)
    QByteArray m_temporary;
    int m_fd = -1;
};

// Why a save may not put a new file at `path`, or an empty string when it
// may: nothing is there, a file is, or a link that leads to a file. A link
// that leads nowhere (to nothing, or round in a loop) may be replaced
// itself, as a missing file may be made: nothing it names is touched. The
// reason follows "Could not write <file>: " in a message ("it is a named
// pipe, not a regular file"; "it is a link to /dev/null, which is a
// character device, not a regular file"). Every save of the programs asks
// this, so that none writes over what is not a file.
QString whyNotReplaceable(const QString& path);

// What stands at `path` when it is neither a file nor a link that leads to
// one (or nowhere), as whyNotReplaceable names it after "it is": "a named
// pipe", "a folder", "a link to /dev/zero, which is a character device";
// empty otherwise. It is looked at, never opened.
QString notAFile(const QString& path);

// Where a save to `path` puts its file, and whether it may (every save goes
// by this, the sets' staged files included): `file` is `path` itself, or,
// when `path` is a link that leads to a file through any chain of links,
// that file, which is replaced in its own folder while the link stays.
// `refused` is whyNotReplaceable's reason, empty when a file may go there.
struct SavePlace {
    QString file;
    QString refused;
};
SavePlace savePlace(const QString& path);

// What the system's error number `error` says, as a message shows it.
QString systemReason(int error);

// Writes a folder's entries to the disk (the renames and new files in it).
// `fd` is the folder, open, or -1 to open it here. A file system that cannot
// sync a folder leaves its files as durable as it makes them: not an error.
void syncFolder(const QString& folder, int fd = -1);
// Tests make each folder sync themselves: `sync` is called in place of the
// system's fsync with the folder and the descriptor the sync is made on (open
// on that folder), and makes the sync or leaves it. An empty one ends this.
void setFolderSyncForTesting(std::function<void(const QString& folder, int fd)> sync);

// The name a save's temporary file has beside `target`
// ("/a/main.tmp" -> "/a/main.tmp.<token>.ovalis-save"), for a `token` of
// lower-case letters and digits. The ending is this system's own, so the
// clean-up at a start can tell these files from anyone else's: a browser's
// unfinished "Rain.mp3.part" is never taken for one.
QString temporaryName(const QString& target, const QString& token);
// A new random token for temporaryName.
QString newTemporaryToken();
// True when a file name has the form of a save's temporary file.
bool isSaveLeftover(const QString& fileName);
// The file a temporary file stands in for: `path` without the endings that
// temporaryName adds (a set's staged file saved with saveFile has two);
// any other path as it is.
QString savedFileOf(const QString& path);

// Removes the temporary files of saves that were cut short: files of `folder`
// (not of its subfolders) whose names are isSaveLeftover and that were last
// written before `startedAt`. A file that a running program is
// still writing is left: it holds it locked. So is every file of a folder
// whose files are being replaced together (FileSetSave holds the folder
// locked) or that holds a journal still to be finished: the folder's lock is
// taken before the journal is looked for. Returns the number of files removed.
int removeSaveLeftovers(const QString& folder, const QDateTime& startedAt);

// Tests make saves fail as a full disk or a broken medium would: while a hook
// is set, every save asks it with the path of the file to be replaced, and a
// non-zero error number (ENOSPC, EIO ...) makes that save write part of the
// new contents and then fail with it. An empty hook ends this.
void setSaveFailureForTesting(std::function<int(const QString& path)> hook);

// Lists of values kept one per line (playlists and the like). Each line is one
// value, taken whole: a comma in a value stays in it. (Read field by field, a
// path with a comma would come back as two broken entries.) Lines end in CR LF
// when written; CR LF, LF or CR end a line when
// read. An empty line is no entry: it is skipped.
//
// No list the program keeps comes near kMaxLineListBytes or
// kMaxLineListEntries: a larger file is refused (Error(TypeMismatch), its
// message naming the limit it passed), and a list that would be larger is
// not written (Error(Overflow), saying so), so the program never writes a
// list it would refuse to read. What a list costs follows its entries more
// than its bytes (16 MB of one-letter lines are five million entries), so the
// entries are counted as the file is read, and the read stops as soon as
// there are too many, before any entry is made. A list of exactly
// kMaxLineListEntries is read and written like any other.
constexpr qint64 kMaxLineListBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxLineListEntries = 100000;
QStringList readLineList(const QString& path);
void writeLineList(const QString& path, const QStringList& values);
// The entry limit as messages name it: "100,000 entries".
QString lineListEntriesLimit();

// Moves a file (or folder) out of the way, whole, to a free name beside it:
// "<name> (<label>)", or "<name> (<label> 2)", "(<label> 3)" ... when that is
// taken. Nothing is ever renamed over another file. Returns the new path;
// throws Error(PathAccess) with the reason when it cannot be moved.
QString moveAside(const QString& path, const QString& label);

} // namespace ovalis
