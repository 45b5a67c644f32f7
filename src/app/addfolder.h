#pragma once
// What the two add-folder dialogs share: the scenario folder dialog of the
// scheduler and the MP3 folder dialog of the playlist. Each picks a folder
// with a drive list and a folder list, shows the folder's files, and appends
// them all to its playlist's two aligned lists (names and paths).
#include <QString>

#include <initializer_list>

namespace ovalis {

class Program;
class PictureBox;
class chameleonButton;
class DriveListBox;
class DirListBox;
class FileListBox;
class ListBox;

// Points the folder list at `folder`, or at `fallback` when `folder` cannot
// be read, and the drive list at the place it is on.
void startFolderLists(DirListBox& dir, DriveListBox& drive, const QString& folder, const QString& fallback);

// Points `files` at `folder` afresh and appends every file it then lists, in
// its order, to two aligned lists: the name to `names`, the folder and the
// name joined by one "/" to `paths`; each is selected in `files` on the way.
// Returns how many were added: none for a folder without such files, and none
// for one that can no longer be read (removed, unplugged), whose earlier
// listing is not trusted.
int appendFolderFiles(FileListBox& files, const QString& folder, ListBox& names, ListBox& paths);

// The colours both dialogs take at activation: `strip` the main window's
// background; the buttons role 6 on role 5, role 7 under the pointer; the
// drive, folder and file lists role 13 on role 12.
void paintFolderDialog(Program& program, PictureBox& strip, std::initializer_list<chameleonButton*> buttons,
                       DriveListBox& drive, DirListBox& dir, FileListBox& files);

} // namespace ovalis
