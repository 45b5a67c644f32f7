#include "platform/sound/soundfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis::sound {

SNDFILE* openSoundFile(const std::string& path, SF_INFO& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // (O_NONBLOCK changes nothing in a regular file's reads.) libsndfile
    // closes the descriptor with the file, and on a failed open.
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

} // namespace ovalis::sound
