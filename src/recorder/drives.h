#pragma once
// The disks the recorder watches. A "drive" here is a mount point: the one a
// file lives on, its space from statvfs, and the list of fixed drives (the
// mounted local block-device file systems) for the drive browser.
#include "platform/watchedpool.h"

#include <QList>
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

// The mount point holding `path` (which need not exist yet: its nearest
// existing folder decides); empty when none can be found.
QString mountPointOf(const QString& path);
std::optional<DriveSpace> driveSpace(const QString& mountPoint);

// What a look-up of a drive found: the mount point holding the path asked
// about (empty when none could be found) and its space (none when it cannot
// be measured).
struct DriveFound {
    QString mountPoint;
    std::optional<DriveSpace> space;
};

// Drives looked up off the window's thread. A share whose server stopped
// answering answers no statvfs, and no stat of a folder on it either, so the
// window never makes one itself: it starts the look-up, waits a moment for
// it, and otherwise goes on with what it knew; the late answer comes from the
// event loop. A drive has one look-up out at a time (the pool's jobs are
// keyed by its mount point), so one that hangs holds one thread however
// often it is asked about, and costs the window no wait after the first.
class DriveLookups {
public:
    // A disk that answers takes well under a millisecond; a stalled one costs
    // the window this once, then nothing until it answers.
    static constexpr auto kPatience = std::chrono::milliseconds(50);
    // A look-up out this long has its thread written off by the pool.
    static constexpr auto kStuckAfter = std::chrono::milliseconds(200);

    // How a mount point's space is measured, on the pool; unset: statvfs.
    using Measure = std::function<std::optional<DriveSpace>(const QString& mountPoint)>;
    using Late = std::function<void(const DriveFound&)>;

    // One look-up as the window holds it. Only the window's thread touches
    // it, but for the answer, which the pool sets.
    class Pending {
    public:
        // The answer is taken: found() holds it.
        bool answered() const { return m_taken; }
        const DriveFound& found() { return m_answer.value(); }

    private:
        friend class DriveLookups;
        Answer<DriveFound> m_answer;
        bool m_taken = false;
        bool m_overdue = false; // a wait gave up on it
        std::vector<Late> m_late;
    };

    DriveLookups();
    // Late answers still out are no longer handed to anyone.
    ~DriveLookups();
    DriveLookups(const DriveLookups&) = delete;
    DriveLookups& operator=(const DriveLookups&) = delete;

    // Looks up the drive holding `path` (a mount point, or any path on it)
    // and its space; `Holding::No`: the space at `path` itself, as the drive
    // it names. The look-up of that drive still out, if there is one.
    enum class Holding { Yes, No };
    std::shared_ptr<Pending> start(const QString& path, Measure measure = {}, Holding holding = Holding::Yes);
    // Waits for the look-ups, `patience` at most for all together, and not
    // at all for one already waited for in vain. Those back by then are
    // answered.
    void wait(const std::vector<std::shared_ptr<Pending>>& pending,
              std::chrono::milliseconds patience = kPatience);
    // For a look-up not answered: `late` runs on the window's thread, from
    // its event loop, once the answer is there (while this object lives).
    void whenAnswered(const std::shared_ptr<Pending>& pending, Late late);

private:
    // By what was asked.
    std::map<QString, std::shared_ptr<Pending>> m_out;
};

// The mount point the mount table gives for `path`, read from the table
// alone: nothing on the drive is asked, so it cannot hang. Folders reached
// through links may lie on another drive; mountPointOf says which.
QString mountPointInTable(const QString& path, const QList<QString>& mountPoints);

struct MountEntry {
    QString device;
    QString mountPoint;
    QString type;
    QString options;
};

// The lines of a mount table in the form of /proc/self/mounts (fields split
// by blanks, blanks inside a field written as \040).
QList<MountEntry> parseMountTable(const QByteArray& table);
// Whether a mounted file system counts as a fixed drive: a local block
// device, not a memory, kernel, network, removable or optical one.
// `removable` tells whether the system reports the device as removable.
bool isFixedDrive(const MountEntry& entry, bool removable);
// The fixed drives of this computer, in the order the system mounted them,
// each mount point once.
QList<QString> fixedDrives();

// A count of bytes as the drive browser shows it: grouped by thousands and
// cut (not rounded) to KB, MB or GB in powers of 1000 ("80 GB"); below 1,000
// and from 10^12 up the grouped number alone.
QString DriveSizeText(quint64 bytes);

} // namespace ovalis::recorder
