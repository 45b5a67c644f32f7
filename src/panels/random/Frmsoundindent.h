#pragma once
// The list of sounds played: the name of each random sound fired and, line
// for line, the page and column it came from. Five times a second the newest
// pair goes to the main window's last-sound display, shown or not, and the
// lists are trimmed towards their last 21 entries.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "platform/form.h"

namespace ovalis {

class WindowDrag;

class Frmsoundindent : public Form {
    Q_OBJECT

public:
    // Entries each list keeps once the timer has caught up.
    static constexpr int kKeep = 21;

    explicit Frmsoundindent(Program& program);

    PictureBox Picture1;              // holds all but "Close"; the drag surface
    ovalis::Label Label1;             // "Sound Playing"
    ovalis::Label Label2;             // "Location"
    ListBox list1;                    // names of the sounds fired
    ListBox List2;                    // page and column of each
    chameleonButton chameleonButton3; // "Clear List"
    chameleonButton chameleonButton2; // "Close"
    Timer Timer1;                     // 200 ms: the newest entries to the main window

    void Form_Unload(int& Cancel) override;
    void docolors();
    void chameleonButton3_Click();
    void chameleonButton2_Click();
    void Timer1_Timer();

private:
    WindowDrag* m_drag = nullptr;
};

} // namespace ovalis
