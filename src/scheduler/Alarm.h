#pragma once
// The alarm clock.
#include "controls/textbox.h"
#include "controls/chameleonbutton.h"
#include "platform/form.h"

namespace ovalis {

class Alarm : public Form {
    Q_OBJECT

public:
    explicit Alarm(Program& program);

    TextBox Text1; // hour, two digits
    TextBox Text2; // minute, two digits
    chameleonButton chameleonbutton1; // "Stop Alarm"
    chameleonButton xpbs1;            // "Test Alarm"
    chameleonButton xpbs2;            // "Stop Test"

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // "Stop Test": the alarm off, and its sound stopped.
    void XpBs2_Click();
    // Runs at the alarm time.
    void ENABLEALARM_Click();

    // The channel the alarm and its test play on.
    int channel = 0;
};

// The alarm switches on the main window and the alarm time on the main
// window's clock display and on the remote, from AlarmEnabled.
void ShowAlarmStatus(Program& program);

} // namespace ovalis
