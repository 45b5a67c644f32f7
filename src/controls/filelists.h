#pragma once
// The folder and file lists. Paths take either separator and are reported with '/'. A folder that is not
// there throws ControlError "Path not found" and the list keeps its folder.
//
// DirListBox shows the folder Path, the folders above it and the folders in it. List(i) gives full paths:
// i = 0..ListCount-1 the folders in Path, -1 Path itself, -2 the folder above it, and so on; ListIndex is the
// selected row on the same scale. Change is raised inside every change of Path, by code or by the user's
// double-click on a row, and not for the folder already there.
//
// FileListBox lists the files of Path whose names match Pattern ("*.jpg;*.bmp", without regard to case),
// sorted by name; its selection and Click are those of ListBox and FileName is the selected name.
//
// Whatever these lists ask a disk (is this a folder, what is in it, is that volume there) is asked on the
// watched pool: a folder may sit on a network share whose server died, which answers nothing for minutes,
// and the window is never held by it. Pointed at a folder, a list waits answerPatience() for the listing,
// so a disk that answers fills it inside the call as it always did. Past that the list takes the folder as
// asked (Change is raised, Path is that folder), shows that it is reading it, and fills in when the listing
// comes; a folder found missing then is shown as not found. A newer folder drops an older late listing.
#include "controls/listbox.h"
#include "platform/folderlisting.h"
#include "platform/mounttable.h"
#include "platform/poollookups.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace ovalis {

// One list's reads of its folder, of which only the newest is taken.
class FolderReads {
public:
    explicit FolderReads(QAbstractItemView& view);

    // Reads `folder` with `look` on the pool. The listing when it came within the patience; a listing of a
    // folder that is not there leaves the read under way, if any, the one taken. Otherwise nothing: the list
    // shows that it is reading, and `late` gets the listing from the event loop, unless a newer read came
    // first or the list has gone.
    std::optional<FolderListing> read(const QString& folder, std::function<FolderListing()> look,
                                      std::function<void(const FolderListing&)> late);
    bool reading() const { return m_current != nullptr; }
    // A greyed line under the list's rows: "Reading…" while a read is under way, "Not found" after a
    // listing of a folder not there.
    void noteFor(const FolderListing& listing);

private:
    void setNote(const QString& text);

    QAbstractItemView& m_view;
    QLabel* m_note;
    PoolLookups<FolderListing> m_lookups;
    std::shared_ptr<PoolLookups<FolderListing>::Pending> m_current; // the late read the list waits for
};

class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    void setPath(const QString& path);
    int ListCount() const { return int(m_children.size()); }
    QString List(int index) const; // "" outside the list
    int ListIndex() const;
    void setListIndex(int index);
    void Refresh();
    // The folders in Path are still being read.
    bool reading() const { return m_reads.reading(); }

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onChange;
    Event onClick;

private:
    void read(bool refuseMissing);
    void showListing(const FolderListing& listing);

    QString m_path;
    QStringList m_chain;    // the root first, Path last
    QStringList m_children; // full paths of the folders in Path
    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
    FolderReads m_reads{*this};
};

class FileListBox : public ListBox {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return m_path; }
    void setPath(const QString& path);
    QString Pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);
    QString FileName() const { return Text(); }
    // The path of entry `index`: Path and the name joined by one "/" (a root
    // folder already ends in one).
    QString fullPath(int index) const;
    void Refresh();

    // The files of Path are still being read.
    bool reading() const { return m_reads.reading(); }
    // Runs `then` once the list holds Path's files: at once when it does, else when the late listing comes
    // (`found` false for a folder found missing then). A newer Path, Pattern or Refresh drops it, as does
    // the list's end.
    void whenRead(std::function<void(bool found)> then);

private:
    void read(const QString& folder, bool refuseMissing);
    void showListing(const FolderListing& listing);

    QString m_path;
    QString m_pattern = "*.*";
    bool m_found = true;
    // Kept while shown: a big folder's memory, the rows' with it, is given back as the list goes.
    FolderListing m_shown;
    std::vector<std::function<void(bool)>> m_whenRead;
    FolderReads m_reads{*this};
};

// The drive list: on this system the places a folder tree starts from, the root folder, the home folder and
// the mounted volumes under /media, /run/media and /mnt. Drive is the chosen place's path; Change is raised
// inside every change of it, by the user or by setDrive, and not for the place already chosen. A path that is
// not in the list is added to it.
//
// The volumes come from the kernel's mount table, which asks no disk anything; whether each one is ready
// is asked on the pool, and one that answers late (a share whose server died) is listed once it answers.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString Drive() const { return currentData().toString(); }
    // A place whose disk does not answer within the patience is taken as asked: the folder list beside it
    // says whether it is there.
    void setDrive(const QString& path);
    int ListCount() const { return count(); }
    QString List(int index) const { return itemData(index).toString(); }

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onChange;

private:
    void addPlace(const QString& place);

    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
    PoolLookups<bool> m_lookups;
};

// A folder and a name joined by one "/"; a folder that ends in one (a root) gets no second.
QString joinedPath(const QString& folder, const QString& name);

} // namespace ovalis
