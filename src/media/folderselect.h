#pragma once
// The slideshow folder chooser: a second, hidden view of the current slideshow folder and its pictures. The
// main window points it at a scenario's slideshow folder together with the remote; it is never shown, so its
// own buttons have nothing to do.
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "platform/form.h"

namespace ovalis {

class folderselect : public Form {
    Q_OBJECT

public:
    explicit folderselect(Program& program);

    ovalis::Label Label1; // the heading
    DriveListBox Drive1;
    DirListBox Dir1;                    // the chooser's slideshow folder
    ovalis::Label Label2;               // "Images In Directory"
    FileListBox File2;                  // the pictures of Dir1's folder
    chameleonButton Command1, Command2; // "Select", "Cancel"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // Lists the pictures of Dir1's folder; runs whenever that folder changes.
    void Dir1_Change();
};

} // namespace ovalis
