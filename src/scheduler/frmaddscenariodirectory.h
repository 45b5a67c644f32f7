#pragma once
// The dialog that adds a whole folder of scenarios to the scheduler's
// interval playlist: the user picks a drive and a folder, sees its scenario
// files, and "Select" appends every one to the scheduler's two aligned lists
// (the name to list1, the full path to List2). Shown, not modal, by the
// scheduler's "+ Dir"; "Select" and "Cancel" hide it and it keeps its folder
// for the next time.
#include "app/addfolder.h"

namespace ovalis {

// Label3 is the title, "Select Scenario Directory"; Picture1 holds the lists
// and labels: Label2 "Select the directory containing your scenario files:",
// Label1 "Scenario files contained in selected folder:" over File1
// ("*.snl").
class frmaddscenariodirectory : public AddFolderDialog {
    Q_OBJECT

public:
    explicit frmaddscenariodirectory(Program& program);

    Shape Shape1; // the frame around Picture1

    void Form_Load() override;
    void Form_Activate() override;

    void Command1_Click() override; // Select
    void Command2_Click() override; // Cancel
};

} // namespace ovalis
