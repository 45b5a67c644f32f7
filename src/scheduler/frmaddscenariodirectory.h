#pragma once
// The dialog that adds a folder of scenarios to the scheduler.
#include "platform/form.h"

namespace ovalis {

class frmaddscenariodirectory : public Form {
    Q_OBJECT

public:
    explicit frmaddscenariodirectory(Program& program);
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

} // namespace ovalis
