#pragma once
// The Bwaves page: sixteen brainwave tones in four groups of four, of which
// one at a time plays, looped, with its own volume and balance.
//
// Numbered controls are arrays indexed by their numbers: `Check7` is
// Check[7], `ucSlider27` is ucSlider[27]. Slot k (1 to 16) owns Check[k], the
// volume slider ucSlider[k] (1 to 255) and the pan slider ucSlider[20 + k]
// (up to 255, 122 at first). ucSlider[17] to [20] and [37] to [41] take no
// control: the mirrors of those numbers are SoundPage's ucSlider19,
// ucSlider20 and ucSlider41.
//
// Tones start and stop only through the boxes: a box's click handler is the
// one place that loads, plays and stops a tone, and everything else (Stop
// All, the main window's Master Stop, doload) sets boxes. Ticking one box
// unticks the fifteen others first, so at most one tone plays. The slot
// sliders' and the bulk buttons' handlers are SlotPage's (slotpage.h).
#include "controls/label.h"
#include "controls/picture.h"
#include "panels/background/slotpage.h"
#include "platform/records.h"

#include <array>

namespace ovalis {

// The page's record, one line of 52 fields: 1-16 the boxes, 17-32 the
// volume sliders, 33 and 34 empty, 35 and 36 the random group and master
// mirrors (written, never applied: the main window owns those values),
// 37-52 the pan sliders. Indexed by slot, 1 to 16.
struct BwavesRecord {
    static constexpr int kFields = 52;
    std::array<int, 17> box{};
    std::array<int, 17> volume{};
    std::array<int, 17> pan{};
    int randomMirror = 0;
    int masterMirror = 0;

    // Reads and checks all 52 fields; throws Error when one is missing or
    // cannot be taken by its control (a box takes only 0, 1 or 2).
    static BwavesRecord read(RecordReader& reader);
    void write(RecordWriter& writer) const;
};

class frmbackbw : public SlotPage {
    Q_OBJECT

public:
    static constexpr int kSlots = 16;

    explicit frmbackbw(Program& program);

    // ---- Controls -------------------------------------------------------
    std::array<CheckBox, kSlots + 1> Check;    // 1-16
    std::array<ovalis::ucSlider, 37> ucSlider; // 1-16 volume, 21-36 pan
    chameleonButton chameleonButton1, chameleonButton2, chameleonButton3, chameleonButton4; // volume
    chameleonButton chameleonButton5, chameleonButton6, chameleonButton7, chameleonButton8; // balance
    chameleonButton chameleonButton9;                                                       // "Stop All"
    // Navigation: "Back", "Back2", "Rand" ("Main" is SoundPage's
    // chameleonButton17).
    chameleonButton chameleonButton16, chameleonButton22, chameleonButton10;
    Label Label1, Label2, Label3, Label4, Label5, Label6; // mirror captions
    Label Label8, Label9;                                 // "Volume", "L / R Balance"
    Shape Shape10;                                        // the band under the mirrors

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    // Slot k's box changed: ticked starts the slot's tone, anything else
    // stops it.
    void Check_Click(int Index);

    // Navigation.
    void chameleonButton16_Click();
    void chameleonButton22_Click();
    void chameleonButton10_Click();

    void docolors() override;
    void doload(const QString& path) override;
    void dosave(const QString& path) override;

    // ---- Read by tests ----------------------------------------------------
    int slotSample(int k) const { return m_sample[std::size_t(k)]; }
    int slotChannel(int k) const { return m_channel[std::size_t(k)]; }
    // The volume slot k asks of the sound library now (not limited to 255).
    int slotVolumeNow(int k);

protected:
    // The slot sliders reach the slot's last channel whether it plays or
    // not: once its tone has stopped the channel is stale and the call does
    // nothing.
    void applyVolume(int k) override;
    void applyPan(int k) override;

private:
    void buildControls();

    // Per slot: the tone's sample (0 until it loaded) and the channel of its
    // last start (0 before the first; kept after a stop).
    std::array<int, kSlots + 1> m_sample{};
    std::array<int, kSlots + 1> m_channel{};
};

} // namespace ovalis
