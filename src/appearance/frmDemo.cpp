/*
 * Runs the window in which a colour scheme is chosen, edited, stored and given to the other
 * windows. A loaded scheme is spread over the faces of four swatches, the preset list and the
 * program's SchemeColours; currentScheme gathers these again for saving and applying. Form_Load
 * fills both lists before it takes over the stored state and applies it. Form_Activate clears
 * SchemeApplied and writes a snapshot, Apply sets the flag, and Close loads the snapshot again if
 * the flag is still clear.
 */
#include "appearance/frmDemo.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmcolorpicker.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/onscreen.h"
#include "effects/frmeffects.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/disk/folderlisting.h"
#include "platform/paths.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <QDir>
#include <QFile>
#include <QFont>

namespace ovalis {

namespace {

// The position in this list is the preset number: it goes to the displays as the palette and into
// the scheme record. customPreset recognises the last entry by its text, while the LCD swatch
// handlers select it through SchemeRecord::kCustomPreset, so text, position and constant have to
// change together.
const char* const kPresetNames[] = {
    "No backlight", "Green Backlight", "Blue Backlight", "Yellow Backlight", "Orange Backlight",
    "Blue",         "Green",           "Orange",         "Yellow",           "Red",
    "CUSTOM"};

// The face the LCD swatches are given in the window's design (C8D0D4), and
// the colours the sample display is designed with.
constexpr std::int64_t kSwatchFace = 0xC8D0D4;
constexpr LCD::Palette kSampleDesign = {0xE0E0E0, 0x404040, 0xB5B5B5, 0xD5D5D5};

const QString kNotLoaded = QStringLiteral("This color profile could not be loaded.");

// The windows Apply repaints, in the order that lets each copy what it needs
// from those before it: the main window first (others copy its background),
// the MP3 player before its playlist.
struct RepaintTarget {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing and get
    // the forms as their argument.
    void (*repaint)(Forms&);
};
// This window has a row of its own, so Apply also runs its docolors.
const RepaintTarget kRepaintOrder[] = {
    {"frmmain", [](Forms& f) { f.frmmain().Command1_Click(); }},
    {"frmcd", [](Forms& f) { f.frmcd().docolors(); }},
    {"frmmainmp3", [](Forms& f) { f.frmmainmp3().docolors(); }},
    {"frmremote2", [](Forms& f) { f.frmremote2().docolors(); }},
    {"frmList", [](Forms& f) { f.frmList().docolors(); }},
    {"frmeffects", [](Forms& f) { f.frmeffects().docolors(); }},
    {"frmback", [](Forms& f) { f.frmback().docolors(); }},
    {"frmback2", [](Forms& f) { f.frmback2().docolors(); }},
    {"frmbackbw", [](Forms& f) { f.frmbackbw().docolors(); }},
    {"frmrandommain", [](Forms& f) { f.frmrandommain().docolors(); }},
    {"frmrandommain2", [](Forms& f) { f.frmrandommain2().docolors(); }},
    {"frmrandommain3", [](Forms& f) { f.frmrandommain3().docolors(); }},
    {"frmrandommain4", [](Forms& f) { f.frmrandommain4().docolors(); }},
    {"Alarm", [](Forms& f) { f.Alarm().docolors(); }},
    {"Timers", [](Forms& f) { f.Timers().docolors(); }},
    {"Form2", [](Forms& f) { f.Form2().docolors(); }},
    {"FRMOPTIONS", [](Forms& f) { f.FRMOPTIONS().docolors(); }},
    {"frmDemo", [](Forms& f) { f.frmDemo().docolors(); }},
    {"Frmsoundindent", [](Forms& f) { f.Frmsoundindent().docolors(); }},
    {"frmcustom", [](Forms& f) { f.frmcustom().docolors(); }},
    {"frmbackcustom", [](Forms& f) { f.frmbackcustom().docolors(); }},
    {"Frmhotkeys", [](Forms& f) { f.Frmhotkeys().docolors(); }},
};

// The four colours in the order the displays are given them.
void setLcdColours(LCD& lcd, const SchemeRecord& s) {
    lcd.setColorbacklight(s.lcd[1]);
    lcd.setColorlcdon(s.lcd[2]);
    // The record numbers the colours by role, where Blend is 3 and LCD Off is 4; that is why the
    // last two indexes are not in rising order.
    lcd.setColorlcdoff(s.lcd[4]);
    lcd.setColorblend(s.lcd[3]);
}

} // namespace

frmDemo::frmDemo(Program& program) : Form(program), m_drag(this, WindowDrag::Follow::Always) {
    setCaption(QStringLiteral("Color Picker"));
    setForwardKeyDowns(true);
    buildControls();
}

// Finds a role's control by position in a table. The null at index 0 lets the role number serve as
// the index without an offset. The control names do not follow the roles: role 3 is
// chameleonButton8 and role 4 is chameleonButton7.
chameleonButton& frmDemo::swatch(int role) {
    chameleonButton* swatches[] = {nullptr,
                                   &chameleonButton5,
                                   &chameleonButton6,
                                   &chameleonButton8,
                                   &chameleonButton7,
                                   &r8,
                                   &r9,
                                   &chameleonButton9,
                                   &r5,
                                   &chameleonButton11,
                                   &chameleonButton2,
                                   &r2,
                                   &chameleonbutton1,
                                   &chameleonButton3,
                                   &r3,
                                   &r4};
    // Checked before the table is read: role 0 would dereference the null entry and role 16 would
    // read past the end.
    if (role < 1 || role > 15)
        throw Error(ErrorCode::SubscriptOutOfRange, QStringLiteral("no colour role %1").arg(role));
    return *swatches[role];
}

// Places, captions and wires the controls, mostly from local tables, so a new button of an
// existing kind needs only a new row. The constructor calls it once; the lists are still empty
// then and are filled by Form_Load.
void frmDemo::buildControls() {
    setUpColourWindow(*this, kCompactWidth, kHeight);

    // ---- Left part: everything sits on the drag area.
    place(Picture1, *this, 0, 0, kCompactWidth, kHeight);
    Picture1.setBorderStyle(0);
    m_drag.attach(&Picture1);
    place(Shape4, Picture1, 0, 0, kCompactWidth, kHeight);
    Shape4.setBackStyle(1);
    Shape4.setBorderWidth(2);
    place(Label17, Picture1, 240, 300, 3615, 360);
    Label17.setCaption(QStringLiteral("Color Scheme"));
    Label17.setBackStyle(0);
    QFont heading = Label17.font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    Label17.setFont(heading);
    place(Combo1, Picture1, 240, 840, 3615, 330);
    Combo1.onClick = [this] { Combo1_Click(); };
    // Choosing the scheme that is already chosen reads its file again: the way back from colours tweaked
    // since.
    Combo1.onChosenAgain = [this] { Combo1_Click(); };

    // One row per button of the left part. The member-function pointer lets a single loop connect
    // each row to its own handler.
    struct Button {
        chameleonButton& button;
        const char* caption;
        double left, top, width, height;
        void (frmDemo::*click)();
    };
    const Button buttons[] = {
        {chameleonButton12, "Save", 240, 1380, 795, 375, &frmDemo::chameleonButton12_Click},
        {xpbs1, "Save As", 1080, 1380, 915, 375, &frmDemo::xpbs1_Click},
        {xpbs3, "Del", 2040, 1380, 615, 375, &frmDemo::xpbs3_Click},
        {r6, "<", 2700, 1380, 555, 375, &frmDemo::r6_Click},
        {r7, ">", 3300, 1380, 555, 375, &frmDemo::r7_Click},
        {xpbs2, "Restore Default Color Scheme", 240, 2040, 3615, 420, &frmDemo::xpbs2_Click},
        {chameleonButton10, "Advanced >>", 240, 2640, 3615, 420, &frmDemo::chameleonButton10_Click},
        {r1, "Close", 360, 6420, 1575, 420, &frmDemo::r1_Click},
        {chameleonButton4, "Apply", 2160, 6420, 1575, 420, &frmDemo::chameleonButton4_Click},
    };
    for (const Button& b : buttons) {
        place(b.button, Picture1, b.left, b.top, b.width, b.height);
        b.button.setCaption(QString::fromLatin1(b.caption));
        // The pointer is copied into the lambda as click. Capturing b by reference would leave it
        // dangling, since the table is gone when this method returns.
        b.button.onClick = [this, click = b.click] { (this->*click)(); };
    }
    place(Shape5, Picture1, 240, 6300, 3615, 660);
    Shape5.setBorderWidth(1);
    // Puts the background beneath its siblings in Picture1, so that it does not cover the labels
    // and buttons that share the area.
    Shape4.lower();

    // ---- Right part, on the window's own grey.
    constexpr double kRight = 4320;
    // This part starts at 4320, beyond the compact width of 4095, so it is out of view until
    // "Advanced >>" widens the window to 8145.
    place(LCD1, *this, kRight, 240, 3600, 1020);
    LCD1.setLcdrow(3);
    LCD1.setLcdcol(19);
    LCD1.setBorderstyle(1);
    LCD1.setColorbacklight(kSampleDesign.backlight);
    LCD1.setColorlcdon(kSampleDesign.lcdon);
    LCD1.setColorlcdoff(kSampleDesign.lcdoff);
    LCD1.setColorblend(kSampleDesign.blend);
    place(scombobox1, *this, kRight, 1380, 3600, 330);
    // No free typing here, because customPreset judges by the text that is shown.
    scombobox1.setEditable(false);
    scombobox1.onClick = [this] { scombobox1_Click(); };

    struct LcdSwatch {
        chameleonButton& button;
        Label& label;
        const char* caption;
        double left, top;
        void (frmDemo::*click)();
    };
    const LcdSwatch lcdSwatches[] = {
        {chameleonButton5, Label2, "Backlight", kRight, 1860, &frmDemo::chameleonButton5_Click},
        {chameleonButton6, Label3, "LCD On", kRight + 1860, 1860, &frmDemo::chameleonButton6_Click},
        {chameleonButton8, Label5, "Blend", kRight, 2280, &frmDemo::chameleonbutton8_Click},
        {chameleonButton7, Label4, "LCD Off", kRight + 1860, 2280, &frmDemo::chameleonButton7_Click},
    };
    for (const LcdSwatch& s : lcdSwatches) {
        place(s.button, *this, s.left, s.top, 420, 315);
        s.button.setBackColor(kSwatchFace);
        // The face stands for the role's colour, so the hover colour starts out equal to it and
        // the pointer does not seem to change the role.
        s.button.setBackOver(kSwatchFace);
        s.button.onClick = [this, click = s.click] { (this->*click)(); };
        place(s.label, *this, s.left + 540, s.top + 30, 1260, 255);
        s.label.setCaption(QString::fromLatin1(s.caption));
        s.label.setBackStyle(0);
    }

    struct Group {
        const char* heading;
        double top;
        std::vector<std::pair<int, const char*>> roles;
        int perRow;
    };
    const Group groups[] = {
        {"Button Colors", 2820, {{5, "Back"}, {6, "Text"}, {7, "Rollover"}}, 3},
        {"Main Colors",
         3660,
         {{8, "Back Color"}, {9, "Line Color"}, {10, "Text Color"}, {11, "Active Color"}},
         2},
        {"Text Box Colors", 4920, {{12, "Text Box Background"}, {13, "Text Box Foreground"}}, 2},
        {"Slider Gradients", 5760, {{14, "Start Gradient"}, {15, "End Gradient"}}, 2},
    };
    QFont groupFont = font();
    groupFont.setBold(true);
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        const Group& group = groups[g];
        Label& label = groupHeadings[g];
        place(label, *this, kRight, group.top, 3600, 255);
        label.setCaption(QString::fromLatin1(group.heading));
        label.setBackStyle(0);
        label.setFont(groupFont);
        // Three buttons of 1140 with two gaps of 60 take 3540, and two of 1770 with one gap take
        // 3600, so both layouts fit the heading's width of 3600.
        const double width = group.perRow == 3 ? 1140 : 1770;
        for (std::size_t i = 0; i < group.roles.size(); ++i) {
            const auto [role, caption] = group.roles[i];
            chameleonButton& button = swatch(role);
            // Buttons fill row by row. "Active Color" has i = 3 with two per row, so it lands in
            // column 1, row 1: left 4320 + 1830 = 6150, top 3660 + 300 + 420 = 4380.
            const double left = kRight + (width + 60) * double(int(i) % group.perRow);
            const double top = group.top + 300 + 420 * double(int(i) / group.perRow);
            place(button, *this, left, top, width, 360);
            button.setCaption(QString::fromLatin1(caption));
            // The role number is copied into the handler, since the loop's variables do not
            // outlive the pass.
            button.onClick = [this, role = role] { roleSwatch_Click(role); };
        }
    }
}

// ---- Load, activation, unload ---------------------------------------------

void frmDemo::Form_Load() {
    // The window opens where it was closed, at the very place stored: a window
    // moved down a little at every start would walk off the screen.
    if (!restorePosition(QStringLiteral("Settings15"))) openCentredOver();
    // From here on a step that fails is passed over and the next one runs.
    resumeNext([&] { LCD1.write(QStringLiteral(" Sample Display"), 2); });
    // The list needs its entries before a stored preset can be selected further down. Entry 0 is
    // chosen so that there is a selection even when no state file follows.
    resumeNext([&] {
        scombobox1.Clear();
        for (const char* name : kPresetNames)
            scombobox1.AddItem(QString::fromLatin1(name));
        selectPreset(0);
    });
    resumeNext([&] { RefreshSchemeList(colorsFolder()); });

    const QString path = program().path(QStringLiteral("colors.tmp"));
    // Without stored state nothing is applied to the other windows; only the sample display and
    // the visibility of the LCD swatches are brought into line with preset 0.
    if (!FileExists(path)) {
        resumeNext([&] { ApplyLcdPreset(); });
        return;
    }
    // A field that is missing or not a number leaves its value as it was.
    const ColorsState state = readColorsState(path);
    ProgramValues& v = values(program());
    if (state.role11) v.SchemeColours[11] = *state.role11;
    if (state.name) Combo1.setText(*state.name);
    if (state.preset) resumeNext([&] { selectPreset(*state.preset); });
    // The swatch faces are the only place where roles 1 to 4 are kept, so the stored LCD colours
    // go there and not into SchemeColours.
    for (int role = 1; role <= 4; ++role) {
        if (!state.lcd[std::size_t(role)]) continue;
        swatch(role).setBackColor(*state.lcd[std::size_t(role)]);
        swatch(role).setBackOver(*state.lcd[std::size_t(role)]);
    }
    if (state.role9) v.SchemeColours[9] = *state.role9;
    // Apply has to wait until the preset, the swatches and the roles are in, because it reads all
    // of them through currentScheme. The SchemeApplied flag it sets is cleared again at the next
    // activation.
    resumeNext([&] { chameleonButton4_Click(); });
    resumeNext([&] { ApplyLcdPreset(); });
}

void frmDemo::Form_Activate() {
    // From here until the next Apply, "Close" counts the scheme as not applied and goes back to
    // the snapshot. Every activation rewrites that snapshot, so it holds the scheme as it stood
    // when the window was last activated.
    values(program()).SchemeApplied = false;
    docolors();
    // The snapshot "Close" goes back to; a folder that cannot be written
    // costs only that.
    resumeNext([&] { WriteSchemeRecord(colorsFolder() + QStringLiteral("/previous.tmp")); });
}

void frmDemo::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The scheme first: a settings store that cannot take the position must
    // not cost the scheme its file.
    const QString path = program().path(QStringLiteral("colors.tmp"));
    // A failed write is reported and then passed over, so the position below is stored in either
    // case. Cancel is left as it came in.
    try {
        writeColorsState(path, currentScheme(), Combo1.Text());
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error,
                          QStringLiteral("The color scheme settings could not be saved."));
    }
    storePosition(QStringLiteral("Settings15"));
}

void frmDemo::Form_KeyDown(int& KeyCode, int& Shift) {
    // Forwarded to the hotkeys by the base (setForwardKeyDowns).
    (void)KeyCode;
    (void)Shift;
}

// ---- Apply ------------------------------------------------------------------

void frmDemo::chameleonButton4_Click() {
    Program& p = program();
    // Set before any window is touched, so "Close" keeps the scheme even if some repaint below
    // fails.
    values(p).SchemeApplied = true;
    Forms f(p);
    frmmain& main = f.frmmain();
    // The main window's displays get their look here, before the repaint loop runs. "CUSTOM" needs
    // four separate colours sent to each display; any other preset is a single palette number.
    if (customPreset()) {
        const SchemeRecord s = currentScheme();
        // The players keep these colours, like the main window's displays. (The sample display's last
        // preset is not given to them afterwards: it would put the "No backlight" set back on both players
        // at every start and every Apply.)
        setLcdColours(f.frmcd().LCD1, s);
        setLcdColours(f.frmmainmp3().LCD1, s);
        main.Shape5.setBackColor(LCD1.colorbacklight());
        for (LCD* lcd : {&main.LCD2, &main.LCD4, &main.LCD5, &main.LCD6, &main.LCD8, &main.LCD7})
            setLcdColours(*lcd, s);
        main.Shape5.setBackColor(LCD1.colorbacklight());
        for (LCD* lcd : {&main.LCD3, &main.LCD1})
            setLcdColours(*lcd, s);
    } else {
        // The players' displays take the preset in their own docolors.
        for (LCD* lcd :
             {&main.LCD3, &main.LCD2, &main.LCD4, &main.LCD5, &main.LCD7, &main.LCD6, &main.LCD8, &main.LCD1})
            lcd->setColorpresetpalette(LCD1.colorpresetpalette());
    }
    // A window whose repaint fails keeps its colours; the others still
    // take theirs.
    for (const RepaintTarget& target : kRepaintOrder) {
        // Called before the repaint, so a window whose repaint fails is still announced.
        if (onRepaint) onRepaint(QString::fromLatin1(target.name));
        resumeNext([&] { target.repaint(f); });
    }
}

// Whether the look is "CUSTOM" comes from the preset list, but the palette number comes from the
// sample display. The two agree only after ApplyLcdPreset or docolors has passed the list's choice
// on to LCD1.
void frmDemo::showSchemeOn(LCD& lcd) const {
    if (customPreset())
        setLcdColours(lcd, currentScheme());
    else
        lcd.setColorpresetpalette(LCD1.colorpresetpalette());
}

// ---- Swatches ---------------------------------------------------------------

void frmDemo::showPicker(const QString& role) {
    forms(program()).Frmcolorpicker().Show();
    // The role is handed over through a program value, as the text "1" to "15", and is written
    // only after Show has returned.
    values(program()).PickedColourRole = role;
}

void frmDemo::roleSwatch_Click(int role) {
    showPicker(QString::number(role));
}

void frmDemo::chameleonButton5_Click() {
    // "CUSTOM" is selected first because the four swatch faces count only under it; under another
    // preset Apply sends a palette number and the picked colour would not reach the displays. The
    // three handlers below do the same for their roles.
    selectPreset(SchemeRecord::kCustomPreset);
    showPicker(QStringLiteral("1"));
}

void frmDemo::chameleonButton6_Click() {
    selectPreset(SchemeRecord::kCustomPreset);
    showPicker(QStringLiteral("2"));
}

void frmDemo::chameleonbutton8_Click() {
    selectPreset(SchemeRecord::kCustomPreset);
    showPicker(QStringLiteral("3"));
}

void frmDemo::chameleonButton7_Click() {
    selectPreset(SchemeRecord::kCustomPreset);
    showPicker(QStringLiteral("4"));
}

// ---- The preset list --------------------------------------------------------

void frmDemo::selectPreset(int index) {
    scombobox1.setListIndex(index);
}

// Compares the text and not the index, so it answers false while nothing is selected.
bool frmDemo::customPreset() const {
    return scombobox1.Text() == QLatin1String("CUSTOM");
}

void frmDemo::scombobox1_Click() {
    ApplyLcdPreset();
}

void frmDemo::ApplyLcdPreset() {
    // Keeps three things in step with the preset list: the LCD swatches, their captions and the
    // sample display. It changes this window only; the other displays follow at Apply.
    const bool custom = customPreset();
    for (QWidget* w : std::initializer_list<QWidget*>{&chameleonButton5, &chameleonButton6, &chameleonButton7,
                                                      &chameleonButton8, &Label2, &Label3, &Label4, &Label5})
        w->setVisible(custom);
    if (custom) {
        setLcdColours(LCD1, currentScheme());
    } else {
        // The list index is the palette number as it stands: "Blue Backlight" is entry 2 and gives
        // palette 2.
        LCD1.setColorpresetpalette(scombobox1.ListIndex());
    }
}

// ---- The scheme and its files -----------------------------------------------

QString frmDemo::colorsFolder() const {
    return program().path(QStringLiteral("config/colors"));
}

QString frmDemo::schemePath(const QString& name) const {
    // An empty path means the name is refused. Combo1_Click, "Save" and "Del" test for it before
    // they touch a file, and "Save As" checks the name with nameProblem first.
    if (!isSafeFileName(name)) return QString();
    return resolveIn(colorsFolder(), name + QStringLiteral(".clr"));
}

SchemeRecord frmDemo::currentScheme() const {
    SchemeRecord s;
    // The clamp keeps the record within the known presets: a negative index, with nothing
    // selected, is stored as 0.
    s.preset = qint16(std::clamp(scombobox1.ListIndex(), 0, int(SchemeRecord::kCustomPreset)));
    // The record is indexed by role, hence chameleonButton8 before chameleonButton7.
    s.lcd[1] = qint32(chameleonButton5.BackColor());
    s.lcd[2] = qint32(chameleonButton6.BackColor());
    s.lcd[3] = qint32(chameleonButton8.BackColor());
    s.lcd[4] = qint32(chameleonButton7.BackColor());
    const ProgramValues& v = values(program());
    // Roles 5 to 15 come from the program's values, not from the swatch buttons, whose faces do
    // not show them. Role n sits at index n on both sides.
    for (int role = 5; role <= 15; ++role)
        s.roles[std::size_t(role)] = v.SchemeColours[std::size_t(role)];
    return s;
}

// The LCD part of taking over a scheme. Without withHover the hover colours stay as they were,
// which is how LoadSchemeRecord calls it; doload sets both.
void frmDemo::setSwatches(const SchemeRecord& scheme, bool withHover) {
    for (int role = 1; role <= 4; ++role) {
        swatch(role).setBackColor(scheme.lcd[std::size_t(role)]);
        if (withHover) swatch(role).setBackOver(scheme.lcd[std::size_t(role)]);
    }
}

void frmDemo::WriteSchemeRecord(const QString& path) {
    // Used for named schemes and for the snapshot alike. The scheme's name is not passed on: it
    // lives only in the file name, whereas dosave stores it beside the scheme.
    writeSchemeFile(path, currentScheme());
}

void frmDemo::LoadSchemeRecord(const QString& path) {
    const SchemeRecord s = readSchemeFile(path); // whole, or nothing is taken
    setSwatches(s, false);
    ProgramValues& v = values(program());
    for (int role : {7, 13, 12, 10, 14, 15, 11, 8, 6})
        v.SchemeColours[std::size_t(role)] = s.roles[std::size_t(role)];
    // A preset the list refuses is passed over, and the rest of the scheme is still taken.
    resumeNext([&] { selectPreset(s.preset); });
    v.SchemeColours[5] = s.roles[5];
    v.SchemeColours[9] = s.roles[9];
    // These calls read the values and the preset, so they come after both are set. No other window
    // is repainted here; that is left to Apply.
    docolors();
    ApplyLcdPreset();
    // Comes last, so the sample display is given the record's four colours after the preset,
    // whichever preset is selected.
    setLcdColours(LCD1, s);
}

// Only adds names, in an order that ignores case. A caller that refreshes a filled list has to
// clear it first, or the names would appear twice.
void frmDemo::RefreshSchemeList(const QString& folder) {
    const FolderListing files = readFolderListing(folder, {.folders = false});
    // Running out of file descriptors gets its own message, since the list would otherwise just
    // look short; the names that were received are still added below.
    if (isDescriptorShortage(files.error))
        program().MsgBox(notListedOutOfFiles(QStringLiteral("The list of colour schemes")), vbInformation);
    QStringList names;
    for (qsizetype i = 0; i < files.size(); ++i)
        names.append(files.name(i));
    names.sort(Qt::CaseInsensitive);
    // The filter also keeps previous.tmp, which lies in the same folder, out of the list. Dropping
    // the last 4 characters turns "Blue.clr" into "Blue", the form schemePath expects.
    for (const QString& file : names)
        if (file.endsWith(QLatin1String(".clr"), Qt::CaseInsensitive))
            Combo1.AddItem(file.left(file.size() - 4));
}

void frmDemo::dosave(const QString& path) {
    writeSchemePart(path, SchemePart{currentScheme(), Combo1.Text()});
}

void frmDemo::doload(const QString& path) {
    SchemePart part;
    try {
        part = readSchemePart(path);
    } catch (const Error&) {
        return; // a missing or damaged part changes nothing
    }
    setSwatches(part.scheme, true);
    // The name only: setting the text never loads a scheme file.
    Combo1.setText(part.name);
    // If the list refuses the preset, the roles below are still taken over.
    resumeNext([&] { selectPreset(part.scheme.preset); });
    ProgramValues& v = values(program());
    for (int role = 5; role <= 15; ++role)
        v.SchemeColours[std::size_t(role)] = part.scheme.roles[std::size_t(role)];
    // Shows the new roles on this window and puts the selected look on the sample display. The
    // other windows are not repainted from here.
    docolors();
}

// ---- The window's own colours -----------------------------------------------

void frmDemo::docolors() {
    // Colours the left part and the sample display, and leaves the swatches alone. The faces of
    // the LCD swatches are the only store of roles 1 to 4, so giving them the ordinary button
    // colours would lose that part of the scheme.
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };
    Shape4.setBackColor(role(8));
    Shape4.setBorderColor(role(9));
    Shape5.setBorderColor(role(9));
    for (chameleonButton* b :
         {&chameleonButton12, &xpbs1, &xpbs3, &r6, &r7, &xpbs2, &chameleonButton10, &chameleonButton4, &r1}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    Label17.setForeColor(role(10));
    Combo1.setBackColor(role(12));
    Combo1.setForeColor(role(13));
    // The same choice as in ApplyLcdPreset, but without changing which LCD swatches are visible.
    if (customPreset()) {
        setLcdColours(LCD1, currentScheme());
    } else {
        LCD1.setColorpresetpalette(scombobox1.ListIndex());
    }
}

// ---- The scheme list's buttons ------------------------------------------------

void frmDemo::Combo1_Click() {
    const QString path = schemePath(Combo1.Text());
    // A text with no scheme file behind it is passed over in silence; the message below is only
    // for a file that exists but cannot be read.
    if (path.isEmpty() || !FileExists(path)) return;
    try {
        LoadSchemeRecord(path);
    } catch (const Error&) {
        program().MsgBox(kNotLoaded, vbInformation);
    }
}

void frmDemo::chameleonButton12_Click() {
    Program& p = program();
    const QString name = Combo1.Text();
    // Without this check an empty name would go on to schemePath and the overwrite question.
    if (name.isEmpty()) {
        p.MsgBox(QStringLiteral("There is no scheme selected. Please use the 'save as' option"),
                 vbInformation);
        return;
    }
    const QString failed =
        QStringLiteral("There was a problem saving the file. Please use the 'save as' option");
    const QString path = schemePath(name);
    // Tested before the question, so nobody is asked to confirm a write that has no file to go to.
    if (path.isEmpty()) {
        p.MsgBox(failed, vbInformation);
        return;
    }
    // Asked on every save, whether or not the file exists yet.
    if (p.MsgBox(QStringLiteral("This will overwrite the color profile - %1. Continue?").arg(name),
                 vbYesNo) != vbYes)
        return;
    try {
        WriteSchemeRecord(path);
    } catch (const Error&) {
        p.MsgBox(failed, vbInformation);
    }
}

void frmDemo::xpbs1_Click() {
    Program& p = program();
    // Asks again until a save succeeds or the answer is empty. A name that
    // cannot be a file name here, or a write that fails, first says why, in
    // the words the scenario's "Save As" uses.
    for (;;) {
        const QString name = p.InputBox(QStringLiteral("Please type a name to identify this color scheme"));
        if (name.isEmpty()) return;
        if (const QString problem = nameProblem(name, QStringLiteral("color scheme"), QStringLiteral(".clr"));
            !problem.isEmpty()) {
            p.MsgBox(problem, vbInformation);
            continue;
        }
        const QString path = schemePath(name);
        try {
            // Declining to overwrite ends the whole dialogue with "Not saved"; it does not ask for
            // another name as the failures do.
            if (FileExists(path) &&
                p.MsgBox(QStringLiteral("A preset already exists with this name. Overwrite?"), vbYesNo) !=
                    vbYes) {
                p.MsgBox(QStringLiteral("Not saved"), vbInformation);
                return;
            }
            WriteSchemeRecord(path);
        } catch (const Error& error) {
            p.MsgBox(QStringLiteral("The color scheme \"%1\" could not be saved.\n\n%2")
                         .arg(name, error.message()),
                     vbExclamation);
            continue;
        }
        // The list is emptied because RefreshSchemeList only adds. The name is set after the
        // rebuild, which makes the new scheme the current one without loading it again.
        Combo1.Clear();
        RefreshSchemeList(colorsFolder());
        Combo1.setText(name);
        return;
    }
}

void frmDemo::xpbs3_Click() {
    Program& p = program();
    const QString name = Combo1.Text();
    if (p.MsgBox(QStringLiteral("This will delete the preset - %1. Continue?").arg(name), vbYesNo) != vbYes)
        return;
    const QString path = schemePath(name);
    // The result is not looked at, but the list is rebuilt from the folder below, so a scheme
    // whose file could not be removed appears there again.
    if (!path.isEmpty()) QFile::remove(path);
    Combo1.Clear();
    Combo1.setText(QStringLiteral("No Preset Selected"));
    RefreshSchemeList(colorsFolder());
}

void frmDemo::r6_Click() {
    // From entry 0 this asks for -1. If that leaves no text, the next step selects entry 0, so "<"
    // stops at the start where ">" wraps round.
    resumeNext([&] { Combo1.setListIndex(Combo1.ListIndex() - 1); });
    resumeNext([&] {
        if (Combo1.Text().isEmpty()) Combo1.setListIndex(0);
    });
    docolors();
}

void frmDemo::r7_Click() {
    // With no schemes there is no entry 0 to select, so the steps below must not run.
    if (Combo1.ListCount() == 0) return;
    if (Combo1.Text().isEmpty()) Combo1.setListIndex(0);
    // With three schemes the index runs 0, 1, 2 and back to 0; a start of -1 also leads to 0.
    const int next = Combo1.ListIndex() == Combo1.ListCount() - 1 ? 0 : Combo1.ListIndex() + 1;
    // With one scheme the next is the one chosen: loaded again all the same.
    if (next == Combo1.ListIndex())
        Combo1_Click();
    else
        Combo1.setListIndex(next);
}

void frmDemo::xpbs2_Click() {
    if (program().MsgBox(QStringLiteral("This will restore the default color scheme. Continue?"), vbYesNo) !=
        vbYes)
        return;
    // The default is an ordinary scheme read from Default.clr. Setting the text does not load it,
    // hence the explicit Combo1_Click, and Apply then hands it to the other windows. If there is
    // no such file, Apply sends out the colours as they stand.
    resumeNext([&] { Combo1.setText(QStringLiteral("Default")); });
    resumeNext([&] { Combo1_Click(); });
    resumeNext([&] { chameleonButton4_Click(); });
}

void frmDemo::chameleonButton10_Click() {
    // The current width is the only record of which state the window is in; at any other width the
    // button does nothing. Widths are compared in twips, while resize takes pixels, hence the
    // conversion.
    if (Width() == kCompactWidth) {
        resize(twipsToPixels(kAdvancedWidth), height());
        chameleonButton10.setCaption(QStringLiteral("Advanced <<"));
    } else if (Width() == kAdvancedWidth) {
        resize(twipsToPixels(kCompactWidth), height());
        chameleonButton10.setCaption(QStringLiteral("Advanced >>"));
    }
}

void frmDemo::r1_Click() {
    Hide();
    const QString snapshot = colorsFolder() + QStringLiteral("/previous.tmp");
    // After an Apply the scheme is meant to stay, so only the hiding is done. Without a snapshot
    // there is nothing to go back to.
    if (values(program()).SchemeApplied || !FileExists(snapshot)) return;
    try {
        // Brings back the roles, the swatches and the preset. The text of the scheme list is not
        // in the snapshot and stays as it is.
        LoadSchemeRecord(snapshot);
        Hide();
    } catch (const Error&) {
        // The window stays hidden; the values stay as they are.
    }
}

} // namespace ovalis
