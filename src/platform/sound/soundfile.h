#pragma once

#include <sndfile.h>

#include <string>

namespace ovalis::sound {

// What a path to open is: a name as given, links and all; or where a walk reached the file, with no link
// left in it, opened following none in any of its names (disk/nolinkopen.h): a folder on it turned into a
// link since, into a share that stopped answering, does not lead the open there.
enum class PathKind { Named, Reached };

// Opens a sound file for reading, as sf_open does, but only a regular file.
// A named pipe, a device or a folder named by a playlist or a setting would
// otherwise hold the caller's thread (the window's) in open() or read() for
// good: the name is opened without waiting and checked as what was opened,
// so nothing can be swapped in between. Null for anything else or a file
// that is not sound.
SNDFILE* openSoundFile(const std::string& path, SF_INFO& info, PathKind kind = PathKind::Named);

// What a failed open (`error`, its errno; 0 where no plain file is there) says of the sound `name`: only a
// name that is not there, or does not lead to a file, is missing; any other failure (no descriptor left for
// the program, a disk that failed the read) is the program's or the disk's, and says nothing about the file.
std::string soundNotOpened(const std::string& name, int error);

} // namespace ovalis::sound
