/*
 * Runs the options window, where tab buttons choose one of three panels that share the same place.
 * The constructor builds and wires the controls, Form_Load fills them from opt.tmp and the
 * autostart entry, and Form_Unload writes opt.tmp back. The startup controls act at once instead,
 * on the autostart entry and settings.ini. An activation recolours the window through docolors,
 * which ends on the General panel, so m_active and m_tabBeforeActivation carry over a tab click
 * that came just before it.
 */
#include "appearance/FRMOPTIONS.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/frmselectcard.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "app/statefiles.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/onscreen.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/records.h"
#include "platform/settings.h"

#include <QFont>
#include <QRegularExpression>
#include <utility>

namespace ovalis {

namespace {

const QString kUpdaterFailed = QStringLiteral(
    "There was a problem starting the updater. Please check that the file 'updater' is in the root of your "
    "application folder.");

// The number a text starts with, 0 when none ("5abc" is 5, "" is 0): Val.
double leadingNumber(const QString& text) {
    // Matches the leading part alone: "12.5 secs" gives 12.5, ".5" gives 0.5 and "1e3" gives 1.
    // The pattern is static so that it is built once and not at every change of the text.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}

// A check box's stored value: a whole number 0 to 2, or none.
std::optional<int> checkValue(const QList<RecordField>& fields, int number) {
    std::optional<qint16> value;
    takeField(fields, number, value, [](const RecordField& f) { return f.toInt16(); });
    // A stored 3 or -1 is treated like a missing field, so the caller leaves the box as it stands.
    if (value && *value >= 0 && *value <= 2) return *value;
    return std::nullopt;
}

// Sets a check box without running its click handler.
void setQuietly(CheckBox& box, int value) {
    // The handler is taken out and put back, because setValue would run it. For chkstartup that
    // would rewrite the autostart entry and settings.ini just because the window was loaded.
    const Event click = box.onClick;
    box.onClick = {};
    box.setValue(value);
    box.onClick = click;
}

} // namespace

// Sets one key of an INI file by loading all its lines, changing or adding one, and saving the
// whole. The first section with the name counts, and in it the first line with the key. A missing
// section goes at the end of the file, and a missing file starts as an empty list of lines.
void WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path) {
    // The lines are kept as bytes: a file in another encoding than UTF-8
    // (a file already on a user's disk may be in Windows-1252) keeps every other line
    // exactly as it was.
    QList<QByteArray> lines;
    if (FileExists(path)) {
        lines = readFile(path, IniSettingsStore::kMaxFileBytes).split('\n');
        // Line ends are cut here and CRLF is put back at the end, so a file with bare LF ends
        // comes out with CRLF throughout.
        for (QByteArray& line : lines)
            if (line.endsWith('\r')) line.chop(1);
        // The break after the last line leaves an empty item behind the split. If it stayed, every
        // save would add a blank line to the file.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    }
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray entry = keyName + '=' + value.toUtf8();
    const auto isSection = [](const QByteArray& line) {
        const QByteArray t = line.trimmed();
        return t.startsWith('[') && t.endsWith(']');
    };
    qsizetype start = -1;
    // The brackets and the spaces inside them are dropped and letter case is ignored, so "[
    // startup ]" is found for "Startup".
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isSection(lines[i]) &&
            lines[i].trimmed().mid(1).chopped(1).trimmed().compare(sectionName, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    if (start < 0) {
        lines << '[' + sectionName + ']' << entry;
    } else {
        // The index just past the section: its next header, or the end of the file. The key search
        // stops there, so the same key in another section is not touched.
        qsizetype end = start + 1;
        while (end < lines.size() && !isSection(lines[end]))
            ++end;
        bool replaced = false;
        for (qsizetype i = start + 1; i < end && !replaced; ++i) {
            const qsizetype eq = lines[i].indexOf('=');
            // The test eq > 0 passes over lines without "=" (-1) and lines with nothing before it
            // (0). A line such as ";Display=1" has the key ";Display", does not match and stays as
            // it is.
            if (eq > 0 && lines[i].left(eq).trimmed().compare(keyName, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                replaced = true;
            }
        }
        if (!replaced) {
            // Steps back over the blank lines that close the section. With its header at 0, a key
            // at 1, a blank line at 2 and the next header at 3, at goes from 3 to 2 and the new
            // entry lands above the blank line. The limit start + 1 keeps it below the header.
            qsizetype at = end;
            while (at > start + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    const QByteArray bytes = lines.join("\r\n") + "\r\n";
    // Never a file the reader above would refuse.
    if (bytes.size() > IniSettingsStore::kMaxFileBytes)
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not write %1: it would be larger than %2 KB")
                                               .arg(path)
                                               .arg(IniSettingsStore::kMaxFileBytes / 1024));
    saveFile(path, bytes);
}

// Both drags get a function instead of a value, so they ask Check3 when they need the answer and
// follow a later change of the box.
FRMOPTIONS::FRMOPTIONS(Program& program)
    : Form(program), m_backgroundDrag(this, WindowDrag::Follow::WhileOptionThenRelease,
                                      [this] { return Check3.Value() == 1; }),
      m_windowDrag(this, WindowDrag::Follow::WhileOption, [this] { return Check3.Value() == 1; }) {
    setCaption(QStringLiteral("Program Options"));
    setForwardKeyDowns(true);
    buildControls();
}

void FRMOPTIONS::buildControls() {
    setUpColourWindow(*this, 10800, 5700);
    place(Picture5, *this, 0, 0, 10800, 5160);
    Picture5.setBorderStyle(0);
    m_backgroundDrag.attach(&Picture5);
    m_windowDrag.attach(this);
    place(Shape6, Picture5, 0, 0, 10800, 5160);
    place(Label3, Picture5, 240, 180, 3000, 420);
    Label3.setCaption(QStringLiteral("Options"));
    Label3.setBackStyle(0);
    QFont title = Label3.font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.4);
    Label3.setFont(title);

    struct Button {
        chameleonButton& button;
        QWidget& parent;
        const char* caption;
        double left, top, width, height;
        void (FRMOPTIONS::*click)();
    };
    // xpbs1 starts at 5220, below the end of Picture5 at 5160, so it needs the form itself as its
    // parent.
    const Button buttons[] = {
        {xpbs25, *this, "", 10440, 60, 300, 300, &FRMOPTIONS::xpbs25_Click},
        {chameleonButton8, Picture5, "General Options", 240, 840, 2160, 420,
         &FRMOPTIONS::chameleonButton8_Click},
        {chameleonButton10, Picture5, "Program Options", 240, 1320, 2160, 420,
         &FRMOPTIONS::chameleonButton10_Click},
        {chameleonButton12, Picture5, "Hotkeys", 240, 1800, 2160, 420, &FRMOPTIONS::chameleonButton12_Click},
        {chameleonButton11, Picture5, "Soundcard Select", 240, 2280, 2160, 420,
         &FRMOPTIONS::chameleonButton11_Click},
        {chameleonButton4, Picture5, "Frequently Asked Questions", 240, 4080, 2160, 420,
         &FRMOPTIONS::chameleonButton4_Click},
        {chameleonbutton1, Picture5, "Contact Support", 240, 4560, 2160, 420,
         &FRMOPTIONS::chameleonbutton1_Click},
        {xpbs1, *this, "Close", 9480, 5220, 1200, 420, &FRMOPTIONS::xpbs1_Click},
    };
    for (const Button& b : buttons) {
        place(b.button, b.parent, b.left, b.top, b.width, b.height);
        b.button.setCaption(QString::fromLatin1(b.caption));
        // The member pointer is copied into the handler, because the table is a local array that
        // is gone by the time a button is clicked.
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    // A panel's tab clicked in the window while another window was active: the activation that click
    // brings may come after it, and must not take the panel back to General.
    for (auto [tab, panel] :
         {std::pair{&chameleonButton8, &picgeneral}, std::pair{&chameleonButton10, &Piccolor},
          std::pair{&chameleonButton11, &Picsoundcard}})
        tab->onClick = [this, tab = tab, panel = panel] {
            // This handler replaces the one the table gave these three tabs, so the loop must come
            // after that one. The panel is shown at once in either case; the remembered tab lets
            // Form_Activate show it again after docolors has gone back to General.
            if (!m_active) m_tabBeforeActivation = tab;
            showPanel(*panel, *tab);
        };
    xpbs25.setToolTip(QStringLiteral("Hide"));
    Line1.setParent(&Picture5);
    Line1.setLine(2640, 840, 2640, 4980);
    // Qt hides a widget when its parent is set, so the line has to be shown again.
    Line1.show();

    // The panels lie exactly on top of each other, and showPanel makes one of them visible at a
    // time.
    for (PictureBox* panel : {&picgeneral, &Piccolor, &Picsoundcard}) {
        place(*panel, Picture5, 2760, 840, 7800, 4140);
        panel->setBorderStyle(0);
    }
    struct Box {
        CheckBox& box;
        PictureBox& panel;
        const char* caption;
        double top;
    };
    const Box boxes[] = {
        {Check3, picgeneral, "Show window contents while dragging     ( Turn off to improve performance )",
         120},
        {chkstartup, picgeneral, "Launch program automatically on boot", 600},
        {Check1, Piccolor, "Allow color scheme change with scenario change", 120},
        {Check2, Piccolor, "Allow color changing on remote", 480},
        {Check20, Piccolor, "Change volumes on scenario load", 840},
        {Check4, Piccolor, "Auto hide remote on inactivity  ( Slideshow and panoramic modes )", 1200},
        {Check5, Piccolor, "Start with controller ", 2040},
    };
    for (const Box& b : boxes) {
        place(b.box, b.panel, 120, b.top, 7560, 300);
        b.box.setCaption(QString::fromLatin1(b.caption));
    }
    Check3.setValue(1);
    chkstartup.onClick = [this] { chkstartup_Click(); };
    Check4.onClick = [this] { Check4_Click(); };

    const char* displays[] = {"Fully Displayed", "Taskbar ", "Hidden"};
    for (int i = 0; i < 3; ++i) {
        OptionButton& option = optdisplay[std::size_t(i)];
        place(option, picgeneral, 480, 1020 + 330 * i, 3000, 300);
        option.setCaption(QString::fromLatin1(displays[i]));
        // The display choices stay disabled until Form_Load or chkstartup_Click finds that the
        // program starts with the session.
        option.setEnabled(false);
    }
    // "Fully Displayed" chosen before the clicks are wired: loading writes nothing.
    optdisplay[0].setValue(true);
    // The captured i is the number stored under Display: 0 for "Fully Displayed", 1 for "Taskbar",
    // 2 for "Hidden".
    for (int i = 0; i < 3; ++i)
        optdisplay[std::size_t(i)].onClick = [this, i] { optdisplay_Click(i); };
    place(xpbs2, picgeneral, 120, 2280, 2400, 420);
    xpbs2.setCaption(QStringLiteral("Check For Updates"));
    xpbs2.onClick = [this] { xpbs2_Click(); };

    place(Label6, Piccolor, 480, 1620, 2160, 255);
    Label6.setCaption(QStringLiteral("Select inactivity time "));
    place(Text1, Piccolor, 2700, 1590, 600, 315);
    Text1.setText(QStringLiteral("20"));
    Text1.onChange = [this] { Text1_Change(); };
    place(Label7, Piccolor, 3360, 1620, 600, 255);
    Label7.setCaption(QStringLiteral("secs"));

    place(chameleonButton7, Picsoundcard, 120, 120, 2400, 420);
    chameleonButton7.setCaption(QStringLiteral("Select Soundcard"));
    chameleonButton7.onClick = [this] { chameleonButton7_Click(); };
    place(Label4, Picsoundcard, 120, 720, 7560, 255);
    Label4.setCaption(QStringLiteral("Currently Used Soundcard: "));
    place(Label5, Picsoundcard, 120, 1020, 7560, 300);
    Label5.setBackColor(0xFFFFFF);
    for (ovalis::Label* label : {&Label4, &Label6, &Label7})
        label->setBackStyle(0);
    showPanel(picgeneral, chameleonButton8);
}

QString FRMOPTIONS::settingsIni() const {
    return program().path(QStringLiteral("settings.ini"));
}

// ---- Load, activation, unload ----------------------------------------------------

void FRMOPTIONS::Form_Load() {
    Program& p = program();
    openCentredOver();
    resumeNext([&] { Label5.setCaption(chosenOutputCaption(p)); });
    // These defaults go in before opt.tmp is read, so a field it lacks leaves its box on. Check5
    // is not among them and keeps the state it has.
    for (CheckBox* box : {&Check1, &Check2, &Check20, &Check4})
        box->setValue(1);

    // A field that is missing, not a number or out of range leaves its
    // control as a first run has it; the others are taken.
    const QString path = p.path(QStringLiteral("opt.tmp"));
    if (FileExists(path)) {
        const QList<RecordField> fields = readStateFields(path, 6);
        // Each box with its field number. Field 5 is the inactivity time, taken as text below,
        // which is why the numbers jump from 4 to 6. The boxes are set with their handlers in
        // place, so Check4_Click enables or disables the time controls to fit the loaded value.
        const std::pair<CheckBox*, int> checks[] = {
            {&Check1, 1}, {&Check2, 2}, {&Check20, 3}, {&Check4, 4}, {&Check5, 6}};
        for (const auto& [box, field] : checks)
            if (const std::optional<int> value = checkValue(fields, field)) box->setValue(*value);
        std::optional<QString> time;
        takeField(fields, 5, time, [](const RecordField& f) { return f.toString(); });
        // The change runs Text1_Change, which brings a stored time into range: "90" ends up as
        // "60".
        if (time) Text1.setText(*time);
    }

    // The box shows whether the program starts with the session.
    bool autostart = false;
    resumeNext([&] { autostart = p.autostart().hasRunValue(p.title()); });
    setQuietly(chkstartup, autostart ? 1 : 0);
    for (OptionButton& option : optdisplay)
        option.setEnabled(autostart);
}

// docolors has to come first, since it ends on the General panel. m_active is set before the
// remembered tab's handler runs, or that handler would remember the tab again. The exchange
// empties m_tabBeforeActivation, so the next activation does not repeat the click.
void FRMOPTIONS::Form_Activate() {
    docolors();
    m_active = true;
    // The click that activated the window still chooses its panel.
    if (chameleonButton* tab = std::exchange(m_tabBeforeActivation, nullptr)) tab->onClick();
}

bool FRMOPTIONS::event(QEvent* event) {
    // From here on a tab click counts again as one made before the activation. A tab still
    // remembered is dropped, so that it cannot change the panel at a later activation.
    if (event->type() == QEvent::WindowDeactivate) {
        m_active = false;
        m_tabBeforeActivation = nullptr;
    }
    return Form::event(event);
}

// Runs when the form is unloaded, not when xpbs1 or xpbs25 hides it. Until then the choices live
// in the controls alone.
void FRMOPTIONS::Form_Unload(int& Cancel) {
    (void)Cancel;
    Program& p = program();
    // Check5 is stored twice: here under remoteonstart, and as field 6 of opt.tmp, which is the
    // copy Form_Load reads.
    resumeNext([&] {
        p.SaveSetting(p.title(), QStringLiteral("Settings22"), QStringLiteral("remoteonstart"),
                      QString::number(Check5.Value()));
    });
    RecordWriter w;
    // The order of these calls makes the field numbers Form_Load uses: Check1, Check2, Check20,
    // Check4, the time, Check5. Two boxes swapped here would load without an error, as the values
    // of both pass checkValue.
    w.number(Check1.Value()).number(Check2.Value()).number(Check20.Value()).number(Check4.Value());
    w.text(Text1.Text()).number(Check5.Value()).endRecord();
    const QString path = p.path(QStringLiteral("opt.tmp"));
    try {
        w.save(path);
    } catch (const Error& error) {
        reportSaveFailure(p, path, error, QStringLiteral("The program options could not be saved."));
    }
}

// ---- Panels --------------------------------------------------------------------------

void FRMOPTIONS::showPanel(PictureBox& panel, chameleonButton& tab) {
    for (PictureBox* p : {&picgeneral, &Piccolor, &Picsoundcard})
        p->setVisible(p == &panel);
    const ProgramValues& v = values(program());
    for (chameleonButton* t : {&chameleonButton8, &chameleonButton10, &chameleonButton12, &chameleonButton11})
        t->setBackColor(v.schemeColour(t == &tab ? 11 : 5));
}

void FRMOPTIONS::chameleonButton8_Click() {
    showPanel(picgeneral, chameleonButton8);
}

void FRMOPTIONS::chameleonButton10_Click() {
    showPanel(Piccolor, chameleonButton10);
}

void FRMOPTIONS::chameleonButton11_Click() {
    showPanel(Picsoundcard, chameleonButton11);
}

void FRMOPTIONS::chameleonButton12_Click() {
    forms(program()).Frmhotkeys().Show();
}

// ---- General options ------------------------------------------------------------------

void FRMOPTIONS::chkstartup_Click() {
    // Takes effect on the click, without waiting for Form_Unload. The autostart entry goes under
    // the program's title, the same name Form_Load looks up to set the box.
    Program& p = program();
    // Only 1 counts as on, so a box with the value 2 removes the entry and stores "0".
    const bool on = chkstartup.Value() == 1;
    // A per-user autostart entry that starts ovalis6 from the program folder.
    resumeNext([&] {
        if (on)
            p.autostart().setRunValue(p.title(), p.folder() + QLatin1Char('/') + p.exeName());
        else
            p.autostart().deleteRunValue(p.title());
    });
    for (OptionButton& option : optdisplay)
        option.setEnabled(on);
    resumeNext([&] {
        WritePrivateProfileString(QStringLiteral("Startup"), QStringLiteral("AutoLaunch"),
                                  on ? QStringLiteral("1") : QStringLiteral("0"), settingsIni());
    });
}

void FRMOPTIONS::optdisplay_Click(int Index) {
    resumeNext([&] {
        WritePrivateProfileString(QStringLiteral("Startup"), QStringLiteral("Display"),
                                  QString::number(Index), settingsIni());
    });
}

void FRMOPTIONS::xpbs2_Click() {
    Program& p = program();
    const QString updater = p.path(QStringLiteral("updater"));
    // The file test comes first, so startProgram is not called when the updater is missing. One
    // message serves both failures.
    if (!FileExists(updater) || !p.shell().startProgram(updater, {}, vbNormalFocus))
        p.MsgBox(kUpdaterFailed, vbInformation, p.title(), this);
}

// ---- Program options -------------------------------------------------------------------

void FRMOPTIONS::Check4_Click() {
    // Turning the box off disables the time controls but keeps the text, which Form_Unload still
    // saves.
    const bool on = Check4.Value() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{&Label6, &Label7, &Text1})
        w->setEnabled(on);
}

void FRMOPTIONS::Text1_Change() {
    // Holds the time between 5 and 60. "75" becomes "60", and the Change this raises finds 60 in
    // range and alters nothing. A text with no number at its start counts as 0 and becomes "5".
    if (leadingNumber(Text1.Text()) > 60) Text1.setText(QStringLiteral("60"));
    if (leadingNumber(Text1.Text()) < 5) Text1.setText(QStringLiteral("5"));
}

// ---- Support, sound card, closing --------------------------------------------------------

void FRMOPTIONS::chameleonButton4_Click() {
    Program& p = program();
    const QString address =
        p.GetSetting(p.exeName(), QStringLiteral("Options"), QStringLiteral("FAQ Address"));
    // Only a web page: the setting never starts a program or opens a file.
    if (!address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        p.MsgBox(
            QStringLiteral("No web address is set for the Frequently Asked Questions page (\"FAQ Address\" "
                           "in the section [Options] of the program's settings)."),
            vbInformation, QString(), this);
        return;
    }
    p.shell().openAddress(address);
}

void FRMOPTIONS::chameleonbutton1_Click() {
    Program& p = program();
    QString address = p.GetSetting(p.exeName(), QStringLiteral("Options"), QStringLiteral("Support Address"));
    // The seven characters of the prefix are cut here and put back in the last line, so the
    // setting may hold the address with or without them.
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) address = address.mid(7);
    if (address.trimmed().isEmpty() || !address.contains(u'@')) {
        p.MsgBox(QStringLiteral("No e-mail address is set for support (\"Support Address\" in the section "
                                "[Options] of the program's settings)."),
                 vbInformation, QString(), this);
        return;
    }
    p.shell().openAddress(QStringLiteral("mailto:") + address.trimmed());
}

void FRMOPTIONS::chameleonButton7_Click() {
    forms(program()).frmselectcard().Show();
}

void FRMOPTIONS::xpbs1_Click() {
    Hide();
}

void FRMOPTIONS::xpbs25_Click() {
    Hide();
}

// ---- Colours ------------------------------------------------------------------------------

void FRMOPTIONS::docolors() {
    Program& p = program();
    const ProgramValues& v = values(p);
    const auto role = [&v](int r) { return v.schemeColour(r); };
    // back and lcdBack start with scheme role 8 and white, which stand if the main window's
    // colours cannot be fetched. Otherwise the panels and boxes follow its Picture1 and the time
    // field its Shape5.
    std::int64_t back = role(8);
    std::int64_t lcdBack = 0xFFFFFF;
    resumeNext([&] {
        frmmain& main = forms(p).frmmain();
        back = fromQColor(main.Picture1.palette().color(QPalette::Window));
        lcdBack = main.Shape5.BackColor();
    });
    for (PictureBox* panel : {&Piccolor, &Picsoundcard, &picgeneral, &Picture5})
        panel->setBackColor(back);
    for (chameleonButton* b :
         {&xpbs1, &xpbs2, &xpbs25, &chameleonButton8, &chameleonButton10, &chameleonButton12,
          &chameleonButton11, &chameleonButton7, &chameleonButton4, &chameleonbutton1}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    // Label5 is not in the list and keeps the white background it got in buildControls.
    for (ovalis::Label* label : {&Label3, &Label4, &Label6, &Label7})
        label->setForeColor(role(10));
    Text1.setForeColor(role(10));
    Text1.setBackColor(lcdBack);
    for (CheckBox* box : {&Check1, &Check2, &Check3, &Check5, &Check20, &chkstartup}) {
        box->setBackColor(back);
        box->setForeColor(role(10));
    }
    for (OptionButton& option : optdisplay) {
        option.setBackColor(back);
        option.setForeColor(role(10));
    }
    // Copies the colours of Check3, so this must follow the loop that sets them; earlier, it would
    // pick up those of the previous scheme.
    Check4.setBackColor(Check3.BackColor());
    Check4.setForeColor(Check3.ForeColor());
    Line1.setBorderColor(role(9));
    Shape6.setBorderColor(role(9));
    chameleonButton8.setBackColor(role(11));
    // Comes after the button loop, which has painted the tabs with role 5, because showPanel marks
    // the chosen tab again. It also returns the window to General, whichever panel was open.
    chameleonButton8_Click();
}

} // namespace ovalis
