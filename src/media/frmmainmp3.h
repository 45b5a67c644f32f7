#pragma once
// The MP3 player.
#include "controls/timer.h"
#include "controls/lcd.h"
#include "controls/ucslider.h"
#include "platform/form.h"

namespace ovalis {

class frmmainmp3 : public Form {
    Q_OBJECT

public:
    explicit frmmainmp3(Program& program);

    ucSlider hscroll1; // volume, 1 to 5000
    LCD LCD1;          // the status display
    Timer Timer3;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // The volume to the main window and the remote, and to the player.
    void hscroll1_Scroll();
};

} // namespace ovalis
