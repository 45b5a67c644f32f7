#pragma once
// The effects window: equaliser and reverb on the whole mix.
#include "platform/form.h"

namespace ovalis {

class frmeffects : public Form {
    Q_OBJECT

public:
    explicit frmeffects(Program& program);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
};

} // namespace ovalis
