#pragma once
// The random bank page: twenty-eight built-in one-shot sounds that a 500 ms
// trigger fires at random moments, with a random pan and a random share of
// their volume. One class serves random banks one to four (`frmrandommain`
// ... `frmrandommain4`); what differs between them is the bank's table.
//
// Slot k (1 to 28): slots 1 to 14 are the left column, 15 to 28 the right,
// each top to bottom. Its controls keep the design's numbers (RandomPage):
//   label      Label[7]..Label[19] (slots 1-13), Label[21]..Label[35] (14-28)
//   volume     ucSlider[1]..[18] (slots 1-18), [35]..[39] (19-23), [42]..[46] (24-28)
//   frequency  ucSlider[21]..[34] (slots 1-14), [47]..[60] (15-28)
// The bulk buttons' handlers are RandomPage's. The mirrors ucSlider19, ucSlider20, ucSlider40 and ucSlider41
// are the page base's own members; the array's entries 0, 19, 20, 40 and 41 are unused.
#include "controls/picture.h"
#include "controls/timer.h"
#include "panels/random/randompage.h"
#include "platform/dialogs.h"

#include <array>

namespace ovalis {

struct RandomBank {
    int number;           // 1 to 4
    QString formName;     // "frmrandommain", "frmrandommain2", ...
    QString title;        // the window's caption
    QString tabTip;       // tool tip of the bank's number tab
    int baseFile;         // slot k plays bin/<baseFile + k - 1>.raz
    QString previousRun;  // "rand.ini" ... "rand4.ini"
    QString configFolder; // under the program folder
    QString location1;    // sound list location of the left column
    QString location2;    // ... and of the right column
    QString loadFailed;   // message when a record cannot be opened
    int scenarioPart;
    std::array<const char*, 28> captions;
};

const RandomBank& randomBankTable(int number);

// A slot's volume for the sound library: the rule of every sound page
// (slotVolume, app/soundpage.h), which the random banks have always shared.
inline int randomSlotVolume(int slot, int group, int master) {
    return slotVolume(slot, group, master);
}

class frmrandommain : public RandomPage {
    Q_OBJECT

public:
    // What the page keeps of a slot besides its controls.
    struct RandomSlot {
        int sample = 0;  // sample handle, 0 until the first successful load
        int channel = 0; // channel of the latest play, 0 before the first
    };
    // The record: sixty whole numbers.
    static constexpr int kRecordFields = 60;
    // The auto timer's ticks per randomization.
    static constexpr int kAutoTicks = 60;

    frmrandommain(Program& program, int bank);

    const RandomBank& bank() const { return m_bank; }

    // ---- Controls ------------------------------------------------------
    // The button strip and the slot grid, both on the page's Picture1.
    PictureBox Picture3;
    PictureBox Picture2;
    std::array<ovalis::ucSlider, 61> ucSlider;
    // Label[1]..Label[6] are the mirror captions, Label[7]..Label[35] the
    // slot names (Label[20] is no slot's).
    std::array<ovalis::Label, 36> Label;
    ovalis::Label Label69, Label71, Label76;           // "Volume", "Load/Save", "Frequency" of the strip
    ovalis::Label Label70, Label75;                    // "Sound" column headings (hidden)
    ovalis::Label Label111, Label73, Label72, Label74; // "Volume", "Frequency" column headings
    Shape Shape1, Shape2, Shape3, Shape10, Shape12;
    Line Line2, Line3;

    // Navigation: "Back", "Back2", "Cust B", "Rand" (chameleonButton17,
    // "Main", is the page base's).
    chameleonButton chameleonButton28, chameleonButton29, chameleonButton30, chameleonButton16;
    // Bank tabs "1" to "4", "Custom", "Identify".
    chameleonButton chameleonButton10, chameleonButton2, chameleonButton3, chameleonButton12;
    chameleonButton chameleonButton14, chameleonButton20;
    // Bulk buttons: volumes << < > >>, frequencies << < > >>, and "All".
    chameleonButton chameleonButton9, chameleonButton4, chameleonButton5, chameleonButton18;
    chameleonButton chameleonButton6, chameleonButton8, chameleonButton7, chameleonButton19;
    chameleonButton chameleonButton11;
    // "Randomize", "Auto", "...", load, save.
    chameleonButton chameleonButton1, chameleonButton31, chameleonButton32, chameleonButton34,
        chameleonButton33;

    Timer Timer2;          // the trigger, every 500 ms
    Timer timerautorandom; // auto-randomize, every period-in-minutes seconds
    CommonDialog CommonDialog2;

    // ---- Slots ---------------------------------------------------------
    const RandomSlot& slot(int k) const { return m_slots[std::size_t(k - 1)]; }
    // The slot's sound file, full path.
    QString soundFile(int slot) const;
    qint16 autoTicks() const { return m_autoTicks; }

    // ---- Handlers and operations ---------------------------------------
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

    void doload(const QString& path) override;
    void dosave(const QString& path) override;
    void docolors() override;
    // Stops the latest play of every slot.
    void Command1_Click();
    void Timer2_Timer();
    // A click on slot k's name: plays it once at its volume.
    void Label_Click(int slot);
    void volumeSlider_Change(int slot);

    // Randomize the frequencies now.
    void chameleonButton1_Click();
    // "Auto": auto-randomize on or off on all four banks.
    void chameleonButton31_Click();
    void chameleonButton32_Click();
    void timerautorandom_Timer();
    // Starts the auto timer with the dialog's period when this bank's Auto
    // is down (the restart after a run that ended with it on).
    void resumeAutoRandomize();

    // Load and save a configuration.
    void chameleonButton34_Click();
    void chameleonButton33_Click();

protected:
    void groupVolumeChanged() override;

private:
    void buildControls();
    void play(int slot);
    int masterVolume();
    // Sets the auto timer's interval from the dialog's period text; a text
    // that is not a usable number leaves the interval as it is.
    void applyPeriod();
    void setAutoOn(bool on);
    // The sixty record values in record order.
    std::array<int, kRecordFields> recordValues();

    const RandomBank& m_bank;
    std::array<RandomSlot, kSlots> m_slots{};
    qint16 m_autoTicks = 0;
};

} // namespace ovalis
