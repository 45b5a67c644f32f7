#pragma once
// The remote: a small always-on-top window that steers the program while the
// visual mode or the desktop is in front, with copies of the main window's
// volume sliders, its presets and the visual-mode choices.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/ucslider.h"
#include "platform/form.h"

#include <array>

namespace ovalis {

class frmremote2 : public Form {
    Q_OBJECT

public:
    explicit frmremote2(Program& program);

    // Copies of the main window's sliders: ucSlider4 the master, ucSlider3
    // the random group, ucSlider2 the background group, ucSlider1 the Bwaves
    // group, ctlscrollbar1 the CD volume, ctlscrollbar2 the MP3 volume.
    ucSlider ucSlider1, ucSlider2, ucSlider3, ucSlider4;
    ucSlider ctlscrollbar1, ctlscrollbar2;
    // Captions the main window sets.
    Label Label15; // "Scn: " and the scenario
    Label Label16; // scheduler status
    Label Label18; // slideshow name
    Label Label19; // panoramic name
    Label Label4;  // CD status
    Label Label5;  // alarm status
    Label Label6;  // MP3 track (the MP3 player sets it)
    Label Label14; // MP3 play time (the MP3 player sets it)
    // Option panels.
    QWidget Picture5, Picture3, Picture2;
    chameleonButton chameleonButton6;                  // back to the main window
    std::array<chameleonButton, 14> chameleonButton31; // presets
    chameleonButton chameleonButton21;                 // random scenario
    chameleonButton chameleonButton22;                 // open a scenario
    chameleonButton chameleonButton8;

    // The slideshow picture sets (folder) and the lists of videos and
    // panoramic pictures (selected file names).
    QString Dir1Path;
    QString File1Selected;
    QString File2Selected;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void docolors() {}
    // "Reverse": the panoramic viewer pans the other way.
    void chameleonButton38_Click() {}

    void ucSlider1_Change();
    void ucSlider2_Change();
    void ucSlider3_Change();
    void ucSlider4_Change();
    void ctlscrollbar1_Change();
    void ctlscrollbar2_Change();
    void chameleonButton6_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace ovalis
