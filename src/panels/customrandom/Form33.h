#pragma once
// The custom random page's auto-randomize dialog: the random banks' design
// (Form3), with its own period, threshold and position.
#include "panels/random/autorandomdialog.h"

namespace ovalis {

class Form33 : public AutoRandomDialog {
    Q_OBJECT

public:
    explicit Form33(Program& program) : AutoRandomDialog(program, QStringLiteral("Settings5")) {}
    void chameleonButton6_Click() override;
};

} // namespace ovalis
