#include "platform/disk/folderlisting.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/mounttable.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "platform/errors.h"
#include "platform/textcodec.h"

#include <cerrno>
#include <climits>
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// What the entries of one listing that lie on other disks are, as their disks answer (a disk that does not
// answer leaves its entries unanswered): shared by the listing and the looks, which may come back after the
// listing has gone.
class GlanceAnswers {
public:
    explicit GlanceAnswers(std::size_t count) : m_found(count) {}

    // On the pool: what the entry in `slot` is (nothing where it is not there to be looked at).
    void set(std::size_t slot, std::optional<struct stat> found) {
        std::lock_guard lock(m_mutex);
        if (m_givenUp) return;
        m_found[slot].emplace(found);
        if (++m_answered == m_found.size()) m_done.notify_all();
    }
    // Waits until all have answered, or until `end`: the answers there by then, one per entry. The listing
    // reads them once, and what has not come by then it lists as what it most likely is: the rest are given
    // up, neither kept nor looked for.
    std::vector<std::optional<std::optional<struct stat>>>
    waitUntil(std::chrono::steady_clock::time_point end) {
        std::unique_lock lock(m_mutex);
        m_done.wait_until(lock, end, [this] { return m_answered == m_found.size(); });
        m_givenUp = true;
        return std::move(m_found);
    }
    // Whether the listing has taken its answers: a look still to be made is made for nobody.
    bool givenUp() const { return m_givenUp; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::optional<std::optional<struct stat>>> m_found;
    std::size_t m_answered = 0;
    std::atomic<bool> m_givenUp = false;
};

// An entry to be asked on another disk: the walk of its path, at the disk it goes on to; or, for a link
// into a folder other links lead into too, the walk to that folder (shared by them) and its last name.
struct Glance {
    std::size_t slot = 0;
    std::shared_ptr<PathWalk> walk;
    std::shared_ptr<const PathWalk> toFolder;
    std::string last;

    const PathWalk& walked() const { return walk ? *walk : *toFolder; }
};

// How many entries one look asks at most, one after another on their disk: a look that answers in time on
// a share that answers slowly is not taken for a stuck one.
constexpr std::size_t kGlancesPerLook = 64;

// The entries one look asks, taken by the look as it comes to run, or by the listing that gave up on them
// before it did: on a share that answers slowly a folder of thousands of links leaves dozens of looks waiting
// behind one another long after its listing was shown, and a box opened on it again and again would leave
// theirs too, each with its walks, held until its turn came to ask a share for nobody.
struct GlanceLook {
    std::atomic<bool> taken = false;
    std::vector<Glance> glances;
};

// Asks each entry on the disk its walk goes on to (glanceClient), and sets its answer there. The entries
// that lead onto one disk are asked by one look, a few dozen at a time, one after another as one job each
// would be under that disk's key: a listing of thousands of links into a share costs a handful of jobs,
// not one each. An entry whose walk goes on from there to yet another disk is handed over to that disk.
std::vector<std::shared_ptr<GlanceLook>> glanceOnDisks(const std::shared_ptr<GlanceAnswers>& answers,
                                                       std::deque<Glance> glances) {
    const auto settle = [](GlanceAnswers& answers, std::size_t slot, const ReachedPath& reached) {
        struct stat found {};
        answers.set(slot, reached.look(&found) == 0 ? std::optional(found) : std::nullopt);
    };
    std::vector<std::pair<std::string, std::shared_ptr<GlanceLook>>> byDisk;
    std::unordered_map<std::string, std::size_t> filling; // each disk's look still taking entries
    for (Glance& glance : glances) {
        std::string key = glance.walked().key();
        auto [look, added] = filling.try_emplace(key, byDisk.size());
        if (!added && byDisk[look->second].second->glances.size() == kGlancesPerLook)
            look->second = byDisk.size();
        if (look->second == byDisk.size()) {
            byDisk.emplace_back(std::move(key), std::make_shared<GlanceLook>());
            byDisk.back().second->glances.reserve(kGlancesPerLook);
        }
        byDisk[look->second].second->glances.push_back(std::move(glance));
    }
    std::vector<std::shared_ptr<GlanceLook>> looks;
    looks.reserve(byDisk.size());
    for (auto& [key, look] : byDisk) {
        looks.push_back(look);
        glanceClient().post(key, [answers, look = std::move(look), settle]() mutable {
            if (look->taken.exchange(true)) return false; // given up on before it came to run
            std::vector<Glance> onDisk = std::move(look->glances);
            // The table as this look finds it, which may be long after the listing asked.
            const auto points = MountTable::current().index();
            PathWalk::Passed passed;
            // The folders links lead into, each walked once for this look and held open, and the names
            // in it where other disks are mounted; -1 for one that is walked with each name instead.
            struct Folder {
                int fd = -1;
                std::vector<std::string> mounted;
            };
            std::unordered_map<const PathWalk*, Folder> folders;
            for (Glance& glance : onDisk) {
                if (answers->givenUp()) break; // the listing has been shown without the rest
                if (glance.toFolder) {
                    auto [at, added] = folders.try_emplace(glance.toFolder.get());
                    Folder& folder = at->second;
                    if (added) {
                        PathWalk walk = *glance.toFolder;
                        const struct stat* looked = walk.step(*points, &passed) ? nullptr : walk.looked();
                        if (looked && S_ISDIR(looked->st_mode)) {
                            for (const QString& name : mountPointsIn(walk.reached()))
                                folder.mounted.push_back(fileNameBytes(name).toStdString());
                            folder.fd = walk.openReached(O_PATH | O_DIRECTORY);
                        }
                    }
                    // The name looked up in the folder: what a walk of the whole path would find, unless
                    // it is a link, not there, or another disk's (which that walk sees to).
                    struct stat info {};
                    if (folder.fd >= 0 &&
                        std::find(folder.mounted.begin(), folder.mounted.end(), glance.last) ==
                            folder.mounted.end() &&
                        ::fstatat(folder.fd, glance.last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        !S_ISLNK(info.st_mode)) {
                        answers->set(glance.slot, info);
                        continue;
                    }
                    glance.walk = std::make_shared<PathWalk>(
                        glance.toFolder->then(QByteArray::fromStdString(glance.last)));
                }
                if (!glance.walk->step(*points, &passed)) {
                    settle(*answers, glance.slot, glance.walk->reachedPath());
                    continue;
                }
                // On to yet another disk, which is asked there, as runOnDisk asks it.
                runOnDisk(glanceClient(), std::move(*glance.walk),
                          [answers, slot = glance.slot, settle](const ReachedPath& reached) {
                              if (answers->givenUp()) return;
                              settle(*answers, slot, reached);
                          });
            }
            for (const auto& [walk, folder] : folders)
                if (folder.fd >= 0) ::close(folder.fd);
            onDisk = {}; // what it holds goes here, on the pool's thread
            return false;
        });
    }
    return looks;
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
    if (folder.isEmpty()) return readReachedFolder(ReachedPath(), reading);
    // The program's folders are named without regard to case, as its stored names are.
    PathWalk walk(folder, PathWalk::Names::AnyCase);
    while (walk.step()) {
    }
    FolderListing listing = readReachedFolder(walk.reachedPath(), reading);
    listing.folder = folder;
    return listing;
}

FolderListing readReachedFolder(const QString& folder, const FolderReading& reading) {
    return readReachedFolder(ReachedPath::named(folder), reading);
}

FolderListing readReachedFolder(const ReachedPath& folder, const FolderReading& reading) {
    FolderListing listing;
    listing.folder = folder.text();
    // Opened where the walk reached it, following no link: a folder on its way turned into a link since is
    // not followed onto another disk.
    const int opened = folder.open(O_RDONLY | O_DIRECTORY);
    struct stat info {};
    if (opened < 0) {
        const int unread = errno;
        if (unread != ENOENT && unread != ENOTDIR) listing.error = unread;
        // Out of descriptors, the folder may be there or not: it is not taken for an empty one.
        if (isDescriptorShortage(unread)) return listing;
        // A folder that is there but may not be read lists nothing.
        listing.found = folder.look(&info) == 0 && S_ISDIR(info.st_mode);
        return listing;
    }
    listing.found = true;

    std::vector<QRegularExpression> patterns;
    for (const QString& filter : reading.nameFilters)
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(filter),
                              QRegularExpression::CaseInsensitiveOption);
    const auto matches = [&](const QString& name) {
        // Matched as the name shows: a byte kept of a name that is not UTF-8 is no text a pattern reads.
        return patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const auto& pattern) {
                   return pattern.match(shownName(name)).hasMatch();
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
    const QString here = listing.folder;
    const QByteArray& hereBytes = folder.bytes(); // what the links' walks start from, as the disk names it
    const auto points = MountTable::current().index(); // once for the listing: every link is walked on it
    const QSet<QString> mountPoints = mountPointsIn(here);
    std::vector<QString> elsewhere;
    std::deque<Glance> glances; // grown without moving the walks already in it
    PathWalk::Passed passed;    // the folders this disk's links lead through, looked at once for all of them
    const QString disk = points->mountPointOf(here);
    char target[PATH_MAX]; // what a link says
    const auto askElsewhere = [&](const QString& name, PathWalk walk) {
        glances.push_back({elsewhere.size(), std::make_shared<PathWalk>(std::move(walk)), nullptr, {}});
        elsewhere.push_back(name);
    };
    // The links of a folder mostly lead into one folder (a set of pictures linked one by one): the walk to
    // it is made once, and where it goes on to another disk, that disk looks each link's last name up in
    // the folder once there, one look-up each, not the folder's path walked again for every link.
    std::unordered_map<std::string_view, std::shared_ptr<const PathWalk>> towards;
    std::deque<std::string> towardsNames; // the bytes of its keys
    // Whether the link `name` that says `target` is asked by its last name in a folder other links lead
    // into too: asked there, or walked on this disk from the folder as far as it goes, into `link`.
    const auto viaFolder = [&](const QString& name, std::string_view target, std::optional<PathWalk>& link) {
        const std::size_t slash = target.rfind('/');
        if (slash == target.npos) return false;
        const std::string_view last = target.substr(slash + 1);
        if (last.empty() || last == "." || last == "..") return false;
        const std::string_view folderOf = target.substr(0, std::max<std::size_t>(slash, 1));
        auto found = towards.find(folderOf);
        if (found == towards.end()) {
            PathWalk walk = PathWalk::throughLink(
                hereBytes, QByteArray(folderOf.data(), qsizetype(folderOf.size())), *points);
            if (walk.mount() == disk) walk.step(*points, &passed);
            walk.letGo(); // kept for the listing: its links' walks take the folder from `passed`
            found =
                towards.emplace(towardsNames.emplace_back(folderOf), std::make_shared<PathWalk>(walk)).first;
        }
        if (found->second->mount() != disk) {
            glances.push_back({elsewhere.size(), nullptr, found->second, std::string(last)});
            elsewhere.push_back(name);
            return true;
        }
        link = found->second->then(QByteArray(last.data(), qsizetype(last.size())));
        return true;
    };

    DIR* dir = ::fdopendir(opened);
    if (!dir) ::close(opened);
    if (dir) {
        const int at = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.' && (!reading.hidden || std::strcmp(entry->d_name, ".") == 0 ||
                                            std::strcmp(entry->d_name, "..") == 0))
                continue; // hidden, and the folder itself and the one above
            const QString name = fileNameText(entry->d_name);
            if (mountPoints.contains(name)) {
                // Known for a folder (or a file) without asking; its details, or its kind where the disk
                // tells none, are its own disk's to give.
                if ((entry->d_type == DT_DIR || entry->d_type == DT_REG) && !reading.details)
                    keep(name, entry->d_type == DT_DIR, nullptr);
                else
                    askElsewhere(name, PathWalk(hereBytes, QByteArray(entry->d_name), *points));
                continue;
            }
            if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
                const bool isFolder = entry->d_type == DT_DIR;
                // Its details as it stands now, following no link: one replaced by a link since the folder
                // was read is a link, asked where it leads as every link is, below.
                const bool details =
                    reading.details && ::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
                if (!details || !S_ISLNK(info.st_mode)) {
                    keep(name, isFolder, details ? &info : nullptr);
                    continue;
                }
            }
            // A link, or a disk that tells no kind: looked at, the link followed only while it stays on
            // this disk. Where the disk tells it is a link, it is read at once.
            const auto follow = [&](PathWalk link) {
                if (link.mount() != disk || link.step(*points, &passed)) {
                    askElsewhere(name, std::move(link));
                    return false;
                }
                if (const struct stat* looked = link.looked()) {
                    info = *looked; // where it leads, looked at by the walk a moment ago
                    return true;
                }
                // Where the walk got to, not the link's name again, which may lead elsewhere by now.
                return link.reachedPath().look(&info) == 0; // false: a link that leads nowhere
            };
            if (entry->d_type == DT_LNK) {
                const ssize_t length = ::readlinkat(at, entry->d_name, target, sizeof target);
                if (length > 0 && length < ssize_t(sizeof target)) {
                    std::optional<PathWalk> link;
                    if (viaFolder(name, std::string_view(target, std::size_t(length)), link) && !link)
                        continue; // asked on the disk the folder is on
                    if (!link) link = PathWalk::throughLink(hereBytes, QByteArray(target, length), *points);
                    if (follow(std::move(*link)) && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
                        keep(name, S_ISDIR(info.st_mode), &info);
                    continue;
                }
                // Not a link after all, or one that cannot be read: looked at as the disk finds it now.
            }
            if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(info.st_mode) && !follow(PathWalk(hereBytes, QByteArray(entry->d_name), *points)))
                continue;
            if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) keep(name, S_ISDIR(info.st_mode), &info);
        }
        ::closedir(dir);
    }
    // The entries on other disks, asked all together for a moment: one whose disk does not answer by then
    // is listed as what it most likely is, a folder (a file where only files are asked), rather than left
    // out of a list that would then not show it while its disk is away.
    if (!elsewhere.empty()) {
        const auto answers = std::make_shared<GlanceAnswers>(elsewhere.size());
        const std::vector<std::shared_ptr<GlanceLook>> looks = glanceOnDisks(answers, std::move(glances));
        const std::vector<std::optional<std::optional<struct stat>>> found =
            answers->waitUntil(std::chrono::steady_clock::now() + answerPatience());
        // The looks that have not come to run by now are not made: what they hold goes here.
        for (const auto& look : looks)
            if (!look->taken.exchange(true)) look->glances = {};
        for (std::size_t i = 0; i < elsewhere.size(); ++i) {
            if (!found[i]) {
                keep(elsewhere[i], reading.folders, nullptr);
                continue;
            }
            const auto& answer = *found[i];
            if (answer && (S_ISDIR(answer->st_mode) || S_ISREG(answer->st_mode)))
                keep(elsewhere[i], S_ISDIR(answer->st_mode), &*answer);
        }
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
