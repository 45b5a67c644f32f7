#include "platform/disk/nolinkopen.h"

#include "platform/regularfile.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace ovalis {

namespace {

// What openat2 is taken to answer without being asked (a test's stand-in for a system that refuses it); 0
// while it is asked.
std::atomic<int> g_refused{0};

// The same open made one name at a time: each folder from the one before it, following no link, and the
// last name with O_NOFOLLOW. Never more than two descriptors at once, whatever the path's depth.
int openEachName(int at, const char* path, int flags) {
    const bool absolute = path[0] == '/';
    int folder = -1; // ours to close; `at` (or the working folder) stands for it until the first name
    int from = absolute ? -1 : at;
    if (absolute) {
        folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return -1;
        from = folder;
    }
    const char* name = path;
    std::string part;
    for (;;) {
        while (*name == '/')
            ++name;
        const char* end = std::strchr(name, '/');
        const char* after = end;
        while (after && *after == '/')
            ++after;
        if (!end || !*after) { // the last name (or none: the folder itself)
            part.assign(name, end ? std::size_t(end - name) : std::strlen(name));
            const int fd = ::openat(from, part.empty() ? "." : part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
            const int failure = errno;
            if (folder >= 0) ::close(folder);
            errno = failure;
            return fd;
        }
        part.assign(name, std::size_t(end - name));
        const int next = ::openat(from, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int failure = errno;
        if (next < 0 && failure == ENOTDIR) {
            // A link is no folder to O_NOFOLLOW: said as openat2 says it, a link on the way.
            struct stat st {};
            if (::fstatat(from, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                failure = ELOOP;
        }
        if (folder >= 0) ::close(folder);
        if (next < 0) {
            errno = failure;
            return -1;
        }
        folder = from = next;
        name = end;
    }
}

} // namespace

int openFollowingNoLink(int at, const char* path, int flags) {
    if (g_refused.load(std::memory_order_relaxed) == 0) {
        open_how how{};
        how.flags = std::uint64_t(flags | O_NOFOLLOW | O_CLOEXEC);
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, at, path, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
    }
    return openEachName(at, path, flags);
}

int openReachedForReading(const char* path, int& error, struct stat* seen) {
    const int fd = openFollowingNoLink(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    return keepIfRegular(fd, error, seen);
}

void refuseOpenat2(int error) {
    g_refused.store(error, std::memory_order_relaxed);
}

} // namespace ovalis
