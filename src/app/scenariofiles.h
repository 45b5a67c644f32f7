#pragma once
// The files of a scenario in config/scenarios: the name file N.snl and the
// twelve part files N1.scs to N12.scs. The part number follows the name with
// no separator, so two scenarios can share a part file ("Night1" part 2 and
// "Night" part 12 are both Night12.scs); the checks below keep a save or a
// delete from reaching another scenario's files.
#include "platform/disk/folderlisting.h"
#include "platform/disk/poollookups.h"
#include "platform/records.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovalis {

class ScenarioFiles {
public:
    // `folder`: the scenarios folder, as on disk.
    explicit ScenarioFiles(QString folder) : m_folder(std::move(folder)) {}

    const QString& folder() const { return m_folder; }
    // Folder + name + ".snl", resolved without regard to case.
    QString nameFile(const QString& name) const;
    // Folder + name + part + ".scs", resolved without regard to case.
    QString partFile(const QString& name, int part) const;

    // The scenarios in the folder: the names of its .snl files, in name order.
    QStringList names() const;
    // What a listing of the folder reads, and the scenarios in such a listing.
    static FolderReading listing();
    static QStringList names(const FolderListing& listing);

    // Why a typed name cannot name a scenario ("" when it can): it must stay
    // one file name in the folder, without a separator, "." or "..", a control
    // character or a character other file systems refuse in a name.
    static QString nameProblem(const QString& name);

    // For each file of `name`'s set that is also a file of another existing
    // scenario's set: "file (scenario)". Names are compared without regard to
    // case; `name` itself is not another scenario.
    struct Shared {
        QString file;
        QString owner;
    };
    QList<Shared> sharedFiles(const QString& name) const;

    // The file names of a set: N.snl, N1.scs ... N12.scs.
    static QStringList setFileNames(const QString& name);

private:
    QString m_folder;
};

// How long a scenario's load waits for the next answer of the disk that holds
// its part files before it is given up. It counts from the last part that came
// back, not from the start of the load: a share over a slow link takes its
// time over every part, and only one that has given nothing for this long is
// taken for one that stopped answering, as the give-up's box then says.
constexpr auto kScenarioReadLimit = std::chrono::seconds(15);
std::chrono::milliseconds scenarioReadLimit();
void setScenarioReadLimit(std::chrono::milliseconds limit);

// The part files of a scenario's load, read off the window's thread: a
// scenario kept on a share, or with its parts as links into one, holds no
// window while that share does not answer. Each part is asked on the disk its
// path leads to (PoolLookups::startAt) and read whole there; the window
// parses and applies what was read (RecordFilesReadAhead). A part the disk
// could not read is no missing part: its read keeps the disk's error.
class ScenarioReads {
public:
    struct Part {
        int number = 0;
        QString path; // as the scenario's pages name it
        // What the look at it found: a file, none (or no plain file), or a
        // disk that failed the look, which says nothing about the file.
        enum class Look { File, Missing, Failed };
        Look look = Look::Missing;
        // What RecordReader::open gives its page: the file's bytes, or the
        // error its read met (FileNotFound where the look found none).
        RecordFileRead read;
    };
    using Parts = std::vector<Part>;

    ScenarioReads();
    ScenarioReads(const ScenarioReads&) = delete;
    ScenarioReads& operator=(const ScenarioReads&) = delete;

    // Starts reading the parts `numbers` of scenario `name` in `files`. They
    // come back from this call when all have answered within a moment
    // (PoolLookups::waitAMoment), as a load from a disk that answers always
    // has. Otherwise `late` gets them on the window's thread once the last
    // has answered, or `gaveUp` runs instead once scenarioReadLimit() has
    // passed with no part coming back (each part back starts the count again);
    // either runs once, and not after this object has gone. A read started
    // while one waits drops that one's answers.
    std::optional<Parts> read(const ScenarioFiles& files, const QString& name,
                              const std::vector<int>& numbers, std::function<void(const Parts&)> late,
                              std::function<void()> gaveUp);
    // Whether a read waits for its answers.
    bool waiting() const { return m_waiting.has_value(); }
    // The read waiting, if any, is dropped: neither its `late` nor its
    // `gaveUp` runs.
    void drop();

private:
    using Pending = PoolLookups<Part>::Pending;
    struct Waiting {
        std::uint64_t read = 0;
        std::vector<std::shared_ptr<Pending>> asked;
        std::function<void(const Parts&)> late;
        std::function<void()> gaveUp;
    };
    static Parts taken(const std::vector<std::shared_ptr<Pending>>& asked);
    void answered(std::uint64_t read);
    void giveUp();

    PoolLookups<Part> m_lookups;
    QTimer m_limit;
    std::uint64_t m_reads = 0;
    std::optional<Waiting> m_waiting;
};

} // namespace ovalis
