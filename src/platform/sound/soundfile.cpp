#include "platform/sound/soundfile.h"

#include "platform/regularfile.h"

namespace ovalis::sound {

SNDFILE* openSoundFile(const std::string& path, SF_INFO& info) {
    int error = 0;
    const int fd = openRegularForReading(path.c_str(), error);
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file, and on a failed open.
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

} // namespace ovalis::sound
