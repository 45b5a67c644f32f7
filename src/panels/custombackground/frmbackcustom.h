#pragma once
// The custom background page: seventeen looping sounds the user chose, each
// with a volume, a pan and a volume that drifts at random within a range. It
// works like a background bank (the slot routines are the banks', in
// panels/background/slotpage.h) but its slots take any sound file, by the
// slot's "..." button, by the file picker or from a record, and keep the
// file's stored form (Program::storedSoundPath) in SlotPath.
//
// Numbered controls are arrays indexed by their numbers: `Check7` is
// Check[7], `ucSlider24` is ucSlider[24], `VScroll3` is VScroll[3],
// `chameleonButton40` is chameleonButton[40]. Slot k (1 to 17) owns Check[k],
// the volume slider ucSlider[k], the pan slider ucSlider[20 + k], the speed
// slider ucSlider[41 + k], Timer[k], the range pair Text/VScroll[2k - 1]
// (low) and [2k] (high) and its "..." button chameleonButton[21 + k] (slot
// 9's was spelled chameleonbutton30). Hidden, kept only for the record:
// Check[18], Check[20] to Check[37], ucSlider[18] and ucSlider[59].
// ucSlider19, ucSlider20, ucSlider40, ucSlider41 and chameleonButton17
// ("Main") are SoundPage's members of those names; the array places of those
// numbers are not used.
#include "controls/label.h"
#include "controls/picture.h"
#include "panels/background/slotpage.h"
#include "panels/custombackground/custombackgroundrecord.h"
#include "platform/dialogs.h"

#include <array>

namespace ovalis {

class frmbackcustom : public DriftPage {
    Q_OBJECT

public:
    static constexpr int kSlots = 17;

    explicit frmbackcustom(Program& program);

    // ---- Controls -------------------------------------------------------
    std::array<CheckBox, 38> Check; // 1-17 the slots' switches; 18, 20-37 hidden
    std::array<ovalis::ucSlider, 60> ucSlider;
    std::array<VScrollBar, 35> VScroll;
    std::array<TextBox, 35> Text;
    std::array<ovalis::Timer, 18> Timer;
    // 1-4 volumes, 5-8 pans, 9 "Stop", 10 "Cust B", 12 "Back2", 14 "Rand",
    // 16 "Back", 18-21 speeds, 22-38 the slots' "...", 39 "Dir", 40 load and
    // 41 save a configuration, 42-45 ranges, 46 "Reset".
    std::array<ovalis::chameleonButton, 47> chameleonButton;

    Label Label1, Label2, Label3, Label4, Label5, Label6;    // mirror captions
    Label Label7, Label8, Label9, Label10, Label11, Label13; // column headings
    Shape Shape10;                                           // the band under the mirrors
    CommonDialog CommonDialog1;                              // the slots' sound files
    CommonDialog CommonDialog2;                              // configuration files

    // ---- State of the slots -----------------------------------------------
    // The sample each slot plays (0: none), the channel of its last play (0
    // before the first) and the stored form of its file ("" before the
    // first). Samples are never freed.
    std::array<int, kSlots + 1> SlotSample{};
    std::array<int, kSlots + 1> SlotChannel{};
    std::array<QString, kSlots + 1> SlotPath;

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    // Slot k's switch changed: 1 plays the slot's sample, anything else stops it.
    void Check_Click(int Index);
    // The slots' "..." buttons, chameleonButton[22] to [38].
    void chameleonButton_Click(int Index);

    // Navigation: "Back", "Back2", "Rand".
    void chameleonButton16_Click();
    void chameleonButton12_Click();
    void chameleonButton14_Click();
    // Load and save a configuration file; "Reset".
    void chameleonButton40_Click();
    void chameleonButton41_Click();
    void chameleonButton46_Click();
    // "Dir": the file picker in mode "Back".
    void chameleonButton39_Click();
    // The file picker's files (ProgramValues::PickedFiles) into the slots,
    // from slot 1 up to the first empty entry; every slot ends off.
    void Command1_Click();

    void doload(const QString& path) override;
    void doload(const QString& path, bool takeGroupVolumes);
    void dosave(const QString& path) override;
    void docolors() override;

protected:
    void applyVolume(int k) override;
    void applyPan(int k) override;
    // Slot 4 looks for arrival before it steps.
    DriftOrder driftOrder(int k) const override;

private:
    void buildControls();
    // The page as its record holds it.
    CustomBackgroundRecord record();
    // Writes the record; false (and why) when the file could not be written.
    bool save(const QString& path, QString* reason = nullptr);
    // Sets slot k's two spinners from the record.
    void setRange(int k, qint16 low, qint16 high);
    // Slot k's stored sound as its look-up found it; and once a late answer
    // for `stored` is there.
    void lateStoredSound(int k, const QString& stored, const StoredSound& sound);
};

} // namespace ovalis
