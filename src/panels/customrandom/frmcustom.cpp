#include "panels/customrandom/frmcustom.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "media/frmcd.h"
#include "panels/custombackground/Form2.h"
#include "panels/customrandom/Form33.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program.h"

#include <QFile>
#include <QMouseEvent>

#include <cmath>

namespace ovalis {

namespace {

const QString kCannotOpen = QStringLiteral("This audio file could not be opened.");
const QString kNotSet = QStringLiteral("Not Set");
const QString kConfigFolder = QStringLiteral("config/main/custom random");
const QString kConfigFilter = QStringLiteral("Custom Random Config Files (*.crf)|*.crf");

// Slot rows of the grid: the first at 240 twips, each 360 below the one before.
constexpr double rowTop(int row) {
    return 240 + 360 * (row - 1);
}

// The whole part of a draw scaled to `range`: 0 to range - 1.
int draw(Program& program, double range) {
    return int(std::floor(double(program.Rnd()) * range));
}

} // namespace

frmcustom::frmcustom(Program& program)
    : RandomPage(program, QStringLiteral("Custom Random Sounds")), CommonDialog1(program, this),
      CommonDialog2(program, this) {
    takeSlots(ucSlider, Label, chameleonButton11);
    // Volume "<<" is 10, not 0: every slot stays faintly audible.
    m_volumeFloor = 10;
    buildControls();
}

void frmcustom::buildControls() {
    pageTitle.hide();
    const auto place = placeOn;
    const auto button = [&place](chameleonButton& b, QWidget& parent, const char* caption, double left,
                                 double top, double width, double height, const char* tip,
                                 const Event& click) {
        place(b, parent, left, top, width, height);
        b.setCaption(QString::fromLatin1(caption));
        b.setToolTip(QString::fromLatin1(tip));
        b.onClick = click;
    };

    // Navigation bar.
    button(chameleonButton16, Picture1, "Back", 240, 240, 615, 495, "", [this] { main().xpbs6_Click(); });
    button(chameleonButton58, Picture1, "Back2", 840, 240, 615, 495, "",
           [this] { main().chameleonButton19_Click(); });
    button(chameleonButton59, Picture1, "Cust B", 1440, 240, 615, 495, "",
           [this] { main().xpbs200_Click(); });
    // This page is of the random group: its own tab does nothing.
    button(chameleonButton3, Picture1, "Rand", 2040, 240, 615, 495, "", {});
    chameleonButton3.setEnabled(false);
    button(chameleonButton17, Picture1, "Main", 2640, 240, 615, 495, "",
           [this] { chameleonButton17_Click(); });
    for (chameleonButton* tab : {&chameleonButton16, &chameleonButton58, &chameleonButton59,
                                 &chameleonButton3, &chameleonButton17}) {
        QFont font = tab->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        tab->setFont(font);
    }

    // The mirrors of the main window's sliders, under their captions.
    struct Mirror {
        ovalis::ucSlider& slider;
        int label;
        const char* caption;
        double left, width;
    };
    const Mirror mirrors[] = {
        {ucSlider40, 1, "MP3", 3480, 975},         {hscroll51, 2, "CD", 4560, 1095},
        {ucSlider41, 3, "Background", 5760, 1095}, {maxvol, 4, "Random", 6960, 1095},
        {ucSlider19, 5, "Bwaves", 8160, 1095},     {ucSlider20, 6, "Master", 9360, 1095}};
    for (const Mirror& m : mirrors) {
        ovalis::Label& caption = Label[std::size_t(m.label)];
        place(caption, Picture1, m.left, 240, m.width, 225);
        caption.setCaption(QString::fromLatin1(m.caption));
        caption.setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        place(m.slider, Picture1, m.left, 480, m.width, 270);
    }
    // A double-click on the CD copy opens the CD player.
    hscroll51.onDblClick = [this] { forms(program()).frmcd().Show(); };

    // The band under the mirrors, where the custom background page has it.
    place(Shape10, Picture1, 0, 900, 10770, 45);
    Shape10.setBackStyle(1);
    Shape10.setBorderWidth(0);

    // The toolbar strip, its three groups framed as on the random banks' strip.
    place(Picture3, Picture1, 0, 960, 10815, 975);
    // Borderless, as on the random banks: the frames below are its only lines.
    Picture3.setBorderStyle(0);
    place(Shape1, Picture3, 120, 120, 1695, 735);
    place(Shape2, Picture3, 1920, 120, 3255, 735);
    place(Shape3, Picture3, 5205, 120, 1245, 735);
    button(chameleonButton28, Picture3, "Dir", 240, 480, 735, 255, "Load mutliple files at once",
           [this] { chameleonButton28_Click(); });
    button(chameleonButton27, Picture3, "", 960, 480, 375, 255,
           "Load a previously saved configuration for this form", [this] { chameleonButton27_Click(); });
    button(chameleonButton12, Picture3, "", 1320, 480, 375, 255, "Save this forms current configuration",
           [this] { chameleonButton12_Click(); });
    // The design gives the two no caption; the arrows of the custom background page say which is which.
    chameleonButton27.setCaption(QStringLiteral("\u25B2"));
    chameleonButton12.setCaption(QStringLiteral("\u25BC"));
    place(Label[42], Picture3, 2040, 240, 1455, 225);
    Label[42].setCaption(QStringLiteral("Volume"));
    place(Label[43], Picture3, 3600, 240, 1080, 225);
    Label[43].setCaption(QStringLiteral("Frequency"));
    struct Bulk {
        chameleonButton& button;
        const char* caption;
        double left;
        void (frmcustom::*click)();
    };
    const Bulk bulk[] = {{chameleonButton9, "<<", 2040, &frmcustom::chameleonButton9_Click},
                         {chameleonButton4, "<", 2400, &frmcustom::chameleonButton4_Click},
                         {chameleonButton5, ">", 2760, &frmcustom::chameleonButton5_Click},
                         {chameleonButton18, ">>", 3120, &frmcustom::chameleonButton18_Click},
                         {chameleonButton6, "<<", 3600, &frmcustom::chameleonButton6_Click},
                         {chameleonButton8, "<", 3960, &frmcustom::chameleonButton8_Click},
                         {chameleonButton7, ">", 4320, &frmcustom::chameleonButton7_Click},
                         {chameleonButton19, ">>", 4680, &frmcustom::chameleonButton19_Click}};
    for (const Bulk& b : bulk)
        button(b.button, Picture3, b.caption, b.left, 480, 375, 255, "",
               [this, click = b.click] { (this->*click)(); });
    button(chameleonButton11, Picture3, "All", 4680, 240, 375, 255, "Moves all sliders when active", {});
    chameleonButton11.setCheckBoxBehaviour(true);
    button(chameleonButton1, Picture3, "Randomize", 5280, 480, 1095, 255, "Randomize frequencies now",
           [this] { chameleonButton1_Click(); });
    button(chameleonButton60, Picture3, "Auto", 5280, 195, 675, 255,
           "Enable / Disable automatic randomization of frequencies", [this] { chameleonButton60_Click(); });
    chameleonButton60.setCheckBoxBehaviour(true);
    button(chameleonButton61, Picture3, "...", 6000, 195, 375, 255, "Change automatic randomize settings",
           [this] { chameleonButton61_Click(); });
    struct Bank {
        chameleonButton& button;
        const char* caption;
        const char* tip;
        double left, width;
        void (frmmain::*page)();
    };
    const Bank banks[] = {{chameleonButton22, "1", "Birds", 6840, 585, &frmmain::randombank1},
                          {chameleonButton23, "2", "Insects and Frogs", 7440, 585, &frmmain::randombank2},
                          {chameleonButton26, "3", "Animals", 8040, 585, &frmmain::randombank3},
                          {chameleonButton10, " 4", "", 8640, 615, &frmmain::randombank4}};
    for (const Bank& b : banks)
        button(b.button, Picture3, b.caption, b.left, 240, b.width, 495, b.tip,
               [this, page = b.page] { (main().*page)(); });
    button(chameleonButton2, Picture3, " Custom", 9270, 240, 615, 495, "", {});
    chameleonButton2.setEnabled(false);
    button(chameleonButton57, Picture3, "Identify", 9900, 240, 615, 495, "Identify currently playing sounds",
           [this] { chameleonButton57_Click(); });
    // The random banks' small face, narrowed where the caption is long, so " Custom" and "Identify" fit
    // their 615-twip buttons whole.
    QFont tabFont = font();
    tabFont.setPointSizeF(8);
    for (chameleonButton* tab : {&chameleonButton22, &chameleonButton23, &chameleonButton26,
                                 &chameleonButton10, &chameleonButton2, &chameleonButton57})
        tab->setFont(tabFont);
    tabFont.setStretch(QFont::SemiCondensed);
    chameleonButton2.setFont(tabFont);
    chameleonButton57.setFont(tabFont);
    // "Reset All" stays out of sight.
    chameleonButton24.setParent(&Picture3);
    chameleonButton24.setCaption(QStringLiteral("Reset All"));
    chameleonButton24.setToolTip(QStringLiteral("Reset all sounds on this form to their defaults"));
    chameleonButton24.hide();

    // Column headings.
    const char* headings[] = {"Select Sound", "Volume", "Frequency"};
    const double headingLefts[] = {360, 2400, 3840, 5640, 7680, 9120};
    for (int i = 0; i < 6; ++i) {
        ovalis::Label& heading = Label[std::size_t(36 + i)];
        place(heading, Picture1, headingLefts[i], 2160, 1455, 225);
        heading.setCaption(QString::fromLatin1(headings[i % 3]));
    }

    // The slot grid, under a rule that lies where the random banks' lies below their headings, framed,
    // and parted between its columns.
    place(Picture2, Picture1, 120, 2400, 10455, 5845);
    Picture2.setBorderStyle(0);
    for (Line* line : {&Line1, &Line2}) {
        line->setParent(&Picture2);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->show();
    }
    Line1.setLine(120, 60, 10410, 60);
    place(Shape12, Picture2, 120, 150, 10215, 5160);
    Line2.setLine(5280, 200, 5280, 5230);
    for (int k = 1; k <= kSlots; ++k) {
        const bool second = k > 14;
        const double top = rowTop(second ? k - 14 : k);
        const double shift = second ? 5280 : 0;
        chameleonButton& select = SelectButton[std::size_t(k)];
        place(select, Picture2, 240 + shift, top, 255, 255);
        select.onClick = [this, k] { ChooseSlotSound(k); };
        ovalis::Label& label = slotLabel(k);
        place(label, Picture2, 720 + shift, top + 30, 1095, 210);
        label.setCaption(kNotSet);
        label.onMouseDown = [this, k](const MouseArgs& args) { Label_MouseDown(k, args); };
        ovalis::ucSlider& volume = volumeSlider(k);
        place(volume, Picture2, 1920 + shift, top, 1455, 270);
        volume.setMax(255);
        volume.setValue(220);
        volume.onChange = [this, k] { volumeSlider_Change(k); };
        ovalis::ucSlider& frequency = frequencySlider(k);
        place(frequency, Picture2, 3480 + shift, top, 1455, 270);
        frequency.setMax(255);
        frequency.setValue(0);
    }
    SelectButton[1].setToolTip(QStringLiteral("Select a sound for this channel"));
    // Label20 is no slot: it lies out of sight and carries "Label7".
    Label[20].setParent(&Picture2);
    Label[20].setCaption(QStringLiteral("Label7"));
    Label[20].hide();
    for (std::size_t n :
         {std::size_t(0), std::size_t(19), std::size_t(20), std::size_t(40), std::size_t(41)}) {
        ucSlider[n].setParent(&Picture1);
        ucSlider[n].hide();
    }
    setPlainLabels(Label, Picture1);
    SelectButton[0].setParent(&Picture1);
    SelectButton[0].hide();
    // The shapes and lines lie under everything else.
    for (QWidget* w :
         std::initializer_list<QWidget*>{&Shape10, &Shape1, &Shape2, &Shape3, &Shape12, &Line1, &Line2})
        w->lower();
    for (Shape* frame : {&Shape1, &Shape2, &Shape3, &Shape10, &Shape12})
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The page previews the keys: a key reaches the hotkeys whichever
    // control has the focus.
    setKeyPreview(true);
    for (QWidget* area : std::initializer_list<QWidget*>{&Picture2, &Picture3}) {
        area->installEventFilter(this);
        area->setMouseTracking(true);
    }

    Timer2.setInterval(500);
    Timer2.setEnabled(true);
    Timer2.onTimer = [this] { Timer2_Timer(); };
    timerautorandom.setEnabled(false);
    timerautorandom.onTimer = [this] { timerautorandom_Timer(); };
}

bool frmcustom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &Picture2 || watched == &Picture3) {
        if (event->type() == QEvent::MouseButtonPress)
            Form_MouseDown(mouseArgs(static_cast<QMouseEvent*>(event)));
        else if (event->type() == QEvent::MouseMove)
            Form_MouseMove(mouseArgs(static_cast<QMouseEvent*>(event)));
    }
    return SoundPage::eventFilter(watched, event);
}

// ---- Load and unload ------------------------------------------------------------

void frmcustom::Form_Load() {
    resumeNext([&] { docolors(); });
    frmmain& m = main();
    m.ucSlider2_Scroll();
    m.ucSlider3_Scroll();
    m.ucSlider4_Scroll();
    m.ucSlider5_Scroll();
    m.HScroll2_Scroll();
}

void frmcustom::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(QStringLiteral("randc.ini")));
}

// ---- The trigger ------------------------------------------------------------------

void frmcustom::Timer2_Timer() {
    Program& p = program();
    // One draw names at most one slot: 0 and 29 to 41 name none.
    const int k = draw(p, 42);
    if (k < 1 || k > kSlots) return;
    // The slot fires with the chance of its frequency in 255.
    const int x = draw(p, 255);
    if (x >= frequencySlider(k).value()) return;

    SoundLibrary& sound = p.sound();
    int& channel = m_channel[std::size_t(k)];
    channel = sound.PlaySound(FSOUND_FREE, m_sample[std::size_t(k)]);
    sound.SetPan(channel, draw(p, 255));
    // A random whole share of slider / 14 in place of the slider's own.
    const double a = volumeSlider(k).value() / 14.0;
    const double g = maxvol.value();
    const double m = main().ucSlider3.value();
    const double r = std::floor(double(p.Rnd()) * a);
    double b = g / 6;
    b = b / 100;
    sound.SetVolume(channel, wholeNumber(m * (b * r)));

    Frmsoundindent& list = forms(p).Frmsoundindent();
    list.list1.AddItem(slotLabel(k).Caption());
    list.List2.AddItem(k <= 14 ? QStringLiteral("Custom - column 1") : QStringLiteral("Custom - column 2"));
}

// ---- Slot sliders and mirrors --------------------------------------------------------

void frmcustom::volumeSlider_Change(int k) {
    program().sound().SetVolume(m_channel[std::size_t(k)], slotVolumeOf(volumeSlider(k)));
}

void frmcustom::maxvol_Change() {
    SoundPage::maxvol_Change();
}

void frmcustom::groupVolumeChanged() {
    for (int k = 1; k <= kSlots; ++k)
        volumeSlider_Change(k);
}

// ---- Choosing, previewing and naming --------------------------------------------------

void frmcustom::ChooseSlotSound(int k) {
    const QString file =
        chooseSoundFile(CommonDialog1, QStringLiteral("soundbanks/random sounds"), kCannotOpen);
    // Cancelled or refused: the slot keeps what it had.
    if (file.isEmpty()) return;
    SoundLibrary& sound = program().sound();
    int& sample = m_sample[std::size_t(k)];
    sample = loadSoundFile(file);
    m_path[std::size_t(k)] = program().storedSoundPath(file);
    slotLabel(k).setCaption(GetFileName(m_path[std::size_t(k)]));
    if (sample != 0)
        sound.StopSound(m_channel[std::size_t(k)]);
    else
        program().MsgBox(kCannotOpen, vbOKOnly);
}

void frmcustom::Label_MouseDown(int k, const MouseArgs& args) {
    if (args.Button == 1) {
        // The slot as it sounds at its full set volume, with the sample's own
        // pan; the sound list is for the trigger's plays.
        SoundLibrary& sound = program().sound();
        int& channel = m_channel[std::size_t(k)];
        channel = sound.PlaySound(FSOUND_FREE, m_sample[std::size_t(k)]);
        sound.SetVolume(channel, slotVolumeOf(volumeSlider(k)));
    } else if (args.Button == 2) {
        const QString name = program().InputBox(QStringLiteral("Please type a name to identify this sound."));
        if (!name.isEmpty()) slotLabel(k).setCaption(name);
    }
}

// ---- Tool windows -----------------------------------------------------------------------

void frmcustom::chameleonButton28_Click() {
    values(program()).FilePickerMode = QStringLiteral("Random");
    forms(program()).Form2().Show();
}

void frmcustom::chameleonButton57_Click() {
    forms(program()).Frmsoundindent().Show();
}

void frmcustom::chameleonButton61_Click() {
    forms(program()).Form33().Show();
}

// ---- Stops, randomize, auto -------------------------------------------------------------

void frmcustom::Command1_Click() {
    stopAll();
    const QStringList& picked = values(program()).PickedFiles;
    for (int k = 1; k <= kSlots; ++k) {
        const QString file = k <= picked.size() ? picked[k - 1] : QString();
        if (file.isEmpty()) break;
        // Loaded from the path picked, so a file from outside the program
        // folder plays as well; a file that is no sound leaves a silent slot.
        m_sample[std::size_t(k)] = loadSoundFile(file);
        slotLabel(k).setCaption(GetFileName(file));
        m_path[std::size_t(k)] = program().storedSoundPath(file);
    }
    Form2& picker = forms(program()).Form2();
    picker.Hide();
    picker.lbfiles.Clear();
    picker.list1.Clear();
}

void frmcustom::stopAll() {
    for (int k = 1; k <= kSlots; ++k)
        frequencySlider(k).setValue(0);
    SoundLibrary& sound = program().sound();
    for (int k = 1; k <= kSlots; ++k)
        sound.StopSound(m_channel[std::size_t(k)]);
}

void frmcustom::chameleonButton1_Click() {
    main().Timercustomlcdupdate.setEnabled(true);
    Program& p = program();
    for (int k = 1; k <= kSlots; ++k) {
        ovalis::ucSlider& frequency = frequencySlider(k);
        // A slot at 10 or below sits the re-rolls out until the user raises it.
        if (frequency.value() <= 10) continue;
        const int threshold = forms(p).Form33().ucSlider1.value();
        frequency.setValue(draw(p, threshold) + 10);
    }
}

void frmcustom::chameleonButton60_Click() {
    // The button's state decides, not its colour: with a scheme whose button
    // and active colours are one, the colour could never switch Auto off.
    if (chameleonButton60.Value()) {
        timerautorandom.setEnabled(false);
        chameleonButton60.setBackColor(values(program()).schemeColour(11));
        timerautorandom.setEnabled(true);
        timerautorandom.setInterval(forms(program()).Form33().interval());
    } else {
        chameleonButton60.setBackColor(values(program()).schemeColour(5));
        timerautorandom.setEnabled(false);
    }
    main().checklcd();
}

void frmcustom::timerautorandom_Timer() {
    ++AutoRandomTickCount;
    if (AutoRandomTickCount == 60) {
        chameleonButton1_Click();
        AutoRandomTickCount = 0;
    }
}

// ---- The record ----------------------------------------------------------------------

CustomRandomRecord frmcustom::record() {
    CustomRandomRecord r;
    for (int n = 1; n <= CustomRandomRecord::kSliders; ++n) {
        int value = ucSlider[std::size_t(n)].value();
        if (n == 19) value = ucSlider19.value();
        if (n == 20) value = ucSlider20.value();
        if (n == 40) value = ucSlider40.value();
        if (n == 41) value = ucSlider41.value();
        r.sliders[std::size_t(n - 1)] = value;
    }
    // The design's chameleonButton31 is slot 3's select button, which holds
    // no state: its field is always false.
    r.flag = false;
    for (int k = 1; k <= kSlots; ++k)
        r.paths[std::size_t(k - 1)] = m_path[std::size_t(k)];
    for (int n = 7; n <= 35; ++n)
        r.captions[std::size_t(n - 7)] = Label[std::size_t(n)].Caption();
    return r;
}

void frmcustom::dosave(const QString& path) {
    try {
        // Written beside the old file and renamed over it: a failed save
        // keeps what was there.
        record().write().save(path);
    } catch (const Error& error) {
        reportSaveFailure(program(), path, error);
    }
}

void frmcustom::doload(const QString& path) {
    doload(path, true);
}

// Silent by design: a missing or damaged file leaves the page as it was and
// says nothing, a missing sound marks its slot. A file the program could
// open no descriptor for is neither, and is said.
void frmcustom::doload(const QString& path, bool takeGroupVolumes) {
    CustomRandomRecord r;
    try {
        // The whole record is read and checked before anything changes.
        r = CustomRandomRecord::load(path);
    } catch (const Error& error) {
        saidOutOfFiles(error, QStringLiteral("The custom random sounds"));
        return;
    }
    for (int n = 7; n <= 35; ++n)
        Label[std::size_t(n)].setCaption(r.captions[std::size_t(n - 7)]);
    // Sliders in number order; each change reaches its handler before the
    // next. The master copy (field 20) is never taken from a record; the
    // three other copies move the main window's sliders, unless the caller
    // keeps the volumes.
    for (int n = 1; n <= CustomRandomRecord::kSliders; ++n) {
        const qint32 value = r.sliders[std::size_t(n - 1)];
        if (n == 20) continue;
        if (n == 19 || n == 40 || n == 41) {
            if (!takeGroupVolumes) continue;
            (n == 19 ? ucSlider19 : n == 40 ? ucSlider40 : ucSlider41).setValue(value);
            continue;
        }
        ucSlider[std::size_t(n)].setValue(value);
    }
    const std::vector<QString> stored(r.paths.begin(), r.paths.end());
    for (int k = 1; k <= kSlots; ++k)
        m_path[std::size_t(k)] = stored[std::size_t(k - 1)];
    // Every slot's file is loaded afresh. A slot's earlier sample is not
    // freed: a play of it may still be sounding. A file whose disk has not
    // answered yet is taken in when it answers; until then the slot is
    // silent and keeps its path and caption.
    const std::vector<StoredSound> sounds =
        lookUpStoredSounds(stored, [this, stored](int i, const StoredSound& sound) {
            if (m_path[std::size_t(i + 1)] == stored[std::size_t(i)])
                m_sample[std::size_t(i + 1)] = takeStoredSound(sound, slotLabel(i + 1), m_path[std::size_t(i + 1)]);
        });
    for (int k = 1; k <= kSlots; ++k)
        m_sample[std::size_t(k)] = takeStoredSound(sounds[std::size_t(k - 1)], slotLabel(k), m_path[std::size_t(k)]);
}

void frmcustom::chameleonButton27_Click() {
    loadConfiguration(CommonDialog2, kConfigFolder, kConfigFilter);
}

void frmcustom::chameleonButton12_Click() {
    saveConfiguration(CommonDialog2, kConfigFolder, kConfigFilter);
}

// ---- Colours -----------------------------------------------------------------------------

void frmcustom::docolors() {
    const ProgramValues& v = values(program());
    // A role that does not convert ends the routine at its first use.
    const auto role = [&v](int r) { return v.roleColour(r); };
    std::vector<ovalis::ucSlider*> sliders = mirrorSliders();
    for (int k = 1; k <= kSlots; ++k) {
        sliders.push_back(&volumeSlider(k));
        sliders.push_back(&frequencySlider(k));
    }
    colourSliders(sliders, role);
    for (ovalis::Label& l : Label)
        l.setForeColor(role(10));
    Picture1.setAutoFillBackground(true);
    setPaletteColor(&Picture1, QPalette::Window, role(8));
    Picture2.setBackColor(role(8));
    Picture3.setBackColor(role(8));
    std::vector<chameleonButton*> buttons{
        &chameleonButton1,  &chameleonButton2,  &chameleonButton3,  &chameleonButton4,  &chameleonButton5,
        &chameleonButton6,  &chameleonButton7,  &chameleonButton8,  &chameleonButton9,  &chameleonButton10,
        &chameleonButton11, &chameleonButton16, &chameleonButton17, &chameleonButton18, &chameleonButton19,
        &chameleonButton12, &chameleonButton22, &chameleonButton23, &chameleonButton26, &chameleonButton27,
        &chameleonButton24, &chameleonButton28, &chameleonButton57, &chameleonButton58, &chameleonButton59,
        &chameleonButton60, &chameleonButton61};
    for (int k = 1; k <= kSlots; ++k)
        buttons.push_back(&SelectButton[std::size_t(k)]);
    colourButtons(buttons, role);
    for (Shape* shape : {&Shape1, &Shape2, &Shape3, &Shape10, &Shape12})
        shape->setBorderColor(role(9));
    Shape10.setBackColor(role(9));
    for (Line* line : {&Line1, &Line2})
        line->setBorderColor(role(9));
    // Auto stands out while it is down.
    if (chameleonButton60.Value()) chameleonButton60.setBackColor(role(11));
}

} // namespace ovalis
