#include "platform/sound/soundfile.h"

#include "platform/disk/nolinkopen.h"
#include "platform/regularfile.h"

namespace ovalis::sound {

SNDFILE* openSoundFile(const std::string& path, SF_INFO& info, PathKind kind) {
    int error = 0;
    const int fd = kind == PathKind::Reached ? openReachedForReading(path.c_str(), error)
                                             : openRegularForReading(path.c_str(), error);
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file, and on a failed open.
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

} // namespace ovalis::sound
