#pragma once
// The random banks' auto-randomize dialog: the period in minutes between two
// randomizations and the frequency threshold, the ceiling of the new
// frequencies. One dialog serves the four banks.
#include "panels/random/autorandomdialog.h"

namespace ovalis {

class Form3 : public AutoRandomDialog {
    Q_OBJECT

public:
    explicit Form3(Program& program) : AutoRandomDialog(program, QStringLiteral("Settings4")) {}

    void chameleonButton6_Click() override;
};

} // namespace ovalis
