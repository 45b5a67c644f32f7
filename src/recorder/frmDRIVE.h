#pragma once
// The drive browser: the fixed drives with their total, free and used space;
// a click on a row makes that drive the one the recorder watches.
#include "controls/chameleonbutton.h"
#include "controls/picture.h"
#include "platform/form.h"

#include <QTreeWidget>

namespace ovalis::recorder {

class frmDRIVE : public Form {
    Q_OBJECT

public:
    explicit frmDRIVE(Program& program);

    void Form_Load() override;

    // Rebuilds the list from the drives mounted now.
    void PrepareDriveList();
    // Adds the row of one drive (a mount point).
    void AddDriveItem(const QString& drive);
    void CMDQUIT_Click();
    void lsvDrives_Click();

    PictureBox Picture1;
    QTreeWidget lsvDrives;
    chameleonButton CMDQUIT;
};

} // namespace ovalis::recorder
