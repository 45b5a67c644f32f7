#pragma once
// The scenario scheduler.
#include "controls/listbox.h"
#include "platform/form.h"

#include <QRadioButton>

namespace ovalis {

class Timers : public Form {
    Q_OBJECT

public:
    explicit Timers(Program& program);

    QRadioButton Optionex1; // "Disable Scheduling"
    QRadioButton Optionex2; // "Change scenario according to time of day"
    QRadioButton Optionex3; // "Change scenario at a specified interval"
    ComboBox Combo1; // the interval choice

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // The scheduler's status on the main window's display.
    void refreshStatus();
    void doloadroutine(const QString& name);
};

} // namespace ovalis
