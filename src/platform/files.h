#pragma once
// Whole-file reading and the safe save. A save never replaces a file until the
// new contents are completely on disk: they go to a temporary file in the same
// folder, which is then renamed over the old one. A failed save leaves the old
// file as it was and throws, so the caller can tell the user.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace ovalis {

// Reads a whole file (resolved without regard to case). Throws
// Error(FileNotFound) when there is no such file, Error(PathAccess) when it
// cannot be read, and Error(TypeMismatch) when `maxBytes` is given and the
// file is larger (it is then not read at all).
QByteArray readFile(const QString& path, qint64 maxBytes = -1);

// Replaces (or creates) the file with `contents`. The folder must exist: the
// programs create no folders. Throws Error(PathNotFound) for a missing folder
// and Error(PathAccess) for any other failure, with the system's reason ("No
// space left on device"); the old file is then untouched. Each write, the
// flush to the disk and the rename are checked.
void saveFile(const QString& path, const QByteArray& contents);

// Tests make saves fail as a full disk or a broken medium would: while a hook
// is set, every save asks it with the path of the file to be replaced, and a
// non-zero error number (ENOSPC, EIO ...) makes that save write part of the
// new contents and then fail with it. An empty hook ends this.
void setSaveFailureForTesting(std::function<int(const QString& path)> hook);

// Lists of values kept one per line (playlists and the like). Each line is one
// value, taken whole: a comma in a value stays in it. (The original read these
// lists field by field, so a path with a comma came back as two broken
// entries.) Lines end in CR LF when written; CR LF, LF or CR end a line when read.
QStringList readLineList(const QString& path);
void writeLineList(const QString& path, const QStringList& values);

} // namespace ovalis
