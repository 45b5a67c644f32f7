#pragma once
// The custom random page's auto-randomize dialog (Form33), until that page
// is built: the frequency threshold, the period in minutes and "Close". The period lists' items and
// their conversion to a timer interval are the random banks' own (Form3.h).
#include "controls/listbox.h"
#include "controls/chameleonbutton.h"
#include "controls/ucslider.h"
#include "panels/random/Form3.h"
#include "platform/form.h"

namespace ovalis {

class AutoRandomDialog : public Form {
    Q_OBJECT

public:
    AutoRandomDialog(Program& program, QString positionSection);

    ucSlider ucSlider1;               // "Frequency threshold"
    ComboBox Combo1;         // period in minutes
    chameleonButton chameleonButton6; // "Close"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    virtual void chameleonButton6_Click() = 0;

private:
    QString m_positionSection;
};

} // namespace ovalis
