#pragma once
// The slideshow folder chooser.
#include "platform/form.h"

#include <QStringList>

namespace ovalis {

class folderselect : public Form {
    Q_OBJECT

public:
    explicit folderselect(Program& program);

    // The chosen picture set's folder and the pictures in it.
    QString Dir1Path;
    QStringList File2;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // Points the picture list at the chosen folder.
    void Dir1_Change();
};

} // namespace ovalis
