#pragma once
// The custom random page's auto-randomize dialog, of the same design as the
// random banks' Form3.
#include "app/stopgap.h"
#include "controls/chameleonbutton.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class Form33 : public Form {
    Q_OBJECT

public:
    explicit Form33(Program& program);

    ucSlider ucSlider1;       // "Frequency threshold"
    stopgap::ComboBox Combo1; // period in minutes
    chameleonButton chameleonButton6; // "Close"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    void chameleonButton6_Click();
};

} // namespace ovalis
