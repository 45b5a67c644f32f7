#include "app/scenariofiles.h"

#include "platform/disk/folderlisting.h"
#include "platform/disk/pathwalk.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <utility>

namespace ovalis {

namespace {
// Part files of a scenario are its name + 1 ... 12 + ".scs".
constexpr int kParts = 12;

std::chrono::milliseconds gScenarioReadLimit = kScenarioReadLimit;

// On the pool: the part whose walk reached `reached`, looked at and read as the load did on the window's
// thread: no plain file there is a missing part, and a file is read as RecordReader::open reads it. It is
// looked at and opened where the walk reached it, as the disk names it (a scenarios folder behind a link to
// a folder named in another encoding included), following no link. A look the disk fails (EIO, a stale
// handle, no descriptor left) is kept as that failure: it says nothing about whether the file is there.
ScenarioReads::Part readScenarioPart(int number, const ReachedPath& reached) {
    using Look = ScenarioReads::Part::Look;
    ScenarioReads::Part part;
    part.number = number;
    part.path = reached.spelled();
    const auto failed = [&](int error) {
        const bool gone = error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
        part.look = gone ? Look::Missing : Look::Failed;
        part.read.failed =
            gone ? Error(ErrorCode::FileNotFound, QStringLiteral("File not found: %1").arg(part.path))
                 : Error(isDescriptorShortage(error) ? ErrorCode::TooManyFiles : ErrorCode::PathAccess,
                         QStringLiteral("%1 could not be read: %2").arg(part.path, systemReason(error)));
        return part;
    };
    struct stat info {};
    if (const int error = reached.look(&info)) return failed(error);
    if (!S_ISREG(info.st_mode)) {
        part.read.failed =
            Error(ErrorCode::FileNotFound, QStringLiteral("File not found: %1").arg(part.path));
        return part;
    }
    const int fd = reached.open(O_RDONLY);
    if (fd < 0) return failed(errno);
    part.look = Look::File;
    try {
        part.read.bytes = readOpenedFile(fd, part.path, qint64(info.st_size), RecordReader::kMaxFileBytes);
    } catch (const Error& error) {
        part.read.failed = error;
    }
    return part;
}

} // namespace

std::chrono::milliseconds scenarioReadLimit() {
    return gScenarioReadLimit;
}

void setScenarioReadLimit(std::chrono::milliseconds limit) {
    gScenarioReadLimit = limit;
}

QString ScenarioFiles::nameFile(const QString& name) const {
    return resolveIn(m_folder, name + QStringLiteral(".snl"));
}

QString ScenarioFiles::partFile(const QString& name, int part) const {
    return resolveIn(m_folder, name + QString::number(part) + QStringLiteral(".scs"));
}

QStringList ScenarioFiles::names() const {
    return names(readFolderListing(m_folder, listing()));
}

FolderReading ScenarioFiles::listing() {
    return {.folders = false, .nameFilters = {QStringLiteral("*.snl")}};
}

QStringList ScenarioFiles::names(const FolderListing& listing) {
    // A link kept in the folder into a share that stopped answering costs the listing a moment, not the list.
    QStringList out;
    for (qsizetype i = 0; i < listing.size(); ++i)
        out.append(listing.nameView(i).chopped(4).toString());
    return out;
}

QStringList ScenarioFiles::setFileNames(const QString& name) {
    QStringList files{name + QStringLiteral(".snl")};
    for (int part = 1; part <= kParts; ++part)
        files.append(name + QString::number(part) + QStringLiteral(".scs"));
    return files;
}

QString ScenarioFiles::nameProblem(const QString& name) {
    // The longest of the set's file names is the twelfth part's.
    return ovalis::nameProblem(name, QStringLiteral("scenario"),
                               QString::number(kParts) + QStringLiteral(".scs"));
}

QList<ScenarioFiles::Shared> ScenarioFiles::sharedFiles(const QString& name) const {
    QList<Shared> out;
    const QStringList mine = setFileNames(name);
    for (const QString& other : names()) {
        if (other.compare(name, Qt::CaseInsensitive) == 0) continue;
        for (const QString& file : setFileNames(other))
            if (mine.contains(file, Qt::CaseInsensitive)) out.append({file, other});
    }
    return out;
}

ScenarioReads::ScenarioReads() {
    m_limit.setSingleShot(true);
    QObject::connect(&m_limit, &QTimer::timeout, [this] { giveUp(); });
}

std::optional<ScenarioReads::Parts> ScenarioReads::read(const ScenarioFiles& files, const QString& name,
                                                        const std::vector<int>& numbers,
                                                        std::function<void(const Parts&)> late,
                                                        std::function<void()> gaveUp) {
    drop();
    const std::uint64_t read = ++m_reads;
    std::vector<std::shared_ptr<Pending>> asked;
    // Ahead of the jobs waiting: the window waits a moment for these, and the
    // streams' refills of a load's sounds must not make that moment longer.
    for (int number : numbers) {
        const QString written =
            files.folder() + u'/' + name + QString::number(number) + QStringLiteral(".scs");
        asked.push_back(m_lookups.startAt(
            PathWalk(written, PathWalk::Names::AnyCase),
            [number](const ReachedPath& reached) { return readScenarioPart(number, reached); }, true));
    }
    if (m_lookups.waitAMoment(asked)) return taken(asked);
    for (const auto& pending : asked)
        m_lookups.whenAnswered(pending, [this, read](const Part&) { answered(read); });
    m_waiting = Waiting{read, std::move(asked), std::move(late), std::move(gaveUp)};
    m_limit.start(scenarioReadLimit());
    return std::nullopt;
}

ScenarioReads::Parts ScenarioReads::taken(const std::vector<std::shared_ptr<Pending>>& asked) {
    Parts parts;
    parts.reserve(asked.size());
    for (const auto& pending : asked)
        parts.push_back(pending->found());
    return parts;
}

void ScenarioReads::answered(std::uint64_t read) {
    // An answer of a read given up, or replaced, comes to nothing.
    if (!m_waiting || m_waiting->read != read) return;
    for (const auto& pending : m_waiting->asked)
        if (!pending->answered()) {
            // The disk answers, however slowly: the wait for its next answer starts now.
            m_limit.start(scenarioReadLimit());
            return;
        }
    m_limit.stop();
    const Waiting done = *std::exchange(m_waiting, std::nullopt);
    done.late(taken(done.asked));
}

void ScenarioReads::drop() {
    m_limit.stop();
    m_waiting.reset();
}

void ScenarioReads::giveUp() {
    if (!m_waiting) return;
    const Waiting given = *std::exchange(m_waiting, std::nullopt);
    given.gaveUp();
}

} // namespace ovalis
