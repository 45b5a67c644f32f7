#pragma once
// The colour-scheme editor: its Apply colours every window that takes the
// scheme.
#include "controls/listbox.h"
#include "platform/form.h"

#include <cstdint>

namespace ovalis {

class frmDemo : public Form {
    Q_OBJECT

public:
    explicit frmDemo(Program& program);

    ComboBox Combo1; // the scheme names

    // The LCD preset (0 to 9 a built-in palette, 10 "CUSTOM") and the four
    // custom LCD colours: backlight, lit, unlit, blend (roles 1, 2, 4, 3).
    static constexpr int kCustomPreset = 10;
    int lcdPreset = 0;
    std::int64_t lcdBacklight = 0, lcdOn = 0, lcdOff = 0, lcdBlend = 0;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // "Apply": the LCD colours to the main window's displays, then docolors
    // on every window that takes the scheme, loading those not loaded.
    void chameleonButton4_Click();
    void doload(const QString& path);
    void dosave(const QString& path);
};

} // namespace ovalis
