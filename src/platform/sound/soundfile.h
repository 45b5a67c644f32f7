#pragma once

#include <sndfile.h>

#include <string>

namespace ovalis::sound {

// Opens a sound file for reading, as sf_open does, but only a regular file.
// A named pipe, a device or a folder named by a playlist or a setting would
// otherwise hold the caller's thread (the window's) in open() or read() for
// good: the name is opened without waiting and checked as what was opened,
// so nothing can be swapped in between. Null for anything else or a file
// that is not sound.
SNDFILE* openSoundFile(const std::string& path, SF_INFO& info);

} // namespace ovalis::sound
