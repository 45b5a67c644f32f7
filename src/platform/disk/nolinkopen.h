#pragma once
// Opening what a walk reached (PathWalk) by its path, following no link in any of its names: a folder on the
// way turned into a link since the walk, into a share that stopped answering, must not send the open there.
// O_NOFOLLOW alone covers only the last name. No Qt here: the sound library opens its files through it too.
#include <sys/stat.h>

namespace ovalis {

// Opens `path` (`flags` as open() takes them; relative to the folder `at`, a descriptor, or to the working
// folder for AT_FDCWD), following no link in any of its names: where one of them is a link, the open fails
// with ELOOP, as openat2 with RESOLVE_NO_SYMLINKS fails. Where the system refuses openat2 (a sandbox's
// filter says EPERM, an older kernel ENOSYS), each folder is opened in turn from the one before it,
// following none. A new descriptor, the caller's to close; -1 with errno where it cannot be opened.
int openFollowingNoLink(int at, const char* path, int flags);

// A descriptor of the regular file at `path`, opened as openFollowingNoLink opens it and checked as
// openRegularForReading (regularfile.h) checks what it opens: -1 with the error number in `error` (0 where
// something other than a regular file is there). `seen`, when given, gets what was opened.
int openReachedForReading(const char* path, int& error, struct stat* seen = nullptr);

// For tests: openat2 taken as refused with `error` (EPERM, ENOSYS) from now on, as a sandbox's filter or an
// older kernel refuses it; 0 asks the system again.
void refuseOpenat2(int error);

} // namespace ovalis
