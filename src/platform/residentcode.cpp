#include "platform/residentcode.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace ovalis {

namespace {

// Reads one byte of each page, as the program's code would. Not watched by
// the sanitizers: what lies between a build's variables is theirs, and read
// here on purpose.
__attribute__((no_sanitize("address", "thread", "undefined"))) void readEachPage(std::uintptr_t start,
                                                                                 std::uintptr_t end) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    for (std::uintptr_t at = start; at < end; at += page)
        (void)*reinterpret_cast<const volatile char*>(at);
}

} // namespace

void keepOwnCodeResident() {
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return;
    exe[length] = '\0';
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    // "start-end perms offset device inode path"
    char line[PATH_MAX + 128];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3 || pathAt <= 0)
            continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = '\0';
        if (perms[0] != 'r' || std::strcmp(path, exe) != 0) continue;
        void* const at = reinterpret_cast<void*>(start);
        // Read in whether or not the lock holds: a lock may also say it holds
        // where it does nothing (a sanitizer's run).
        if (::madvise(at, end - start, MADV_POPULATE_READ) != 0) readEachPage(start, end);
        (void)::mlock(at, end - start);
    }
    std::fclose(maps);
}

} // namespace ovalis
