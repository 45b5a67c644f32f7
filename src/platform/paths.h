#pragma once
// Paths. Stored paths use "\" and file names are compared without
// regard to case ("config\fx\EQ Presets" and "config\fx\eq presets" name the
// same folder, "STATES.tmp" and "states.tmp" the same file). On Linux the names
// on disk have one case, so every path goes through resolvePath before it
// reaches the file system.
#include <QString>

namespace ovalis {

// Maps a path written with either separator onto what exists on disk: each
// component is matched case-insensitively (an exact match wins). Components
// from the first one that does not exist on are kept as given, so a file about
// to be created lands in the right folder under its own name. Doubled
// separators collapse; a trailing separator is kept. Returns "/"-separated text.
// A link is matched by its own name: where it leads is asked only for the names
// that come after it.
QString resolvePath(const QString& path);

// Joins a folder and a relative path (either separator) and resolves the result.
QString resolveIn(const QString& folder, const QString& relative);
// True when the name denotes an existing plain file (not a folder). The name
// is taken literally (no wildcards) and resolved without regard to case; an
// empty name is false.
bool FileExists(const QString& path);

// True when the path names an existing folder (resolved without regard to case).
bool FolderExists(const QString& path);

// The last component of a path (either separator), cut before its first dot:
// "C:\Sounds\light rain.night.wav" -> "light rain". A path ending in a
// separator gives "".
QString GetFileTitle(const QString& path);

// The same cut, under the name other windows give it.
inline QString GetFileName(const QString& path) {
    return GetFileTitle(path);
}

// The last component of a path without its last extension:
// "config/Rain.Forest.snl" -> "Rain.Forest".
QString GetBaseName(const QString& path);

// The last component of a path (either separator), whole.
QString lastPathComponent(const QString& path);

// The path with the program folder removed, for storing the paths of sounds
// the user chose: a path inside the folder keeps the separator that followed
// the folder ("/soundbanks/rain.wav"); any other path comes back whole. (The
// folder text is cut only from the start and where a separator follows it: a sibling such as
// "<folder>2/wind.wma" must not become "2/wind.wma" and be lost.) Case must match.
QString TrimProgramPath(const QString& path, const QString& programFolder);

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when it
// is not set (or not absolute).
QString configHome();

// A name made usable as one file name: separators become "_".
QString flatFileName(const QString& name);

// True for a name the user typed that can be used as a file name inside one
// folder: not empty, no separator, not "." or "..", no control character.
bool isSafeFileName(const QString& name);

// Why a name the user typed cannot become the file name `name` + `suffix`
// inside one folder ("" when it can): it must not be empty, "." or "..", nor
// hold a separator, a control character, a wildcard or another character
// some file systems refuse (\ / : * ? " < > |), and the file name must fit.
// `kind` names the thing in the message: "scenario", "preset".
QString nameProblem(const QString& name, const QString& kind, const QString& suffix);

} // namespace ovalis
