#pragma once
// The effects window: a ten-band equaliser and a reverb on the whole mix,
// each on a page of its own with an on/off button, its sliders and a preset
// box; presets are files in config/fx, and the on/off states and chosen
// presets come back at the next start from effects.tmp.
//
// The window's controls hold the whole effect state; the engine
// (ApplyEffects, EnableEqualizer, FXSetEQ, ApplyReverbSettings) turns it
// into the sound library's effect chain on the system channel, which every
// panel's sound passes through. The window is loaded hidden at start, so
// the effects run whether or not it is ever shown.
//
// Numbered controls are arrays indexed by their numbers: `Label12` is
// Label[12]; VScroll1(k) is VScroll1[k] (band k, 0 to 9) and hscroll101(k)
// is hscroll101[k] (reverb element k, 0 to 15; 2, 3, 5 and 15 hidden).
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/ucslider.h"
#include "platform/disk/listedfolder.h"
#include "platform/form.h"
#include "platform/records.h"
#include "platform/windowdrag.h"

#include <array>
#include <functional>

namespace ovalis {

class frmeffects : public Form {
    Q_OBJECT

public:
    static constexpr int kBands = 10;
    // The reverb elements a preset stores, 0 to 14; element 15 is hidden
    // and takes part in nothing.
    static constexpr int kReverbValues = 15;

    explicit frmeffects(Program& program);

    // ---- Controls -------------------------------------------------------
    PictureBox Picture1;              // the frame that holds everything
    PictureBox Picture3;              // the equaliser page
    PictureBox Picture2;              // the reverb page
    chameleonButton chameleonbutton1; // "Equalizer" tab
    chameleonButton chameleonButton2; // "Reverb" tab
    chameleonButton r1;               // "Close"

    chameleonButton check_eq; // equaliser on/off
    std::array<ucSlider, kBands> VScroll1;
    ComboBox Combo1;
    chameleonButton r4, r5;              // previous, next equaliser preset
    chameleonButton xpbs1, xpbs2, xpbs3; // Save Preset, Restore Defaults, Delete

    chameleonButton check_rev3d; // reverb on/off
    std::array<ucSlider, 16> hscroll101;
    ComboBox Combo2;
    chameleonButton r2, r3;              // previous, next reverb preset
    chameleonButton xpbs5, xpbs6, xpbs7; // Save Preset, Delete, Restore Defaults
    chameleonButton xpbs8;               // out of sight; code runs its click

    // Band captions Label9-Label18, reverb captions Label22-Label26 and
    // Label28-Label34.
    std::array<ovalis::Label, 35> Label;
    Shape Shape1, Shape2, Shape3, Shape4;

    // ---- The engine -------------------------------------------------------
    // Rebuilds the system channel's chain from the controls: the ten bands
    // first when the equaliser is on, the reverb last when it is on; and
    // enables each effect's controls while it is on.
    void ApplyEffects();
    void EnableEqualizer();
    // Sets band `band`'s unit to `gain` dB on the running chain.
    void FXSetEQ(int band, float gain);
    void ApplyReverbSettings();
    // The unit handles of the last rebuild (stale once the units went).
    std::array<int, kBands> EqUnitIds{};
    int ReverbUnitId = 0;

    // ---- Handlers -----------------------------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;
    void docolors();

    void chameleonbutton1_Click();
    void chameleonButton2_Click();
    void r1_Click();
    // The on/off buttons flip their Value before these run.
    void check_eq_Click();
    void check_rev3d_Click();
    void VScroll1_Change(int Index);
    // The band slider let go by the user: the bands no longer match a preset.
    void VScroll1_Release(int Index);
    void hscroll101_Change(int Index);
    // Choosing a preset: the box's text names the file.
    void Combo1_Click();
    void Combo2_Click();
    void r4_Click();
    void r5_Click();
    void r2_Click();
    void r3_Click();
    void xpbs1_Click();
    void xpbs2_Click();
    void xpbs3_Click();
    void xpbs5_Click();
    void xpbs6_Click();
    void xpbs7_Click();
    void xpbs8_Click() { ApplyReverbSettings(); }

    void FillEqPresetList();
    void FillReverbPresetList();

    // The band captions and centres, and the reverb sliders' captions in
    // page order with the elements they stand for.
    static const std::array<const char*, kBands> kBandCaptions;
    static const std::array<float, kBands> kBandCentres;

private:
    void buildControls();
    void showEqStatus();
    void showReverbStatus();
    // The preset box's file: `folder`/`name` + `extension`, or "" after
    // telling the user why the name cannot be a file name.
    QString presetPath(const QString& folder, const QString& name, const QString& extension);
    // Adds the presets of `folder` to `box` once the folder has answered
    // (ListedFolder), and runs `then` after.
    void fill(ComboBox& box, const QString& folder, const QString& extension,
              std::function<void()> then = {});
    // Asks for a name and writes `record` as that preset; the box then lists
    // the folder again and shows the name.
    void savePreset(ComboBox& box, const QString& folder, const QString& extension, const QString& prompt,
                    const RecordWriter& record);
    // Previous and next in a preset box.
    static void previous(ComboBox& box);
    static void next(ComboBox& box);
    void saveEffectsState();

    WindowDrag m_drag;      // background and equaliser page
    WindowDrag m_frameDrag; // the frame, while the option is on
    ListedFolder m_eqPresets;
    ListedFolder m_reverbPresets;
};

} // namespace ovalis
