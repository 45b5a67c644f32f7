/*
 * Carries a folder choice down a chain of lists: a new drive sets the folder list's path, and a
 * new folder sets the path of the file list on show. A dialog is built in steps: the base
 * constructor, then its own placing of the controls, then finishControls, which connects the
 * handlers. The free functions open the lists, read a folder's files, copy them to a playlist and
 * colour the controls. Disk answers may come later, so those steps continue in callbacks.
 */
#include "app/addfolder.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/listlimit.h"
#include "app/programvalues.h"
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/picture.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"
#include "platform/windowdrag.h"

namespace ovalis {

AddFolderDialog::AddFolderDialog(Program& program, const QString& title, int heightTwips,
                                 const QString& settings)
    : Form(program), m_settings(settings) {
    setCaption(title);
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(4800), twipsToPixels(heightTwips));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    setForwardKeyDowns(true);
}

// Repeats the window's caption, which a frameless window has no title bar to show. The caption
// must therefore be set before this runs, as the constructor does.
void AddFolderDialog::placeTitle(QWidget& parent, double left, double top, double width) {
    placeOn(Label3, parent, left, top, width, 255);
    Label3.setCaption(Caption());
    QFont bold = Label3.font();
    bold.setBold(true);
    Label3.setFont(bold);
}

// The click handlers call virtual methods, so each dialog's own Command1_Click and Command2_Click
// run.
void AddFolderDialog::finishControls() {
    setPlainLabels({&Label1, &Label2, &Label3});
    Drive1.onChange = [this] { Drive1_Change(); };
    Dir1.onChange = [this] { Dir1_Change(); };
    Command1.onClick = [this] { Command1_Click(); };
    Command2.onClick = [this] { Command2_Click(); };

    m_drag = new WindowDrag(this);
    m_drag->attach(this);
    m_drag->attach(&Picture1);
    setCursor(Qt::ArrowCursor);
}

// `Cancel` stays as it came, so this handler never keeps the window open.
void AddFolderDialog::Form_Unload(int& Cancel) {
    (void)Cancel;
    resumeNext([&] { storePosition(m_settings); });
}

void AddFolderDialog::Drive1_Change() {
    // A place that cannot be read keeps the folder shown.
    resumeNext([&] { Dir1.setPath(Drive1.Drive()); });
}

// m_shownFiles is looked up at each change, so a dialog can point it at a list other than File1,
// the one "Select" adds from.
void AddFolderDialog::Dir1_Change() {
    resumeNext([&] { m_shownFiles->setPath(Dir1.Path()); });
}

void startFolderLists(DirListBox& dir, DriveListBox& drive, const QString& folder, const QString& fallback) {
    // The drive follows the folder the list settles on, at once or when its disk answers. Both lists are
    // members of one window and `dir` goes first, with what it holds.
    const auto followDrive = [&dir, &drive](bool) { resumeNext([&] { drive.setDrive(dir.Path()); }); };
    // The strings are captured by value because the answer may come after the caller has returned.
    // If `folder` is refused, `fallback` is tried once; followDrive ignores its flag, so the drive
    // list then follows whatever folder `dir` holds, even if `fallback` fails too.
    setPathThen(dir, folder, [&dir, fallback, followDrive](bool taken) {
        if (taken)
            followDrive(true);
        else
            setPathThen(dir, fallback, followDrive);
    });
}

// The path is taken from `dir` inside the callback, not before it, so it is the folder `dir` has
// settled on.
void readFolderFiles(DirListBox& dir, FileListBox& files, std::function<void(int count)> then) {
    dir.whenRead([&dir, &files, then = std::move(then)](bool) {
        setPathThen(files, dir.Path(), [&files, then](bool found) { then(found ? files.ListCount() : 0); });
    });
}

void appendListedFiles(Program& program, FileListBox& files, ListBox& names, ListBox& paths) {
    // `paths` is counted for both lists, which relies on them having equal lengths. With 12 files
    // and a room of 5, files 0 to 4 are appended.
    const qsizetype room = roomInList(program, paths.ListCount(), files.ListCount());
    for (int i = 0; i < room; ++i) {
        // FileName gives the selected file's name, so the selection must move first; fullPath
        // takes the index itself.
        files.setListIndex(i);
        names.AddItem(files.FileName());
        paths.AddItem(files.fullPath(i));
    }
}

void paintFolderDialog(Program& program, PictureBox& strip, std::initializer_list<chameleonButton*> buttons,
                       DriveListBox& drive, DirListBox& dir, FileListBox& files) {
    const ProgramValues& v = values(program);
    // Read from the main window's live palette, not from the scheme values; the accessor loads
    // that window if it is not loaded.
    strip.setBackColor(fromQColor(forms(program).frmmain().Picture1.palette().color(QPalette::Window)));
    for (chameleonButton* b : buttons) {
        b->setBackColor(v.schemeColour(5));
        b->setForeColor(v.schemeColour(6));
        b->setBackOver(v.schemeColour(7));
    }
    files.setBackColor(v.schemeColour(12));
    files.setForeColor(v.schemeColour(13));
    dir.setBackColor(v.schemeColour(12));
    dir.setForeColor(v.schemeColour(13));
    drive.setBackColor(v.schemeColour(12));
    drive.setForeColor(v.schemeColour(13));
}

} // namespace ovalis
