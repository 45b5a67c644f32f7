#pragma once
// The file picker that fills the custom pages.
#include "platform/form.h"

namespace ovalis {

class Form2 : public Form {
    Q_OBJECT

public:
    explicit Form2(Program& program);
    void Form_Unload(int& Cancel) override;
    void docolors() {}
};

} // namespace ovalis
