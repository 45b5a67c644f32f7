#pragma once
// The colour picker.
#include "platform/form.h"

namespace ovalis {

class Frmcolorpicker : public Form {
    Q_OBJECT

public:
    explicit Frmcolorpicker(Program& program);
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

} // namespace ovalis
