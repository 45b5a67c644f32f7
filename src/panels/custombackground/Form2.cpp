#include "panels/custombackground/Form2.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/errors.h"
#include "platform/program.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>

namespace ovalis {

namespace {

bool holdsLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

Form2::Form2(Program& program) : Form(program), m_drag(this, WindowDrag::Follow::Always) {
    setCaption(QStringLiteral("Files to be loaded"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(7735), twipsToPixels(7700));
    // Only the key-downs that reach the window itself go to the hotkeys.
    setForwardKeyDowns(true);

    const auto place = placeOn;
    Picture1.setParent(this);
    placeTwips(&Picture1, 80, 80, 7575, 6975);
    place(Drive1, Picture1, 240, 240, 3255, 315);
    place(Dir1, Picture1, 240, 720, 3255, 2115);
    place(File1, Picture1, 240, 3120, 3255, 3015);
    File1.setExtendedSelection(true);
    Line1.setParent(&Picture1);
    Line1.setLine(3720, 240, 3720, 6720);
    Line1.setBorderColor(RGB(128, 128, 128));
    Line1.show();
    place(Label2, Picture1, 3960, 240, 3255, 255);
    Label2.setCaption(QStringLiteral("Files to be loaded"));
    Label2.setBackStyle(0);
    place(lbfiles, Picture1, 3960, 600, 3255, 3375);
    list1.setParent(&Picture1);
    list1.hide();

    struct Button {
        chameleonButton& button;
        QWidget& parent;
        const char* caption;
        const char* tip;
        double left, top, width;
        void (Form2::*click)();
    };
    const Button buttons[] = {
        {cmdmask, Picture1, "+ All", "Add all the files above to the 'files to be loaded' list", 240, 6360,
         1575, &Form2::cmdMask_Click},
        {xpbs210, Picture1, "+ Selected", "Add selected files above to the 'files to be loaded' list", 1920,
         6360, 1575, &Form2::xpbs210_Click},
        {xpbs42, Picture1, "Down", "Move an item down the list", 3960, 4080, 735, &Form2::xpbs42_Click},
        {xpbs39, Picture1, "Up", "Move an item up the list", 4680, 4080, 735, &Form2::xpbs39_Click},
        {xpbs38, Picture1, "Remove", "Remove an item from the list", 5760, 4080, 735, &Form2::xpbs38_Click},
        {xpbs41, Picture1, "Clear", "Clear the 'files to be loaded' list", 6480, 4080, 735,
         &Form2::xpbs41_Click},
        {chameleonButton1, *this, "Load Files", "", 5160, 7200, 1215, &Form2::chameleonButton1_Click},
        {chameleonButton7, *this, "Cancel", "", 6440, 7200, 1215, &Form2::chameleonButton7_Click},
    };
    for (const Button& b : buttons) {
        place(b.button, b.parent, b.left, b.top, b.width, 375);
        b.button.setCaption(QString::fromLatin1(b.caption));
        b.button.setToolTip(QString::fromLatin1(b.tip));
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    command12.setParent(this);
    command12.hide();
    command12.onClick = [this] { command12_Click(); };

    Drive1.onChange = [this] { Drive1_Change(); };
    // A single click only selects a folder; the file list follows the folder
    // that is open.
    Dir1.onChange = [this] { Dir1_Change(); };
    Dir1.onClick = [this] { Dir1_Change(); };
    File1.onDblClick = [this] { File1_DblClick(); };
    lbfiles.onDblClick = [this] { lbfiles_DblClick(); };

    m_drag.attach(this);
    m_drag.attach(&Picture1);
}

QString Form2::mode() const {
    return values(program()).FilePickerMode;
}

bool Form2::backMode() const {
    return mode() == u"Back";
}

void Form2::layOut() {
    const bool back = backMode();
    placeTwips(&lbfiles, 3960, 600, 3255, back ? 3375 : 5520);
    for (chameleonButton* b : {&xpbs42, &xpbs39, &xpbs38, &xpbs41})
        placeTwips(b, pixelsToTwips(b->x()), back ? 4080 : 6360, pixelsToTwips(b->width()), 375);
}

void Form2::goToStartFolder() {
    const QString folder = program().path(backMode() ? QStringLiteral("soundbanks/background sounds")
                                                     : QStringLiteral("soundbanks/random sounds"));
    // Without the folder the lists stay where they are.
    resumeNext([&] { Dir1.setPath(folder); });
    showFiles();
}

void Form2::showFiles() {
    resumeNext([&] { File1.setPath(Dir1.Path()); });
    // A folder on a slow disk is listed later: its names are sifted when they come.
    File1.whenRead([this](bool) {
        for (int i = File1.ListCount() - 1; i >= 0; --i)
            if (holdsLineBreak(File1.List(i))) File1.RemoveItem(i);
    });
}

// ---- Window events ----------------------------------------------------------

void Form2::Form_Load() {
    // Its stored place is never read back: it opens over the main window.
    openCentredOver();
    layOut();
    goToStartFolder();
    File1.setPattern(QStringLiteral("*.wav"));
    showFiles();
}

bool Form2::event(QEvent* event) {
    // Leaving the picker for another window ends the grace of a message box
    // just closed: coming back from there counts.
    if (event->type() == QEvent::WindowDeactivate && !m_ownBoxOpen) m_ownBoxClosed = false;
    return Form::event(event);
}

void Form2::keyPressEvent(QKeyEvent* event) {
    // The picker does not preview its controls' keys: a key a list leaves unused (an F-key in the file or
    // folder list) travels up to the window, but only one the window gets while none of its controls has
    // the focus goes on to the hotkeys.
    QWidget* focus = focusWidget();
    if (focus && focus != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    Form::keyPressEvent(event);
}

void Form2::Form_Activate() {
    if (m_ownBoxClosed) {
        m_ownBoxClosed = false;
        return;
    }
    resumeNext([&] { docolors(); });
    layOut();
    list1.Clear();
    lbfiles.Clear();
    goToStartFolder();
}

void Form2::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings3"));
}

void Form2::message(const QString& prompt, int style) {
    m_ownBoxOpen = true;
    program().MsgBox(prompt, style, QString(), this);
    m_ownBoxOpen = false;
    m_ownBoxClosed = true;
}

// ---- Folders ----------------------------------------------------------------

void Form2::Drive1_Change() {
    // Said whether the drive's disk refuses at once or later, while the picker is still up to say it on.
    setPathThen(Dir1, Drive1.Drive(), [this](bool taken) {
        if (taken)
            showFiles();
        else if (isVisible())
            message(QStringLiteral("This drive cannot be accessed. Please select another."), vbOKOnly);
    });
}

void Form2::Dir1_Change() {
    showFiles();
}

// ---- The chosen list ----------------------------------------------------------

void Form2::add(int index) {
    const QString name = File1.List(index);
    QString folder = File1.Path();
    if (!folder.endsWith(u'/')) folder += u'/';
    // A record line cannot hold a line break, so such a file cannot be kept.
    if (holdsLineBreak(folder + name)) return;
    lbfiles.AddItem(name);
    list1.AddItem(folder + name);
}

void Form2::cmdMask_Click() {
    int limit = 0;
    if (mode() == u"Random")
        limit = kPickedFiles;
    else if (backMode())
        limit = frmbackcustom::kSlots;
    else
        return;
    for (int i = 0; i < File1.ListCount() && i < limit; ++i)
        add(i);
}

void Form2::xpbs210_Click() {
    // Bottom-up, with the limit tested before every file.
    for (int i = File1.ListCount() - 1; i >= 0; --i) {
        if (mode() == u"Random" && lbfiles.ListCount() >= kPickedFiles) {
            message(
                QStringLiteral("No more than 28 sounds can be added to the list when choosing random sounds"),
                vbInformation);
            return;
        }
        if (backMode() && lbfiles.ListCount() >= 16) {
            message(QStringLiteral(
                        "No more than 16 sounds can be added to the list when choosing background sounds"),
                    vbInformation);
            return;
        }
        if (File1.Selected(i)) add(i);
    }
}

void Form2::File1_DblClick() {
    for (int i = File1.ListCount() - 1; i >= 0; --i)
        if (File1.Selected(i)) add(i);
}

void Form2::xpbs38_Click() {
    const int k = lbfiles.ListIndex();
    if (k < 0) return;
    list1.RemoveItem(k);
    lbfiles.RemoveItem(k);
    lbfiles.setListIndex(-1);
}

void Form2::lbfiles_DblClick() {
    xpbs38_Click();
}

void Form2::xpbs39_Click() {
    const int k = lbfiles.ListIndex();
    if (k <= 0) return;
    lbfiles.AddItem(lbfiles.List(k), k - 1);
    list1.AddItem(list1.List(k), k - 1);
    lbfiles.RemoveItem(k + 1);
    list1.RemoveItem(k + 1);
    lbfiles.setListIndex(k - 1);
    list1.setListIndex(k - 1);
}

void Form2::xpbs42_Click() {
    const int k = lbfiles.ListIndex();
    if (k < 0 || k >= lbfiles.ListCount() - 1) return;
    lbfiles.AddItem(lbfiles.List(k), k + 2);
    list1.AddItem(list1.List(k), k + 2);
    lbfiles.RemoveItem(k);
    list1.RemoveItem(k);
    lbfiles.setListIndex(k + 1);
    list1.setListIndex(k + 1);
}

void Form2::xpbs41_Click() {
    lbfiles.Clear();
    list1.Clear();
}

// ---- Handing over -------------------------------------------------------------

void Form2::command12_Click() {
    if (lbfiles.ListCount() == 0) {
        message(QStringLiteral("No files were selected. Please add one or more files to the list and retry."),
                vbOKOnly);
        return;
    }
    ProgramValues& v = values(program());
    v.PickedFiles = QStringList();
    for (int i = 0; i < kPickedFiles; ++i)
        v.PickedFiles.append(i < list1.ListCount() ? list1.List(i) : QString());
    Forms f(program());
    if (mode() == u"Random") f.frmcustom().Command1_Click();
    if (backMode()) f.frmbackcustom().Command1_Click();
    Hide();
}

void Form2::chameleonButton1_Click() {
    command12_Click();
}

void Form2::chameleonButton7_Click() {
    Hide();
}

// ---- Colours ----------------------------------------------------------------

void Form2::docolors() {
    // The panel copies the main window's, whatever the roles hold.
    Picture1.setAutoFillBackground(true);
    QPalette palette = Picture1.palette();
    palette.setColor(QPalette::Window, forms(program()).frmmain().Picture1.palette().color(QPalette::Window));
    Picture1.setPalette(palette);
    const ProgramValues& v = values(program());
    // A role that does not convert ends the routine at its first use.
    const auto role = [&v](int r) { return v.roleColour(r); };
    for (chameleonButton* b : {&command12, &chameleonButton7, &xpbs38, &xpbs41, &xpbs42, &xpbs39, &xpbs210,
                               &cmdmask, &chameleonButton1}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    lbfiles.setForeColor(role(13));
    lbfiles.setBackColor(role(12));
    Dir1.setForeColor(role(13));
    Dir1.setBackColor(role(12));
    Drive1.setForeColor(role(13));
    Drive1.setBackColor(role(12));
    File1.setForeColor(role(13));
    File1.setBackColor(role(12));
    Label2.setForeColor(role(10));
}

} // namespace ovalis
