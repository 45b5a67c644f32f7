/*
 * Lets the user give each of ten actions a key and runs the actions when their keys arrive. The
 * text boxes are the working copy of the assignments: LoadHotkeys fills them from the settings,
 * Cmbcont_Click changes one and stores it, and Form_KeyDown reads them at each key press, so the
 * window must be loaded but need not be visible. A click on a box goes through eventFilter to
 * Txtcont_Click, which shows a list in its place until a key is picked. Action numbers start at 1,
 * the box and list arrays at 0.
 */
#include "appearance/Frmhotkeys.h"

#include "app/dialogface.h"
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "appearance/onscreen.h"
#include "media/Form1.h"
#include "media/frmremote2.h"
#include "platform/errors.h"

#include <QFont>
#include <QMouseEvent>

namespace ovalis {

namespace {

const QString kAppName = QStringLiteral("HotKeys");

struct Action {
    const char* caption;
    const char* valueName;
};
// A row's position fixes its action number: row 0 is action 1, and the switch in runAction must
// keep the same order. The value names are where existing assignments are stored, so renaming one
// would lose the user's key for that action.
const Action kActionTable[Frmhotkeys::kActions] = {
    {"Change Image", "FindVirtualKeys"},
    {"Change Direction", "SelectVirtualKeys"},
    {"Change Scenario", "ReplaceVirtuals"},
    {"Back Vol +", "7"},
    {"Back Vol -", "9"},
    {"Random Vol +", "11"},
    {"Random Vol -", "13"},
    {"Master Vol +", "15"},
    {"Master Vol - ", "17"},
    {"Mute / Unmute", "19"},
};

constexpr int kRowHeight = 360;

} // namespace

void installHotkeyDispatcher(Program& program) {
    // The handler holds program by reference, so program must outlive it. keyCode and shift are
    // the lambda's own copies; a change made to them by Form_KeyDown would go no further.
    program.setKeyDownHandler([&program](int keyCode, int shift) {
        // After the exit the hotkey window is not loaded again.
        resumeNext([&] { forms(program).Frmhotkeys().Form_KeyDown(keyCode, shift); });
    });
}

Frmhotkeys::Frmhotkeys(Program& program) : Form(program), m_drag(this, WindowDrag::Follow::Always) {
    setCaption(QStringLiteral("Hotkeys"));
    buildControls();
}

const QStringList& Frmhotkeys::keyNames() {
    // Built once, at the first call. A name's position is also its index in the key lists: "None"
    // is 0, "A" 1, "Z" 26, "F1" 27 and "F12" 38.
    static const QStringList names = [] {
        QStringList list{QStringLiteral("None")};
        for (char c = 'A'; c <= 'Z'; ++c)
            list << QString(QChar::fromLatin1(c));
        for (int f = 1; f <= 12; ++f)
            list << QStringLiteral("F%1").arg(f);
        return list;
    }();
    return names;
}

int Frmhotkeys::KeyNameToCode(const QString& name) {
    // A capital letter's character code is its key code, "A" being 65. A lone "F" is caught here
    // as the letter, 70, before the function keys are tried.
    if (name.size() == 1 && name.at(0) >= u'A' && name.at(0) <= u'Z') return name.at(0).unicode();
    if (name.size() >= 2 && name.at(0) == u'F') {
        bool ok = false;
        const int f = name.mid(1).toInt(&ok);
        // The text must match the name rebuilt from its number: "F5" gives 111 + 5 = 116, while
        // "F05" also parses as 5 but is refused.
        if (ok && f >= 1 && f <= 12 && name == QStringLiteral("F%1").arg(f)) return 111 + f;
    }
    return 0;
}

QString Frmhotkeys::valueName(int action) {
    // Nothing checks the range here; an action outside 1 to 10 would read beyond the table.
    return QString::fromLatin1(kActionTable[action - 1].valueName);
}

void Frmhotkeys::buildControls() {
    setUpColourWindow(*this, 4560, 5160);
    place(Picture1, *this, 120, 120, 4320, 4320);
    Picture1.setBorderStyle(0);
    m_drag.attach(this);
    place(Shape6, Picture1, 0, 0, 4320, 4320);
    place(Label11, Picture1, 240, 180, 3840, 300);
    Label11.setCaption(QStringLiteral("Hotkey Selection"));
    Label11.setBackStyle(0);
    QFont bold = Label11.font();
    bold.setBold(true);
    Label11.setFont(bold);
    for (int k = 1; k <= kActions; ++k) {
        const double top = 600 + kRowHeight * (k - 1);
        // The captions are indexed from 1, so Label[0] is never placed, while the boxes and lists
        // below use k - 1.
        ovalis::Label& caption = Label[std::size_t(k)];
        place(caption, Picture1, 240, top + 30, 2160, 255);
        caption.setCaption(QString::fromLatin1(kActionTable[k - 1].caption));
        caption.setBackStyle(0);
        TextBox& box = Txtcont[std::size_t(k - 1)];
        place(box, Picture1, 2520, top, 1560, 315);
        box.setLocked(true);
        // A press can land on the inner editor or on the box around it, so both are watched.
        box.editor()->installEventFilter(this);
        box.installEventFilter(this);
        ComboBox& list = Cmbcont[std::size_t(k - 1)];
        // The list lies exactly over its key box and starts hidden; the click handlers swap the
        // two so that one of them shows.
        place(list, Picture1, 2520, top, 1560, 315);
        list.setEditable(false);
        list.hide();
        // A pick, even of the key already shown, ends the choice.
        connect(&list, &QComboBox::activated, this, [this, k] { Cmbcont_Click(k - 1); });
    }
    place(cmdcont, *this, 3240, 4590, 1200, 420);
    cmdcont.setCaption(QStringLiteral("Close"));
    cmdcont.onClick = [this] { cmdcont_Click(); };
}

bool Frmhotkeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < kActions; ++i) {
            TextBox& box = Txtcont[std::size_t(i)];
            if (watched == &box || watched == box.editor()) {
                Txtcont_Click(i);
                // The press is used up here, so the locked editor does not handle it as well.
                return true;
            }
        }
    }
    return Form::eventFilter(watched, event);
}

// ---- Load, activation, unload -----------------------------------------------

void Frmhotkeys::Form_Load() {
    // Its own key presses reach the dispatcher while a key box or list has
    // the focus.
    setKeyPreview(true);
    centreOnScreen(*this);
    LoadHotkeys();
}

void Frmhotkeys::LoadHotkeys() {
    for (int i = 0; i < kActions; ++i) {
        Cmbcont[std::size_t(i)].hide();
        Txtcont[std::size_t(i)].show();
        QString name;
        // Each read is guarded on its own: one that fails leaves that box empty, and so its action
        // without a key, while the others still load.
        resumeNext([&] { name = program().GetSetting(kAppName, QString(), valueName(i + 1)); });
        Txtcont[std::size_t(i)].setText(name);
    }
}

void Frmhotkeys::Form_Activate() {
    docolors();
}

void Frmhotkeys::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings18"));
}

// ---- Choosing a key -----------------------------------------------------------

void Frmhotkeys::Txtcont_Click(int Index) {
    TextBox& box = Txtcont[std::size_t(Index)];
    ComboBox& list = Cmbcont[std::size_t(Index)];
    box.hide();
    // Emptied first, or a second click would list the names twice. Qt emits activated just for a
    // user's choice, so refilling and presetting the list does not run Cmbcont_Click.
    list.Clear();
    for (const QString& name : keyNames())
        list.AddItem(name);
    // The list opens on the key the box shows (nothing chosen for another text).
    const int current = keyNames().indexOf(box.Text());
    if (current >= 0) list.setListIndex(current);
    list.show();
}

void Frmhotkeys::Cmbcont_Click(int Index) {
    TextBox& box = Txtcont[std::size_t(Index)];
    ComboBox& list = Cmbcont[std::size_t(Index)];
    const QString name = list.Text();
    list.hide();
    // The box is updated before the key is stored. As the dispatcher reads the box, the new key
    // works at once and stays in force for this run even if storing it fails.
    box.setText(name);
    box.show();
    // Kept at once, so the shortcut is there at the next start.
    try {
        program().SaveSetting(kAppName, QString(), valueName(Index + 1), name);
    } catch (const Error& error) {
        program().MsgBox(
            QStringLiteral("The key could not be stored for the next start.\n\n%1").arg(error.message()),
            vbExclamation);
    }
}

void Frmhotkeys::cmdcont_Click() {
    // Hiding keeps the window loaded, and with it the boxes the dispatcher reads.
    Hide();
}

// ---- The dispatcher -------------------------------------------------------------

void Frmhotkeys::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)Shift; // the modifiers are neither stored nor tested
    if (values(program()).HotkeysSuspended) return;
    // The loop does not stop at a match: if actions 4 and 8 both have "F5", code 116 runs both, in
    // that order. Each run is guarded separately, so a failure in one does not hold back the next.
    for (int action = 1; action <= kActions; ++action) {
        const int code = KeyNameToCode(Txtcont[std::size_t(action - 1)].Text().trimmed());
        // Code 0 means no key; without this test a key-down with code 0 would run every action
        // left at "None".
        if (code != 0 && code == KeyCode) resumeNext([&] { runAction(action); });
    }
}

void Frmhotkeys::runAction(int action) {
    Forms f(program());
    // The volume steps are not clamped here: the slider keeps what it keeps.
    const auto step = [](ucSlider& slider, int by) { slider.setValue(slider.value() + by); };
    switch (action) {
    case 1:
        f.Form1().dochange();
        break;
    case 2:
        f.frmremote2().chameleonButton38_Click();
        break;
    case 3:
        f.frmmain().chameleonButton9_Click();
        break;
    case 4:
        step(f.frmmain().ucSlider2, 15);
        // The slider numbers do not follow the action order: the "Back Vol" pair moves ucSlider2,
        // the "Random Vol" pair ucSlider1 and the "Master Vol" pair ucSlider3.
        break;
    case 5:
        step(f.frmmain().ucSlider2, -15);
        break;
    case 6:
        step(f.frmmain().ucSlider1, 15);
        break;
    case 7:
        step(f.frmmain().ucSlider1, -15);
        break;
    case 8:
        step(f.frmmain().ucSlider3, 15);
        break;
    case 9:
        step(f.frmmain().ucSlider3, -15);
        break;
    case 10:
        f.frmmain().mute_Click();
        break;
    }
}

// ---- Colours ------------------------------------------------------------------------

void Frmhotkeys::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };
    cmdcont.setBackColor(role(5));
    cmdcont.setForeColor(role(6));
    cmdcont.setBackOver(role(7));
    Label11.setForeColor(role(10));
    for (int k = 1; k <= kActions; ++k)
        Label[std::size_t(k)].setForeColor(role(10));
    Shape6.setBorderColor(role(9));
    for (int i = 0; i < kActions; ++i) {
        // Box and list share roles 12 and 13, so a key field keeps its colours when one replaces
        // the other.
        Txtcont[std::size_t(i)].setBackColor(role(12));
        Txtcont[std::size_t(i)].setForeColor(role(13));
        Cmbcont[std::size_t(i)].setBackColor(role(12));
        Cmbcont[std::size_t(i)].setForeColor(role(13));
    }
    Picture1.setBackColor(role(8));
}

} // namespace ovalis
