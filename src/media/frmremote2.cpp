/*
 * Runs a small always-on-top remote window that drives the main window, the two players and the
 * visual windows. Sliders write their value into the matching slider elsewhere, and transport,
 * scenario and preset buttons mostly call the click handlers of the window they stand for, so the
 * real work stays there. The constructor's build() places and wires the controls; Form_Load then
 * restores the position, paints the colours and fills the picture lists, and Form_Unload saves.
 * Right of the main strip two panels, slideshow and panoramic, share one place: the mode buttons
 * show one, hide the other and widen the window, and the "<<" buttons narrow it again. Flags
 * shared with other windows live in ProgramValues.
 */
#include "media/frmremote2.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "appearance/FRMOPTIONS.h"
#include "media/Form1.h"
#include "media/Formfolderselect.h"
#include "media/form999.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/maketopmost.h"
#include "media/playerstack.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/records.h"
#include "platform/windowdrag.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

namespace ovalis {

namespace {

// The key the window position is stored under. Form_Load and Form_Unload must use the same one, or
// the position is written where it is never looked for.
const QString kRemoteSettings = QStringLiteral("Settings24");
// Compared whole with the captions of the main window's Label300: a preset counts as assigned when
// its caption differs from this text in any way, so the wording must match exactly.
const QString kUnassigned = QStringLiteral("Currently Unassigned");
// Said once at load when the default slideshow is gone; the text is kept word for word, two blanks included.
const QString kNoDefaultSlideshow = QStringLiteral(
    "The default slideshow could not be located. The most likely reason for this is the "
    "'visual\\slideshow\\default' folder has been deleted or renamed. To correct this error, ensure the "
    "folder named 'default' exists in the 'visual\\slideshow' folder.  This problem will not affect the "
    "running of the program, however the slideshow will be blank until an alternative slideshow is chosen.");

// In twips, like all the layout numbers here. The panels start at 240 and are 6375 high, so they
// end at 6615 and leave the same 240 margin below. Only the width changes after construction.
constexpr int kWindowHeight = 6855;
constexpr int kRowHeight = 330;

// The players' transport glyphs, so a button on the remote looks like the one it presses.
const QString kPrevious = QStringLiteral(u"\u25C0\u25C0");
const QString kStop = QStringLiteral(u"\u25A0");
const QString kPlay = QStringLiteral(u"\u25B6");
const QString kNext = QStringLiteral(u"\u25B6\u25B6");
const QString kOpen = QStringLiteral(u"\u23CF");

// A symbol where the button's font has it, else one built from plain shapes (the CD player's own choice
// for its media symbols).
QString glyph(const QWidget& button, const char16_t* symbol, const char16_t* fallback) {
    // Only the first code point is looked up, so the symbol must not be empty, while the fallback
    // may be several characters long. The test uses the font the button has at this moment; a font
    // set later does not bring a new choice.
    const QString s = QString::fromUtf16(symbol);
    return QFontMetrics(button.font()).inFontUcs4(s.toUcs4().front()) ? s : QString::fromUtf16(fallback);
}

// Positions are in twips relative to the new parent, so the parent has to be set along with the
// place. Among siblings the later one lies on top, which is why the background shapes are lowered
// explicitly in build().
void placeIn(QWidget& control, QWidget& parent, double left, double top, double width, double height) {
    control.setParent(&parent);
    placeTwips(&control, left, top, width, height);
}

} // namespace

// ---- Module procedures ---------------------------------------------------------------------------------

QString TrimAppPath(Program& program, const QString& path) {
    // The closing slash belongs to the part cut off: ".../visual/slideshow/default" becomes
    // "default", while a path outside this folder, or one written in another case, comes back
    // unchanged.
    const QString root = program.path(QStringLiteral("visual/slideshow")) + u'/';
    QString trimmed = path;
    trimmed.replace(root, QString(), Qt::CaseSensitive);
    // The result is kept for other code as well as returned; Dir1_Change calls this procedure for
    // that effect alone and drops the return value.
    values(program).LastTrimmedPath = trimmed;
    return trimmed;
}

// Lets code outside the class fold the remote's side panel away by the same route as the "<<"
// button.
void CallRemoteButton4(Program& program) {
    forms(program).frmremote2().chameleonButton4_Click();
}

// ---- Building the window -------------------------------------------------------------------------------

frmremote2::frmremote2(Program& program) : Form(program), CommonDialog1(program, this) {
    setCaption(QStringLiteral("Visual Controller"));
    setWindowFlag(Qt::Tool, true);
    // Above every other window from the start; each resize renews it (MakeTopmost changes nothing then).
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(twipsToPixels(kLoadWidth), twipsToPixels(kWindowHeight));
    setForwardKeyDowns(true);
    setKeyPreview(true);
    // A replaceable function rather than a stored size: dock() calls it each time, so a changed
    // resolution is seen. Without a primary screen it answers 1024 by 768, which keeps the docking
    // arithmetic defined.
    screenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize(1024, 768);
    };
    build();
}

// Places and wires every control. Ranges and starting values are set before a control gets its
// onChange, so that building the remote does not push these starting values into the main window,
// the players or the panoramic viewer. Keep that order when adding a slider.
void frmremote2::build() {
    // Main strip.
    placeIn(Picture1, *this, 120, 240, 2655, 6375);
    Picture1.setBorderStyle(0);
    const double inner = 2535; // the strip less its margins

    placeIn(Shape1, Picture1, 0, 1560, 2655, 1860);
    placeIn(Shape2, Picture1, 0, 3450, 2655, 780);
    placeIn(Shape3, Picture1, 0, 4260, 2655, 1200);
    placeIn(Shape5, Picture1, 0, 5490, 2655, 420);
    placeIn(Shape4, Picture1, 0, 5940, 2655, 420);
    // Backgrounds for the groups of controls. They are siblings of the labels and buttons, not
    // their parents, so they have to be lowered or they would cover them.
    for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape4, &Shape5}) {
        s->setBackStyle(1);
        s->lower();
    }

    placeIn(Picture4, Picture1, 60, 60, inner, 1440);
    Picture4.setBorderStyle(1);
    struct Status {
        Label* label;
        const char* caption;
    };
    const Status status[] = {{&Label15, "Scenario:"},   {&Label5, "Alarm Not Set"},
                             {&Label16, "Scheduler: "}, {&Label14, "MP3 Time: 00:00:00"},
                             {&Label4, "No Audio CD "}, {&Label6, "No MP3 currently selected"}};
    // Row i starts at 30 + i * 228: the last one, i = 5, at 1170, and ends at 1398, inside the
    // 1440 high box. A seventh row would not fit without changing the step or the box.
    for (int i = 0; i < 6; ++i) {
        placeIn(*status[i].label, Picture4, 60, 30 + i * 228, inner - 120, 228);
        status[i].label->setCaption(QString::fromLatin1(status[i].caption));
        status[i].label->setBackStyle(0);
    }

    struct Mirror {
        ucSlider* slider;
        Label* label;
        const char* caption;
    };
    // This table is the key to which slider means what, since the control numbers follow neither
    // the order on screen nor the numbering in the main window. The targets are in the Change
    // handlers below.
    const Mirror mirrors[] = {{&ucSlider4, &Label1, "Master"},  {&ucSlider2, &Label2, "Back"},
                              {&ucSlider3, &Label7, "Random"},  {&ucSlider1, &Label10, "Bwaves"},
                              {&ctlscrollbar1, &Label11, "CD"}, {&ctlscrollbar2, &Label17, "MP3"}};
    for (int i = 0; i < 6; ++i) {
        // The six rows run from 1620 to 3105, the last ending at 3360, just inside Shape1, which
        // ends at 3420. Each slider starts at 780 and is 2535 - 720 = 1815 wide, so it ends at
        // 2595, 60 short of the strip's edge.
        const double top = 1620 + i * 297;
        placeIn(*mirrors[i].label, Picture1, 60, top, 720, 255);
        mirrors[i].label->setCaption(QString::fromLatin1(mirrors[i].caption));
        mirrors[i].label->setBackStyle(0);
        placeIn(*mirrors[i].slider, Picture1, 780, top, inner - 720, 255);
    }
    // The sources of the four group sliders never go below 1 (the master only while not muted).
    for (ucSlider* s : {&ucSlider1, &ucSlider2, &ucSlider3, &ucSlider4})
        s->setMin(1);
    // The same upper end as the MP3 player's own volume slider, so that the value can be handed
    // over without scaling.
    ctlscrollbar2.setMax(5000);
    ctlscrollbar2.setValue(2500);
    ucSlider1.onChange = [this] { ucSlider1_Change(); };
    ucSlider2.onChange = [this] { ucSlider2_Change(); };
    ucSlider3.onChange = [this] { ucSlider3_Change(); };
    ucSlider4.onChange = [this] { ucSlider4_Change(); };
    ctlscrollbar1.onChange = [this] { ctlscrollbar1_Change(); };
    ctlscrollbar2.onChange = [this] { ctlscrollbar2_Change(); };

    // Transport rows. The last button of each opens its player; the design has a picture there, ours a
    // window symbol.
    const QString kOpenPlayer = glyph(Command2, u"\u2630", u"...");
    struct Transport {
        chameleonButton* button;
        QString caption;
        Event handler;
    };
    // Lays out one labelled row of buttons, left to right in the order given, sharing the space
    // evenly. With six buttons each gets (2535 + 60 - 540) / 6 = 342.5 twips, of which 30 are the
    // gap to the next. The list must not be empty, as its size is the divisor.
    const auto row = [&](Label& label, const char* caption, double top,
                         std::initializer_list<Transport> buttons) {
        placeIn(label, Picture1, 60, top + 45, 480, 255);
        label.setCaption(QString::fromLatin1(caption));
        label.setBackStyle(0);
        double left = 540;
        const double width = (inner + 60 - left) / double(buttons.size());
        for (const Transport& t : buttons) {
            placeIn(*t.button, Picture1, left, top, width - 30, kRowHeight);
            t.button->setCaption(t.caption);
            t.button->onClick = t.handler;
            left += width;
        }
    };
    // From left to right: play, pause, stop, previous, next, open the player. The button numbers
    // do not follow this order, so go by the glyph and the handler beside it.
    row(Label12, "CD", 3510,
        {{&Command2, kPlay, [this] { Command2_Click(); }},
         {&chameleonButton12, glyph(chameleonButton12, u"\u23F8", u"\u25AE\u25AE"),
          [this] { chameleonButton12_Click(); }},
         {&chameleonButton11, kStop, [this] { chameleonButton11_Click(); }},
         {&chameleonButton7, glyph(chameleonButton7, u"\u23EE", u"\u25AE\u25C0"),
          [this] { chameleonButton7_Click(); }},
         {&chameleonButton9, glyph(chameleonButton9, u"\u23ED", u"\u25B6\u25AE"),
          [this] { chameleonButton9_Click(); }},
         {&chameleonButton13, kOpenPlayer, [this] { chameleonButton13_Click(); }}});
    row(Label13, "MP3", 3870,
        {{&chameleonButton14, kPrevious, [this] { chameleonButton14_Click(); }},
         {&chameleonButton15, kPlay, [this] { chameleonButton15_Click(); }},
         {&chameleonButton16, kNext, [this] { chameleonButton16_Click(); }},
         {&chameleonButton17, kOpen, [this] { chameleonButton17_Click(); }},
         {&chameleonButton18, kStop, [this] { chameleonButton18_Click(); }},
         {&chameleonButton19, kOpenPlayer, [this] { chameleonButton19_Click(); }}});
    chameleonButton13.setToolTip(QStringLiteral("Open the CD player"));
    chameleonButton19.setToolTip(QStringLiteral("Open the MP3 player"));

    // Scenarios.
    struct Push {
        chameleonButton* button;
        const char* caption;
        const char* tip;
        double left, top, width;
        Event handler;
    };
    // Two equal columns with 60 between them: half is 1237.5, the right column starts at 1357.5
    // and ends at 2595, the same right edge as the sliders.
    const double half = (inner - 60) / 2;
    const Push pushes[] = {
        {&chameleonButton22, "Load", "Load a scenario from disk", 60, 4320, half,
         [this] { chameleonButton22_Click(); }},
        {&chameleonButton21, "Random", "Load a random scenario", 120 + half, 4320, half,
         [this] { chameleonButton21_Click(); }},
        {&chameleonButton3, "Slide", "Start the slideshow", 60, 5535, half,
         [this] { chameleonButton3_Click(); }},
        {&chameleonButton5, "Pan", "Start panoramic mode", 120 + half, 5535, half,
         [this] { chameleonButton5_Click(); }},
        {&chameleonButton20, "Hide", "Hide the remote", 1260, 5985, 600,
         [this] { chameleonButton20_Click(); }},
        {&chameleonButton6, "Main", "Show main panel and hide the remote", 1920, 5985, 675,
         [this] { chameleonButton6_Click(); }},
        // The corners are drawn as arrows: the design gives them no words.
        {&chameleonButton25, "\xE2\x86\x96", "Dock to top left", 60, 5985, 270,
         [this] { chameleonButton25_Click(); }},
        {&chameleonButton26, "\xE2\x86\x97", "Dock to top right", 345, 5985, 270,
         [this] { chameleonButton26_Click(); }},
        {&chameleonButton27, "\xE2\x86\x99", "Dock to bottom left", 630, 5985, 270,
         [this] { chameleonButton27_Click(); }},
        {&chameleonButton28, "\xE2\x86\x98", "Dock to bottom right", 915, 5985, 270,
         [this] { chameleonButton28_Click(); }},
    };
    for (const Push& p : pushes) {
        placeIn(*p.button, Picture1, p.left, p.top, p.width, kRowHeight);
        // Read as UTF-8 because the docking arrows are multi-byte characters; read as Latin-1,
        // each would show as three wrong ones. The tips are plain ASCII, so Latin-1 is enough for
        // them.
        p.button->setCaption(QString::fromUtf8(p.caption));
        p.button->setToolTip(QString::fromLatin1(p.tip));
        p.button->onClick = p.handler;
    }
    const double presetWidth = (inner + 60) / 7.0;
    // Two rows of seven. For i = 9 the column is 9 % 7 = 2 and the row 9 / 7 = 1, so the button
    // stands at 60 + 2 * 370.7 = 801 across and 5055 down, and is captioned 10.
    for (int i = 0; i < 14; ++i) {
        chameleonButton& b = chameleonButton31[std::size_t(i)];
        placeIn(b, Picture1, 60 + (i % 7) * presetWidth, 4710 + (i / 7) * 345, presetWidth - 30, 315);
        // Numbered like the main window's presets.
        b.setCaption(QString::number(i + 1));
        // The index is captured by value, so each button keeps its own. It counts from 0, one less
        // than the number on the button.
        b.onClick = [this, i] { chameleonButton31_Click(i); };
    }
    chameleonButton8.setParent(this);
    chameleonButton8.hide();

    // Slideshow panel.
    placeIn(Picture5, *this, 2880, 240, 2760, 6375);
    Picture5.setBorderStyle(0);
    placeIn(Shape6, Picture5, 0, 360, 2760, 780);
    Shape6.setBackStyle(1);
    Shape6.lower();
    placeIn(Label18, Picture5, 60, 60, 2640, 255);
    Label18.setCaption(QStringLiteral(" Default Slideshow"));
    placeIn(chameleonButton2, Picture5, 60, 420, 1260, kRowHeight);
    chameleonButton2.setCaption(QStringLiteral("Dir"));
    chameleonButton2.setToolTip(QStringLiteral("Choose a slideshow"));
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };
    placeIn(Check1, Picture5, 1440, 420, 1260, kRowHeight);
    Check1.setCaption(QStringLiteral("Random "));
    // Makes the button keep its state between clicks, as a switch for random order, where the
    // other buttons here act once per press.
    Check1.setCheckBoxBehaviour(true);
    placeIn(Label8, Picture5, 60, 825, 1290, 255);
    Label8.setCaption(QStringLiteral("Change Every"));
    Label8.setBackStyle(0);
    placeIn(Text1, Picture5, 1380, 780, 480, 315);
    Text1.setText(QStringLiteral("20"));
    Text1.setToolTip(QStringLiteral("Specify how often the image will change"));
    placeIn(VScroll1, Picture5, 1860, 780, 255, 315);
    VScroll1.setMin(1);
    VScroll1.setMax(59);
    VScroll1.setSmallChange(1);
    VScroll1.setLargeChange(10);
    VScroll1.setValue(39); // the box says 20 until the spinner first moves
    VScroll1.onChange = [this] { VScroll1_Change(); };
    placeIn(Label9, Picture5, 2160, 825, 540, 255);
    Label9.setCaption(QStringLiteral("Min"));
    Label9.setBackStyle(0);
    placeIn(File3, Picture5, 60, 1260, 2640, 4560);
    File3.setPattern(QStringLiteral("*.jpg;*.bmp"));
    File3.onClick = [this] { File3_Click(); };
    placeIn(chameleonButton4, Picture5, 60, 5940, 600, kRowHeight);
    chameleonButton4.setCaption(QStringLiteral("<<"));
    chameleonButton4.setToolTip(QStringLiteral("Hide the slideshow options panel"));
    chameleonButton4.onClick = [this] { chameleonButton4_Click(); };
    // The folder list is never seen: it lies beyond the window's edge.
    placeIn(Dir1, *this, 9000, 0, 1200, 1200);
    // The unseen list still matters: its path is the folder File3 shows and the one a clicked
    // picture is loaded from, so a new slideshow folder is set here and not on File3 alone.
    Dir1.onChange = [this] { Dir1_Change(); };

    // Panoramic panel, over the slideshow panel's place.
    placeIn(Picture3, *this, 2880, 240, 2760, 6375);
    // Exactly the rectangle of Picture5, so only one of the two can be seen at a time. The mode
    // buttons show one and hide the other together.
    Picture3.setBorderStyle(0);
    placeIn(Shape7, Picture3, 0, 4980, 2760, 840);
    Shape7.setBackStyle(1);
    Shape7.lower();
    placeIn(Label19, Picture3, 60, 60, 2640, 255);
    Label19.setCaption(QStringLiteral(" Default"));
    placeIn(File2, Picture3, 60, 420, 2640, 4440);
    File2.setPattern(QStringLiteral("*.jpg;*.bmp"));
    File2.onClick = [this] { File2_Click(); };
    placeIn(chameleonButton38, Picture3, 60, 5040, 1260, kRowHeight);
    chameleonButton38.setCaption(QStringLiteral("Reverse"));
    chameleonButton38.onClick = [this] { chameleonButton38_Click(); };
    placeIn(ctlscrollbar4, Picture3, 60, 5460, 2640, 255);
    ctlscrollbar4.setMin(1);
    ctlscrollbar4.setMax(500);
    ctlscrollbar4.setValue(15);
    ctlscrollbar4.setSmallchange(1);
    ctlscrollbar4.setLargechange(1);
    ctlscrollbar4.onChange = [this] { ctlscrollbar4_Change(); };
    placeIn(chameleonbutton1, Picture3, 60, 5940, 600, kRowHeight);
    chameleonbutton1.setCaption(QStringLiteral("<<"));
    chameleonbutton1.setToolTip(QStringLiteral("Hide the panoramic options panel"));
    chameleonbutton1.onClick = [this] { chameleonbutton1_Click(); };
    // Both panels show at load, the slideshow panel on top.
    Picture5.raise();

    placeIn(Picture2, *this, 2880, 240, 2760, 6375);
    Picture2.hide();
    // Shape9 and Shape11 frame the two panels' headings.
    placeIn(Shape9, Picture5, 0, 0, 2760, 375);
    placeIn(Shape11, Picture3, 0, 0, 2760, 375);
    for (Shape* s : {&Shape9, &Shape11}) {
        s->setBackStyle(1);
        s->lower();
    }

    // The strip and the panoramic panel always follow the mouse; the bare background is handed to the
    // desktop's own move (see mousePressEvent).
    m_stripDrag = new WindowDrag(this);
    // Both surfaces cover the window beneath them, so a press there needs a drag of its own; the
    // window's mouse events further down serve the margin around them.
    m_stripDrag->attach(&Picture1);
    m_stripDrag->attach(&Picture3);
    // The option is passed as a function instead of a value, so that a change the user makes in
    // the options window later can take effect without rebuilding the drag.
    m_backgroundDrag =
        new WindowDrag(this, WindowDrag::Follow::WhileOptionThenRelease, [this] { return dragOption(); });
}

bool frmremote2::dragOption() {
    return forms(program()).FRMOPTIONS().Check3.Value() != 0;
}

// An empty name gives the slideshows' own folder, with a closing slash. Form_Load uses that as its
// fallback.
QString frmremote2::slideshowFolder(const QString& name) const {
    return program().path(QStringLiteral("visual/slideshow")) + u'/' + name;
}

// ---- Load and unload -----------------------------------------------------------------------------------

void frmremote2::Form_Load() {
    // Back where the user left it; the first time over the main window, where the user is looking.
    if (!restorePosition(kRemoteSettings)) openCentredOver();
    // Also sets the preset buttons' tips, which come from the main window's labels, so the tips
    // are right before the window is first activated.
    docolors();
    const QString defaultSlideshow = slideshowFolder(QStringLiteral("default"));
    // The slideshow always starts from the default folder: remote.tmp restores nothing.
    resumeNext([&] { File2.setPath(program().path(QStringLiteral("visual/panoramics"))); });
    resumeNext([&] { File3.setPath(defaultSlideshow); });
    // Without the default folder, whether its disk says so at once or later, the user is told, and the lists
    // start at the slideshows' own folder: the slideshow is blank until another is chosen.
    setPathThen(Dir1, defaultSlideshow, [this](bool taken) {
        // This may run after Form_Load has returned, so nothing following the call may count on
        // the folder having been accepted. Where it was, there is nothing left to do: File3 has
        // already been given the same path above.
        if (taken) return;
        // Out of descriptors the folder is not known to be gone: the user is not sent to look for it.
        program().MsgBox(Dir1.outOfFiles()
                             ? becauseOutOfFiles(QStringLiteral("The default slideshow could not be read")) +
                                   QStringLiteral(" It has not been moved or deleted. The slideshow will be "
                                                  "blank until another slideshow is chosen, or the program "
                                                  "is started again.")
                             : kNoDefaultSlideshow,
                         vbInformation, QString(), this);
        // Dir1 comes first and File3 then takes the path Dir1 reports, not the one asked for, so
        // the two lists agree even if Dir1 did not accept the folder.
        resumeNext([&] { Dir1.setPath(slideshowFolder(QString())); });
        resumeNext([&] { File3.setPath(Dir1.Path()); });
    });
}

void frmremote2::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Kept apart from the writing of remote.tmp below: a position that cannot be stored is
    // reported and the record is still written. Cancel is left alone, so nothing here holds up the
    // unloading.
    reportAndGoOn(program(), [&] { storePosition(kRemoteSettings); });
    const QString path = program().path(QStringLiteral("remote.tmp"));
    try {
        RecordWriter w;
        // One record of three texts in fixed order: the picture list's folder, the folder list's
        // folder, and the interval as typed. Anything that reads the file depends on this order.
        w.text(File3.Path()).text(Dir1.Path()).text(Text1.Text()).endRecord();
        w.save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
}

void frmremote2::Form_Activate() {
    // Override cursors form a stack and each restore takes off only one, so this goes on until
    // none is left. A busy cursor set several times over would otherwise stay on the remote.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    frmmain& main = forms(program()).frmmain();
    const std::int64_t active = values(program()).schemeColour(11);
    // Presets may have been assigned in the main window while the remote was in the background, so
    // tips and the colour of assigned buttons are brought up to date at each activation. The rest
    // of the colouring is left to docolors().
    for (std::size_t i = 0; i < chameleonButton31.size(); ++i) {
        const QString caption = main.Label300[i].Caption();
        chameleonButton31[i].setToolTip(caption);
        if (caption != kUnassigned) chameleonButton31[i].setBackColor(active);
    }
}

// ---- Mirrors -------------------------------------------------------------------------------------------

void frmremote2::ucSlider1_Change() {
    // Slider numbers differ between the windows: "Bwaves" is ucSlider1 here and ucSlider5 there,
    // "Random" is 3 here and 1 there, "Master" 4 here and 3 there; only "Back" is 2 in both. Pair
    // them by caption, never by number.
    forms(program()).frmmain().ucSlider5.setValue(ucSlider1.value());
}
void frmremote2::ucSlider2_Change() {
    forms(program()).frmmain().ucSlider2.setValue(ucSlider2.value());
}
void frmremote2::ucSlider3_Change() {
    forms(program()).frmmain().ucSlider1.setValue(ucSlider3.value());
}
void frmremote2::ucSlider4_Change() {
    forms(program()).frmmain().ucSlider3.setValue(ucSlider4.value());
}
void frmremote2::ctlscrollbar1_Change() {
    // The CD volume goes to the CD player's own slider, not through the main window as the four
    // group sliders do.
    forms(program()).frmcd().hscroll1.setValue(ctlscrollbar1.value());
}
void frmremote2::ctlscrollbar2_Change() {
    frmmainmp3& mp3 = forms(program()).frmmainmp3();
    mp3.hscroll1.setValue(ctlscrollbar2.value());
    mp3.Timer3.setEnabled(true);
}

// ---- Players -------------------------------------------------------------------------------------------

void frmremote2::Command2_Click() {
    // The transport handlers call the player's own click handlers, so a press here does what the
    // player's button does and the remote keeps no playing state that could drift from it.
    forms(program()).frmcd().Command2_Click();
}
void frmremote2::chameleonButton12_Click() {
    // Pause on the remote. In the CD player Command4 is pause and Command3 stop, while in the MP3
    // player the same names mean previous and next, so the two groups of calls must not be copied
    // from each other.
    forms(program()).frmcd().Command4_Click();
}
void frmremote2::chameleonButton11_Click() {
    forms(program()).frmcd().Command3_Click();
}
void frmremote2::chameleonButton7_Click() {
    forms(program()).frmcd().Command1_Click();
}
void frmremote2::chameleonButton9_Click() {
    forms(program()).frmcd().PictureButton3_Click();
}

void frmremote2::chameleonButton13_Click() {
    // The CD player is opened through the main window's button handler; the MP3 player, by
    // contrast, is opened and placed right here in chameleonButton19_Click.
    forms(program()).frmmain().XpBs2_Click();
}

void frmremote2::chameleonButton14_Click() {
    forms(program()).frmmainmp3().Command4_Click();
}
void frmremote2::chameleonButton15_Click() {
    forms(program()).frmmainmp3().cmdplay_Click();
}
void frmremote2::chameleonButton16_Click() {
    forms(program()).frmmainmp3().Command3_Click();
}
void frmremote2::chameleonButton17_Click() {
    forms(program()).frmmainmp3().command5_Click();
}
void frmremote2::chameleonButton18_Click() {
    // The display is reset before the player is told to stop, so anything the player's stop
    // handler writes into this label comes later and stands.
    Label14.setCaption(QStringLiteral(" MP3 Time:00:00:00"));
    forms(program()).frmmainmp3().Command7_Click();
}

void frmremote2::chameleonButton19_Click() {
    // The order counts. The player is shown first because the playlist's place is worked out from
    // it: with the player at top 1000 and 3000 high, the list goes to 4000 at the same left edge.
    // Only when both are in place is the pair kept on the screen, and then both are raised above
    // other windows.
    Forms f(program());
    frmmainmp3& mp3 = f.frmmainmp3();
    mp3.Show();
    mp3.Check1.setValue(true); // only marks the switch; the playlist is shown here
    frmList& list = f.frmList();
    // Under the player, wherever the player opened.
    list.Move(mp3.Left(), mp3.Top() + mp3.Height());
    list.Show();
    keepPlayersOnScreen(program());
    MakeTopmost(mp3);
    MakeTopmost(list);
}

// ---- Scenarios -----------------------------------------------------------------------------------------

void frmremote2::chameleonButton22_Click() {
    const QString scenarios = program().path(QStringLiteral("config/scenarios"));
    CommonDialog1.Filter = QStringLiteral("Scenario Files (*.snl)|*.snl");
    CommonDialog1.InitDir = scenarios;
    // Cleared first so that an empty name after the dialog can only mean that nothing was chosen;
    // otherwise the file of an earlier call would be loaded again on cancel.
    CommonDialog1.FileName.clear();
    CommonDialog1.ShowOpen();
    if (CommonDialog1.FileName.isEmpty()) return;
    QString name = CommonDialog1.FileName;
    // Turns the full path into the bare name doload() is given: ".../config/scenarios/Rain.snl"
    // becomes "Rain". A file in a folder below keeps that part, as in "sub/Rain".
    name.replace(scenarios + u'/', QString(), Qt::CaseSensitive);
    name.replace(QStringLiteral(".snl"), QString(), Qt::CaseSensitive);
    // A file from elsewhere keeps its folder, and the main window finds no such scenario.
    forms(program()).frmmain().doload(name);
}

void frmremote2::chameleonButton21_Click() {
    forms(program()).frmmain().chameleonButton9_Click();
}

void frmremote2::chameleonButton31_Click(int Index) {
    // Index runs from 0 to 13, as captured in build(); the number on the button is one higher.
    forms(program()).frmmain().cmdpreset_Click(Index);
}

// ---- Hide and back -------------------------------------------------------------------------------------

void frmremote2::chameleonButton20_Click() {
    // The flag is kept separately from the window's real visibility, so the two have to be changed
    // together wherever the remote is hidden.
    values(program()).RemoteShowing = 0;
    Hide();
}

void frmremote2::chameleonButton6_Click() {
    // A reference to the shared values, not a copy: PanoramicActive is read at the end as it
    // stands after the main window has been shown.
    ProgramValues& v = values(program());
    v.RemoteShowing = 0;
    v.PanoramicShowing = 0;
    Hide();
    forms(program()).frmmain().Show();
    // The slideshow stays up behind the main window; the panoramic viewer goes.
    if (v.PanoramicActive) program().registry().unload(QStringLiteral("form999"));
}

// ---- Visual mode ---------------------------------------------------------------------------------------

void frmremote2::chameleonButton3_Click() {
    // Switches panel and viewer in any case, but with SlideshowShowing at 2 it stops there: Form1
    // is not brought to the front and the main window's handler is not run a second time.
    Picture5.show();
    Picture3.hide();
    ExpandRemote();
    Forms f(program());
    f.form999().Hide();
    if (values(program()).SlideshowShowing == 2) return;
    f.Form1().showOverTheScreen(Form1::Layer::Front);
    f.frmmain().XpBs15_Click();
}

void frmremote2::chameleonButton5_Click() {
    Forms f(program());
    // The counterpart of chameleonButton3_Click: the slideshow window makes way for the panoramic
    // viewer, and the panels change over with them. Both handlers must set both panels, since
    // either may have been left showing.
    f.Form1().Hide();
    ExpandRemote();
    f.form999().Show();
    Picture5.hide();
    Picture3.show();
}

void frmremote2::chameleonButton38_Click() {
    forms(program()).form999().chameleonButton1_Click();
}

void frmremote2::ctlscrollbar4_Change() {
    // Taken before the viewer is touched: its load hands its own speed to this slider.
    const int speed = ctlscrollbar4.value();
    form999& viewer = forms(program()).form999();
    // With the slider at 500 the viewer keeps 490, and the line below moves the slider back to
    // 490. Should that run this handler again, the second pass carries 490 both ways and the value
    // settles.
    viewer.hscroll1.setValue(speed);
    // The viewer keeps 490 at most; the remote shows what it kept.
    ctlscrollbar4.setValue(viewer.hscroll1.value());
}

void frmremote2::chameleonButton4_Click() {
    CollapseRemote();
}

void frmremote2::chameleonbutton1_Click() {
    CollapseRemote();
}

// Only the window's width changes. The panels stay shown as they were and lie to the right of the
// strip, from 2880 on, so the width alone decides whether they are in view.
void frmremote2::ExpandRemote() {
    setWidth(kWideWidth);
}

void frmremote2::CollapseRemote() {
    setWidth(kNarrowWidth);
}

void frmremote2::setWidth(int twips) {
    // The two arguments come from different units: the width is given in twips and converted,
    // while height() is already in pixels and must not be.
    resize(twipsToPixels(twips), height());
}

void frmremote2::resizeEvent(QResizeEvent* event) {
    // The base class handles the new size first; only then is the window put on top again.
    Form::resizeEvent(event);
    MakeTopmost(*this);
}

void frmremote2::dock(bool right, bool bottom) {
    // The whole screen, taskbar included; the window as the desktop frames it.
    const QSize screen = screenSize();
    // The frame, title bar and borders included, not just the client area; with the inner size the
    // border would hang over the right or bottom edge. At 15 twips to a pixel, a 1920 wide screen
    // and a 200 wide frame give left = 28800 - 3000 = 25800. Left and top docking is simply 0.
    const QRect frame = frameGeometry();
    const int left = right ? pixelsToTwips(screen.width()) - pixelsToTwips(frame.width()) : 0;
    const int top = bottom ? pixelsToTwips(screen.height()) - pixelsToTwips(frame.height()) : 0;
    Move(left, top);
}

void frmremote2::chameleonButton25_Click() {
    dock(false, false);
}
void frmremote2::chameleonButton26_Click() {
    dock(true, false);
}
void frmremote2::chameleonButton27_Click() {
    dock(false, true);
}
void frmremote2::chameleonButton28_Click() {
    dock(true, true);
}

// ---- Slideshow panel -----------------------------------------------------------------------------------

void frmremote2::chameleonButton2_Click() {
    forms(program()).Formfolderselect().Show();
}

void frmremote2::VScroll1_Change() {
    // The scroll bar counts downwards, the minutes upwards: moving up lowers its value and so
    // lengthens the interval. Value 1 gives 59 and value 59 gives 1, so the result stays within 1
    // to 59. A number typed into the box is replaced at the next move.
    Text1.setText(QString::number(60 - VScroll1.Value()));
}

void frmremote2::Dir1_Change() {
    // Keeps the picture list on the folder list's path, which File3_Click relies on, and then
    // records the shortened folder name in LastTrimmedPath.
    File3.setPath(Dir1.Path());
    TrimAppPath(program(), Dir1.Path());
}

void frmremote2::File3_Click() {
    // The picture is read off the window's thread; one that cannot be read is said whenever its disk answers,
    // while the remote is up.
    forms(program()).Form1().loadPicture(
        joinedPath(Dir1.Path(), File3.FileName()), [self = QPointer<frmremote2>(this)](bool shown) {
            // The answer may come after the window has gone. The pointer turns null when the
            // object is destroyed, so it is tested before it is used; stillLoaded covers a remote
            // that was unloaded while its object still exists.
            if (shown || !self || !stillLoaded(*self)) return;
            self->program().MsgBox(QStringLiteral("There was a problem opening the image file."),
                                   vbInformation, QString(), self);
        });
}

// ---- Panoramic panel -----------------------------------------------------------------------------------

void frmremote2::File2_Click() {
    // LoadThePicture takes no argument, so the chosen name has to be in place, here and in the
    // main window's label, before it is called.
    File2Selected = File2.FileName();
    Forms f(program());
    f.frmmain().Label24.setCaption(File2Selected);
    f.form999().LoadThePicture();
}

// ---- Colours -------------------------------------------------------------------------------------------

void frmremote2::docolors() {
    // Reads the scheme afresh on each call, so it can be run again after a change of colours. The
    // role numbers are indexes into the scheme, and controls of one kind share them, so a new
    // control must be added to the right list below to be painted.
    const ProgramValues& v = values(program());
    const auto role = [&v](int n) { return v.schemeColour(n); };
    frmmain& main = forms(program()).frmmain();
    for (std::size_t i = 0; i < chameleonButton31.size(); ++i) {
        chameleonButton& b = chameleonButton31[i];
        const QString caption = main.Label300[i].Caption();
        b.setToolTip(caption);
        b.setForeColor(role(6));
        // An assigned preset gets role 11 both at rest and under the mouse, so it does not change
        // on hover; a free one behaves like the ordinary buttons with roles 5 and 7.
        const bool assigned = caption != kUnassigned;
        b.setBackColor(assigned ? role(11) : role(5));
        b.setBackOver(assigned ? role(11) : role(7));
    }
    // The preset buttons are left out on purpose of this list: its colours would wipe out the
    // marking of assigned presets made just above.
    for (chameleonButton* b : {&Check1,
                               &Command2,
                               &chameleonbutton1,
                               &chameleonButton2,
                               &chameleonButton3,
                               &chameleonButton4,
                               &chameleonButton5,
                               &chameleonButton6,
                               &chameleonButton7,
                               &chameleonButton9,
                               &chameleonButton11,
                               &chameleonButton12,
                               &chameleonButton13,
                               &chameleonButton14,
                               &chameleonButton15,
                               &chameleonButton16,
                               &chameleonButton17,
                               &chameleonButton18,
                               &chameleonButton19,
                               &chameleonButton20,
                               &chameleonButton21,
                               &chameleonButton22,
                               &chameleonButton25,
                               &chameleonButton26,
                               &chameleonButton27,
                               &chameleonButton28,
                               &chameleonButton38}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    for (FileListBox* list : {&File2, &File3}) {
        list->setBackColor(role(12));
        list->setForeColor(role(13));
    }
    Text1.setBackColor(role(12));
    Text1.setForeColor(role(13));
    Picture4.setBackColor(role(12));
    for (Label* l : {&Label4, &Label5, &Label6, &Label14, &Label15, &Label16})
        l->setForeColor(role(13));
    Label19.setBackColor(role(12));
    Label19.setForeColor(role(13));
    Label18.setBackColor(role(12));
    Label18.setForeColor(role(10));
    for (Label* l :
         {&Label1, &Label2, &Label7, &Label8, &Label9, &Label10, &Label11, &Label12, &Label13, &Label17})
        l->setForeColor(role(10));
    for (ucSlider* s :
         {&ucSlider1, &ucSlider2, &ucSlider3, &ucSlider4, &ctlscrollbar1, &ctlscrollbar2, &ctlscrollbar4}) {
        s->setBackcolor(role(8));
        s->setHighlightcolor(role(14));
        s->setHighlightcolorend(role(15));
    }
    for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape4, &Shape5, &Shape6, &Shape7, &Shape9, &Shape11})
        s->setBorderColor(role(9));
    for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape4, &Shape6, &Shape7, &Shape9, &Shape11})
        s->setBackColor(role(8));
}

// ---- Dragging ------------------------------------------------------------------------------------------

void frmremote2::mousePressEvent(QMouseEvent* event) {
    // The bare background: the desktop moves the window, as by its title bar; where it cannot, the
    // window follows the mouse itself.
    if (startSystemMove(this)) return;
    // Screen coordinates, because the window itself moves during the drag and positions relative
    // to it would shift along. Only the left button starts the window's own drag.
    if (event->button() == Qt::LeftButton) m_backgroundDrag->press(event->globalPosition().toPoint());
}

void frmremote2::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Qt::ArrowCursor);
    // Moves count only after a press has begun a drag, so merely passing over the margin does not
    // shift the window.
    if (m_backgroundDrag->dragging()) m_backgroundDrag->move(event->globalPosition().toPoint());
}

void frmremote2::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button during a drag does not end it; only the left one, which started
    // it, does.
    if (m_backgroundDrag->dragging() && event->button() == Qt::LeftButton)
        m_backgroundDrag->release(event->globalPosition().toPoint());
}

} // namespace ovalis
