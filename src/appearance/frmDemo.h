#pragma once
// The colour-scheme window. It holds, for the whole run, what the program's
// colour values do not: the four LCD colours (roles 1 to 4, as the faces of
// its LCD swatches), the LCD preset (its preset list) and the scheme name (the
// text of its scheme list). Its Apply gives the scheme to every window that
// takes it. Loaded hidden at start-up; "Close" only hides it.
//
// Left part: the scheme list and its buttons, "Close" and "Apply". Right part
// ("Advanced >>"): the sample display, the preset list, the LCD swatches
// (shown only under "CUSTOM") and a swatch button per colour role 5 to 15,
// each opening the colour picker on its role.
#include "appearance/schemefiles.h"
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "platform/disk/listedfolder.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <array>
#include <functional>

namespace ovalis {

class frmDemo : public Form {
    Q_OBJECT

public:
    explicit frmDemo(Program& program);

    static constexpr int kCompactWidth = 4095;
    static constexpr int kAdvancedWidth = 8145;
    static constexpr int kHeight = 7155;

    // ---- Left part ------------------------------------------------------
    PictureBox Picture1;               // the drag area, under everything on the left
    Shape Shape4;                      // the background
    Shape Shape5;                      // the strip round "Close" and "Apply"
    Label Label17;                     // "Color Scheme"
    ComboBox Combo1;                   // the scheme names; its text is the scheme name
    chameleonButton chameleonButton12; // "Save"
    chameleonButton xpbs1;             // "Save As"
    chameleonButton xpbs3;             // "Del"
    chameleonButton r6;                // "<"
    chameleonButton r7;                // ">"
    chameleonButton xpbs2;             // "Restore Default Color Scheme"
    chameleonButton chameleonButton10; // "Advanced >>"
    chameleonButton r1;                // "Close"
    chameleonButton chameleonButton4;  // "Apply"

    // ---- Right part -----------------------------------------------------
    LCD LCD1;            // the sample display
    ComboBox scombobox1; // the LCD presets, "No backlight" to "CUSTOM"
    // The LCD swatches: their faces are roles 1 to 4.
    chameleonButton chameleonButton5;     // role 1 "Backlight"
    chameleonButton chameleonButton6;     // role 2 "LCD On"
    chameleonButton chameleonButton8;     // role 3 "Blend"
    chameleonButton chameleonButton7;     // role 4 "LCD Off"
    Label Label2, Label3, Label5, Label4; // their captions
    // The swatch buttons of roles 5 to 15.
    chameleonButton r8, r9, chameleonButton9;                    // 5, 6, 7
    chameleonButton r5, chameleonButton11, chameleonButton2, r2; // 8, 9, 10, 11
    chameleonButton chameleonbutton1, chameleonButton3;          // 12, 13
    chameleonButton r3, r4;                                      // 14, 15
    std::array<Label, 4> groupHeadings;                          // "Button Colors", "Main Colors", ...

    // The LCD swatch of role 1 to 4, and the swatch button of role 5 to 15.
    chameleonButton& swatch(int role);

    // ---- Handlers and operations ----------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;

    // Apply: the scheme to every window that takes it.
    void chameleonButton4_Click();
    // The LCD swatches: "CUSTOM", then the picker on roles 1 to 4.
    void chameleonButton5_Click();
    void chameleonButton6_Click();
    void chameleonButton7_Click();
    void chameleonbutton8_Click();
    // The swatch buttons of roles 5 to 15: the picker on that role.
    void roleSwatch_Click(int role);
    // The scheme named by the list's text, when its file exists.
    void Combo1_Click();
    void scombobox1_Click();
    void chameleonButton12_Click(); // "Save"
    void xpbs1_Click();             // "Save As"
    void xpbs3_Click();             // "Del"
    void r6_Click();                // "<"
    void r7_Click();                // ">"
    void xpbs2_Click();             // "Restore Default Color Scheme"
    void chameleonButton10_Click(); // "Advanced >>" / "Advanced <<"
    void r1_Click();                // "Close"

    void docolors();
    // The colour-scheme part of a scenario (parts 7 and 9).
    void dosave(const QString& path);
    void doload(const QString& path);

    // The preset list's choice on the sample display (and the LCD swatches
    // shown only under "CUSTOM").
    void ApplyLcdPreset();
    // The scheme as it stands, to `path` as a scheme file; throws Error.
    void WriteSchemeRecord(const QString& path);
    // A scheme file taken over whole; throws Error (and takes nothing) when
    // it cannot be read.
    void LoadSchemeRecord(const QString& path);
    // Adds the name of every scheme file in `folder` to the scheme list,
    // once the folder has answered (ListedFolder).
    void RefreshSchemeList(const QString& folder);

    // Whether the preset list shows "CUSTOM".
    bool customPreset() const;
    // The scheme's LCD look on a player's display: the four colours under
    // "CUSTOM", otherwise the preset the sample display shows.
    void showSchemeOn(LCD& lcd) const;
    // The scheme as it stands: preset, swatches and the program's roles.
    SchemeRecord currentScheme() const;

    // Called with each window's name as Apply repaints it, in order.
    std::function<void(const QString&)> onRepaint;

private:
    void buildControls();
    void showPicker(const QString& role);
    void selectPreset(int index);
    void setSwatches(const SchemeRecord& scheme, bool withHover);
    // The file of a scheme name in config/colors; empty for a name that would
    // lead out of that folder.
    QString schemePath(const QString& name) const;
    QString colorsFolder() const;

    WindowDrag m_drag;
    ListedFolder m_schemes;
};

} // namespace ovalis
