/*
 * Keeps the MP3 playlist and hands the chosen entry to the player. Two lists run side by side:
 * list1 shows names and the hidden List2 holds the full paths, so a row number must mean the same
 * file in both, and additions and removals are made in pairs. Only the paths are written to disk;
 * appendList rebuilds the names when it reads them back. Form_Load restores the last run's list
 * from a temporary file and Form_Unload writes it again, unless the load left that file marked as
 * refused. The window takes its width, place and list colours from the player.
 */
#include "media/frmList.h"

#include "app/forms.h"
#include "app/listlimit.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "media/Formmp3adddir.h"
#include "media/frmmainmp3.h"
#include "media/playerstack.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"

#include <QFileInfo>

#include <tuple>

namespace ovalis {

namespace {
const QString kPlaylistFolder = QStringLiteral("config/mp3playlists");
} // namespace

frmList::frmList(Program& program) : Form(program), CommonDialog2(program, this) {
    setCaption(QStringLiteral("Playlist"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::Tool, true);
    resize(twipsToPixels(4410), twipsToPixels(2790));
    setForwardKeyDowns(true);

    Picture1.setParent(this);
    placeTwips(&Picture1, 0, 0, 4410, 2790);
    Picture1.setBorderStyle(0);
    list1.setParent(&Picture1);
    placeTwips(&list1, 60, 60, 4290, 1950);
    // A single click already plays the row; a double click goes to the same handler.
    list1.onClick = [this] { List2_dblClick(); };
    list1.onDblClick = [this] { List2_dblClick(); };
    List2.setParent(this);
    List2.hide();

    // Toggles along the bottom, their pairs stacked above them.
    struct Pair {
        chameleonButton *toggle, *upper, *lower;
        const char *caption, *upperCaption, *lowerCaption;
        double left;
    };
    // Each entry lists toggle, upper and lower button, with the captions in the same order. The
    // columns are 1440 twips apart for buttons 1410 wide, and the rows 360 apart for a height of
    // 315, so neighbours do not touch.
    const Pair pairs[] = {
        {&command2, &command8, &command7, "Pl", "Sav", "Loa", 60},
        {&command5, &adddirsub, &addfilesub, "+", "Dir", "File", 1500},
        {&cmdrem, &remtwo, &remone, "-", "All", "Sel", 2940},
    };
    for (const Pair& p : pairs) {
        for (auto [button, caption, top] :
             {std::tuple{p.toggle, p.caption, 2430.0}, std::tuple{p.lower, p.lowerCaption, 2070.0},
              std::tuple{p.upper, p.upperCaption, 1710.0}}) {
            button->setParent(&Picture1);
            placeTwips(button, p.left, top, 1410, 315);
            button->setCaption(QString::fromLatin1(caption));
        }
        p.upper->hide();
        p.lower->hide();
        // The upper button starts at 1710 twips while list1 reaches down to 2010, so it has to lie
        // above the list to be seen and clicked.
        p.upper->raise();
        p.lower->raise();
    }
    command2.onClick = [this] { command2_Click(); };
    command5.onClick = [this] { command5_Click(); };
    cmdrem.onClick = [this] { cmdrem_Click(); };
    command7.onClick = [this] { command7_Click(); };
    command8.onClick = [this] { command8_Click(); };
    addfilesub.onClick = [this] { addfilesub_Click(); };
    adddirsub.onClick = [this] { adddirsub_Click(); };
    remone.onClick = [this] { remone_Click(); };
    remtwo.onClick = [this] { remtwo_Click(); };
}

QString frmList::tmpFile() const {
    return program().folder() + QStringLiteral("/mp3.tmp");
}

QString frmList::displayName(const QString& path) {
    // Cuts at both kinds of slash, so paths written in either style work: "C:\Music\Song.mp3"
    // gives "Song.mp3". The name ends at its first dot and gets ".mp3" put back, so
    // "Song.live.mp3" also shows as "Song.mp3".
    const QString file = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    return file.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".mp3");
}

void frmList::Form_Load() {
    // appendList adds to what is there, so both lists are emptied before the stored one is read.
    list1.Clear();
    List2.Clear();
    frmmainmp3& player = forms(program()).frmmainmp3();
    list1.setBackColor(player.LCD1.colorbacklight());
    list1.setForeColor(player.LCD1.colorlcdon());
    resize(player.width(), height());
    Move(player.Left(), player.Top() + player.Height());
    // A list that is there but cannot be read is kept from the unload's
    // save: what it holds stays for the user to recover. One too long to
    // read is moved aside instead, so that it does not cost every later
    // run its list.
    QString refusal;
    // Stays false when the file is missing or was read. A failure without a refusal text makes it
    // true; a list that is too long makes it true only if moving it aside did not succeed.
    m_tmpRefused = QFileInfo::exists(tmpFile()) && !appendList(tmpFile(), &refusal) &&
                   (refusal.isEmpty() || !setTooLongListAside(program(), tmpFile(), refusal));
}

void frmList::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Leaves the unread file untouched, even if the user has built a new list meanwhile.
    if (m_tmpRefused) return;
    QStringList paths;
    for (int i = 0; i < List2.ListCount(); ++i)
        paths.append(List2.List(i));
    try {
        writeLineList(tmpFile(), paths);
    } catch (const Error& error) {
        // The list of the last run stays as it was, and the exit says why.
        reportSaveFailure(program(), tmpFile(), error);
    }
}

void frmList::Form_Activate() {
    docolors();
}

bool frmList::appendList(const QString& file, QString* refusal) {
    QStringList paths;
    try {
        // The whole file is read before a row is added, so a failure leaves both lists as they
        // were.
        paths = readLineList(file);
    } catch (const Error& error) {
        // Only this error hands its text to the caller; for others refusal stays empty, and
        // callers tell the two cases apart by that.
        if (refusal && error.code() == ErrorCode::TypeMismatch) *refusal = error.message();
        return false;
    }
    // The list stops at its limit: past it, it could not be saved.
    const qsizetype room = roomInList(program(), List2.ListCount(), paths.size());
    // Takes the leading paths that still fit and adds to both lists in the same step, which keeps
    // the rows aligned.
    for (const QString& path : paths.first(room)) {
        List2.AddItem(path);
        list1.AddItem(displayName(path));
    }
    list1.setListIndex(-1);
    List2.setListIndex(-1);
    return true;
}

void frmList::toggle(chameleonButton& first, chameleonButton& second) {
    // The buttons of a pair are shown and hidden together, so the first one's state stands for
    // both.
    if (first.isVisible()) {
        first.hide();
        second.hide();
        return;
    }
    // Closes every pair before opening this one, since at most one is meant to be open.
    for (chameleonButton* b : {&command7, &command8, &addfilesub, &adddirsub, &remone, &remtwo})
        b->hide();
    first.show();
    second.show();
}

void frmList::command2_Click() {
    toggle(command7, command8);
}

void frmList::command5_Click() {
    toggle(addfilesub, adddirsub);
}

void frmList::cmdrem_Click() {
    toggle(remone, remtwo);
}

void frmList::addfilesub_Click() {
    addfilesub.hide();
    adddirsub.hide();
    // A full list says so before a file is chosen for it.
    if (roomInList(program(), List2.ListCount(), 1) == 0) return;
    // This dialog belongs to the player, so the fields used here are set afresh; with the name
    // cleared first, an empty one afterwards means that no file was chosen.
    CommonDialog& dialog = forms(program()).frmmainmp3().CommonDialog1;
    dialog.FileName.clear();
    dialog.Filter = QStringLiteral("MP3 Files|*.mp3");
    dialog.InitDir = QStringLiteral("/");
    dialog.ShowOpen();
    const QString path = dialog.FileName;
    if (path.isEmpty()) return;
    // A list whose single row is blank counts as empty, and that row goes before the file is
    // added.
    for (ListBox* list : {&list1, &List2})
        if (list->ListCount() == 1 && list->List(0).isEmpty()) list->Clear();
    list1.AddItem(QFileInfo(path).fileName());
    List2.AddItem(path);
    // The first file becomes the selected row in both lists; later additions leave the selection
    // alone.
    for (ListBox* list : {&list1, &List2})
        if (list->ListCount() == 1) list->setListIndex(0);
}

void frmList::adddirsub_Click() {
    addfilesub.hide();
    adddirsub.hide();
    forms(program()).Formmp3adddir().Show();
}

void frmList::remone_Click() {
    remone.hide();
    remtwo.hide();
    const int index = list1.ListIndex();
    if (index < 0) {
        program().MsgBox(QStringLiteral("No File Was Selected"), vbOKOnly);
        return;
    }
    // The row number is read once from list1 and used for both lists, as removing from just one
    // would pair the later names with wrong paths.
    List2.RemoveItem(index);
    list1.RemoveItem(index);
}

void frmList::remtwo_Click() {
    remone.hide();
    remtwo.hide();
    list1.Clear();
    List2.Clear();
}

void frmList::command7_Click() {
    command7.hide();
    command8.hide();
    CommonDialog2.DialogTitle = QStringLiteral("Load PlayList");
    CommonDialog2.FileName.clear();
    CommonDialog2.InitDir = program().path(kPlaylistFolder);
    CommonDialog2.Filter = QStringLiteral("Playlist Files|*.plf");
    CommonDialog2.ShowOpen();
    if (CommonDialog2.FileName.isEmpty() || !CommonDialog2.FileReachable()) return;
    QString refusal;
    // A loaded playlist is added after the rows already there and does not replace them. Where
    // appendList gave a reason it is shown, otherwise the general message.
    if (!appendList(CommonDialog2.FileName, &refusal))
        program().MsgBox(refusal.isEmpty() ? QStringLiteral("The File Could Not Be Found") : refusal,
                         vbOKOnly);
}

void frmList::command8_Click() {
    command7.hide();
    command8.hide();
    CommonDialog2.FileName.clear();
    CommonDialog2.InitDir = program().path(kPlaylistFolder);
    CommonDialog2.Filter = QStringLiteral("Playlist Files (*.plf)|*.plf");
    CommonDialog2.ShowSave();
    if (CommonDialog2.FileName.isEmpty() || !CommonDialog2.FileReachable()) return;
    QStringList paths;
    // Saves the paths alone, the form that appendList reads back.
    for (int i = 0; i < List2.ListCount(); ++i)
        paths.append(List2.List(i));
    try {
        writeLineList(CommonDialog2.FileName, paths);
    } catch (const Error& error) {
        // A list too long to be read back says so.
        QString message = QStringLiteral("There was a problem saving this playlist.");
        if (error.code() == ErrorCode::Overflow) message += QStringLiteral("\n\n") + error.message();
        program().MsgBox(message, vbOKOnly | vbInformation);
    }
}

void frmList::List2_dblClick() {
    const int index = list1.ListIndex();
    // A cleared selection hands the player nothing: what plays goes on to its end.
    if (index < 0) return;
    // The user selects in list1; copying the row number to List2 makes its Text the path that
    // belongs to the name shown.
    List2.setListIndex(index);
    frmmainmp3& player = forms(program()).frmmainmp3();
    player.LCD1.write(list1.Text(), 1);
    player.Text1 = List2.Text();
    ++player.listStarts;
    player.MediaPlayer1.setFileName(player.Text1);
    // A row with an empty path still clears the player's file name, but nothing is started.
    if (!player.Text1.isEmpty()) {
        player.MediaPlayer1.Play();
        player.showLength();
    }
}

void frmList::docolors() {
    Forms f(program());
    frmmainmp3& player = f.frmmainmp3();
    list1.setBackColor(player.LCD1.colorbacklight());
    list1.setForeColor(player.LCD1.colorlcdon());
    Move(player.Left(), player.Top() + player.Height());
    // Comes after Move, which would otherwise put the window back below the player and undo the
    // correction.
    keepPlayersOnScreen(program());
    ProgramValues& v = values(program());
    Picture1.setBackColor(v.schemeColour(8));
    for (chameleonButton* b :
         {&addfilesub, &adddirsub, &command5, &remtwo, &remone, &cmdrem, &command2, &command7, &command8}) {
        b->setBackColor(v.schemeColour(5));
        b->setBackOver(v.schemeColour(7));
        b->setForeColor(v.schemeColour(6));
    }
}

std::vector<QWidget*> frmList::keptInViewWith() {
    return playerStack(program(), this);
}

} // namespace ovalis
