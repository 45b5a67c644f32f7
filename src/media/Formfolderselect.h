#pragma once
// The slideshow configuration dialog: shows the current picture set and its JPEG pictures, lets the user
// browse for another set (a folder directly inside visual/slideshow) and, on Apply, hands the set to the
// remote, which drives the slideshow, and names it on the main window.
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "platform/form.h"
#include "platform/disk/poollookups.h"

#include <optional>

namespace ovalis {

class WindowDrag;

class Formfolderselect : public Form {
    Q_OBJECT

public:
    explicit Formfolderselect(Program& program);

    ovalis::Label Label2;              // the title
    PictureBox Picture1;               // the panel
    ovalis::Label Label4, Label3;      // "Current Slideshow" and the set's name
    chameleonButton chameleonButton21; // "Select Slideshow"
    ovalis::Label Label1;              // "Images contained in currently selected folder"
    FileListBox File3;                 // the chosen folder's "*.jpg" files
    chameleonButton chameleonButton2;  // "Cancel"
    chameleonButton chameleonButton1;  // "Apply"
    DirListBox Dir1;                   // the chosen folder (never shown)
    // The program folder followed by visual/slideshow/, set each time the browser opens.
    QString SlideshowRoot;

    void Form_Load() override;
    void Form_Activate() override;

    void chameleonButton21_Click();
    void chameleonButton1_Click();
    // Apply's work once the chosen folder's pictures are listed.
    void apply();
    void chameleonButton2_Click();
    void Dir1_Change();
    void docolors();
    // The path with every occurrence of the program folder removed (exact comparison).
    QString TrimAppPath(const QString& path) const;

    // The set the folder browser's answer names: the last component of `chosen` when a folder of that name
    // lies directly inside `root` (so a deeper folder of the same name takes the direct one); "" when there
    // is none (a cancel, the root itself, a name found nowhere directly inside it). It asks the disk: the
    // window asks it on the pool.
    static QString setName(const QString& root, const QString& chosen);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_browses = 0; // counts the browses: the answer for one the user has browsed past is dropped
    // The set a browse chose, looked at on the pool: its folder as the disk spells it, none where it is not
    // a set. Declared last: destroyed first, so no late answer reaches a member already gone.
    PoolLookups<std::optional<QString>> m_sets;
};

} // namespace ovalis
