#pragma once
// The colour-scheme editor: its Apply colours every window that takes the
// scheme.
#include "app/stopgap.h"
#include "platform/form.h"

namespace ovalis {

class frmDemo : public Form {
    Q_OBJECT

public:
    explicit frmDemo(Program& program);

    stopgap::ComboBox Combo1; // the scheme names

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // "Apply": the LCD colours to the main window's displays, then docolors
    // on every window that takes the scheme, loading those not loaded.
    void chameleonButton4_Click();
    void doload(const QString& path);
    void dosave(const QString& path);
};

} // namespace ovalis
