#pragma once
// What the two add-folder dialogs share: the scenario folder dialog of the
// scheduler and the MP3 folder dialog of the playlist. Each picks a folder
// with a drive list and a folder list, shows the folder's files, and appends
// them all to its playlist's two aligned lists (names and paths).
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "platform/form.h"

#include <QString>

#include <functional>
#include <initializer_list>

namespace ovalis {

class WindowDrag;

// The dialog itself: borderless, in the small face, dragged by its
// background and by Picture1; its place is kept under its own settings key
// when it unloads. Each dialog places the controls as its design has them,
// says where it opens and where "Select" appends, and ends its building with
// finishControls.
class AddFolderDialog : public Form {
    Q_OBJECT

public:
    // ---- Controls (containers before what they hold) -------------------
    PictureBox Picture1;
    ovalis::Label Label3; // the title
    ovalis::Label Label1;
    ovalis::Label Label2;
    DriveListBox Drive1;
    DirListBox Dir1;
    FileListBox File1;        // what "Select" adds
    chameleonButton Command1; // "Select"
    chameleonButton Command2; // "Cancel"

    void Form_Unload(int& Cancel) override;

    void Drive1_Change();
    // The folder's files into the list the user sees.
    void Dir1_Change();
    virtual void Command1_Click() = 0;
    virtual void Command2_Click() = 0;

protected:
    AddFolderDialog(Program& program, const QString& title, int heightTwips, const QString& settings);

    // The title in Label3, bold, on `parent`.
    void placeTitle(QWidget& parent, double left, double top, double width);
    // The labels drawn on the face, the lists' and buttons' handlers, the
    // drag and the arrow pointer.
    void finishControls();

    // The settings key of the dialog's place.
    const QString m_settings;
    // The list that shows the folder's files to the user.
    FileListBox* m_shownFiles = &File1;

private:
    WindowDrag* m_drag = nullptr;
};

// Points the folder list at `folder`, or at `fallback` when `folder` cannot
// be read, and the drive list at the place it is on.
void startFolderLists(DirListBox& dir, DriveListBox& drive, const QString& folder, const QString& fallback);

// Once `dir` has settled on the folder last asked for, points `files` at it afresh and, once it has read the
// folder (inside this call when the disks answer at once, later when they are slow: the lists show they are
// reading meanwhile), runs `then` with how many files it lists: none for a folder without such files, and
// none for one that can no longer be read (removed, unplugged), whose earlier listing is not trusted. Nothing
// runs once either list has gone or been pointed elsewhere. Both lists are members of one window.
void readFolderFiles(DirListBox& dir, FileListBox& files, std::function<void(int count)> then);

// Appends every file `files` lists, in its order, to two aligned lists: the name to `names`, the folder and
// the name joined by one "/" to `paths`; each is selected in `files` on the way. The lists stop at their
// limit (roomInList says so to the user).
void appendListedFiles(Program& program, FileListBox& files, ListBox& names, ListBox& paths);

// The colours both dialogs take at activation: `strip` the main window's
// background; the buttons role 6 on role 5, role 7 under the pointer; the
// drive, folder and file lists role 13 on role 12.
void paintFolderDialog(Program& program, PictureBox& strip, std::initializer_list<chameleonButton*> buttons,
                       DriveListBox& drive, DirListBox& dir, FileListBox& files);

} // namespace ovalis
