#include "app/addfolder.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "controls/chameleonbutton.h"
#include "controls/filelists.h"
#include "controls/picture.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"

namespace ovalis {

void startFolderLists(DirListBox& dir, DriveListBox& drive, const QString& folder, const QString& fallback) {
    if (!resumeNext([&] { dir.setPath(folder); })) resumeNext([&] { dir.setPath(fallback); });
    resumeNext([&] { drive.setDrive(dir.Path()); });
}

int appendFolderFiles(FileListBox& files, const QString& folder, ListBox& names, ListBox& paths) {
    if (!resumeNext([&] { files.setPath(folder); })) return 0;
    const int count = files.ListCount();
    for (int i = 0; i < count; ++i) {
        files.setListIndex(i);
        names.AddItem(files.FileName());
        paths.AddItem(files.fullPath(i));
    }
    return count;
}

void paintFolderDialog(Program& program, PictureBox& strip, std::initializer_list<chameleonButton*> buttons,
                       DriveListBox& drive, DirListBox& dir, FileListBox& files) {
    const ProgramValues& v = values(program);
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
