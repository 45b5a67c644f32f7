#pragma once
// The disks the recorder watches. A "drive" here is a mount point: the one a file lives on, and its space
// from statvfs, looked up off the window's thread. Which drives there are comes from the mount table
// (platform/disk/mounttable.h); how a size is written, from drivesizetext.h.
#include "platform/disk/poollookups.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ovalis::recorder {

struct DriveSpace {
    quint64 total = 0;
    quint64 freeToUser = 0; // what an ordinary user may still write
    quint64 freeAll = 0;    // including the space kept for the system
};

// The mount point holding `path` (which need not exist yet: its nearest existing folder decides); empty when
// none can be found. Asks the drive: called on the pool.
QString mountPointOf(const QString& path);
std::optional<DriveSpace> driveSpace(const QString& mountPoint);

// What a look-up of a drive found: the mount point holding the path asked about (empty when none could be
// found) and its space (none when it cannot be measured).
struct DriveFound {
    QString mountPoint;
    std::optional<DriveSpace> space;
};

// Drives looked up off the window's thread. A share whose server stopped answering answers no statvfs, and
// no stat of a folder on it either, so the window never makes one itself: it starts the look-up, waits a
// moment for it, and otherwise goes on with what it knew; the late answer comes from the event loop, while
// this object lives. A drive has one look-up out at a time (the pool's jobs are keyed by the disk its path
// leads to), so one that hangs holds one thread however often it is asked about, and costs the window no
// wait after the first. A question asked again while its look-up is out is the same question: it has one late
// answer, the last asker's, however often it was asked meanwhile (the progress reports ask many times a
// second).
class DriveLookups {
public:
    // How a mount point's space is measured, on the pool; unset: statvfs.
    using Measure = std::function<std::optional<DriveSpace>(const QString& mountPoint)>;
    using Late = std::function<void(const DriveFound&)>;
    // One look-up as the window holds it: answered() once the answer is taken, found() then holds it.
    using Pending = PoolLookups<DriveFound>::Pending;

    explicit DriveLookups(Poster post = postToEventLoop) : m_lookups(lookupClient(), std::move(post)) {}

    // Looks up the drive holding `path` (a mount point, or any path on it) and its space; `Holding::No`:
    // the space at `path` itself, as the drive it names. The look-up of that question still out, if there
    // is one.
    enum class Holding { Yes, No };
    std::shared_ptr<Pending> start(const QString& path, Measure measure = {}, Holding holding = Holding::Yes);
    // Waits for the look-ups a moment for all together (PoolLookups::waitAMoment), and not at all for one
    // already waited for in vain: a stalled disk costs the window this once, then nothing until it answers.
    // Those back by then are answered().
    void wait(const std::vector<std::shared_ptr<Pending>>& pending) { m_lookups.waitAMoment(pending); }
    // For a look-up not answered(): `late` runs on the window's thread, from its event loop, once the answer
    // is there. It replaces the late answer an earlier asker gave.
    void whenAnswered(const std::shared_ptr<Pending>& pending, Late late) {
        m_lookups.whenAnswered(pending, std::move(late));
    }

private:
    // The questions out, by what was asked.
    std::map<QString, std::shared_ptr<Pending>> m_out;
    // Last, so it goes first: its late answers are let go before anything they could reach.
    PoolLookups<DriveFound> m_lookups;
};

} // namespace ovalis::recorder
