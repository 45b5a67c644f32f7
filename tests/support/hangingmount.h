#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::testing {

// A folder on the tests' own FUSE filesystem (hangfs), passed through to a real folder, that can be made to
// hang or slow down as a network share gone quiet or slow does. Files may be written into source() directly
// and are read, written, renamed, removed or run through path(); every write() of a program waits for the
// filesystem's answer (nothing is cached in the kernel).
// - Reads: a read of a file named "hang…" that asks for bytes past `after`, where the file has bytes,
//   blocks until release().
// - Look-ups: after freezeLookups() every look-up of a file or folder in it blocks (a server that died),
//   until answerLookups() or release().
// - Writes: after holdWrites(d) every write-type operation waits d, then is done; after hangWrites() each one
//   blocks until answerWrites() or release(). A write-type operation is one that changes the folder (create,
//   open with truncation, write, truncate, chmod, chown, times, rename, unlink, link, symlink, mkdir, rmdir),
//   and also fsync, a folder's fsync and the close of a file open for writing, which on a share wait for
//   the server. Reads and look-ups are not held by these, though the kernel keeps a look-up of a new name in
//   a folder waiting while a create, rename or removal in that folder hangs, as it does on a share.
// - Slow look-ups: after slowLookups(d) every look-up waits d, then is answered (a slow link).
// - Free-space queries: after hangStatfs() every statfs (statvfs, df, QStorageInfo) blocks until
// answerStatfs()
//   or release(); holds and hangs of writes leave them alone.
// - Look-ups that fail: after failLookups() every look-up of a file or folder in it fails at once with EIO,
//   until answerLookups().
// - Reads: after failReads() every read of a file fails at once with EIO (a share's brief outage, or one that
//   does not read back a file open for writing), and with `statsToo` every stat or fstat of a file too, until
//   answerReads(); writes, and looks at folders, go on.
// - Writes that fail: after failWrites() every write to a file, and every truncation, fails at once with
//   ENOSPC, an overwrite too (a full share whose server takes nothing), until takeWrites().
// A program killed while it waits on the mount is let go at once, as a share lets it go (the operation it was
// in is done, or not, as the kernel gives it up); a signal it takes leaves it waiting, as on a share mounted
// "hard". The mount goes on as it was for every other program.
// release() is for good: from then on nothing waits, and later freezes, holds and hangs have no effect.
// The destructor releases everything, unmounts (lazily, so a read or write still in the kernel cannot keep
// the mount) and ends the helper process, on failure too; a test process that dies takes the helper (and so
// the mount) with it.
// The mount is the test's alone: a test program that links this takes a mount namespace of its own as it
// starts, before main, with nothing propagating out of it. The test, the helper and every program the test
// starts see the mount; no other process on the machine does, so none waits on it while it hangs. Where the
// machine allows no such namespace (not root, no CAP_SYS_ADMIN) the mount is seen everywhere, and the first
// mount says so on stderr.
class HangingMount {
public:
    enum class Access { ReadWrite, ReadOnly };
    static constexpr long long kAfter = 65536;

    explicit HangingMount(long long after = kAfter, Access allowed = Access::ReadWrite);
    ~HangingMount();
    HangingMount(const HangingMount&) = delete;
    HangingMount& operator=(const HangingMount&) = delete;

    // Empty once mounted; otherwise why the machine allows no mount here (for a skip).
    const std::string& unavailable() const { return m_unavailable; }
    // Whether this test program has a mount namespace of its own, where what it mounts (this, or a test's
    // own mount over a system folder) is seen by it and its children alone.
    static bool namespaceOfItsOwn();
    // Where a test writes its files (the source of the mount).
    std::filesystem::path source(const std::string& name) const { return m_dir / "source" / name; }
    // The same file as seen through the mount.
    std::filesystem::path path(const std::string& name) const { return m_dir / "mount" / name; }
    // Lets every frozen read and look-up and every held or hung write go on, now and from now on.
    void release();
    // Look-ups (a stat, an access, an open, a listing) hang from now on; and answer again (failed ones too).
    void freezeLookups();
    void answerLookups();
    // Every look-up from now on waits `each`, then is answered; 0 ms ends that.
    void slowLookups(std::chrono::milliseconds each);
    // Every write-type operation from now on waits `hold`, then is done; 0 ms ends that. A write already
    // waiting keeps the hold it began with.
    void holdWrites(std::chrono::milliseconds hold);
    // Write-type operations hang from now on, those already begun too; and go on again.
    void hangWrites();
    void answerWrites();
    // Free-space queries hang from now on; and answer again.
    void hangStatfs();
    void answerStatfs();
    // Nothing is answered from now on, reads of every file (a program's own executable on it among them)
    // included: the share's server has stopped. Until release().
    void stopAnswering();
    // Reads of files (and, `statsToo`, their stats) fail from now on; and answer again.
    void failReads(bool statsToo = false);
    void answerReads();
    // Look-ups (a stat, a name looked up on the way, of a folder too) fail with EIO from now on: a share
    // whose server errs; answerLookups() ends it.
    void failLookups();
    // Writes to files (and truncations) fail with ENOSPC from now on, an overwrite too: a full share; and
    // are taken again.
    void failWrites();
    void takeWrites();
    // The share's server dies for good: the helper is killed, whatever waits on the mount fails at once, and
    // every later call on it fails (not connected). What reached the source stays there.
    void die();
    // Releases everything (reads, look-ups, writes) after `limit` unless the test has ended by then: a test
    // of code that must not wait for the mount then fails, where that code waits, instead of hanging for
    // good.
    void releaseAfter(std::chrono::milliseconds limit);

private:
    bool mounted() const;
    // Puts the marker file `marker` in place holding `ms`, or removes it for 0.
    void setMarkerMs(const char* marker, std::chrono::milliseconds ms);

    std::filesystem::path m_dir;
    std::string m_unavailable;
    pid_t m_helper = -1;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::thread m_releaser;
};

} // namespace ovalis::testing
