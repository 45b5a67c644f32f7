#pragma once
// The file picker "Files to be loaded": the user gathers sound files from
// any folder into a list, orders it, and hands it to one of the two custom
// pages. FilePickerMode ("Back" or "Random", set by the page that opened
// it) decides the layout, the start folder, the limits and which page's
// Command1_Click receives ProgramValues::PickedFiles.
//
// lbfiles shows the chosen files' names and the hidden list1 their full
// paths; the two always change together, entry for entry.
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

namespace ovalis {

class Form2 : public Form {
    Q_OBJECT

public:
    // PickedFiles always holds this many entries once the picker has
    // handed a list over.
    static constexpr int kPickedFiles = 28;

    explicit Form2(Program& program);

    QWidget Picture1;
    DriveListBox Drive1;
    DirListBox Dir1;
    FileListBox File1;
    ovalis::Line Line1;
    Label Label2;
    ListBox lbfiles;
    ListBox list1;                    // hidden
    chameleonButton cmdmask;          // "+ All"
    chameleonButton xpbs210;          // "+ Selected"
    chameleonButton xpbs42;           // "Down"
    chameleonButton xpbs39;           // "Up"
    chameleonButton xpbs38;           // "Remove"
    chameleonButton xpbs41;           // "Clear"
    chameleonButton chameleonButton1; // "Load Files"
    chameleonButton chameleonButton7; // "Cancel"
    chameleonButton command12;        // hidden; the load routine

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    void Drive1_Change();
    void Dir1_Change();
    void cmdMask_Click();
    void xpbs210_Click();
    void File1_DblClick();
    void xpbs38_Click();
    void lbfiles_DblClick();
    void xpbs39_Click();
    void xpbs42_Click();
    void xpbs41_Click();
    void command12_Click();
    void chameleonButton1_Click();
    void chameleonButton7_Click();
    void docolors();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool backMode() const;
    QString mode() const;
    void layOut();
    void goToStartFolder();
    // Shows the file list's folder, leaving out names a record line cannot hold.
    void showFiles();
    // Appends file `index` of File1 to both lists.
    void add(int index);
    // A message box of the picker's own; closing it does not count as
    // coming back to the picker.
    void message(const QString& prompt, int style);

    WindowDrag m_drag;
    bool m_ownBoxOpen = false;
    bool m_ownBoxClosed = false;
};

} // namespace ovalis
