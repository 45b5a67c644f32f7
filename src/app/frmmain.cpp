/*
 * Builds the main window, restores the state of the last run and keeps the other windows in step
 * with it. The constructor lays out and wires the controls; Form_Load then starts the sound, reads
 * main.tmp and main2.tmp over the built-in defaults, and colours and loads the other windows. Page
 * buttons go through showPage, which puts a page where this window stands and hides the rest. Each
 * volume slider copies its value to its counterparts on the pages and the remote, and the mute
 * works through the master slider by lowering its floor to 0. Mouse events, from the window or
 * from Picture1, drag the window by screen position.
 */
#include "app/frmmain.h"

#include "app/dialogface.h"

#include "app/STARTUP.h"
#include "app/forms.h"
#include "app/programvalues.h"
#include "app/soundpage.h"
#include "app/statefiles.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/Frmhotkeys.h"
#include "appearance/frmDemo.h"
#include "controls/odmenus.h"
#include "effects/frmeffects.h"
#include "media/Formfolderselect.h"
#include "media/folderselect.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <QDir>
#include <QMouseEvent>

#include <optional>

namespace ovalis {

namespace {

// The parent is set before the geometry because Qt's setParent moves a widget to 0, 0 of its new
// parent; the other order would lose the position.
void place(QWidget& control, QWidget& parent, int left, int top, int width, int height) {
    control.setParent(&parent);
    placeTwips(&control, left, top, width, height);
}

} // namespace

// The size is set before centreOnScreen, which needs it to find the middle. No saved state is read
// here; that waits for Form_Load.
frmmain::frmmain(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sonmira Ovalis 6"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    setForwardKeyDowns(true);
    // The first key a window forwards loads the hotkey window.
    installHotkeyDispatcher(program);
    buildControls();
    centreOnScreen(*this);
}

frmmain::~frmmain() {
    // Cut by hand, before the members are destroyed: QObject's own destructor drops its
    // connections only after they are gone.
    disconnect(m_notesFocus);
}

void frmmain::buildControls() {
    Picture1.setParent(this);
    placeTwips(&Picture1, 120, 80, 10770, 8175);
    Picture1.setAutoFillBackground(true);
    // Picture1 receives the mouse events over its own area, so eventFilter passes them to the
    // Picture1 handlers. Mouse tracking is needed on both widgets because Qt otherwise reports
    // moves only while a button is held, and the move handlers also reset the cursor.
    Picture1.installEventFilter(this);
    Picture1.setMouseTracking(true);
    setMouseTracking(true);
    // The window packs many captions into little room, as its design does.
    QFont small = Picture1.font();
    small.setPointSizeF(8);
    Picture1.setFont(small);

    struct Button {
        chameleonButton& button;
        const char* caption;
        const char* tip;
    };
    const auto setUp = [](const Button& b) {
        b.button.setCaption(QString::fromLatin1(b.caption));
        // An empty tip string leaves the button without a tool tip.
        if (*b.tip) b.button.setToolTip(QString::fromLatin1(b.tip));
    };

    // Title, the hand-over to the remote, hide and exit.
    place(Label6, Picture1, 240, 150, 6000, 480);
    Label6.setCaption(QStringLiteral("Sonmira Ovalis 6"));
    Label6.setBackStyle(0);
    // Read after Label6 has its parent, because Qt hands the 8 points of Picture1 down to a child
    // that sets no size of its own; 8 x 1.6 makes 12.8 points.
    QFont titleFont = Label6.font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    Label6.setFont(titleFont);
    place(chameleonButton23, Picture1, 7560, 180, 2220, 330);
    place(chameleonButton8, Picture1, 9870, 180, 330, 330);
    place(xpbs25, Picture1, 10290, 180, 330, 330);
    for (const Button& b : {Button{chameleonButton23, "Switch To Controller", ""},
                            Button{chameleonButton8, "", "Hide"}, Button{xpbs25, "X", "Exit Sonmira Ovalis"}})
        setUp(b);
    // Set apart from setUp, whose fromLatin1 cannot carry a character outside Latin-1.
    chameleonButton8.setCaption(QStringLiteral("\u25BC")); // a downward triangle

    // Page switches.
    const Button nav[] = {{xpbs6, "Background 1", ""},
                          {chameleonButton19, "Background 2", ""},
                          {xpbs200, "Custom Background", ""},
                          {xpbs37, "Random Sounds", ""},
                          {chameleonButton11, "Custom Random", ""},
                          {xpbs22, "Brainwaves", ""}};
    // Six buttons of 1650 twips stand 1728 apart, so the last starts at 240 + 5 x 1728 = 8880 and
    // ends at 10530. The sliders, the scenario list and the command rows end on that same right
    // edge; change one width and the others need the same care.
    int left = 240;
    for (const Button& b : nav) {
        place(b.button, Picture1, left, 720, 1650, 375);
        setUp(b);
        left += 1728;
    }

    // Status displays, each beside the captions of its two lines.
    place(Picture8, Picture1, 240, 1260, 6600, 3960);
    struct Display {
        LCD& lcd;
        const char* line3;
        const char* line4;
        int left, top;
    };
    const Display displays[] = {
        {LCD1, "Scenario", "Status", 120, 120},      {LCD2, "Time", "Alarm", 3360, 120},
        {LCD3, "Scheduler", "Interval", 120, 1080},  {LCD4, "Random C", "Random R", 3360, 1080},
        {LCD6, "Equalizer", "Reverb", 120, 2040},    {LCD7, "Last Played", "Bank", 3360, 2040},
        {LCD8, "Slideshow", "Panoramic", 120, 3000},
    };
    for (const Display& d : displays) {
        // The display starts 1020 twips right of its captions, which are 1000 wide. In the left
        // column that is 120 + 1020 = 1140, and with a width of 2100 it ends at 3240, short of the
        // right column at 3360.
        place(d.lcd, Picture8, d.left + 1020, d.top, 2100, 840);
        d.lcd.setLcdrow(4);
        d.lcd.setLcdcol(21);
        // Only rows 3 and 4 are shown, so text meant to be seen must be written to one of these;
        // line3 and line4 are the captions of the same two rows.
        d.lcd.setShownRows(3, 4);
        d.lcd.setBorderstyle(1);
        for (const auto& [text, offset] : {std::pair{d.line3, 90}, std::pair{d.line4, 480}}) {
            auto* caption = new Label(QString::fromLatin1(text), &Picture8);
            placeTwips(caption, d.left, d.top + offset, 1000, 270);
            caption->setBackStyle(0);
            // Picture8 is given as the parent; the list only keeps pointers so that the captions
            // can be reached later.
            m_lcdCaptions.push_back(caption);
        }
    }
    // The visual-mode commands stand beside the visual-mode display.
    const Button visual[] = {{xpbs15, "Slideshow ", "Start the slideshow in the foreground"},
                             {chameleonButton16, "Background", "Start the slideshow in the background"},
                             {xpbs23, "Panoramic", "Start panoramic mode"},
                             {chameleonButton18, ">>", "Change Image"},
                             {chameleonButton17, "Sel", " Select a slideshow"}};
    for (int i = 0; i < 5; ++i) {
        // Three buttons fill the first row and two the second: i = 4 gives row 1 and column 1, so
        // it stands at 3360 + 1060 = 4420 and 3000 + 435 = 3435. The block takes the place an
        // eighth display would have had.
        const int row = i / 3, col = i % 3;
        place(visual[i].button, Picture8, 3360 + col * 1060, 3000 + row * 435, 1000, 375);
        setUp(visual[i]);
    }

    // Volume sliders from top to bottom, each beside its caption.
    struct SliderRow {
        ucSlider& slider;
        Label& caption;
        const char* text;
    };
    const SliderRow sliders[] = {{ucSlider3, Label1, "Master"}, {ucSlider2, Label3, "Backgr"},
                                 {ucSlider1, Label2, "Rand"},   {ucSlider5, Label12, "Bwave"},
                                 {ucSlider4, Label5, "CD"},     {hscroll2, Label4, "MP3"}};
    int top = 1290;
    // Rows are 300 twips apart, so the sixth stands at 1290 + 5 x 300 = 2790 and ends above the
    // scenario list at 3180. One more row would start at 3090 and run into the list.
    for (const SliderRow& row : sliders) {
        place(row.caption, Picture1, 7080, top, 1200, 270);
        row.caption.setCaption(QString::fromLatin1(row.text));
        row.caption.setBackStyle(0);
        place(row.slider, Picture1, 8955, top, 1575, 255);
        top += 300;
    }
    // The desktop's volume under the master slider, 65 x 8 pixels in the design's colours.
    place(MasterVolume1, Picture1, 8955 + 1575 - 975, 1290 - 150, 975, 120);
    MasterVolume::Properties volume;
    volume.BackColor = 0;
    volume.GradientStartColor = RGB(255, 255, 128);
    volume.GradientMidColor = RGB(255, 128, 0);
    volume.SliderIcon = QPixmap(program().path(QStringLiteral("visual/volume slider.png")));
    MasterVolume1.ReadProperties(volume);
    MasterVolume1.setMixer(&program().systemMixer());
    Image1 = QPixmap(program().path(QStringLiteral("visual/menu.png")));

    // Ranges and start values are set before the onChange handlers below are attached. With a
    // handler in place, a change here would reach for the pages and the remote while this window
    // is still being built.
    ucSlider3.setMin(1);
    ucSlider2.setMin(1);
    ucSlider1.setMin(1);
    ucSlider5.setMin(1);
    ucSlider4.setValue(0);
    // The maximum goes first, so that the middle value of 2500 lies within the range when it is
    // set.
    hscroll2.setMax(5000);
    hscroll2.setValue(2500);
    ucSlider1.onChange = [this] { ucSlider1_Change(); };
    ucSlider2.onChange = [this] { ucSlider2_Change(); };
    ucSlider3.onChange = [this] { ucSlider3_Change(); };
    ucSlider4.onChange = [this] { ucSlider4_Change(); };
    ucSlider5.onChange = [this] { ucSlider5_Change(); };
    hscroll2.onChange = [this] { hscroll2_Change(); };

    // Scenario list and its commands.
    place(combobox1, Picture1, 7080, 3180, 3450, 2040);
    const Button scenario[] = {{chameleonButton9, "Random", "Load a random scenario"},
                               {chameleonButton4, "Load", "Load the selected scenario"},
                               {chameleonButton2, "Previous", "Load the previous scenario"},
                               {chameleonButton3, "Save As", "Save the soundscape as a new scenario"},
                               {chameleonButton15, "Save", "Save the current scenario"},
                               {chameleonButton10, "Delete", "Delete the selected scenario"}};
    for (int i = 0; i < 6; ++i) {
        // Two rows of three: i = 4 gives column 1 and row 1, which is 7080 + 1170 = 8250 across
        // and 5280 + 420 = 5700 down.
        place(scenario[i].button, Picture1, 7080 + (i % 3) * 1170, 5280 + (i / 3) * 420, 1110, 375);
        setUp(scenario[i]);
    }
    wireScenarioControls();

    // Scenario information: the notes.
    // Room for three whole lines of notes below the heading.
    place(Picture13, Picture1, 7080, 6090, 3450, 1080);
    place(Label8, Picture13, 0, 0, 3450, 240);
    Label8.setCaption(QStringLiteral("Scenario Information"));
    Label8.setBackStyle(0);
    place(Text7, Picture13, 0, 240, 3450, 840);

    // Presets: two rows of seven buttons, the preset display and the list
    // commands.
    place(Frame1, Picture1, 240, 5340, 6600, 1680);
    place(Frame2, Frame1, 0, 0, 6600, 900);
    for (int i = 0; i < 14; ++i) {
        // Seven buttons to a row: i = 8, captioned 9, gives column 1 and row 1, so 60 + 930 = 990
        // across and 60 + 420 = 480 down. The captions count from 1, while the handlers and
        // Label300 use the index from 0.
        chameleonButton& button = cmdpreset[std::size_t(i)];
        place(button, Frame2, 60 + (i % 7) * 930, 60 + (i / 7) * 420, 870, 375);
        button.setCaption(QString::number(i + 1));
        // The index is captured by value, as the loop variable is gone by the time a button is
        // pressed.
        button.onClick = [this, i] { cmdpreset_Click(i); };
        button.onMouseMove = [this, i](const MouseArgs&) { cmdpreset_MouseMove(i); };
        button.onMouseOut = [this] { cmdpreset_MouseOut(); };
        // The hidden label holds the text of the preset with the same index. "Currently
        // Unassigned" is the marker for an empty one: Form_Load and Label300_Change compare with
        // these exact words, so a new wording has to change in all three places.
        CarrierLabel& caption = Label300[std::size_t(i)];
        caption.setParent(&Frame2);
        caption.hide();
        caption.setText(QStringLiteral("Currently Unassigned"));
        caption.onChange = [this, i] { Label300_Change(i); };
    }
    place(Picture7, Frame1, 60, 960, 6480, 300);
    place(LCD5, Picture7, 0, 0, 6480, 300);
    LCD5.setLcdrow(3);
    LCD5.setLcdcol(32);
    // Row 3 is the only one shown, and it is the row that Form_Load writes "No preset selected"
    // to.
    LCD5.setShownRows(3, 3);
    const Button presetList[] = {{xpbs24, "Assign", "Assign a saved scenario to a preset button"},
                                 {chameleonButton14, "Save As", "Save the current preset configuration"},
                                 {chameleonButton24, "Load", "Load a preset configuration"},
                                 {chameleonButton7, "Clear", "Clear current presets"}};
    for (int i = 0; i < 4; ++i) {
        place(presetList[i].button, Frame1, 60 + i * 1620, 1290, 1560, 345);
        setUp(presetList[i]);
    }
    chameleonButton13.setParent(&Frame1);
    chameleonButton13.hide();

    // The command rows.
    const Button commands[] = {
        {chameleonButton20, "Master Stop", "Stop all sounds "},
        {xpbs2, "CD", "Open the CD player"},
        {xpbs8, "MP3", "Open the MP3 player"},
        {picturebutton3, "Rec", "Create an audio recording of this soundscape"},
        {chameleonButton22, "Info", "Toggle scenario information"},
        {xpbs28, "Alarm On", "Enable the alarm"},
        {chameleonButton5, "...", "Change alarm settings"},
        {chameleonbutton1, "Options", "Change program options"},
        {chameleonButton12, "Identify", "Identify which sounds are currently playing"},
        {chameleonButton6, "Colors", "Change color scheme options"},
        {xpbs10, "Schedule", "Set scenarios to autochange according to time"},
        {xpbs13, "FX", "Open the effects panel"},
    };
    for (int i = 0; i < 12; ++i) {
        // Six buttons to a row: i = 7 gives column 1 and row 1, so 240 + 1725 = 1965 across and
        // 7200 + 435 = 7635 down.
        place(commands[i].button, Picture1, 240 + (i % 6) * 1725, 7200 + (i / 6) * 435, 1665, 375);
        setUp(commands[i]);
    }
    // Placed exactly over xpbs28, which is entry 5 of the table and so also at 240 + 5 x 1725 =
    // 8865. The two halves of the alarm switch share one spot, and this half starts hidden.
    place(xpbs27, Picture1, 240 + 5 * 1725, 7200, 1665, 375);
    setUp({xpbs27, "Alarm Off", "Disable the alarm"});
    xpbs27.hide();
    chameleonButton22.setCheckBoxBehaviour(true);
    chameleonButton21.setParent(&Picture1);
    chameleonButton21.hide();

    xpbs6.onClick = [this] { xpbs6_Click(); };
    chameleonButton19.onClick = [this] { chameleonButton19_Click(); };
    xpbs200.onClick = [this] { xpbs200_Click(); };
    xpbs37.onClick = [this] { xpbs37_Click(); };
    chameleonButton11.onClick = [this] { chameleonButton11_Click(); };
    xpbs22.onClick = [this] { xpbs22_Click(); };
    chameleonButton23.onClick = [this] { chameleonButton23_Click(); };
    chameleonButton8.onClick = [this] { chameleonButton8_Click(); };
    xpbs27.onClick = [this] { xpbs27_Click(); };
    xpbs28.onClick = [this] { xpbs28_Click(); };
    xpbs25.onClick = [this] { xpbs25_Click(); };
    // The tool windows, shown modeless.
    const auto opens = [this](chameleonButton& button, Form& (*window)(Forms&)) {
        // The function pointer is captured by value because opens has returned long before a
        // click. The window is looked up at the click, so wiring a button loads nothing; the
        // lambdas below capture nothing, which is what lets them convert to a plain function
        // pointer.
        button.onClick = [this, window] {
            Forms f(program());
            window(f).Show();
        };
    };
    opens(chameleonbutton1, [](Forms& f) -> Form& { return f.FRMOPTIONS(); });
    opens(chameleonButton12, [](Forms& f) -> Form& { return f.Frmsoundindent(); });
    opens(chameleonButton17, [](Forms& f) -> Form& { return f.Formfolderselect(); });
    opens(chameleonButton5, [](Forms& f) -> Form& { return f.Alarm(); });
    opens(chameleonButton6, [](Forms& f) -> Form& { return f.frmDemo(); });
    opens(xpbs10, [](Forms& f) -> Form& { return f.Timers(); });
    opens(xpbs13, [](Forms& f) -> Form& { return f.frmeffects(); });

    // Hidden carriers and routines.
    for (QWidget* hidden : std::initializer_list<QWidget*>{&Label23, &Label24, &Text4, &Text5, &Text1, &Text3,
                                                           &Command1, &Command3, &Command4}) {
        // These widgets are never laid out. They stay hidden and serve as holders of text or as
        // routines that code can trigger, with their handlers wired like those of visible
        // controls.
        hidden->setParent(&Picture1);
        hidden->hide();
    }
    // The default texts go in before the handlers are attached, so setting them starts no reaction
    // during construction.
    Label23.setText(QStringLiteral("Default"));
    Label24.setText(QStringLiteral("Default.jpg"));
    Label23.onChange = [this] { Label23_Change(); };
    Label24.onChange = [this] { Label24_Change(); };
    Text4.onChange = [this] { Text4_Change(); };
    Text5.onChange = [this] { Text5_Change(); };
    Command1.onClick = [this] { Command1_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    Command4.onClick = [this] { Command4_Click(); };

    // Timers.
    Timer1001.setInterval(5000);
    Timer1001.onTimer = [this] { Timer1001_Timer(); };
    Timer2.setInterval(1000);
    Timer2.onTimer = [this] { Timer2_Timer(); };
    // Stays off until Form_Load finds no main.tmp, which marks a first start.
    Timer4.setEnabled(false);
    Timer4.setInterval(2000);
    Timer4.onTimer = [this] { Timer4_Timer(); };
    Timerflash.setEnabled(false);
    Timerflash.setInterval(600);
    timerautorandomlcdupdate.setEnabled(false);
    timerautorandomlcdupdate.setInterval(3000);
    timerautorandomlcdupdate.onTimer = [this] { timerautorandomlcdupdate_Timer(); };
    Timercustomlcdupdate.setEnabled(false);
    Timercustomlcdupdate.setInterval(3000);
    Timercustomlcdupdate.onTimer = [this] { Timercustomlcdupdate_Timer(); };

    buildTrayMenu();
    wireCommands();
}

// ---- Start-up ------------------------------------------------------------

void frmmain::Form_Load() {
    // The numbered steps depend on their order: defaults come first, then the saved files replace
    // what they contain, and only then are the colours and slider positions passed on to the other
    // windows. Moving a default below its file would wipe out the user's setting.
    Program& p = program();
    // Every other window leads back here; one the desktop closes while nothing else shows comes back here
    // by itself.
    p.registry().setHomeWindow(formName());
    ProgramValues& v = values(p);
    Forms f(p);
    SoundLibrary& sound = p.sound();
    const QString mainTmp = p.path(QStringLiteral("main.tmp"));
    const QString main2Tmp = p.path(QStringLiteral("main2.tmp"));

    // 1. The sound library on the driver chosen at the last exit, and the
    // output it stood for by name when that is kept.
    sound.SetBufferSize(100);
    if (FileExists(mainTmp)) {
        // The field is optional; without it the driver index keeps the value it already had.
        if (const auto driver = MainStateFile::read(mainTmp).SoundDriverIndex) v.SoundDriverIndex = *driver;
    }
    resumeNext([&] { v.SoundOutputName = readOutputName(p.settings(), p.exeName(), v.SoundDriverIndex); });
    // Buffer size and driver both come before Init, because FSOUND takes these settings only while
    // it is not yet initialised.
    sound.SetDriver(v.SoundDriverIndex, v.SoundOutputName.toStdString());
    sound.Init(44100, 32, FSOUND_INIT_ENABLESYSTEMCHANNELFX);

    // 3. The default colour scheme.
    const std::pair<int, const char*> defaults[] = {
        {7, "16777215"}, {13, "0"},      {5, "16777215"},  {8, "16744576"}, {14, "16761024"}, {15, "4194304"},
        {11, "33023"},   {6, "5592405"}, {12, "16777215"}, {10, "0"},       {9, "333333"}};
    // All eleven roles get a colour here, before main2.tmp is read. That file has only ten colour
    // fields, any of which may be absent, so at least one role always keeps the value from this
    // table.
    for (const auto& [role, text] : defaults)
        v.SchemeColours[std::size_t(role)] = QString::fromLatin1(text);

    // 4. The scheduler and the visual mode start as they are designed.
    LCD3.write(QStringLiteral("Disabled"), 3);
    LCD8.write(QStringLiteral("Default"), 3);
    LCD8.write(QStringLiteral("Default"), 4);

    // 5 to 7. The menus' picture.
    ODMenus& menus = program().shared<ODMenus>();
    menus.MenuPictureOn = true;
    menus.MenuPicture = Image1;
    menus.InitODMenus(this, true, false);

    // 8, 9. The alarm starts off.
    resumeNext([&] { xpbs27_Click(); });
    v.AlarmArmed = 0;

    // 10, 11.
    v.MainFolderPath = p.folder();
    // Other paths are made by appending to this one, so it must end in a slash: /opt/app becomes
    // /opt/app/, and the scenarios folder /opt/app/config/scenarios.
    if (!v.MainFolderPath.endsWith(u'/')) v.MainFolderPath += u'/';
    // The scenarios folder is asked off the window's thread, its clean-up
    // first: kept on a share, or a link into one, it holds no start while the
    // share does not answer. The list and the tray's scenario menu (15) fill
    // from its one listing when it comes: within the call from a disk that
    // answers.
    finishInterruptedSaves([this, folder = v.MainFolderPath + QStringLiteral("config/scenarios")] {
        // This may run after Form_Load has returned, so it captures the window and its own copy of
        // the folder path but none of the locals. The listing is passed on to the tray menu, which
        // saves a second look at the disk.
        fillscenariolist(folder,
                         [this](const QStringList& names) { resumeNext([&] { buildscenariomenu(names); }); });
    });

    // 12. main.tmp: the alarm and the two thresholds; its absence is a first start.
    const bool firstStart = !FileExists(mainTmp);
    if (!firstStart) {
        // Each field is applied only when the file holds it, so a shorter file leaves the other
        // values as they were.
        const MainStateFile state = MainStateFile::read(mainTmp);
        if (state.AlarmEnabled) v.AlarmEnabled = *state.AlarmEnabled;
        if (state.Form3Threshold) resumeNext([&] { f.Form3().ucSlider1.setValue(*state.Form3Threshold); });
        if (state.Form33Threshold) resumeNext([&] { f.Form33().ucSlider1.setValue(*state.Form33Threshold); });
    } else {
        Timer4.setEnabled(true);
    }

    // 13. main2.tmp: sliders, presets, colours, auto-randomize.
    if (FileExists(main2Tmp)) {
        const Main2StateFile state = Main2StateFile::read(main2Tmp);
        if (state.customAuto)
            resumeNext([&] { f.frmcustom().chameleonButton60.setValue(*state.customAuto); });
        if (state.randomAuto)
            for (int bank = 1; bank <= 4; ++bank)
                resumeNext([&] { f.randomBank(bank).chameleonButton31.setValue(*state.randomAuto); });
        // The fields are numbered 18 to 27 and the array starts at 0, so field 27 is element 9.
        // kSchemeRoles translates that element to the colour role it sets.
        const int order[] = {27, 26, 24, 25, 18, 19, 22, 20, 21, 23};
        for (int field : order) {
            const std::size_t i = std::size_t(field - 18);
            if (state.schemeColours[i])
                v.SchemeColours[std::size_t(Main2StateFile::kSchemeRoles[i])] = *state.schemeColours[i];
        }
        // Setting a slider that has its handler attached also runs its change handler, so a
        // restored value reaches the copies on the other windows as well.
        if (state.ucSlider2) ucSlider2.setValue(*state.ucSlider2);
        if (state.ucSlider1) ucSlider1.setValue(*state.ucSlider1);
        if (state.hscroll2) hscroll2.setValue(*state.hscroll2);
        if (state.ucSlider4) ucSlider4.setValue(*state.ucSlider4);
        for (std::size_t i = 0; i < state.presets.size(); ++i)
            if (state.presets[i]) Label300[i].setCaption(*state.presets[i]);
        if (state.remoteFolder) PreviousRemoteFolder = *state.remoteFolder;
        if (state.remoteVideo) PreviousRemoteVideo = *state.remoteVideo;
        resumeNext([&] {
            frmcustom& custom = f.frmcustom();
            // Needs two values restored above: the button state, read from this file, and the
            // threshold of Form33 from main.tmp, whose window supplies the interval. Run earlier,
            // the timer would start from the design values.
            if (custom.chameleonButton60.Value()) {
                custom.timerautorandom.setEnabled(true);
                custom.timerautorandom.setInterval(f.Form33().interval());
            }
            for (int bank = 1; bank <= 4; ++bank)
                f.randomBank(bank).resumeAutoRandomize();
        });
    } else {
        // A first start: the presets carry the installation's own list, so
        // that the preset buttons the first-run tips point to play something.
        takeShippedPresets();
    }

    // 14. Assigned presets in the active colour.
    for (std::size_t i = 0; i < cmdpreset.size(); ++i)
        if (Label300[i].Caption() != QLatin1String("Currently Unassigned"))
            cmdpreset[i].setBackColor(v.schemeColour(11));

    // 15 to 19.
    LCD1.write(QStringLiteral("Not Specified"), 3);
    resumeNext([&] { Command1_Click(); });
    resumeNext([&] { f.folderselect().Dir1_Change(); });
    resumeNext([&] { f.frmremote2().Label15.setCaption(QStringLiteral("Scn: Not Specified")); });

    // 20. The colour scheme through the colour-scheme window, which loads,
    // hidden, every window that takes it.
    resumeNext([&] { f.frmDemo().chameleonButton4_Click(); });

    // 21, 22.
    resumeNext([&] { checklcd(); });
    // Asked first, because calling STARTUP() on a splash that is not loaded would load it just to
    // hide it.
    if (f.isLoaded(QStringLiteral("STARTUP"))) f.STARTUP().Hide();

    // 23 to 25. The sliders to their copies.
    resumeNext([&] { ucSlider2_Scroll(); });
    resumeNext([&] { ucSlider3_Scroll(); });
    resumeNext([&] { ucSlider4_Scroll(); });
    resumeNext([&] { ucSlider5_Scroll(); });
    if (firstStart) Timer4.setEnabled(true);
    resumeNext([&] { HScroll2_Scroll(); });

    // 26, 27.
    resumeNext([&] {
        AddTrayIcon();
        SetTrayTip(QStringLiteral("Sonmira Ovalis"));
    });
    LCD5.write(QStringLiteral("No preset selected"), 3);

    // 28, 29.
    resumeNext([&] { f.Timers(); });
    // Asking for the window is enough to load it; it is not shown here.
    resumeNext([&] { f.frmeffects(); });
    // Step 8 switched the alarm off, so a saved alarm is switched on again here, at the end, once
    // the windows above are loaded. Only the exact text "True" counts.
    if (v.AlarmEnabled == QLatin1String("True")) resumeNext([&] { xpbs28_Click(); });
}

// A report for a hidden or minimised window returns before anything is touched, so MainPageShowing
// keeps its value as well.
void frmmain::Form_Activate() {
    // The desktop may report the activation of a press on ▼ or "Switch To
    // Controller" only once the press has put the window away; that report
    // must not bring it back.
    if (!isVisible() || isMinimized()) return;
    values(program()).MainPageShowing = 2;
    unsetCursor();
    setWindowState(Qt::WindowNoState);
    show();
}

// Does nothing with the key itself; the constructor installs the dispatcher that deals with
// forwarded keys.
void frmmain::Form_KeyDown(int& KeyCode, int& Shift) {
    (void)KeyCode;
    (void)Shift;
}

// ---- Pages ---------------------------------------------------------------

std::vector<SoundPage*> frmmain::pages() {
    // Lists all nine sound pages. Each is fetched through Forms, so callers such as setMasterFloor
    // also reach a page that has not been shown yet.
    Forms f(program());
    return {&f.frmback(),   &f.frmback2(),       &f.frmbackbw(),      &f.frmrandommain(), &f.frmbackcustom(),
            &f.frmcustom(), &f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4()};
}

// Moves the page to where this window stands, so that the change looks like a swap in place.
// Windows in hideAfter go only once the page shows, which avoids a moment with nothing on the
// screen. The page must not be in hideAfter, or it would vanish again at once.
void frmmain::showPage(SoundPage& page, const std::vector<Form*>& hideBefore,
                       const std::vector<Form*>& hideAfter) {
    page.Move(Left(), Top());
    for (Form* form : hideBefore)
        form->Hide();
    page.Show();
    for (Form* form : hideAfter)
        form->Hide();
}

// This and the nine other page switches each name nine windows to hide: this one and the eight
// pages that are not being shown. A new page therefore has to be added to every one of these
// lists, and to pages() and chameleonButton23_Click.
void frmmain::xpbs6_Click() {
    Forms f(program());
    showPage(f.frmback(), {},
             {this, &f.frmback2(), &f.frmbackbw(), &f.frmcustom(), &f.frmbackcustom(), &f.frmrandommain(),
              &f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4()});
}

void frmmain::chameleonButton19_Click() {
    Forms f(program());
    showPage(f.frmback2(), {},
             {&f.frmback(), &f.frmbackbw(), &f.frmcustom(), &f.frmbackcustom(), &f.frmrandommain(),
              &f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4(), this});
}

void frmmain::xpbs200_Click() {
    Forms f(program());
    showPage(f.frmbackcustom(), {},
             {&f.frmrandommain(), &f.frmback(), &f.frmbackbw(), &f.frmback2(), &f.frmcustom(),
              &f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4(), this});
}

void frmmain::xpbs37_Click() {
    Forms f(program());
    showPage(f.frmrandommain(), {},
             {&f.frmback(), &f.frmbackbw(), &f.frmback2(), &f.frmcustom(), &f.frmbackcustom(),
              &f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4(), this});
}

void frmmain::chameleonButton11_Click() {
    Forms f(program());
    showPage(f.frmcustom(), {},
             {&f.frmrandommain(), &f.frmback(), &f.frmbackbw(), &f.frmback2(), &f.frmrandommain2(),
              &f.frmrandommain3(), &f.frmrandommain4(), &f.frmbackcustom(), this});
}

void frmmain::xpbs22_Click() {
    Forms f(program());
    showPage(f.frmbackbw(), {},
             {&f.frmrandommain(), &f.frmback(), &f.frmback2(), &f.frmrandommain2(), &f.frmrandommain3(),
              &f.frmrandommain4(), &f.frmcustom(), &f.frmbackcustom(), this});
}

// Unlike the other three banks, this one hides the main window and the pages outside the random
// banks before it shows, and only the other banks afterwards.
void frmmain::randombank1() {
    Forms f(program());
    showPage(f.frmrandommain(),
             {this, &f.frmback(), &f.frmback2(), &f.frmbackbw(), &f.frmcustom(), &f.frmbackcustom()},
             {&f.frmrandommain2(), &f.frmrandommain3(), &f.frmrandommain4()});
}

void frmmain::randombank2() {
    Forms f(program());
    showPage(f.frmrandommain2(), {},
             {this, &f.frmback(), &f.frmback2(), &f.frmbackbw(), &f.frmrandommain3(), &f.frmrandommain4(),
              &f.frmcustom(), &f.frmbackcustom(), &f.frmrandommain()});
}

void frmmain::randombank3() {
    Forms f(program());
    showPage(f.frmrandommain3(), {},
             {this, &f.frmback(), &f.frmback2(), &f.frmbackbw(), &f.frmrandommain4(), &f.frmcustom(),
              &f.frmbackcustom(), &f.frmrandommain(), &f.frmrandommain2()});
}

void frmmain::randombank4() {
    Forms f(program());
    showPage(f.frmrandommain4(), {},
             {this, &f.frmback(), &f.frmback2(), &f.frmbackbw(), &f.frmcustom(), &f.frmbackcustom(),
              &f.frmrandommain(), &f.frmrandommain2(), &f.frmrandommain3()});
}

void frmmain::chameleonButton23_Click() {
    Forms f(program());
    // The remote is the way back here: the windows go only once it shows.
    frmremote2& remote = f.frmremote2();
    remote.Show();
    if (!remote.isVisible()) return;
    for (Form* form : std::initializer_list<Form*>{
             &f.frmback(), &f.frmbackbw(), &f.frmbackcustom(), &f.frmrandommain(), &f.frmrandommain2(),
             &f.frmrandommain3(), &f.frmrandommain4(), &f.frmback2(), &f.frmcustom(), this})
        form->Hide();
}

void frmmain::chameleonButton8_Click() {
    // Hidden, the window comes back through the tray icon; a desktop without
    // a notification area gets the window on its task bar instead, so that
    // there is always a way back.
    if (hasTrayIcon())
        Hide();
    else
        showMinimized();
}

// The window follows the pointer's travel on the screen since the press. A
// position within the window would not do: the events of a quick drag are
// measured from where the window stood before the moves still on their way,
// and a press that reaches both Picture1 and the window is measured from two
// origins.
void frmmain::Form_MouseDown(const MouseArgs& args) {
    m_drag.press(pointerOnScreen(*this, args));
}

void frmmain::Form_MouseMove(const MouseArgs& args) {
    unsetCursor();
    // Button combines the held buttons, so the test for exactly 1 lets only the left button alone
    // drag the window.
    if (args.Button == 1) m_drag.move(pointerOnScreen(*this, args));
}

void frmmain::Picture1_MouseDown(const MouseArgs& args) {
    m_drag.press(pointerOnScreen(Picture1, args));
}

void frmmain::Picture1_MouseMove(const MouseArgs& args) {
    unsetCursor();
    if (args.Button != 1) return;
    m_drag.move(pointerOnScreen(Picture1, args));
    Forms f(program());
    for (Form* page : std::initializer_list<Form*>{&f.frmback(), &f.frmrandommain(), &f.frmbackcustom(),
                                                   &f.frmcustom(), &f.frmbackbw()})
        page->Hide();
}

void frmmain::Picture1_MouseUp(const MouseArgs& args) {
    // One last move on release brings the window to where the button came up, even if the final
    // stretch produced no move event.
    if (args.Button == 1) m_drag.move(pointerOnScreen(Picture1, args));
}

// Prefers the screen position stored from the event being handled. Without one it converts the
// twips in args to pixels and maps them from the given widget; at 15 twips to the pixel, 300 twips
// are 20 pixels.
QPoint frmmain::pointerOnScreen(const QWidget& on, const MouseArgs& args) const {
    if (m_eventOnScreen) return *m_eventOnScreen;
    return on.mapToGlobal(QPoint(qRound(args.X / kTwipsPerPixel), qRound(args.Y / kTwipsPerPixel)));
}

void frmmain::mousePressEvent(QMouseEvent* event) {
    // The screen position is kept only while the handler runs. Left in place, it would give a
    // later call that comes from no event an old position.
    m_eventOnScreen = event->globalPosition().toPoint();
    Form_MouseDown(mouseArgs(event));
    m_eventOnScreen.reset();
}

void frmmain::mouseMoveEvent(QMouseEvent* event) {
    m_eventOnScreen = event->globalPosition().toPoint();
    Form_MouseMove(mouseArgs(event));
    m_eventOnScreen.reset();
}

bool frmmain::eventFilter(QObject* watched, QEvent* event) {
    // Only these three event types are known to be mouse events here, so only for them is the cast
    // valid.
    if (watched == &Picture1 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease))
        m_eventOnScreen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    // The destructor clears the stored position on every way out, including an exception from a
    // handler. It runs after the base class filter below has returned, so the position still holds
    // during that call.
    struct Done {
        std::optional<QPoint>& at;
        ~Done() { at.reset(); }
    } done{m_eventOnScreen};
    if (watched == &Picture1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Picture1_MouseDown(mouseArgs(static_cast<QMouseEvent*>(event)));
            break;
        case QEvent::MouseMove:
            Picture1_MouseMove(mouseArgs(static_cast<QMouseEvent*>(event)));
            break;
        case QEvent::MouseButtonRelease: {
            // The button that went up counts as held, as the release reports it.
            MouseArgs args = mouseArgs(static_cast<QMouseEvent*>(event));
            // The comparison gives 1 for the left button and 0 for others. A left release with
            // nothing else held thus becomes 1, which is what Picture1_MouseUp tests for before
            // its last move.
            args.Button = int(static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) | args.Button;
            Picture1_MouseUp(args);
            break;
        }
        default:
            break;
        }
    }
    // The filter swallows nothing itself; the base class decides whether Picture1 still receives
    // the event.
    return Form::eventFilter(watched, event);
}

// ---- Sliders and mirrors ---------------------------------------------------

void frmmain::ucSlider1_Change() {
    // The counterpart has a different name on each kind of window: maxvol on the random pages and
    // frmcustom, ucSlider41 on the background pages, ucSlider19 on frmbackbw and ucSlider3 on the
    // remote. Check the window before copying a line.
    Forms f(program());
    // Read afresh for each copy instead of once. A copy can clamp the value and send its own back,
    // and the copies after it should then get what the slider really holds.
    const auto v = [this] { return ucSlider1.value(); };
    f.frmback().ucSlider41.setValue(v());
    f.frmback2().ucSlider41.setValue(v());
    f.frmbackbw().ucSlider19.setValue(v());
    f.frmremote2().ucSlider3.setValue(v());
    f.frmrandommain().maxvol.setValue(v());
    f.frmbackcustom().ucSlider41.setValue(v());
    f.frmcustom().maxvol.setValue(v());
    f.frmrandommain2().maxvol.setValue(v());
    f.frmrandommain3().maxvol.setValue(v());
    f.frmrandommain4().maxvol.setValue(v());
}

void frmmain::ucSlider2_Change() {
    // The reverse of ucSlider1_Change: here the background pages take the value in maxvol, and the
    // random pages, frmcustom and frmbackbw in ucSlider41.
    Forms f(program());
    const auto v = [this] { return ucSlider2.value(); };
    f.frmback().maxvol.setValue(v());
    f.frmback2().maxvol.setValue(v());
    f.frmbackbw().ucSlider41.setValue(v());
    f.frmremote2().ucSlider2.setValue(v());
    f.frmrandommain().ucSlider41.setValue(v());
    f.frmbackcustom().maxvol.setValue(v());
    f.frmcustom().ucSlider41.setValue(v());
    f.frmrandommain2().ucSlider41.setValue(v());
    f.frmrandommain3().ucSlider41.setValue(v());
    f.frmrandommain4().ucSlider41.setValue(v());
}

void frmmain::ucSlider3_Change() {
    // Leaving the mute's zero gives the user's floor of 1 back, once every
    // copy holds the new value (raising it earlier would clamp a copy still
    // at 0 and send that 1 back).
    const bool leavingMute = ucSlider3.value() >= 1 && ucSlider3.min() < 1;
    Forms f(program());
    const auto v = [this] { return ucSlider3.value(); };
    f.frmback().ucSlider20.setValue(v());
    f.frmback2().ucSlider20.setValue(v());
    f.frmbackbw().ucSlider20.setValue(v());
    f.frmremote2().ucSlider4.setValue(v());
    f.frmrandommain().ucSlider20.setValue(v());
    // maxvol itself is not moved here, so its change handler would not run by itself. It is called
    // directly, after the page has received the new master value.
    f.frmrandommain().maxvol_Change();
    f.frmcustom().maxvol_Change();
    f.frmbackcustom().ucSlider20.setValue(v());
    f.frmcustom().ucSlider20.setValue(v());
    f.frmmainmp3().hscroll1_Scroll();
    f.frmrandommain2().ucSlider20.setValue(v());
    f.frmrandommain2().maxvol_Change();
    f.frmrandommain3().ucSlider20.setValue(v());
    f.frmrandommain3().maxvol_Change();
    f.frmrandommain4().ucSlider20.setValue(v());
    f.frmrandommain4().maxvol_Change();
    // After a mute the slider's minimum is 0, so going from 0 to 60 makes leavingMute true and the
    // floor returns to 1. While the value stays 0 the flag is false, and the floor stays down so
    // that muted remains silent.
    if (leavingMute) setMasterFloor(1);
}

void frmmain::ucSlider4_Change() {
    Forms f(program());
    const auto v = [this] { return ucSlider4.value(); };
    f.frmback().hscroll51.setValue(v());
    f.frmback2().hscroll51.setValue(v());
    f.frmbackbw().hscroll51.setValue(v());
    f.frmremote2().ctlscrollbar1.setValue(v());
    f.frmrandommain().hscroll51.setValue(v());
    f.frmbackcustom().hscroll51.setValue(v());
    f.frmcustom().hscroll51.setValue(v());
    f.frmrandommain2().hscroll51.setValue(v());
    f.frmrandommain3().hscroll51.setValue(v());
    f.frmrandommain4().hscroll51.setValue(v());
}

void frmmain::ucSlider5_Change() {
    // Here frmbackbw is the page that takes the value in maxvol; the other eight take it in
    // ucSlider19.
    Forms f(program());
    const auto v = [this] { return ucSlider5.value(); };
    f.frmback().ucSlider19.setValue(v());
    f.frmback2().ucSlider19.setValue(v());
    f.frmbackbw().maxvol.setValue(v());
    f.frmremote2().ucSlider1.setValue(v());
    f.frmrandommain().ucSlider19.setValue(v());
    f.frmbackcustom().ucSlider19.setValue(v());
    f.frmcustom().ucSlider19.setValue(v());
    f.frmrandommain2().ucSlider19.setValue(v());
    f.frmrandommain3().ucSlider19.setValue(v());
    f.frmrandommain4().ucSlider19.setValue(v());
}

void frmmain::hscroll2_Change() {
    // Besides the pages and the remote, the MP3 player's own slider hscroll1 takes this value.
    Forms f(program());
    const auto v = [this] { return hscroll2.value(); };
    f.frmback().ucSlider40.setValue(v());
    f.frmback2().ucSlider40.setValue(v());
    f.frmbackbw().ucSlider40.setValue(v());
    f.frmremote2().ctlscrollbar2.setValue(v());
    f.frmrandommain().ucSlider40.setValue(v());
    f.frmmainmp3().hscroll1.setValue(v());
    f.frmbackcustom().ucSlider40.setValue(v());
    f.frmcustom().ucSlider40.setValue(v());
    f.frmrandommain2().ucSlider40.setValue(v());
    f.frmrandommain3().ucSlider40.setValue(v());
    f.frmrandommain4().ucSlider40.setValue(v());
}

// The master slider and its copies hold 1 at least, for the user; only the
// mute takes them to 0, so that muted is silent.
void frmmain::setMasterFloor(int floor) {
    // The slider here goes first. Once its minimum is 1, ucSlider3_Change no longer sees a mute
    // being left, so a change sent back by one of the copies cannot start this function again.
    ucSlider3.setMin(floor);
    Forms f(program());
    for (SoundPage* page : pages())
        page->ucSlider20.setMin(floor);
    f.frmremote2().ucSlider4.setMin(floor);
}

bool frmmain::muted() const {
    // A mute entry that does not exist yet counts as not muted.
    return mute && mute->isChecked();
}

void frmmain::mute_Click() {
    if (!muted()) {
        // The level must be saved before the slider moves, and the floor lowered before 0 is set;
        // with the floor still at 1 the slider would stop there and the sound would stay faintly
        // on.
        m_mutedMaster = qint16(ucSlider3.value());
        setMasterFloor(0);
        ucSlider3.setValue(0);
        mute->setChecked(true);
    } else {
        // No floor is set here: the change handler sees the value leave 0, updates the copies and
        // then raises the floor itself. A saved level of 60 therefore returns everywhere as 60.
        ucSlider3.setValue(m_mutedMaster);
        mute->setChecked(false);
    }
}

void frmmain::Label300_Change(int Index) {
    // The placeholder returns early and leaves the button's colour alone, so code that clears a
    // preset has to reset the colour itself.
    if (Label300[std::size_t(Index)].Caption() == QLatin1String("Currently Unassigned")) return;
    const std::int64_t active = values(program()).schemeColour(11);
    cmdpreset[std::size_t(Index)].setBackColor(active);
    // The remote has a button for the same index, coloured here too so that both windows show the
    // same presets as assigned.
    forms(program()).frmremote2().chameleonButton31[std::size_t(Index)].setBackColor(active);
}

} // namespace ovalis
