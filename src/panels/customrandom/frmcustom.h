#pragma once
// The custom random page: sounds the user chose, fired at random.
#include "app/soundpage.h"
#include "app/stubwindow.h"
#include "controls/timer.h"

#include <array>

namespace ovalis {

class frmcustom : public SoundPage {
    Q_OBJECT

public:
    explicit frmcustom(Program& program);

    // Frequency sliders ucSlider[21] to ucSlider[34] and ucSlider[47] to
    // ucSlider[60].
    std::array<ovalis::ucSlider, 61> ucSlider;
    // "Auto": down while the page auto-randomizes.
    chameleonButton chameleonButton60;
    Timer timerautorandom;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override {}
    // The page's stop, then the file picker's files into the slots.
    void Command1_Click();
    // The page's stop alone: every frequency to 0 and every slot stopped.
    void stopAll();
    // Randomize now.
    void chameleonButton1_Click();
    void chameleonButton60_Click();
    void timerautorandom_Timer();

private:
    KeptRecord m_kept{118};
};

} // namespace ovalis
