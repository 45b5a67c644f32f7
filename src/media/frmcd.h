#pragma once
// The CD player.
#include "controls/lcd.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class frmcd : public Form {
    Q_OBJECT

public:
    explicit frmcd(Program& program);

    ucSlider hscroll1; // volume
    LCD LCD1;          // the status display

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    void hscroll1_Change();
};

} // namespace ovalis
