#pragma once
// The drive browser: the fixed drives with their total, free and used space;
// a click on a row makes that drive the one the recorder watches.
#include "controls/chameleonbutton.h"
#include "controls/picture.h"
#include "platform/form.h"
#include "recorder/drives.h"

#include <QTreeWidget>

namespace ovalis::recorder {

class frmDRIVE : public Form {
    Q_OBJECT

public:
    explicit frmDRIVE(Program& program);

    void Form_Load() override;

    // Rebuilds the list from the drives mounted now. Each drive's space is
    // looked up off the window's thread: a drive that does not answer at
    // once gets its row when it answers, in its place in the list.
    void PrepareDriveList();
    // Adds the row of one drive (a mount point), once it has been measured;
    // one that cannot be measured gets none.
    void AddDriveItem(const QString& drive);
    void CMDQUIT_Click();
    void lsvDrives_Click();

    PictureBox Picture1;
    QTreeWidget lsvDrives;
    chameleonButton CMDQUIT;

private:
    // The row of a measured drive, after the rows of the drives listed
    // before it (`order`: its place among the drives listed).
    void addRow(const QString& drive, const DriveSpace& space, int order);

    // Rows of an earlier list that answer late are not added to this one.
    int m_build = 0;
    // Last, so it goes first: no late answer reaches a window being torn down.
    DriveLookups m_lookups;
};

} // namespace ovalis::recorder
