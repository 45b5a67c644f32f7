#pragma once
// The system check that opens the program.
#include "platform/form.h"

namespace ovalis {

class frmLauncher : public Form {
    Q_OBJECT

public:
    explicit frmLauncher(Program& program);
};

} // namespace ovalis
