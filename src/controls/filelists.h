#pragma once
// The folder and file lists. Paths take either separator and are reported with '/'. A folder that is not
// there is refused and the list keeps its folder: setPath throws ControlError "Path not found" when the disk
// says so at once; one that says so late leaves the list as it was, says "not found" under its rows, and
// raises nothing (whenRead tells who asked).
//
// DirListBox shows the folder Path, the folders above it and the folders in it. List(i) gives full paths:
// i = 0..ListCount-1 the folders in Path, -1 Path itself, -2 the folder above it, and so on; ListIndex is the
// selected row on the same scale. Change is raised at every change of Path, by code or by the user's
// double-click on a row, and not for the folder already there.
//
// FileListBox lists the files of Path whose names match Pattern ("*.jpg;*.bmp", without regard to case),
// sorted by name; its selection and Click are those of ListBox and FileName is the selected name.
//
// Whatever these lists ask a disk (is this a folder, what is in it, is that volume there) is asked on the
// watched pool: a folder may sit on a network share whose server died, which answers nothing for minutes,
// and the window is never held by it. Pointed at a folder, a list waits a moment for the listing
// (PoolLookups::waitAMoment), so a disk that answers fills it inside the call (Change raised there too).
// Past that the list keeps its folder and rows and shows that it is reading; when the listing comes, a
// folder that is there becomes Path (Change raised then, from the event loop) and one that is not is
// refused. A newer folder drops an older late listing. So a folder's answer is the same whatever the timing:
// only when it comes differs.
#include "controls/listbox.h"
#include "platform/disk/folderlisting.h"
#include "platform/disk/mounttable.h"
#include "platform/disk/poollookups.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace ovalis {

// One list's reads of the folders it is asked to go to, and what waits for them. They are settled in the
// order they were asked, as they would be were every answer at once: a folder found there is taken and the
// older ones are dropped; one refused leaves the list to the one asked before it, if that is still out.
class FolderReads {
public:
    // How the list reads a folder now (run on the pool; it may hang, and owns what it touches).
    using Look =
        std::function<std::function<FolderListing(const ReachedPath& reached)>(const QString& folder)>;
    // Lays the listing of `folder` in the list, which takes that folder for its own.
    using Take = std::function<void(const QString& folder, const FolderListing& listing)>;

    FolderReads(QAbstractItemView& view, Look look, Take take);

    // Reads `folder` for the list to go to. A folder that is not there is refused: by throwing "Path not
    // found" when the disk says so within the moment, else when it says so by leaving the list as it is.
    void go(const QString& folder);
    // Reads the list's own folder again (`own`, or the newest one a read under way goes to): one that has
    // gone is taken all the same, shown empty and "Not found".
    void refresh(const QString& own);
    // A folder asked for is still out.
    bool reading() const { return !m_asks.empty(); }
    // Runs `then` once the list has settled (no folder asked for is still out): at once when it has, else
    // then, with `found` false where the folder last asked for was refused or has gone. A newer folder asked
    // for drops it, as does the list's end.
    void whenRead(std::function<void(bool found)> then);
    // The folder last asked for was refused because the program could open no more files: it may well be
    // there, and is not to be said missing.
    bool outOfFiles() const { return m_newestOutOfFiles; }

private:
    struct Ask {
        std::uint64_t id = 0; // in the order asked
        QString folder;
        bool refuseMissing = false;
        std::optional<FolderListing> answer; // come, and held while a newer folder is still out
    };

    // A folder not there is refused where `refuseMissing`: thrown where `throwRefusal` and the disk says so
    // within the moment, else said under the rows.
    void read(const QString& folder, bool refuseMissing, bool throwRefusal);
    // Settles what has answered, the newest first: a folder taken ends it; one refused goes on to the one
    // asked before it. Once nothing is out, those who wait are told.
    void settle();
    void setNote(const QString& text);

    QAbstractItemView& m_view;
    QLabel* m_note;
    Look m_look;
    Take m_take;
    PoolLookups<FolderListing> m_lookups;
    std::deque<Ask> m_asks;          // out, the oldest first
    std::uint64_t m_lastAsk = 0;     // the folder last asked for
    bool m_newestFound = true;       // that folder was taken, and is there: what those who wait are told
    bool m_newestOutOfFiles = false; // that folder was refused for want of descriptors
    bool m_found = true;             // the folder the list holds is there
    std::vector<std::function<void(bool)>> m_whenRead;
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
    // A folder asked for is still being read.
    bool reading() const { return m_reads.reading(); }
    // Runs `then` once the list has settled on the folder last asked for (FolderReads::whenRead).
    void whenRead(std::function<void(bool found)> then) { m_reads.whenRead(std::move(then)); }
    bool outOfFiles() const { return m_reads.outOfFiles(); }

    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onChange;
    Event onClick;

private:
    void take(const QString& folder, const FolderListing& listing);

    QString m_path;
    QStringList m_chain;    // the root first, Path last
    QStringList m_children; // full paths of the folders in Path
    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
    FolderReads m_reads;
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

    // A folder asked for is still being read.
    bool reading() const { return m_reads.reading(); }
    // Runs `then` once the list holds the files of the folder last asked for (FolderReads::whenRead). A
    // newer Path, Pattern or Refresh drops it, as does the list's end.
    void whenRead(std::function<void(bool found)> then) { m_reads.whenRead(std::move(then)); }
    bool outOfFiles() const { return m_reads.outOfFiles(); }

private:
    void take(const QString& folder, const FolderListing& listing);

    QString m_path;
    QString m_pattern = "*.*";
    // Kept while shown: a big folder's memory, the rows' with it, is given back as the list goes.
    FolderListing m_shown;
    FolderReads m_reads;
};

// Points `list` (a folder or a file list) at `path` and runs `then` once the disk has answered: inside this
// call when it answers within the moment, else from the event loop. `taken` false: the folder is not there
// and the list kept its own. Nothing is thrown; a newer folder asked for meanwhile, or the list's end, drops
// `then`.
template <class List>
void setPathThen(List& list, const QString& path, std::function<void(bool taken)> then) {
    try {
        list.setPath(path);
    } catch (const ControlError&) {
        then(false);
        return;
    }
    list.whenRead(std::move(then));
}

// The drive list: on this system the places a folder tree starts from, the root folder, the home folder and
// the mounted volumes under /media, /run/media and /mnt. Drive is the chosen place's path; Change is raised
// at every change of it, by the user or by setDrive, and not for the place already chosen. A path that is not
// in the list is added to it.
//
// The volumes come from the kernel's mount table, which asks no disk anything; whether each one is ready
// is asked on the pool, and one that answers late (a share whose server died) is listed once it answers.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString Drive() const { return currentData().toString(); }
    // A place whose disk does not answer within the moment is chosen when it answers, if it is there (Change
    // raised then); a newer place or the user's choice drops it.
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
    void choose(const QString& place);

    bool m_quiet = false;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
    PoolLookups<bool> m_lookups;
    std::shared_ptr<PoolLookups<bool>::Pending> m_asked; // the place asked for late, not yet chosen
};

// A folder and a name joined by one "/"; a folder that ends in one (a root) gets no second.
QString joinedPath(const QString& folder, const QString& name);

} // namespace ovalis
