#pragma once
// The splash: its timer shows the main window, whose start-up hides it.
#include "controls/checkbox.h"
#include "controls/timer.h"
#include "platform/form.h"

namespace ovalis {

class STARTUP : public Form {
    Q_OBJECT

public:
    explicit STARTUP(Program& program);

    Timer Timer1; // 10 ms: the main window comes up on the first tick
    CheckBox chkLoadTipsAtStartup;

    void Form_Load() override;
    void Timer1_Timer();

    // Held still while the splash is being shown (see the .cpp).
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovalis
