#pragma once
// The auto-randomize dialog's design, shared by the random banks' Form3 and
// the custom random page's Form33: the frequency threshold, the period in
// minutes and "Close". Each stores its position in its own section.
#include "app/stopgap.h"
#include "controls/chameleonbutton.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class AutoRandomDialog : public Form {
    Q_OBJECT

public:
    AutoRandomDialog(Program& program, QString positionSection);

    ucSlider ucSlider1;               // "Frequency threshold"
    stopgap::ComboBox Combo1;         // period in minutes
    chameleonButton chameleonButton6; // "Close"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    virtual void chameleonButton6_Click() = 0;

private:
    QString m_positionSection;
};

// The period lists' items, in minutes.
const QStringList& autoRandomPeriods();
// A period list's text as a timer interval (minutes x 1000, as the timers
// count 60 ticks per randomisation); false when the text is not a number.
bool periodInterval(const QString& text, int& interval);

} // namespace ovalis
