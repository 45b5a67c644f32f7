// A pass-through filesystem for tests whose reads and look-ups can be frozen, as a network share gone quiet
// freezes them.
//
//   hangfs SOURCE MOUNTPOINT RELEASE AFTER FROZEN
//
// Shows SOURCE at MOUNTPOINT, read-only. A read of a file whose name starts with "hang" that asks for bytes
// past AFTER, of a file that has bytes there, hangs until the file RELEASE exists (or the filesystem is being unmounted); every other read is
// served at once. While the file FROZEN exists, every look-up below the top folder (a stat, an access, an
// open, a folder's listing) hangs too, until FROZEN goes or RELEASE comes: a server that died. The kernel
// keeps no answer of a look-up, so a frozen one is never answered from its cache. Runs in the foreground until
// it is unmounted or sent SIGTERM.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* g_source;
static const char* g_release;
static long long g_after;
static const char* g_frozen;

static void sourcePath(char* out, size_t size, const char* path) {
    snprintf(out, size, "%s%s", g_source, path);
}

static int hangs(const char* path) {
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    return strncmp(name, "hang", 4) == 0;
}

static int exiting(void) {
    return fuse_session_exited(fuse_get_session(fuse_get_context()->fuse));
}

// Holds a look-up while look-ups are frozen. The top folder answers, so the mount can be seen to be there.
static void waitForLookups(const char* path) {
    if (strcmp(path, "/") == 0) return;
    const struct timespec tick = {0, 10 * 1000 * 1000};
    while (access(g_frozen, F_OK) == 0 && access(g_release, F_OK) != 0 && !exiting())
        nanosleep(&tick, NULL);
}

static int fsGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    waitForLookups(path);
    char p[4096];
    sourcePath(p, sizeof p, path);
    return lstat(p, st) == 0 ? 0 : -errno;
}

static int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                     enum fuse_readdir_flags flags) {
    (void)offset, (void)fi, (void)flags;
    waitForLookups(path);
    char p[4096];
    sourcePath(p, sizeof p, path);
    DIR* d = opendir(p);
    if (!d) return -errno;
    for (struct dirent* e; (e = readdir(d));)
        fill(buf, e->d_name, NULL, 0, 0);
    closedir(d);
    return 0;
}

static int fsOpen(const char* path, struct fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    waitForLookups(path);
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int fd = open(p, O_RDONLY);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1; // every read comes here, none is answered from the page cache
    return 0;
}

static int fsRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    struct stat st;
    const int hasMore = fstat((int)fi->fh, &st) == 0 && (long long)st.st_size > g_after;
    if (hangs(path) && hasMore && (long long)(offset + (off_t)size) > g_after) {
        const struct timespec tick = {0, 10 * 1000 * 1000};
        while (access(g_release, F_OK) != 0 && !exiting())
            nanosleep(&tick, NULL);
    }
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fsRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations kOps = {
    .getattr = fsGetattr,
    .open = fsOpen,
    .read = fsRead,
    .release = fsRelease,
    .readdir = fsReaddir,
};

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT RELEASE AFTER FROZEN\n", argv[0]);
        return 2;
    }
    // A test that dies leaves no filesystem behind: its end ends this one, which unmounts.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_source = argv[1];
    g_release = argv[3];
    g_after = atoll(argv[4]);
    g_frozen = argv[5];
    // A thread per request, as many as a test hangs: libfuse's default of ten would make the eleventh hung
    // read hold up every other read of the mount, which a real share does not.
    char* args[] = {argv[0], argv[2], "-f", "-o",
                    "ro,fsname=hangfs,auto_unmount,max_threads=200,entry_timeout=0,negative_timeout=0,attr_timeout=0",
                    NULL};
    return fuse_main(5, args, &kOps, NULL);
}
