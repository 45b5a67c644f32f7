/*
 * Fills the playlist with the MP3 files of one chosen folder. The constructor lays the controls
 * out in twips, Form_Load points the lists at the home folder, and Form_Activate paints the
 * dialog. Select has the folder read into the hidden File1 and carries on in a callback, where the
 * file count decides between a message and appending to frmList's two lists.
 */
#include "media/Formmp3adddir.h"

#include "app/addfolder.h"
#include "app/forms.h"
#include "media/frmList.h"
#include "platform/errors.h"

#include <QDir>

namespace ovalis {

namespace {
const QString kAddFolderSettings = QStringLiteral("Settings6");
// Shared by File1 and File2, so that the files the user sees are picked by the same pattern as the
// files Select adds.
const QString kPattern = QStringLiteral("*.mp3");
} // namespace

Formmp3adddir::Formmp3adddir(Program& program)
    : AddFolderDialog(program, QStringLiteral("MP3 - Add Directory"), 5400, kAddFolderSettings) {
    // File1 stays hidden: the user sees the files in File2.
    m_shownFiles = &File2;
    const auto place = placeOn;
    place(Picture1, *this, 0, 0, 4800, 375);
    Picture1.setBorderStyle(0);
    placeTitle(Picture1, 120, 60, 4560);
    place(Label1, *this, 120, 480, 4560, 255);
    Label1.setCaption(QStringLiteral("Select the folder that contains your MP3s"));
    place(Drive1, *this, 120, 780, 4560, 330);
    place(Dir1, *this, 120, 1200, 4560, 1740);
    place(Label2, *this, 120, 3030, 4560, 255);
    Label2.setCaption(QStringLiteral("MP3s Files In This Folder"));
    place(File2, *this, 120, 3330, 4560, 1380);
    File2.setPattern(kPattern);
    File1.setParent(this);
    File1.setPattern(kPattern);
    File1.hide();
    place(Command1, *this, 2160, 4860, 1200, 375);
    Command1.setCaption(QStringLiteral("Select"));
    place(Command2, *this, 3480, 4860, 1200, 375);
    Command2.setCaption(QStringLiteral("Cancel"));
    finishControls();
}

void Formmp3adddir::Form_Load() {
    // With no place of its own it opens over the playlist that opened it.
    resumeNext([&] {
        if (!restorePosition(kAddFolderSettings)) openCentredOver(QStringLiteral("frmList"));
    });
    // Every showing starts in the user's home folder.
    startFolderLists(Dir1, Drive1, QDir::homePath(), QDir::rootPath());
}

void Formmp3adddir::Form_Activate() {
    paintFolderDialog(program(), Picture1, {&Command1, &Command2}, Drive1, Dir1, File2);
}

void Formmp3adddir::Command1_Click() {
    // The work goes on in the callback because the window can close before the folder is read;
    // whatever needs the file count belongs inside it.
    readFolderFiles(Dir1, File1, [this](int count) {
        if (!stillLoaded(*this)) return; // closed while the folder was read
        if (count == 0) {
            program().MsgBox(QStringLiteral("There were no files found in the specified folder."), vbOKOnly);
        } else {
            frmList& list = forms(program()).frmList();
            appendListedFiles(program(), File1, list.list1, list.List2);
        }
        // Reached for an empty folder too: once the message is answered the dialog closes, and
        // another folder means opening it again.
        Unload();
    });
}

void Formmp3adddir::Command2_Click() {
    Unload();
}

} // namespace ovalis
