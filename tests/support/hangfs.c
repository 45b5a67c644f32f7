// A pass-through filesystem for tests whose reads, look-ups and writes can be frozen or slowed, as a network
// share gone quiet or gone slow freezes or slows them.
//
//   hangfs SOURCE MOUNTPOINT CONTROL AFTER rw|ro
//
// Shows SOURCE at MOUNTPOINT, read-write (or read-only with "ro"). The test steers it through marker files
// in the folder CONTROL, looked at on every operation they concern:
//   released  everything goes on, now and from now on: no read, look-up or write waits any more.
//   frozen    every look-up below the top folder (a stat, an access, an open, a folder's listing) hangs,
//   until
//             the file goes or "released" comes: a server that died. The kernel keeps no answer of a look-up,
//             so a frozen one is never answered from its cache.
//   held      holds its number of milliseconds: every write (see waitForWrites) waits that long, then is
//   done. hung      every write hangs, until the file goes or "released" comes.
//   statfs-hung  every statfs (a free-space query, df) hangs, until the file goes or "released" comes: a
//             share's server that stopped answering answers that no more than a write.
//   slow      holds its number of milliseconds: every look-up below the top folder waits that long, then
//             is answered (a slow link, a disk spinning up).
//   unreadable  every read of a file fails with EIO at once, until the file goes: a share's brief outage, or
//             one that does not read back a file open for writing. Writes and look-ups go on.
//   unstatable  every look at a file's attributes (a stat, an fstat) fails with EIO at once, until the file
//             goes. Looks at folders go on.
//   unlookable  every look-up below the top folder (a stat, a name looked up on the way) fails with EIO at
//             once, folders' too, until the file goes: a share that answers while its server errs.
//   unwritable  every write to a file and every truncation of one fails with ENOSPC at once, until the file
//             goes: a full share whose server takes no overwrite either. Reads and look-ups go on.
// A read of a file whose name starts with "hang" that asks for bytes past AFTER, of a file that has bytes
// there, hangs until "released" comes; every other read is served at once. Whatever hangs also ends when the
// filesystem is being unmounted, and when the program that made it is being killed or ends: a share mounted
// "hard" lets a killed program go, and keeps one that takes a signal waiting. Runs in the foreground until
// it is unmounted or sent SIGTERM.
//
// Every file is opened with direct I/O and the kernel caches no writes (no writeback cache): each read and
// each write() of a program waits, in the kernel, for this filesystem's answer, as it would for a share's.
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
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static const char* g_source;
static long long g_after;
static char g_released[4096];
static char g_frozen[4096];
static char g_held[4096];
static char g_hung[4096];
static char g_statfsHung[4096];
static char g_slow[4096];
static char g_unreadable[4096];
static char g_unstatable[4096];
static char g_unwritable[4096];
static char g_unlookable[4096];

static const struct timespec kTick = {0, 10 * 1000 * 1000};

static void sourcePath(char* out, size_t size, const char* path) {
    snprintf(out, size, "%s%s", g_source, path);
}

static int hangs(const char* path) {
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    return strncmp(name, "hang", 4) == 0;
}

static int exists(const char* marker) {
    return access(marker, F_OK) == 0;
}

static int exiting(void) {
    return fuse_session_exited(fuse_get_session(fuse_get_context()->fuse));
}

static int released(void) {
    return exists(g_released) || exiting();
}

// Whether the program that made this request is being killed or ends: a KILL pending for its thread (the
// kernel marks each thread of a process it ends for a fatal signal so, a TERM it does not take included), or
// the thread already on its way out (PF_EXITING), closing its files. A thread gone is let go too.
static int requesterEnding(void) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)fuse_get_context()->pid);
    FILE* f = fopen(path, "r");
    if (!f) return 1;
    char stat[1024];
    const size_t n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = '\0';
    // The fields after the name, which ends at the last ')': state is the 3rd, flags the 9th, the pending
    // signals the 31st.
    const char* at = strrchr(stat, ')');
    if (!at) return 1;
    unsigned long long flags = 0, pending = 0;
    for (int field = 3; field <= 31 && (at = strchr(at, ' ')); ++field) {
        ++at;
        if (field == 9) flags = strtoull(at, NULL, 10);
        if (field == 31) pending = strtoull(at, NULL, 10);
    }
    const unsigned long long kExiting = 0x4; // PF_EXITING, include/linux/sched.h
    return (flags & kExiting) || ((pending >> (SIGKILL - 1)) & 1);
}

// A share mounted "hard" lets only a program that is killed go, and so does this: the kernel then waits for
// this answer alone, and the program ends. A signal the program takes leaves it waiting. The kernel
// interrupts a request for any signal to the program that waits on it, which says when to look at once; a
// program already ending that closes a file here (its flush) is interrupted by nothing, so every tenth tick
// (0.1 s) looks too.
static int letGo(void) {
    static __thread unsigned ticks;
    return released() || ((fuse_interrupted() || ++ticks % 10 == 0) && requesterEnding());
}

// The number of milliseconds a marker file holds; 0 when it is not there.
static long long markerMs(const char* marker) {
    FILE* f = fopen(marker, "r");
    if (!f) return 0;
    long long ms = 0;
    if (fscanf(f, "%lld", &ms) != 1) ms = 0;
    fclose(f);
    return ms;
}

static long long nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Holds a look-up while look-ups are frozen, and for the time a slow one takes. The top folder answers at
// once, so the mount can be seen to be there.
static void waitForLookups(const char* path) {
    if (strcmp(path, "/") == 0) return;
    const long long until = nowMs() + markerMs(g_slow);
    while ((exists(g_frozen) || nowMs() < until) && !letGo())
        nanosleep(&kTick, NULL);
}

// Called first by every operation that changes what SOURCE holds, and by fsync and the flush of a close of a
// file open for writing, which on a share wait for the server too. Waits while writes hang, and until the
// hold asked for when it began has gone by. Reads and look-ups never come here.
static void waitForWrites(void) {
    const long long until = nowMs() + markerMs(g_held);
    while (!letGo() && (exists(g_hung) || nowMs() < until))
        nanosleep(&kTick, NULL);
}

static int fsGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    waitForLookups(path);
    if (strcmp(path, "/") != 0 && exists(g_unlookable)) return -EIO;
    if (fi && exists(g_unstatable)) return -EIO;
    if (fi) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
    char p[4096];
    sourcePath(p, sizeof p, path);
    if (lstat(p, st) != 0) return -errno;
    // An fstat comes here by the file's name.
    return S_ISREG(st->st_mode) && exists(g_unstatable) ? -EIO : 0;
}

static int fsReadlink(const char* path, char* buf, size_t size) {
    waitForLookups(path);
    char p[4096];
    sourcePath(p, sizeof p, path);
    const ssize_t n = readlink(p, buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

static int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                     struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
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

static int opened(struct fuse_file_info* fi, int fd) {
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1; // every read and write comes here, none is answered from the page cache
    return 0;
}

static int fsOpen(const char* path, struct fuse_file_info* fi) {
    waitForLookups(path);
    if (fi->flags & O_TRUNC) waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return opened(fi, open(p, fi->flags));
}

static int fsCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return opened(fi, open(p, fi->flags | O_CREAT, mode));
}

static int fsRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    if (exists(g_unreadable)) return -EIO;
    struct stat st;
    const int hasMore = fstat((int)fi->fh, &st) == 0 && (long long)st.st_size > g_after;
    if (hangs(path) && hasMore && (long long)(offset + (off_t)size) > g_after) {
        while (!letGo())
            nanosleep(&kTick, NULL);
    }
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fsWrite(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)path;
    waitForWrites();
    if (exists(g_unwritable)) return -ENOSPC;
    const ssize_t n = pwrite((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fsFlush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    const int flags = fcntl((int)fi->fh, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) waitForWrites();
    return 0;
}

static int fsFsync(const char* path, int dataOnly, struct fuse_file_info* fi) {
    (void)path;
    waitForWrites();
    const int r = dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
    return r == 0 ? 0 : -errno;
}

static int fsFsyncdir(const char* path, int dataOnly, struct fuse_file_info* fi) {
    (void)dataOnly, (void)fi;
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int fd = open(p, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -errno;
    const int r = fsync(fd) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

static int fsRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int fsTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    waitForWrites();
    if (exists(g_unwritable)) return -ENOSPC;
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int r = fi ? ftruncate((int)fi->fh, size) : truncate(p, size);
    return r == 0 ? 0 : -errno;
}

static int fsChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int r = fi ? fchmod((int)fi->fh, mode) : chmod(p, mode);
    return r == 0 ? 0 : -errno;
}

static int fsChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int r = fi ? fchown((int)fi->fh, uid, gid) : lchown(p, uid, gid);
    return r == 0 ? 0 : -errno;
}

static int fsUtimens(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    const int r = fi ? futimens((int)fi->fh, times) : utimensat(AT_FDCWD, p, times, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

// The operations on names: each is one call on the same name in SOURCE.
static int fsMkdir(const char* path, mode_t mode) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return mkdir(p, mode) == 0 ? 0 : -errno;
}

static int fsUnlink(const char* path) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return unlink(p) == 0 ? 0 : -errno;
}

static int fsRmdir(const char* path) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return rmdir(p) == 0 ? 0 : -errno;
}

// The link's text is kept as it is: one that leads out of the mount leads to the same place as in SOURCE.
static int fsSymlink(const char* target, const char* path) {
    waitForWrites();
    char p[4096];
    sourcePath(p, sizeof p, path);
    return symlink(target, p) == 0 ? 0 : -errno;
}

static int fsRename(const char* from, const char* to, unsigned int flags) {
    waitForWrites();
    char a[4096], b[4096];
    sourcePath(a, sizeof a, from);
    sourcePath(b, sizeof b, to);
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, flags) == 0 ? 0 : -errno;
}

static int fsLink(const char* from, const char* to) {
    waitForWrites();
    char a[4096], b[4096];
    sourcePath(a, sizeof a, from);
    sourcePath(b, sizeof b, to);
    return link(a, b) == 0 ? 0 : -errno;
}

static int fsStatfs(const char* path, struct statvfs* st) {
    while (exists(g_statfsHung) && !letGo())
        nanosleep(&kTick, NULL);
    char p[4096];
    sourcePath(p, sizeof p, path);
    return statvfs(p, st) == 0 ? 0 : -errno;
}

static void* fsInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    // A write() returns only once this filesystem has answered it, as on a share that hangs.
    conn->want &= ~FUSE_CAP_WRITEBACK_CACHE;
    // Every open file is reached through its descriptor: a removed one is removed from SOURCE at once,
    // rather than hidden under a ".fuse_hidden" name there.
    cfg->hard_remove = 1;
    // The kernel's word that it gave a request up reaches the request's thread (fuse_interrupted), woken by
    // SIGUSR1, which main takes.
    cfg->intr = 1;
    return NULL;
}

static const struct fuse_operations kOps = {
    .getattr = fsGetattr,
    .readlink = fsReadlink,
    .mkdir = fsMkdir,
    .unlink = fsUnlink,
    .rmdir = fsRmdir,
    .symlink = fsSymlink,
    .rename = fsRename,
    .link = fsLink,
    .chmod = fsChmod,
    .chown = fsChown,
    .truncate = fsTruncate,
    .open = fsOpen,
    .read = fsRead,
    .write = fsWrite,
    .statfs = fsStatfs,
    .flush = fsFlush,
    .release = fsRelease,
    .fsync = fsFsync,
    .readdir = fsReaddir,
    .fsyncdir = fsFsyncdir,
    .init = fsInit,
    .create = fsCreate,
    .utimens = fsUtimens,
};

static void wakeOnly(int signal) {
    (void)signal;
}

int main(int argc, char** argv) {
    if (argc != 6 || (strcmp(argv[5], "rw") != 0 && strcmp(argv[5], "ro") != 0)) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT CONTROL AFTER rw|ro\n", argv[0]);
        return 2;
    }
    // A test that dies leaves no filesystem behind: its end ends this one, which unmounts.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // libfuse (3.14) takes the signal it wakes an interrupted request's thread with only where "intr" was
    // given as the filesystem was made, which it no longer accepts, not where init sets it: untaken, the
    // first interrupt (any signal to a program that waits on the mount) would end this process, and the
    // mount with it.
    struct sigaction wake;
    memset(&wake, 0, sizeof wake);
    wake.sa_handler = wakeOnly;
    sigemptyset(&wake.sa_mask);
    sigaction(SIGUSR1, &wake, NULL);
    g_source = argv[1];
    g_after = atoll(argv[4]);
    snprintf(g_released, sizeof g_released, "%s/released", argv[3]);
    snprintf(g_frozen, sizeof g_frozen, "%s/frozen", argv[3]);
    snprintf(g_held, sizeof g_held, "%s/held", argv[3]);
    snprintf(g_hung, sizeof g_hung, "%s/hung", argv[3]);
    snprintf(g_statfsHung, sizeof g_statfsHung, "%s/statfs-hung", argv[3]);
    snprintf(g_slow, sizeof g_slow, "%s/slow", argv[3]);
    snprintf(g_unreadable, sizeof g_unreadable, "%s/unreadable", argv[3]);
    snprintf(g_unstatable, sizeof g_unstatable, "%s/unstatable", argv[3]);
    snprintf(g_unwritable, sizeof g_unwritable, "%s/unwritable", argv[3]);
    snprintf(g_unlookable, sizeof g_unlookable, "%s/unlookable", argv[3]);
    // A thread per request, as many as a test hangs: libfuse's default of ten would make the eleventh hung
    // read hold up every other read of the mount, which a real share does not. Programs in it may be run
    // (no noexec).
    char options[256];
    snprintf(
        options, sizeof options,
        "%s,fsname=hangfs,auto_unmount,max_threads=200,entry_timeout=0,negative_timeout=0,attr_timeout=0",
        argv[5]);
    char* args[] = {argv[0], argv[2], "-f", "-o", options, NULL};
    return fuse_main(5, args, &kOps, NULL);
}
