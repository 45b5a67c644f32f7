/*
 * Builds the folder dialog, fills it on load, colours it on activation, and hands the chosen
 * folder's files to the scheduler's lists. The constructor only lays out controls; the folder
 * lists get their starting point in Form_Load. Select reads the folder first and acts in a
 * callback, which appends the files and then hides the form. Cancel hides it without touching the
 * scheduler.
 */
#include "scheduler/frmaddscenariodirectory.h"

#include "app/addfolder.h"
#include "app/forms.h"
#include "app/programvalues.h"
#include "appearance/onscreen.h"
#include "platform/errors.h"
#include "scheduler/Timers.h"

namespace ovalis {

frmaddscenariodirectory::frmaddscenariodirectory(Program& program)
    : AddFolderDialog(program, QStringLiteral("Select Scenario Directory"), 5460,
                      QStringLiteral("Settings7")) {
    const auto place = placeOn;
    placeTitle(*this, 120, 90, 4200);
    place(Shape1, *this, 60, 390, 4680, 4440);
    place(Picture1, *this, 120, 450, 4560, 4320);
    Picture1.setBorderStyle(0);
    // From here the parent is Picture1, not the form, so these coordinates count from the
    // picture's corner.
    place(Label2, Picture1, 120, 120, 4320, 255);
    Label2.setCaption(QStringLiteral("Select the directory containing your scenario files:"));
    place(Drive1, Picture1, 120, 420, 4320, 330);
    place(Dir1, Picture1, 120, 840, 4320, 1740);
    place(Label1, Picture1, 120, 2670, 4320, 255);
    Label1.setCaption(QStringLiteral("Scenario files contained in selected folder:"));
    place(File1, Picture1, 120, 2970, 4320, 1230);
    File1.setPattern(QStringLiteral("*.snl"));
    place(Command1, *this, 2100, 4950, 1200, 375);
    Command1.setCaption(QStringLiteral("Select"));
    place(Command2, *this, 3420, 4950, 1200, 375);
    Command2.setCaption(QStringLiteral("Cancel"));
    finishControls();
    Picture1.setCursor(Qt::ArrowCursor);
}

void frmaddscenariodirectory::Form_Load() {
    // Where it was closed, kept on the screen (it once came back 500 twips
    // lower every time).
    resumeNext([&] {
        // With no place of its own it opens over the scheduler that opened it.
        if (!restorePosition(m_settings)) openCentredOver(QStringLiteral("Timers"));
    });
    // Without the scenarios folder the lists start at the program folder.
    startFolderLists(Dir1, Drive1, program().path(QStringLiteral("config/scenarios")), program().folder());
}

// Colours are read from the scheme on each activation rather than fixed in the constructor, since
// the form stays loaded while hidden.
void frmaddscenariodirectory::Form_Activate() {
    paintFolderDialog(program(), Picture1, {&Command1, &Command2}, Drive1, Dir1, File1);
    const ProgramValues& v = values(program());
    for (ovalis::Label* l : {&Label1, &Label2, &Label3})
        l->setForeColor(v.schemeColour(10));
    Shape1.setBorderColor(v.schemeColour(9));
}

void frmaddscenariodirectory::Command1_Click() {
    readFolderFiles(Dir1, File1, [this](int count) {
        if (!stillLoaded(*this)) return; // closed while the folder was read
        if (count == 0) {
            // An empty folder ends here: the form is unloaded instead of hidden, and the return
            // keeps the scheduler's lists untouched.
            program().MsgBox(QStringLiteral("No Files Were Found In The Specified Folder."), vbOKOnly);
            Unload();
            return;
        }
        Timers& timers = forms(program()).Timers();
        // Both lists are filled in one call because a name and its path must share a row.
        appendListedFiles(program(), File1, timers.list1, timers.List2);
        Hide();
    });
}

void frmaddscenariodirectory::Command2_Click() {
    Hide();
}

} // namespace ovalis
