#pragma once
// The remote ("Visual Controller"): a small window above all others that steers the mix, the two players,
// the scenarios and the visual mode while the main window is hidden. The main strip on the left holds the
// status lines, copies of the main window's six volume sliders, the players' transport buttons, the scenario
// buttons and the way back; the options area on its right shows the slideshow panel or the panoramic panel
// while the window is wide.
//
// The remote talks to nothing but windows: its sliders write to their sources on the main window and the
// players, whose own broadcasts bring the value back (and stop there, as an equal value raises nothing).
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/scrollbar.h"
#include "controls/textbox.h"
#include "controls/ucslider.h"
#include "platform/dialogs.h"
#include "platform/form.h"

#include <QSize>

#include <array>
#include <functional>

namespace ovalis {

class WindowDrag;

class frmremote2 : public Form {
    Q_OBJECT

public:
    explicit frmremote2(Program& program);

    // Widths in twips: at load (options area showing), widened, narrowed to the main strip.
    static constexpr int kLoadWidth = 5760;
    static constexpr int kWideWidth = 5775;
    static constexpr int kNarrowWidth = 2870;

    // The surfaces, declared first as they hold the controls below: the main strip (dragging it moves
    // the window), the slideshow panel, the panoramic panel and a third option panel that never shows.
    PictureBox Picture1, Picture5, Picture3, Picture2;

    // ---- Main strip --------------------------------------------------------------------------------

    // Status lines, written by other windows.
    PictureBox Picture4;
    Label Label15; // scenario
    Label Label5;  // alarm
    Label Label16; // scheduler
    Label Label14; // MP3 play time
    Label Label4;  // CD
    Label Label6;  // MP3 track

    // Copies of the main window's sliders: ucSlider4 the master, ucSlider2 the background group, ucSlider3
    // the random group, ucSlider1 the Bwaves group, ctlscrollbar1 the CD volume, ctlscrollbar2 the MP3
    // volume.
    ucSlider ucSlider1, ucSlider2, ucSlider3, ucSlider4;
    ucSlider ctlscrollbar1, ctlscrollbar2;
    // Their captions: "Master", "Back", "Random", "Bwaves", "CD", "MP3".
    Label Label1, Label2, Label7, Label10, Label11, Label17;

    // CD row: play, pause, stop, previous, next, open the player.
    Label Label12;
    chameleonButton Command2, chameleonButton12, chameleonButton11, chameleonButton7, chameleonButton9,
        chameleonButton13;
    // MP3 row: previous, play, next, open a file, stop, open the player.
    Label Label13;
    chameleonButton chameleonButton14, chameleonButton15, chameleonButton16, chameleonButton17,
        chameleonButton18, chameleonButton19;

    chameleonButton chameleonButton22;                 // "Load"
    chameleonButton chameleonButton21;                 // "Random"
    std::array<chameleonButton, 14> chameleonButton31; // presets 0 to 13
    chameleonButton chameleonButton3;                  // "Slide"
    chameleonButton chameleonButton5;                  // "Pan"
    // Dock to the top left, top right, bottom left, bottom right corner of the screen.
    chameleonButton chameleonButton25, chameleonButton26, chameleonButton27, chameleonButton28;
    chameleonButton chameleonButton20; // "Hide"
    chameleonButton chameleonButton6;  // "Main"
    // Kept for the visual-mode windows, which touch it as they unload; it is never shown.
    chameleonButton chameleonButton8;

    // Frames behind the groups of controls.
    Shape Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7, Shape9, Shape11;

    CommonDialog CommonDialog1;

    // ---- Slideshow panel -----------------------------------------------------------------------------
    Label Label18;                    // " " and the slideshow's name
    chameleonButton chameleonButton2; // "Dir": choose a slideshow
    chameleonButton Check1;           // "Random ": pictures in random order (two-state)
    Label Label8;                     // "Change Every"
    TextBox Text1;                    // minutes between pictures
    VScrollBar VScroll1;              // the minutes spinner, 1 to 59 (60 minus the minutes)
    Label Label9;                     // "Min"
    FileListBox File3;                // the pictures of the slideshow folder
    chameleonButton chameleonButton4; // "<<"
    DirListBox Dir1;                  // the slideshow folder; outside the visible area

    // ---- Panoramic panel -----------------------------------------------------------------------------
    Label Label19;                     // " " and the panoramic picture's name
    FileListBox File2;                 // the pictures of visual/panoramics
    chameleonButton chameleonButton38; // "Reverse"
    ucSlider ctlscrollbar4;            // panning speed, 1 to 500
    chameleonButton chameleonbutton1;  // "<<"

    // The names a scenario keeps for the visual mode: the video (the remote has no video list; the name
    // is carried from the scenario or the last run to the next save) and the panoramic picture (the
    // File2 click sets it; a scenario load sets it too, so a picture that is not in the list survives).
    QString File1Selected;
    QString File2Selected;

    // The screen the docking buttons measure, in pixels; the primary screen unless a test sets it.
    std::function<QSize()> screenSize;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    // Public operations.
    void chameleonButton38_Click();
    void chameleonButton4_Click();
    void Command2_Click();
    void File3_Click();
    void docolors();

    // Handlers.
    void ucSlider1_Change();
    void ucSlider2_Change();
    void ucSlider3_Change();
    void ucSlider4_Change();
    void ctlscrollbar1_Change();
    void ctlscrollbar2_Change();
    void ctlscrollbar4_Change();
    void chameleonButton12_Click();
    void chameleonButton11_Click();
    void chameleonButton7_Click();
    void chameleonButton9_Click();
    void chameleonButton13_Click();
    void chameleonButton14_Click();
    void chameleonButton15_Click();
    void chameleonButton16_Click();
    void chameleonButton17_Click();
    void chameleonButton18_Click();
    void chameleonButton19_Click();
    void chameleonButton22_Click();
    void chameleonButton21_Click();
    void chameleonButton31_Click(int Index);
    void chameleonButton20_Click();
    void chameleonButton6_Click();
    void chameleonButton3_Click();
    void chameleonButton5_Click();
    void chameleonButton25_Click();
    void chameleonButton26_Click();
    void chameleonButton27_Click();
    void chameleonButton28_Click();
    void chameleonButton2_Click();
    void chameleonbutton1_Click();
    void Dir1_Change();
    void File2_Click();
    void VScroll1_Change();

    void ExpandRemote();
    void CollapseRemote();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build();
    void setWidth(int twips);
    void dock(bool right, bool bottom);
    // A folder under visual/slideshow; an empty name gives the slideshow root with its trailing "/".
    QString slideshowFolder(const QString& name) const;
    bool dragOption();

    WindowDrag* m_stripDrag = nullptr;      // Picture1 and Picture3 always follow the mouse
    WindowDrag* m_backgroundDrag = nullptr; // the bare background, where the desktop's move is not offered
};

// The slideshow folder as the main window's scenario save keeps it: the path with every occurrence of the
// program folder followed by "/visual/slideshow/" removed (compared exactly). The result is also left in
// the program-wide LastTrimmedPath.
QString TrimAppPath(Program& program, const QString& path);

// Narrows the remote (its "<<"), loading it first when it is not loaded.
void CallRemoteButton4(Program& program);

} // namespace ovalis
