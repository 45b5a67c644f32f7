#pragma once
// The random banks' auto-randomize dialog: the frequency threshold and the
// period in minutes.
#include "app/stopgap.h"
#include "controls/chameleonbutton.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class Form3 : public Form {
    Q_OBJECT

public:
    explicit Form3(Program& program);

    ucSlider ucSlider1;  // "Frequency threshold"
    stopgap::ComboBox Combo1; // period in minutes
    chameleonButton chameleonButton6; // "Close"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    void chameleonButton6_Click();
};

// The period lists' items, in minutes.
const QStringList& autoRandomPeriods();
// A period list's text as a timer interval (minutes x 1000, as the timers
// count 60 ticks per randomisation); false when the text is not a number.
bool periodInterval(const QString& text, int& interval);

} // namespace ovalis
