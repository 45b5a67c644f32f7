#pragma once
// The open, save and folder boxes of the whole suite. A box of our own rather than Qt's file dialog, which
// looks a typed path up on the window's thread as it is typed, for its OK button and at Return: a path into
// a share whose server died then holds the window, the program's close with it, for as long as the share
// stays dead. This box asks the disk nothing on the window's thread; every question (a folder's listing,
// what stands at a typed path, a new folder) goes to the watched pool.
//
// - The folder's listing comes from the pool, with each entry's size and date; until it comes the box
//   says it is reading, and a folder that never answers just goes on saying so. A listing that comes for
//   a folder the box has left is dropped.
// - Return on a name the listing shows acts at once. Any other typed path is looked up on the pool: a
//   disk that answers within a moment is answered inside the key press; otherwise the box stays up, says
//   that it waits for that disk, and when the disk answers does what Return does on a fast disk (goes
//   into a folder, takes a file, says a missing one is not there). It never takes a path the disk has
//   not answered for. A path ending in "/" is a folder. Cancel and Escape close the box at any time, and
//   typing on or going elsewhere drops the wait.
// - As a file box does: a typed name is completed from the listing already read; Backspace (in the lists)
//   and Alt+Up go to the folder above; the places (home, the program folder, the file system and the
//   mounted disks, from the kernel's mount table alone) lead to their folders; New Folder in the save and
//   folder boxes; the columns sort by name, size or date, folders first; the proposed file is selected
//   when the box opens in its folder. The proposed name stands selected in the name field, so what the user
//   types replaces it; a click in the field or Backspace edits it.
#include "platform/disk/folderlisting.h"
#include "platform/disk/poollookups.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QToolButton;
class QTreeView;

namespace ovalis {

// What stands at a typed path. Missing only where the disk said nothing is there; a look the disk failed
// is Unknown, with why.
struct FoundPath {
    enum class Kind { Missing, File, Folder, Unknown };
    QString path; // as the disk spells it
    Kind kind = Kind::Missing;
    QString failure; // Unknown: the disk's reason
    int error = 0;   // and its errno
};

// What came of making a folder: empty, or why it could not be made.
struct MadeFolder {
    QString failure;
};

class FolderEntries;

class FileBox : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Save, Folder };

    struct Request {
        Mode mode = Mode::Open;
        QString title;           // empty: "Open", "Save As" or "Select Folder"
        QStringList nameFilters; // Qt's form: "Description (*.[wW][aA][vV] *.x)"
        int filterIndex = 1;     // the filter in force as the box opens, from 1
        QString folder;          // the folder shown first; empty: the working folder
        QString name;            // the proposed name: a bare name, or a path that names the folder too
        QString programFolder;   // listed among the places; empty: not listed
        QSize size;              // the box's size as the user left it last; empty: a plain size
    };

    explicit FileBox(const Request& request, QWidget* parent = nullptr);
    ~FileBox() override;

    // After the box was accepted: the path chosen (absolute), and the filter in force, from 1.
    QString chosen() const { return m_chosen; }
    int filterIndex() const;

    // The folder shown, and whether its listing is still awaited.
    QString folder() const { return m_folder; }
    bool reading() const { return m_reading; }
    // The disk has not yet answered for the path the user asked for (a typed one, a new folder).
    bool waiting() const { return !m_waitingFor.isEmpty(); }

    // Shows `folder` and starts reading it.
    void enterFolder(const QString& folder);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addPlaces(const QString& programFolder);
    // Shows `folder` and reads it (`fallback` where it is not there); `select` is picked out once shown.
    void readFolder(const QString& folder, const QString& fallback, const QString& select);
    void listed(const FolderListing& listing);
    void fillList();
    void goUp();
    void takeTyped();
    void entryChosen(const QModelIndex& index);
    void lookUp(const QString& path, bool folderOnly, const QString& typed);
    void looked(const FoundPath& found, bool folderOnly, const QString& typed);
    void makeFolder();
    void made(const MadeFolder& result, const QString& folder, const QString& name);
    void choose(const QString& path);
    void sayNotFound(const QString& path, bool folder);
    void say(const QString& text);
    void stopWaiting();
    void showStatus();
    QString absolute(const QString& typed) const;

    Mode m_mode;
    QStringList m_nameFilters;
    QString m_folder;
    bool m_reading = false;
    FolderListing m_listing;
    int m_listingShown = 0; // counts the folders entered: an answer for one left meanwhile is dropped
    QString m_select;       // a name to select once the listing shows it
    bool m_picking = false; // the box itself selects that name in the list
    int m_asked = 0;        // counts the paths asked for: an answer for one given up meanwhile is dropped
    QString m_waitingFor;   // the path whose disk has not answered yet
    bool m_closed = false;
    QString m_chosen;

    QLineEdit* m_folderBar;
    QToolButton* m_up;
    QToolButton* m_newFolder;
    QListWidget* m_places;
    QTreeView* m_entries;
    FolderEntries* m_model;
    QLabel* m_status;
    QLineEdit* m_name;
    QComboBox* m_types;
    QPushButton* m_accept;
    QPointer<QDialog> m_saying; // a box this one has up, closed with it

    // Declared last: destroyed first, so no late answer reaches a member already gone.
    PoolLookups<FolderListing> m_listings;
    PoolLookups<FoundPath> m_looks;
    PoolLookups<MadeFolder> m_makes;
};

} // namespace ovalis
