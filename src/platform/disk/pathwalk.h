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
#include <QString>
#include <QStringList>

#include <string>

namespace ovalis {

class PathWalk {
public:
    // The walk of `path` (relative to the working folder when not absolute), from the root folder.
    explicit PathWalk(const QString& path);
    // The walk of the names `left` (separated by '/', a link's target as read) inside the folder `from`,
    // which is reached already with no link in it.
    PathWalk(const QString& from, const QString& left);

    // Walks on while the names lie on the disk the walk is on. True when the path goes on to another disk:
    // the walk stops before it, and mount() names that disk. False when the walk is over: the path leads
    // to reached() on mount() (or cannot be walked further: a name missing or refused, too many links).
    // It asks only the disk mount() named when it was called.
    bool step();

    // The mount point of the disk the walk is on (as the kernel's mount table names it).
    const QString& mount() const { return m_mount; }
    // The pool's key for the questions about that disk.
    std::string key() const;
    // Where the walk has got to: the folders passed, with no link left in them, then the names not walked.
    QString reached() const;

    // How many links one walk follows at most, as the kernel does: past it a path is taken to loop.
    static constexpr int kMostLinks = 40;

private:
    QString m_done; // walked, no link in it; "/" or a path that does not end in '/'
    QStringList m_left;
    QString m_mount;
    int m_links = 0;
};

// The pool's key for the questions about the disk mounted at `mountPoint`.
std::string mountKey(const QString& mountPoint);

} // namespace ovalis
