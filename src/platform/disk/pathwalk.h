#pragma once
// Which disk a question about a path waits on. A path is written on one disk, but a link on it may lead
// anywhere: `~/Music` on the local disk may be a link into a network share. A question about a file under
// `~/Music` then waits on the share, not on the local disk, and when the share dies it hangs there. Keyed by
// the disk the path is written on, such a question would hold the local disk's key, and every later question
// about the local disk would wait behind it.
//
// So a path is walked to the disk it leads to one disk at a time: each step looks only at names that lie on
// one disk (their links read, nothing followed past it), and where the path goes on to another disk the walk
// stops and the rest is walked under that disk's key. A disk that does not answer then holds only the walks
// and questions that lead into it.
#include <sys/stat.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace ovalis {

class MountIndex;

class PathWalk {
public:
    // The walk of `path` (relative to the working folder when not absolute), from the root folder.
    explicit PathWalk(const QString& path);
    // The walk of the names `left` (separated by '/', a link's target as read) inside the folder `from`,
    // which is reached already with no link in it.
    PathWalk(const QString& from, const QString& left);
    // The same, where the disk `from` lies on is found in `points` (the table as a caller already holds it).
    PathWalk(const QString& from, const QString& left, const MountIndex& points);

    // The walk of the link `name` in the folder `from` (reached already with no link in it) once the link
    // has been read and found to say `target`: where a walk of `name` would be after reading it. Its
    // mount() is the disk the walk goes on on, the root's where the target begins at the root.
    static PathWalk throughLink(const QString& from, const QString& target, const MountIndex& points);

    // This walk with one more name, `name` (neither empty, "." nor ".."), to walk after the names it has
    // left: where a walk of its whole path would go, the walk of the path's folder made once for many names.
    PathWalk then(const QString& name) const;

    // Walks on while the names lie on the disk the walk is on. True when the path goes on to another disk:
    // the walk stops before it, and mount() names that disk. False when the walk is over: the path leads
    // to reached() on mount() (or cannot be walked further: a name missing or refused, too many links).
    // It asks only the disk mount() named when it was called.
    bool step();
    // Folders that walks made in one go (the links of one folder, asked one after another) found to be
    // folders with no link in them: each is looked at once for all of those walks, not once each.
    class Passed {
    public:
        Passed() = default;
        ~Passed();
        Passed(const Passed&) = delete;
        Passed& operator=(const Passed&) = delete;

        QSet<QString> folders;
        // A descriptor of `folder` (a path with no link in it) held open, once a second name is looked up
        // in it; -1 before.
        int openFolder(const QString& folder);

    private:
        QString m_last; // the folder a name was last looked up in
        QString m_open; // the folder held open, and its descriptor
        int m_fd = -1;
    };
    // The same, with the mount table as `points` gives it, for a caller that walks many paths in one go:
    // the table read once for all of them, and the folders they share, noted in `passed`, looked at once.
    bool step(const MountIndex& points, Passed* passed = nullptr);

    // The mount point of the disk the walk is on (as the kernel's mount table names it).
    const QString& mount() const { return m_mount; }
    // The pool's key for the questions about that disk.
    std::string key() const;
    // Where the walk has got to: the folders passed, with no link left in them, then the names not walked.
    QString reached() const;
    // What reached() is, when the walk's last look was at it (a walk over, its last name no link): a look
    // at it again would find the same.
    const struct stat* looked() const { return m_looked ? &*m_looked : nullptr; }
    // Opens what the walk reached (`flags` as open() takes them: O_RDONLY), a walk that is over. On a disk
    // asked each look-up anew, where the walk's last look was at it, that very file is opened without looking
    // its name up again: such a file costs its open alone. Elsewhere it is opened by reached(), following no
    // link where the walk found none. Either way a name changed since (a folder on the way turned into a
    // link) cannot lead the open elsewhere. A new descriptor, the caller's to close; -1 with errno where it
    // cannot be opened.
    int openReached(int flags) const;
    // Lets go of what the walk holds open, for a question that acts on reached() by its name alone.
    void letGo() { m_at.reset(); }

    // How many links one walk follows at most, as the kernel does: past it a path is taken to loop.
    static constexpr int kMostLinks = 40;

private:
    bool stepOn(const MountIndex& points, Passed* passed);

    QString m_done; // walked, no link in it; "/" or a path that does not end in '/'
    QStringList m_left;
    QString m_mount;
    int m_links = 0;
    std::optional<struct stat> m_looked;
    // A descriptor (O_PATH) of m_done while the walk holds it, on a disk asked each look-up anew (see
    // MountIndex::asksEachLookUp): each next name is looked up from it, one look-up a name, not through every
    // folder of the path again. Elsewhere the kernel keeps the folders' look-ups, and a name is looked at by
    // its path, one call, not three. Held only on one disk: a walk that stops
    // where its path goes on to another disk lets it go, so a walk waiting in the pool's queue for a disk
    // that does not answer holds none. Shared by the copies of a walk, and closed once, by the last.
    std::shared_ptr<const int> m_at;
};

// The pool's key for the questions about the disk mounted at `mountPoint`.
std::string mountKey(const QString& mountPoint);

} // namespace ovalis
