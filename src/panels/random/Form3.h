#pragma once
// The random banks' auto-randomize dialog.
#include "panels/random/autorandomdialog.h"

namespace ovalis {

class Form3 : public AutoRandomDialog {
    Q_OBJECT

public:
    explicit Form3(Program& program) : AutoRandomDialog(program, QStringLiteral("Settings4")) {}
    // Random bank one's timer from the choice, the status, and hide.
    void chameleonButton6_Click() override;
};

} // namespace ovalis
