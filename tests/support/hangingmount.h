#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace ovalis::testing {

// A folder on the tests' own FUSE filesystem (hangfs) whose reads hang as a network share gone quiet hangs:
// a read of a file named "hang…" that asks for bytes past `after`, where the file has bytes, blocks until
// release() (or the end of the
// mount). After freezeLookups() every look-up of a file or folder in it blocks too (a server that died),
// until answerLookups() or release(). Files are written into source() and read through path(). The destructor releases the reads,
// unmounts (lazily, so a read still in the kernel cannot keep the mount) and ends the helper process, on
// failure too; a test process that dies takes the helper (and so the mount) with it.
class HangingMount {
public:
    explicit HangingMount(long long after = 65536);
    ~HangingMount();
    HangingMount(const HangingMount&) = delete;
    HangingMount& operator=(const HangingMount&) = delete;

    // Empty once mounted; otherwise why the machine allows no mount here (for a skip).
    const std::string& unavailable() const { return m_unavailable; }
    // Where a test writes its files (the source of the mount).
    std::filesystem::path source(const std::string& name) const { return m_dir / "source" / name; }
    // The same file as seen through the mount.
    std::filesystem::path path(const std::string& name) const { return m_dir / "mount" / name; }
    // Lets every frozen read and look-up go on, now and from now on.
    void release();
    // Look-ups (a stat, an access, an open, a listing) hang from now on; and answer again.
    void freezeLookups();
    void answerLookups();
    // Releases everything after `limit` unless the test has by then: a test of code that must not wait
    // for the mount then fails, where that code waits, instead of hanging for good.
    void releaseAfter(std::chrono::milliseconds limit);

private:
    bool mounted() const;

    std::filesystem::path m_dir;
    std::string m_unavailable;
    pid_t m_helper = -1;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::thread m_releaser;
};

} // namespace ovalis::testing
