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

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovalis {

class MountIndex;

// Where a walk got to, as the question that acts on it is handed it: the path as the disk names it, byte for
// byte (a folder named in Latin-1 on an old stick stays the name the kernel follows; made into text and back
// it would name a folder that is not there), with no link left in its folders, and what the walk found there.
// Text is made of it only to show it or to store it.
class ReachedPath {
public:
    ReachedPath() = default;
    // A path the caller already holds as reached (a walk's end it kept as text, a folder of the program's):
    // its bytes as fileNameBytes gives them (see textcodec.h).
    static ReachedPath named(const QString& path);

    const QByteArray& bytes() const { return m_bytes; }
    // The path as text (fileNameText: a byte that is not UTF-8 kept), for a window to show (shownName) or a
    // file to keep; never to be opened by.
    QString text() const;
    // The path as the asker named it (made absolute, "." and ".." taken out), each name of it that the walk
    // found spelled as its folder holds it: where it went through a link, the link's name, not where it led.
    // What a window shows for the path the user gave, and what a file keeps.
    const QString& spelled() const { return m_spelled; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // What a step of the walk met that was not a name missing (EACCES, EIO, EMFILE): the walk stopped there
    // and the question meets the same. 0 when none.
    int error() const { return m_error; }
    // What the path is, where the walk's last look was at it (every name found, the last no link): a look
    // at it again would find the same. Nothing else: a name not there, or an error.
    const struct stat* looked() const { return m_looked ? &*m_looked : nullptr; }
    // Opens the path (`flags` as open() takes them: O_RDONLY, O_PATH | O_DIRECTORY), following no link: a
    // folder on the way turned into a link since the walk cannot lead the open onto another disk (it fails
    // with ELOOP instead). A new descriptor, the caller's to close; -1 with errno where it cannot be opened,
    // the walk's own error where it met one.
    int open(int flags) const;
    // The folder the path's last name is in, as the walk reached it (its error too), and that name.
    ReachedPath parent() const;
    QByteArray lastName() const;
    // What stands at the path, looked at as the open looks (no link followed): the walk's own look where it
    // has one. 0, or the errno of the failed look.
    int look(struct stat* info) const;

private:
    friend class PathWalk;
    QByteArray m_bytes;
    QString m_spelled;
    int m_error = 0;
    std::optional<struct stat> m_looked;
};

class PathWalk {
public:
    // How a name is found in its folder: as written, byte for byte; or, where it is not there as written, as
    // the entry of the folder that spells it without regard to case (the program's stored names come from a
    // system that does not tell case apart). A name written exactly wins.
    enum class Names { AsWritten, AnyCase };

    // The walk of `path` (relative to the working folder when not absolute), from the root folder.
    explicit PathWalk(const QString& path, Names names = Names::AsWritten);
    // The walk of the names `left` (separated by '/', a link's target as read) inside the folder `from`,
    // which is reached already with no link in it.
    PathWalk(const QString& from, const QString& left);
    // The same, where the disk `from` lies on is found in `points` (the table as a caller already holds it).
    PathWalk(const QString& from, const QString& left, const MountIndex& points);
    PathWalk(const QByteArray& from, const QByteArray& left, const MountIndex& points,
             Names names = Names::AsWritten);

    // The walk of the link `name` in the folder `from` (reached already with no link in it) once the link
    // has been read and found to say `target`, its bytes as read: where a walk of `name` would be after
    // reading it. Its mount() is the disk the walk goes on on, the root's where the target begins at the
    // root.
    static PathWalk throughLink(const QByteArray& from, const QByteArray& target, const MountIndex& points);

    // This walk with one more name, `name` (neither empty, "." nor ".."), to walk after the names it has
    // left: where a walk of its whole path would go, the walk of the path's folder made once for many names.
    PathWalk then(const QByteArray& name) const;

    // Walks on while the names lie on the disk the walk is on. True when the path goes on to another disk:
    // the walk stops before it, and mount() names that disk. False when the walk is over: the path leads
    // to reached() on mount() (or cannot be walked further: a name missing, refused or met by an error, too
    // many links). It asks only the disk mount() named when it was called, and each name only of the folder
    // the walk has reached, held open: never by a path whose folders may have changed since they were walked.
    bool step();
    // Folders that walks made in one go (the links of one folder, asked one after another) found to be
    // folders with no link in them: each is looked at once for all of those walks, not once each, and the
    // last few are held open for the names looked up in them.
    class Passed {
    public:
        Passed() = default;
        Passed(const Passed&) = delete;
        Passed& operator=(const Passed&) = delete;

        QSet<QByteArray> folders;
        // A descriptor of `folder` (a path with no link in it) held open, shared with the walks it is
        // handed to; nothing where it cannot be opened (errno says why).
        std::shared_ptr<const int> openFolder(const QByteArray& folder);
        // Keeps `fd`, a walk's descriptor of `folder`, for the walks after it.
        void keep(const QByteArray& folder, std::shared_ptr<const int> fd);

    private:
        // The folders held, the one last used at the end: a few, as a listing's links mostly lead through
        // the same ones, and never many, as each holds a descriptor.
        std::vector<std::pair<QByteArray, std::shared_ptr<const int>>> m_open;
    };
    // The same, with the mount table as `points` gives it, for a caller that walks many paths in one go:
    // the table read once for all of them, and the folders they share, noted in `passed`, looked at once.
    bool step(const MountIndex& points, Passed* passed = nullptr);

    // The mount point of the disk the walk is on (as the kernel's mount table names it).
    const QString& mount() const { return m_mount; }
    // The pool's key for the questions about that disk.
    std::string key() const;
    // Where the walk has got to: the folders passed, with no link left in them, then the names not walked.
    ReachedPath reachedPath() const;
    // The same as text, to show.
    QString reached() const;
    // What reached() is, when the walk's last look was at it (a walk over, its last name no link): a look
    // at it again would find the same.
    const struct stat* looked() const { return m_looked ? &*m_looked : nullptr; }
    // What a step met that was not a name missing (see ReachedPath::error); 0 when none.
    int error() const { return m_error; }
    // Opens what the walk reached (`flags` as open() takes them: O_RDONLY), a walk that is over. Where the
    // walk still holds the file its last look was at, that very file is opened without looking its name up
    // again: on a disk asked each look-up anew such a file costs its open alone. Elsewhere it is opened as
    // ReachedPath::open opens it, following no link. Either way a name changed since (a folder on the way
    // turned into a link) cannot lead the open elsewhere. A new descriptor, the caller's to close; -1 with
    // errno where it cannot be opened.
    int openReached(int flags) const;
    // Lets go of what the walk holds open, for a question that acts on reached() by its name alone.
    void letGo() { m_at.reset(); }

    // How many links one walk follows at most, as the kernel does: past it a path is taken to loop.
    static constexpr int kMostLinks = 40;

private:
    bool stepOn(const MountIndex& points, Passed* passed);
    // The descriptor of m_done, opened where the walk holds none; -1 with errno where it cannot be.
    int heldFolder(Passed* passed);

    QByteArray m_done;  // walked, no link in it; "/" or a path that does not end in '/'
    QString m_doneText; // the same as text, as the mount table names paths
    QList<QByteArray> m_left;
    QString m_spelled;     // the names walked of the path as named, as the disk spells them
    qsizetype m_named = 0; // how many of m_left, at its end, are names of the path as named
    QString m_mount;
    Names m_names = Names::AsWritten;
    int m_links = 0;
    int m_error = 0;
    std::optional<struct stat> m_looked;
    // A descriptor (O_PATH) of m_done while the walk holds it: its next name is looked up from it, one
    // look-up a name and never through the folders of the path again (a folder on the way swapped for a
    // link meanwhile would lead that look-up onto the link's disk under this one's key). Where m_done is the
    // file the walk ended on, on a disk asked each look-up anew (see MountIndex::asksEachLookUp), openReached
    // opens it without looking its name up again. Held only on one disk: a walk that
    // stops where its path goes on to another disk lets it go, so a walk waiting in the pool's queue for a
    // disk that does not answer holds none. Shared by the copies of a walk, and closed once, by the last.
    std::shared_ptr<const int> m_at;
};

// The pool's key for the questions about the disk mounted at `mountPoint`.
std::string mountKey(const QString& mountPoint);

} // namespace ovalis
