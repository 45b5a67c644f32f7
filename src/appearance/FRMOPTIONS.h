#pragma once
// The program options. They live in this window's controls for the whole run
// and other windows read them there: the scenario load reads Check1 and
// Check20, every drag handler Check3. Loaded hidden at start-up (the colour
// scheme's apply touches it), it reads opt.tmp as it loads and writes it as
// it unloads at exit.
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/label.h"
#include "controls/optionbutton.h"
#include "controls/picture.h"
#include "controls/textbox.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <array>

namespace ovalis {

class FRMOPTIONS : public Form {
    Q_OBJECT

public:
    explicit FRMOPTIONS(Program& program);

    PictureBox Picture5;               // the background, under everything but "Close"
    chameleonButton xpbs1;             // "Close"
    chameleonButton xpbs25;            // the small hide button, top right
    ovalis::Label Label3;              // "Options"
    chameleonButton chameleonButton8;  // tab "General Options"
    chameleonButton chameleonButton10; // tab "Program Options"
    chameleonButton chameleonButton12; // "Hotkeys"
    chameleonButton chameleonButton11; // tab "Soundcard Select"
    chameleonButton chameleonButton4;  // "Frequently Asked Questions"
    chameleonButton chameleonbutton1;  // "Contact Support"
    Line Line1;
    Shape Shape6;

    PictureBox picgeneral;
    // "Show window contents while dragging": on at every start, never stored.
    CheckBox Check3;
    CheckBox chkstartup;                    // "Launch program automatically on boot"
    std::array<OptionButton, 3> optdisplay; // "Fully Displayed", "Taskbar ", "Hidden"
    chameleonButton xpbs2;                  // "Check For Updates"

    PictureBox Piccolor;
    CheckBox Check1;      // "Allow color scheme change with scenario change"
    CheckBox Check2;      // "Allow color changing on remote"
    CheckBox Check20;     // "Change volumes on scenario load"
    CheckBox Check4;      // "Auto hide remote on inactivity ..."
    ovalis::Label Label6; // "Select inactivity time "
    TextBox Text1;        // the inactivity time, 5 to 60 seconds
    ovalis::Label Label7; // "secs"
    CheckBox Check5;      // "Start with controller "

    PictureBox Picsoundcard;
    chameleonButton chameleonButton7; // "Select Soundcard"
    ovalis::Label Label4;             // "Currently Used Soundcard: "
    ovalis::Label Label5;             // the current output driver's name

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void docolors();

    void chameleonButton8_Click();
    void chameleonButton10_Click();
    void chameleonButton11_Click();
    void chameleonButton12_Click();
    void chkstartup_Click();
    void optdisplay_Click(int Index);
    void Check4_Click();
    void Text1_Change();
    void xpbs2_Click();
    void chameleonButton4_Click();
    void chameleonbutton1_Click();
    void chameleonButton7_Click();
    void xpbs1_Click();
    void xpbs25_Click();

protected:
    bool event(QEvent* event) override;

private:
    void buildControls();
    void showPanel(PictureBox& panel, chameleonButton& tab);
    QString settingsIni() const;

    // Whether the window is the active one, and the panel tab clicked while it was not.
    bool m_active = false;
    chameleonButton* m_tabBeforeActivation = nullptr;

    WindowDrag m_backgroundDrag; // Picture5
    WindowDrag m_windowDrag;     // the window's own margin
};

// A profile-string writer over an INI file: sets `key` in
// `section` (both compared without regard to case), replacing its line in
// place, adding it at the end of the section, or adding the section at the
// end of the file; every other line is kept. Throws Error when the file
// cannot be written.
void WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path);

} // namespace ovalis
