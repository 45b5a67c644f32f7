#pragma once
// The playlist's add-folder dialog: the user picks a drive and a folder, sees
// its MP3 files, and "Select" appends every one to the playlist's two aligned
// lists (the name to list1, the full path to List2). Shown, not modal, by the
// playlist's "Dir"; "Select" and "Cancel" close it, and the next showing
// starts afresh in the home folder.
#include "app/addfolder.h"

namespace ovalis {

// Picture1 is the title strip holding Label3, "MP3 - Add Directory"; Label1
// says "Select the folder that contains your MP3s", Label2 "MP3s Files In
// This Folder". File1 ("*.mp3") stays hidden: it is what "Select" adds.
class Formmp3adddir : public AddFolderDialog {
    Q_OBJECT

public:
    explicit Formmp3adddir(Program& program);

    FileListBox File2; // "*.mp3", for the user to see

    void Form_Load() override;
    void Form_Activate() override;

    void Command1_Click() override; // Select
    void Command2_Click() override; // Cancel
};

} // namespace ovalis
