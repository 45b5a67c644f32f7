#pragma once
// Opening a file that is to be read as a file: what stands at a name may be a
// named pipe (an open for reading would wait for a writer for good) or a
// device (its reads may wait, or never end). Every reader of a sound file
// opens through here: the sound library's decoder, the recorder's wave
// files and the MP3 converter (which has no Qt; this needs nothing but the
// C library).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovalis {

// What openRegularForReading keeps of the descriptor `fd` it opened (O_NONBLOCK among its flags): the
// descriptor, blocking again for its reads, where it is a regular file; else -1, `fd` closed, with the error
// number in `error` (0 when something other than a regular file is there). `seen`, when given, gets what was
// opened.
inline int keepIfRegular(int fd, int& error, struct stat* seen = nullptr) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // What was opened cannot be looked at (an I/O error, a share gone):
        // said as that, not as something other than a file.
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = 0;
        ::close(fd);
        return -1;
    }
    if (seen) *seen = st;
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    error = 0;
    return fd;
}

// A descriptor of the regular file at `name`, blocking again for its reads;
// -1 otherwise, with the error number in `error` (0 when something other
// than a regular file is there). `seen`, when given, gets what was opened.
// A name a walk reached is opened following no link (disk/nolinkopen.h).
inline int openRegularForReading(const char* name, int& error, struct stat* seen = nullptr) {
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    return keepIfRegular(fd, error, seen);
}

} // namespace ovalis
