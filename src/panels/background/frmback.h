#pragma once
// The background bank page: seventeen looping built-in sounds, each with a
// volume, a pan and a volume that drifts at random within a range. One class
// serves bank one (`frmback`) and bank two (`frmback2`); what differs between
// them is the bank's table below.
//
// Numbered controls are arrays indexed by their numbers: `Check7` is
// Check[7], `ucSlider24` is ucSlider[24], `VScroll3` is VScroll[3]. Slot k
// (1 to 17) owns Check[k], the volume slider ucSlider[k], the pan slider
// ucSlider[20 + k], the drift-speed slider ucSlider[41 + k], Timer[k] and the
// range pair Text/VScroll[2k - 1] (low) and [2k] (high). Row 18 is hidden and
// has no sound: Check[18], ucSlider[18], [38], [59], VScroll/Text[35], [36].
// ucSlider[19], [20], [40] and [41] are not used: the mirrors of those numbers
// are SoundPage's ucSlider19, ucSlider20, ucSlider40 and ucSlider41.
//
// The page changes its sounds only by setting controls: the bulk buttons, the
// drift ticks and doload set values, and the controls' change handlers reach
// the sound library. The slot sliders', drift and bulk buttons' handlers are
// DriftPage's (slotpage.h); a slot's sound is this page's.
#include "controls/label.h"
#include "controls/picture.h"
#include "panels/background/slotpage.h"
#include "platform/dialogs.h"

#include <array>

namespace ovalis {

struct BackgroundBank {
    int number;           // 1 or 2
    QString formName;     // "frmback", "frmback2"
    QString title;        // caption of the page
    int firstFile;        // slot k plays bin/(firstFile + k - 1).isz
    QString previousRun;  // previous-run file in the program folder
    QString configFolder; // .bcf files, under the program folder
    QString loadFailed;   // message when a record cannot be loaded
    QString saveFailed;   // message when a record cannot be written
    std::array<const char*, 17> captions;
};

const BackgroundBank& backgroundBank(int number);

class frmback : public DriftPage {
    Q_OBJECT

public:
    static constexpr int kSlots = 17;

    frmback(Program& program, int bank);

    const BackgroundBank& bank() const { return m_bank; }

    // ---- Controls -------------------------------------------------------
    std::array<CheckBox, 39> Check; // 1-17 slots, 18 hidden row, 20-38 hidden
    std::array<ovalis::ucSlider, 60> ucSlider;
    std::array<VScrollBar, 37> VScroll;
    std::array<TextBox, 37> Text;
    std::array<ovalis::Timer, 18> Timer;

    chameleonButton chameleonButton9;  // "Stop"
    chameleonButton chameleonButton34; // load a configuration
    chameleonButton chameleonButton33; // save a configuration
    chameleonButton chameleonButton1, chameleonButton2, chameleonButton3, chameleonButton4;     // volume
    chameleonButton chameleonButton43, chameleonButton42, chameleonButton45, chameleonButton44; // range
    chameleonButton chameleonButton18, chameleonButton19, chameleonButton20, chameleonButton21; // speed
    chameleonButton chameleonButton5, chameleonButton6, chameleonButton7, chameleonButton8;     // pan
    // Navigation: "Back1", "Back2", "Cust B", "Rand" ("Main" is SoundPage's
    // chameleonButton17).
    chameleonButton chameleonButton22, chameleonButton23, chameleonButton16, chameleonButton15;

    Label Label1, Label2, Label3, Label4, Label5, Label6; // mirror captions
    Label Label8, Label10, Label11, Label12, Label13;     // column headings
    Shape Shape10;                                        // the band under the top row
    CommonDialog CommonDialog2;

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    // Slot k's box changed: on plays the slot, anything else stops it.
    void Check_Click(int Index);

    // Save and load a configuration.
    void chameleonButton33_Click();
    void chameleonButton34_Click();
    // Navigation tabs.
    void chameleonButton22_Click();
    void chameleonButton23_Click();
    void chameleonButton16_Click();
    void chameleonButton15_Click();

    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override;

    // ---- Read by tests and other windows ----------------------------------
    // The channel of the slot's last play (0 before it first played).
    int slotChannel(int k) const { return m_slots[std::size_t(k)].channel; }
    int slotSample(int k) const { return m_slots[std::size_t(k)].sample; }
    bool slotSounding(int k) const { return m_slots[std::size_t(k)].sounding; }
    qint16 driftTarget(int k) const { return DriftTarget[std::size_t(k)]; }
    int activationSample() const { return m_activationSample; }

protected:
    void applyVolume(int k) override;
    void applyPan(int k) override;

private:
    struct Slot {
        int sample = 0;  // 0 until the file loaded
        int channel = 0; // the last play's channel
        bool sounding = false;
    };

    void buildControls();
    // The slider a record item or colour refers to, mirrors included.
    ovalis::ucSlider& sliderNo(int n);
    std::vector<chameleonButton*> buttons();

    const BackgroundBank& m_bank;
    std::array<Slot, kSlots + 1> m_slots{};
    int m_activationSample = 0;
};

} // namespace ovalis
