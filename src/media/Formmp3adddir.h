#pragma once
// The playlist's add-folder dialog: the user picks a drive and a folder, sees
// its MP3 files, and "Select" appends every one to the playlist's two aligned
// lists (the name to list1, the full path to List2). Shown, not modal, by the
// playlist's "Dir"; "Select" and "Cancel" close it, and the next showing
// starts afresh in the home folder.
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "platform/form.h"

namespace ovalis {

class WindowDrag;

class Formmp3adddir : public Form {
    Q_OBJECT

public:
    explicit Formmp3adddir(Program& program);

    // ---- Controls (containers before what they hold) -------------------
    PictureBox Picture1;  // the title strip; dragging it moves the dialog
    ovalis::Label Label3; // "MP3 - Add Directory"
    ovalis::Label Label1; // "Select the folder that contains your MP3s"
    DriveListBox Drive1;
    DirListBox Dir1;
    ovalis::Label Label2;     // "MP3s Files In This Folder"
    FileListBox File2;        // "*.mp3", for the user to see
    FileListBox File1;        // "*.mp3", hidden: what "Select" adds
    chameleonButton Command1; // "Select"
    chameleonButton Command2; // "Cancel"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click(); // Select
    void Command2_Click(); // Cancel

private:
    WindowDrag* m_drag = nullptr;
};

} // namespace ovalis
