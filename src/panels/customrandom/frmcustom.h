#pragma once
// The custom random page: twenty-eight one-shot sounds of the user's own in
// two columns of fourteen, fired at random moments with a random pan and a
// random share of their volume.
//
// Numbered controls are arrays indexed by their numbers: `Label12` is
// Label[12], `ucSlider47` is ucSlider[47]. Slot k (1 to 28) owns the label
// Label[labelNumber(k)] (Label7-Label19, Label21-Label35; Label20 is no
// slot), the volume slider ucSlider[volumeNumber(k)] (1-18, 35-39, 42-46),
// the frequency slider ucSlider[frequencyNumber(k)] (21-34, 47-60), numbered
// as on the random banks (RandomPage, whose are the bulk buttons' handlers),
// and the select button chameleonButton(28 + k), kept as SelectButton[k].
// ucSlider[19], [20], [40] and [41] take no control: the mirrors of those
// numbers are SoundPage's.
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "panels/customrandom/customrandomrecord.h"
#include "panels/random/randompage.h"
#include "platform/dialogs.h"

#include <array>

namespace ovalis {

class frmcustom : public RandomPage {
    Q_OBJECT

public:
    explicit frmcustom(Program& program);

    // ---- Controls -------------------------------------------------------
    // The areas first: the controls inside them must go before them.
    PictureBox Picture2; // the slot grid
    PictureBox Picture3; // the toolbar strip
    std::array<ovalis::ucSlider, 61> ucSlider;
    // Label1-Label6 the mirrors' captions, slot labels as above, Label36-
    // Label41 the column headings, Label42 and Label43 the bulk rows'
    // captions "Volume" and "Frequency".
    std::array<ovalis::Label, 44> Label;
    std::array<ovalis::chameleonButton, kSlots + 1> SelectButton; // chameleonButton29-56
    // Navigation: "Back", "Back2", "Cust B", "Rand" (never acts); "Main" is
    // SoundPage's chameleonButton17.
    chameleonButton chameleonButton16, chameleonButton58, chameleonButton59, chameleonButton3;
    // Random banks "1" to " 4", " Custom" (this page: never acts), "Identify".
    chameleonButton chameleonButton22, chameleonButton23, chameleonButton26, chameleonButton10,
        chameleonButton2, chameleonButton57;
    chameleonButton chameleonButton28; // "Dir": the file picker
    chameleonButton chameleonButton27; // load a configuration file
    chameleonButton chameleonButton12; // save a configuration file
    // Bulk volume "<<", "<", ">", ">>"; bulk frequency "<<", "<", ">", ">>";
    // the toggle "All".
    chameleonButton chameleonButton9, chameleonButton4, chameleonButton5, chameleonButton18;
    chameleonButton chameleonButton6, chameleonButton8, chameleonButton7, chameleonButton19;
    chameleonButton chameleonButton11;
    chameleonButton chameleonButton1;  // "Randomize"
    chameleonButton chameleonButton60; // "Auto": down while the page auto-randomizes
    chameleonButton chameleonButton61; // "...": the auto-randomize settings
    chameleonButton chameleonButton24; // "Reset All": never shown
    // The line colour's shapes and lines, placed as on the sibling pages: the band under the mirrors
    // (Shape10), the frames of the strip's three groups (Shape1 to Shape3) and of the slot grid
    // (Shape12), the rule under the column headings (Line1) and the one between the columns (Line2).
    Shape Shape1, Shape2, Shape3, Shape10, Shape12;
    Line Line1, Line2;
    Timer Timer2; // the trigger, every 500 ms
    Timer timerautorandom;
    CommonDialog CommonDialog1; // the slots' sound files
    CommonDialog CommonDialog2; // configuration files

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    void Timer2_Timer();
    // Slot k's volume slider changed: its last play takes the new volume.
    void volumeSlider_Change(int k);
    void ChooseSlotSound(int k);
    // A press on slot k's label: left previews, right renames.
    void Label_MouseDown(int k, const MouseArgs& args);

    void chameleonButton28_Click();
    void chameleonButton57_Click();
    void chameleonButton61_Click();
    // Load and save a configuration file.
    void chameleonButton27_Click();
    void chameleonButton12_Click();

    void maxvol_Change();
    void doload(const QString& path) override;
    // `takeGroupVolumes` false leaves the copies of the main window's
    // Bwaves, MP3 and background sliders as they are.
    void doload(const QString& path, bool takeGroupVolumes);
    void dosave(const QString& path) override;
    void docolors() override;
    // The page's stop, then the file picker's files
    // (ProgramValues::PickedFiles) into the slots from slot 1 up to the first
    // empty entry; the picker is hidden and emptied.
    void Command1_Click();
    // The page's stop alone: every frequency to 0 and every slot stopped.
    void stopAll();
    // Randomize now: every frequency above 10 becomes a whole number from 10
    // to 9 + Form33's threshold.
    void chameleonButton1_Click();
    void chameleonButton60_Click();
    // Every 60th tick randomizes.
    void timerautorandom_Timer();
    qint16 AutoRandomTickCount = 0;

    // ---- Read by tests and the record -------------------------------------
    int slotSample(int k) const { return m_sample[std::size_t(k)]; }
    int slotChannel(int k) const { return m_channel[std::size_t(k)]; }
    const QString& slotPath(int k) const { return m_path[std::size_t(k)]; }

protected:
    void groupVolumeChanged() override;
    // The slot grid and the toolbar drag the page like its background.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The page as its record holds it.
    CustomRandomRecord record();
    // Slot k's stored sound as its look-up found it.

    std::array<int, kSlots + 1> m_sample{};
    std::array<int, kSlots + 1> m_channel{};
    std::array<QString, kSlots + 1> m_path;
};

} // namespace ovalis
