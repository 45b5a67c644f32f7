#include "platform/disk/folderlisting.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/mounttable.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace ovalis {

namespace {

// A listing this long is a big one: what it and the rows shown from it held comes to megabytes.
constexpr std::size_t kBigListing = 10000;
// So is one that asked this many links on their own disks: each was a job of the pool's, made and let go on
// its threads, whose heaps keep what they freed.
constexpr std::size_t kManyLinksElsewhere = 1000;

// Memory freed stays with the heap that held it: the allocator keeps it for the next allocation and gives
// the system back only what lies at a heap's end, and each of the pool's threads allocates from a heap of
// its own. After a big listing the process would keep its peak for good, a hundred megabytes and more for
// a folder of 50,000 files opened a few times. So once a big listing has gone every heap is trimmed, its
// free pages given back: once the event under way is over (a listing goes as its window is deleted, and
// the rows the window showed from it go after it, in the same event), and on the pool, as a trim takes a
// few milliseconds with each heap's lock held in turn.
void trimHeapsSoon() {
    postToEventLoop([] { lookupClient().run({}, [] { malloc_trim(0); }); });
}

// The names in `folder` (a path with no link in it) at which another disk is mounted, as the mount table
// says: a look at one would cross into that disk, so it is asked there instead.
QSet<QString> mountPointsIn(const QString& folder) {
    const QString prefix = folder == QLatin1String("/") ? folder : folder + u'/';
    QSet<QString> names;
    for (const QString& point : MountTable::current().mountPoints())
        if (point.size() > prefix.size() && point.startsWith(prefix) &&
            !point.mid(prefix.size()).contains(u'/'))
            names.insert(point.mid(prefix.size()));
    return names;
}

} // namespace

struct FolderListing::Data {
    struct Entry {
        qsizetype at = 0; // where its name begins in `names`
        int length = 0;
        bool folder = false;
        qint64 bytes = 0;
        qint64 modifiedMs = 0;
    };
    QString names; // every name, one after the other
    std::vector<Entry> entries;
    bool big = false; // the heaps are trimmed once it has gone

    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        if (big) trimHeapsSoon();
    }

    QStringView name(const Entry& entry) const { return QStringView(names).mid(entry.at, entry.length); }
};

namespace {

qint64 milliseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

} // namespace

qsizetype FolderListing::size() const {
    return m_data ? qsizetype(m_data->entries.size()) : 0;
}

QStringView FolderListing::nameView(qsizetype index) const {
    return m_data->name(m_data->entries[std::size_t(index)]);
}

bool FolderListing::isFolder(qsizetype index) const {
    return m_data->entries[std::size_t(index)].folder;
}

qint64 FolderListing::bytes(qsizetype index) const {
    return m_data->entries[std::size_t(index)].bytes;
}

qint64 FolderListing::modifiedMs(qsizetype index) const {
    return m_data->entries[std::size_t(index)].modifiedMs;
}

FolderListing readFolderListing(const QString& folder, const FolderReading& reading) {
    if (folder.isEmpty()) return readReachedFolder(folder, reading);
    PathWalk walk(folder);
    while (walk.step()) {
    }
    FolderListing listing = readReachedFolder(walk.reached(), reading);
    listing.folder = folder;
    return listing;
}

FolderListing readReachedFolder(const QString& folder, const FolderReading& reading) {
    FolderListing listing;
    listing.folder = folder;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (folder.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return listing;
    listing.found = true;

    std::vector<QRegularExpression> patterns;
    for (const QString& filter : reading.nameFilters)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(filter),
                              QRegularExpression::CaseInsensitiveOption);
    const auto matches = [&](const QString& name) {
        return patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const auto& pattern) {
                   return pattern.match(name).hasMatch();
               });
    };

    auto data = std::make_shared<FolderListing::Data>();
    const auto keep = [&](const QString& name, bool isFolder, const struct stat* details) {
        if (!(isFolder ? reading.folders : reading.files)) return;
        if (!isFolder && !matches(name)) return;
        FolderListing::Data::Entry kept;
        kept.folder = isFolder;
        if (reading.details && details) {
            kept.bytes = isFolder ? 0 : qint64(details->st_size);
            kept.modifiedMs = milliseconds(details->st_mtim);
        }
        kept.at = data->names.size();
        kept.length = int(name.size());
        data->names += name;
        data->entries.push_back(kept);
    };
    // An entry may lead onto another disk: a link (`~/Music` into a share), or another disk's own folder
    // mounted here (`~/nas`, `/mnt/usb`), whose look crosses into that disk. What it is is asked there, on
    // that disk's key, never here, where a dead share would hold the questions of this folder's disk. The
    // folder is the path its walk reached, with no link in it, so where its links lead is known.
    const QString here = folder;
    const QSet<QString> mountPoints = mountPointsIn(here);
    std::vector<std::pair<QString, std::shared_ptr<Answer<std::optional<struct stat>>>>> elsewhere;
    const auto askElsewhere = [&](const QString& name, PathWalk walk) {
        auto answer = std::make_shared<Answer<std::optional<struct stat>>>();
        runOnDisk(glanceClient(), std::move(walk), [answer](const QString& reached) {
            struct stat found {};
            answer->set(::stat(QFile::encodeName(reached).constData(), &found) == 0 ? std::optional(found)
                                                                                    : std::nullopt);
        });
        elsewhere.emplace_back(name, std::move(answer));
    };

    DIR* dir = ::opendir(path.constData());
    if (dir) {
        const int at = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.' && (!reading.hidden || std::strcmp(entry->d_name, ".") == 0 ||
                                            std::strcmp(entry->d_name, "..") == 0))
                continue; // hidden, and the folder itself and the one above
            const QString name = QFile::decodeName(entry->d_name);
            if (mountPoints.contains(name)) {
                // Known for a folder (or a file) without asking; its details, or its kind where the disk
                // tells none, are its own disk's to give.
                if ((entry->d_type == DT_DIR || entry->d_type == DT_REG) && !reading.details)
                    keep(name, entry->d_type == DT_DIR, nullptr);
                else
                    askElsewhere(name, PathWalk(here, name));
                continue;
            }
            if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
                const bool isFolder = entry->d_type == DT_DIR;
                const bool details = reading.details && ::fstatat(at, entry->d_name, &info, 0) == 0;
                keep(name, isFolder, details ? &info : nullptr);
                continue;
            }
            // A link, or a disk that tells no kind: looked at, the link followed only while it stays on
            // this disk.
            if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(info.st_mode)) {
                PathWalk link(here, name);
                if (link.step()) {
                    askElsewhere(name, std::move(link));
                    continue;
                }
                if (::fstatat(at, entry->d_name, &info, 0) != 0) continue; // a link that leads nowhere
            }
            if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) keep(name, S_ISDIR(info.st_mode), &info);
        }
        ::closedir(dir);
    }
    // The entries on other disks, asked all together for a moment: one whose disk does not answer by then
    // is listed as what it most likely is, a folder (a file where only files are asked), rather than left
    // out of a list that would then not show it while its disk is away.
    const auto end = std::chrono::steady_clock::now() + answerPatience();
    for (const auto& [name, answer] : elsewhere) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!answer->wait(std::max(left, std::chrono::milliseconds(0)))) {
            keep(name, reading.folders, nullptr);
            continue;
        }
        const auto& found = answer->value();
        if (found && (S_ISDIR(found->st_mode) || S_ISREG(found->st_mode)))
            keep(name, S_ISDIR(found->st_mode), &*found);
    }
    std::sort(data->entries.begin(), data->entries.end(), [&](const auto& a, const auto& b) {
        return data->name(a).compare(data->name(b), Qt::CaseInsensitive) < 0;
    });
    data->names.squeeze();
    data->entries.shrink_to_fit();
    data->big = data->entries.size() >= kBigListing || elsewhere.size() >= kManyLinksElsewhere;
    listing.m_data = std::move(data);
    return listing;
}

} // namespace ovalis
