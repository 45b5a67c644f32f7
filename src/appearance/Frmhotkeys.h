#pragma once
// The keyboard shortcuts: ten actions, one key each, and the program-wide
// dispatcher. Every window that forwards its key-downs hands them to
// Form_KeyDown here, which runs each action whose key was pressed. Shortcuts
// act only while such a window has the focus; nothing is registered with the
// desktop.
//
// Assignments live in the settings store under the application name
// "HotKeys", no section, one key name per action's value name. A choice in the
// window is written back at once, so it lasts from one run to the next.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/listbox.h"
#include "controls/picture.h"
#include "controls/textbox.h"
#include "platform/form.h"
#include "platform/windowdrag.h"

#include <QStringList>

#include <array>

namespace ovalis {

class Frmhotkeys : public Form {
    Q_OBJECT

public:
    explicit Frmhotkeys(Program& program);

    static constexpr int kActions = 10;

    PictureBox Picture1;                 // the inner panel
    ovalis::Label Label11;               // "Hotkey Selection"
    std::array<ovalis::Label, 11> Label; // Label[1] to Label[10]: the actions' captions
    // Action k (1 to 10) has key box Txtcont[k - 1] and key list Cmbcont[k - 1].
    std::array<TextBox, kActions> Txtcont;
    std::array<ComboBox, kActions> Cmbcont;
    Shape Shape6;
    chameleonButton cmdcont; // "Close"

    // "None" (0), "A" to "Z" (65 to 90), "F1" to "F12" (112 to 123); any
    // other text is 0, no key.
    static int KeyNameToCode(const QString& name);
    // The 39 names the key lists offer, in their order.
    static const QStringList& keyNames();
    // The value name an action's key is stored under (action 1 to 10).
    static QString valueName(int action);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    // The dispatcher.
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void docolors();
    void LoadHotkeys();
    void Txtcont_Click(int Index);
    void Cmbcont_Click(int Index);
    void cmdcont_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void runAction(int action);

    WindowDrag m_drag;
};

// Hands every forwarded key-down to the hotkey window, loading it (with its
// stored assignments) at the first key press.
void installHotkeyDispatcher(Program& program);

} // namespace ovalis
