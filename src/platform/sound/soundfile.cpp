/*
 * Opens a sound by descriptor first and hands that to libsndfile, and words the message for an
 * open that failed.
 */
#include "platform/sound/soundfile.h"

#include "platform/disk/nolinkopen.h"
#include "platform/regularfile.h"

#include <cerrno>
#include <cstring>

namespace ovalis::sound {

SNDFILE* openSoundFile(const std::string& path, SF_INFO& info, PathKind kind) {
    // Filled by the open calls but not passed on: the caller sees only null.
    int error = 0;
    const int fd = kind == PathKind::Reached ? openReachedForReading(path.c_str(), error)
                                             : openRegularForReading(path.c_str(), error);
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file, and on a failed open.
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

std::string soundNotOpened(const std::string& name, int error) {
    // Tested before the general case below, which would otherwise take both limits, the process's
    // and the system's.
    if (error == EMFILE || error == ENFILE)
        return "Sound: \"" + name +
               "\" could not be opened: the program could not open more files. The file is where it was; "
               "it stays silent.";
    // EACCES, for one, is reported here with its strerror text; 0, ENOENT and ENOTDIR fall through
    // to "missing".
    if (error != 0 && error != ENOENT && error != ENOTDIR)
        return "Sound: \"" + name + "\" could not be opened (" + std::strerror(error) + "); it stays silent.";
    return "Sound: \"" + name + "\" is missing or is not a sound; it stays silent.";
}

} // namespace ovalis::sound
