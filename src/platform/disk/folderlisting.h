#pragma once
// What a folder holds, read in one go. The folder lists and the file boxes read their folders through this
// one reader, off the window's thread (a folder may sit on a share whose server died, which answers
// nothing for minutes): the read runs on the watched pool and its listing is handed to the window.
//
// A folder may hold tens of thousands of files. The listing keeps every name in one block of text and
// what it knows of each entry in one array, shared between its copies: two allocations whatever the
// folder's size, so a big listing costs a few megabytes rather than a heap of small pieces, and leaves
// none behind when it goes. The read itself allocates little (no object per entry), so the pool's threads
// keep no memory of it either; and once a big listing has gone, the memory the process no longer uses is
// given back to the system (see FolderListing's source).
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace ovalis {

class ReachedPath;

// What a read takes from a folder. Hidden entries (a name beginning with '.') are left out unless asked for,
// and so is what is neither a file nor a folder (a pipe, a device, a link that leads nowhere).
struct FolderReading {
    bool folders = true;
    bool files = true;
    QStringList nameFilters; // the files' names must match one ("*.wav", without regard to case); empty: any
    bool details = false;    // sizes and times too: each entry is looked at, where the kinds alone need not
    bool hidden = false;     // entries whose name begins with '.' too
};

class FolderListing {
public:
    // The folder read, as it was asked for; whether it was there to be read (a folder that is there but
    // may not be read lists nothing).
    QString folder;
    bool found = false;
    // Why the folder could not be read, where the disk did not say it is not there: the errno (no
    // descriptor left for the program, a disk that failed). 0 where it was read or is not there. A folder
    // the program could open no descriptor for is not found either: nothing is known of it.
    int error = 0;

    // The entries, sorted by name without regard to case ("10.jpg" before "9.jpg"). A name keeps the bytes
    // that are not UTF-8 (fileNameText): it is opened by them, and shown through shownName.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    QString name(qsizetype index) const { return nameView(index).toString(); }
    QStringView nameView(qsizetype index) const;
    bool isFolder(qsizetype index) const;
    // A file's size in bytes and when it was last written (milliseconds since 1970, UTC); read only when
    // asked for (FolderReading::details), 0 otherwise.
    qint64 bytes(qsizetype index) const;
    qint64 modifiedMs(qsizetype index) const;

private:
    friend FolderListing readReachedFolder(const ReachedPath&, const FolderReading&);
    struct Data;
    std::shared_ptr<const Data> m_data;
};

// Reads `folder`, the path a walk reached (runOnDisk hands it: no link in it), and asks nothing of any disk
// but the one it lies on: what an entry on another disk is (a link onto it, its mount point) is asked there.
// Call it on the pool, on the folder's disk's lane for listings (PoolLookups<FolderListing> puts it there):
// it may hang on a share, for as long as the share is dead.
FolderListing readReachedFolder(const ReachedPath& folder, const FolderReading& reading = {});
// The same for the text of a reached path (its bytes as fileNameBytes gives them).
FolderListing readReachedFolder(const QString& folder, const FolderReading& reading = {});
// The same for a folder named as written (links and all, its names matched without regard to case), walked
// first where it is read: for the program's own folders, read where they are needed. `folder` names the
// listing.
FolderListing readFolderListing(const QString& folder, const FolderReading& reading = {});

} // namespace ovalis
