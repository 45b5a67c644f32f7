#pragma once
// The list of sounds played: the newest sound fired and the page and column
// it came from, copied to the main window's display.
#include "controls/chameleonbutton.h"
#include "controls/timer.h"
#include "platform/form.h"

#include <QListWidget>

namespace ovalis {

class Frmsoundindent : public Form {
    Q_OBJECT

public:
    explicit Frmsoundindent(Program& program);

    QListWidget list1; // names of the sounds fired
    QListWidget List2; // page and column of each
    Timer Timer1;      // 200 ms: the newest entries to the main window

    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // "Clear List".
    void chameleonButton3_Click();
    void Timer1_Timer();
};

} // namespace ovalis
