#pragma once
// The dialog that adds a whole folder of scenarios to the scheduler's
// interval playlist: the user picks a drive and a folder, sees its scenario
// files, and "Select" appends every one to the scheduler's two aligned lists
// (the name to list1, the full path to List2). Shown, not modal, by the
// scheduler's "+ Dir"; "Select" and "Cancel" hide it and it keeps its folder
// for the next time.
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "platform/form.h"

namespace ovalis {

class WindowDrag;

class frmaddscenariodirectory : public Form {
    Q_OBJECT

public:
    explicit frmaddscenariodirectory(Program& program);

    // ---- Controls (containers before what they hold) -------------------
    ovalis::Label Label3; // "Select Scenario Directory"
    Shape Shape1;
    PictureBox Picture1;  // holds the lists and labels; the drag surface
    ovalis::Label Label2; // "Select the directory containing your scenario files:"
    DriveListBox Drive1;
    DirListBox Dir1;
    ovalis::Label Label1;     // "Scenario files contained in selected folder:"
    FileListBox File1;        // "*.snl"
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
