#pragma once
// Whole-file reading and the safe save. A save never replaces a file until the
// new contents are completely on disk: they go to a temporary file in the same
// folder, which is then renamed over the old one. A failed save leaves the old
// file as it was and throws, so the caller can tell the user.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ovalis {

// Reads a whole file (resolved without regard to case). Throws
// Error(FileNotFound) when there is no such file, Error(PathAccess) when it
// cannot be read.
QByteArray readFile(const QString& path);

// Replaces (or creates) the file with `contents`. The folder must exist: the
// programs create no folders. Throws Error(PathNotFound) for a missing folder
// and Error(PathAccess) for any other failure; the old file is then untouched.
void saveFile(const QString& path, const QByteArray& contents);

// Lists of values kept one per line (playlists and the like). Each line is one
// value, taken whole: a comma in a value stays in it. (The original read these
// lists field by field, so a path with a comma came back as two broken
// entries.) Lines end in CR LF when written; CR LF, LF or CR end a line when read.
QStringList readLineList(const QString& path);
void writeLineList(const QString& path, const QStringList& values);

} // namespace ovalis
