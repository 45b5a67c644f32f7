#pragma once
// The keyboard shortcuts and the program-wide key dispatcher.
#include "platform/form.h"

namespace ovalis {

class Frmhotkeys : public Form {
    Q_OBJECT

public:
    explicit Frmhotkeys(Program& program);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // The dispatcher every forwarding window hands its key-downs to.
    void Form_KeyDown(int& KeyCode, int& Shift) override;
};

} // namespace ovalis
