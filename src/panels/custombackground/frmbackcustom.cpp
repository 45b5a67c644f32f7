#include "panels/custombackground/frmbackcustom.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "panels/background/loopslots.h"
#include "panels/custombackground/Form2.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>

namespace ovalis {

namespace {

// Slot rows: the first at 1800 twips, each 360 below the one before.
constexpr int rowTop(int k) {
    return 1800 + 360 * (k - 1);
}

const QString kCannotOpen = QStringLiteral("This audio file could not be opened..");
const QString kConfigFolder = QStringLiteral("config/main/custom background");
const QString kConfigFilter = QStringLiteral("Custom Background Files (*.cbf)|*.cbf");

} // namespace

frmbackcustom::frmbackcustom(Program& program)
    : DriftPage(program, Group::Background, QStringLiteral("Custom Backgrounds"), kSlots),
      CommonDialog1(program, this), CommonDialog2(program, this) {
    m_groupAppliesFirst = true;
    takeSlots(Check, ucSlider);
    takeDrift(Text, VScroll, Timer);
    // The speed buttons also move the hidden ucSlider59, last.
    m_volumeColumn = sliderNumbers(1, kSlots);
    m_panColumn = sliderNumbers(21, 20 + kSlots);
    m_speedColumn = sliderNumbers(42, 59);
    m_lastLowSpinner = 33;
    setKeyPreview(true);
    buildControls();
}

void frmbackcustom::buildControls() {
    pageTitle.hide();
    const auto keepHidden = [this](QWidget& control) {
        control.setParent(&Picture1);
        control.hide();
    };
    const auto button = [this](int n) -> ovalis::chameleonButton& { return chameleonButton[std::size_t(n)]; };

    // Navigation bar; "Cust B" marks this page and cannot be pressed.
    placeTabs({{button(16), "Back"},
               {button(12), "Back2"},
               {button(10), "Cust B"},
               {button(14), "Rand"},
               {chameleonButton17, "Main"}},
              true);
    button(10).setEnabled(false);
    button(16).onClick = [this] { chameleonButton16_Click(); };
    button(12).onClick = [this] { chameleonButton12_Click(); };
    button(14).onClick = [this] { chameleonButton14_Click(); };

    // The mirrors of the main window's sliders, each under its caption.
    placeMirrors({&Label1, &Label2, &Label3, &Label5, &Label4, &Label6}, Shape10);

    // Column headings, over the columns of the slot rows.
    struct Heading {
        Label& label;
        const char* text;
        double left, width;
    };
    const Heading headings[] = {
        {Label7, "Load/Save", 1240, 1000},       {Label9, "Select", 2400, 615},
        {Label8, "Volume", 3280, 1575},          {Label10, "Volume Range", 5090, 1565},
        {Label11, "Rate Of Change", 7020, 1575}, {Label13, "L / R Balance", 8820, 1575}};
    for (const Heading& h : headings) {
        place(h.label, h.left, 1080, h.width, 225);
        h.label.setCaption(QString::fromLatin1(h.text));
        h.label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    setPlainLabels({&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10,
                    &Label11, &Label13});

    // The button rows above the slots.
    struct Button {
        int number;
        const char* caption;
        const char* tip;
        double left, top, width;
        void (frmbackcustom::*click)();
    };
    const Button row[] = {
        {46, "Reset", "Reset all sounds on this form to their defaults", 360, 1080, 855,
         &frmbackcustom::chameleonButton46_Click},
        {9, "Stop", "Stop all sounds on this form", 360, 1320, 855, &frmbackcustom::chameleonButton9_Click},
        {40, "", "Load a previously saved configuration for this form", 1320, 1320, 405,
         &frmbackcustom::chameleonButton40_Click},
        {41, "", "", 1680, 1320, 420, &frmbackcustom::chameleonButton41_Click},
        {39, "Dir", "Load multiple files at once", 2430, 1320, 555, &frmbackcustom::chameleonButton39_Click},
        {1, "<<", "", 3280, 1320, 375, &frmbackcustom::chameleonButton1_Click},
        {2, "<", "", 3680, 1320, 375, &frmbackcustom::chameleonButton2_Click},
        {3, ">", "", 4080, 1320, 375, &frmbackcustom::chameleonButton3_Click},
        {4, ">>", "", 4480, 1320, 375, &frmbackcustom::chameleonButton4_Click},
        {43, "-", "", 5090, 1320, 375, &frmbackcustom::chameleonButton43_Click},
        {42, "+", "", 5450, 1320, 375, &frmbackcustom::chameleonButton42_Click},
        {45, "-", "", 5920, 1320, 375, &frmbackcustom::chameleonButton45_Click},
        {44, "+", "", 6280, 1320, 375, &frmbackcustom::chameleonButton44_Click},
        {18, "<<", "", 7020, 1320, 375, &frmbackcustom::chameleonButton18_Click},
        {19, "<", "", 7420, 1320, 375, &frmbackcustom::chameleonButton19_Click},
        {20, ">", "", 7820, 1320, 375, &frmbackcustom::chameleonButton20_Click},
        {21, ">>", "", 8220, 1320, 375, &frmbackcustom::chameleonButton21_Click},
        {5, "<<", "", 8820, 1320, 375, &frmbackcustom::chameleonButton5_Click},
        {6, "<", "", 9220, 1320, 375, &frmbackcustom::chameleonButton6_Click},
        {7, ">", "", 9620, 1320, 375, &frmbackcustom::chameleonButton7_Click},
        {8, ">>", "", 10020, 1320, 375, &frmbackcustom::chameleonButton8_Click},
    };
    for (const Button& b : row) {
        place(button(b.number), b.left, b.top, b.width, 255);
        button(b.number).setCaption(QString::fromLatin1(b.caption));
        button(b.number).setToolTip(QString::fromLatin1(b.tip));
        if (b.click) button(b.number).onClick = [this, click = b.click] { (this->*click)(); };
    }
    // The two file buttons carry no caption in the design; a drawn arrow
    // says which is which.
    button(40).setCaption(QStringLiteral("\u25B2"));
    button(41).setCaption(QStringLiteral("\u25BC"));

    // The slot rows.
    QFont rangeFont(QStringLiteral("Tahoma"));
    rangeFont.setPointSizeF(8.25);
    for (int k = 1; k <= kSlots; ++k) {
        const int top = rowTop(k);
        CheckBox& box = Check[std::size_t(k)];
        ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
        ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
        ovalis::ucSlider& speed = ucSlider[std::size_t(41 + k)];
        ovalis::chameleonButton& choose = button(21 + k);
        place(box, 360, top, 2055, 255);
        place(choose, 2520, top, 375, 255);
        place(volume, 3280, top, 1575, 270);
        place(speed, 7020, top, 1575, 270);
        place(pan, 8820, top, 1575, 270);
        box.setCaption(QStringLiteral("Not Set"));
        choose.setCaption(QStringLiteral("..."));
        if (k == 1) choose.setToolTip(QStringLiteral("Select a sound for this channel"));
        volume.setMax(255);
        pan.setMax(255);
        pan.setValue(122);
        speed.setMax(999);
        speed.setValue(500);
        for (int end = 0; end < 2; ++end) {
            const int n = 2 * k - 1 + end;
            TextBox& text = Text[std::size_t(n)];
            VScrollBar& spinner = VScroll[std::size_t(n)];
            place(text, 5160 + 840 * end, top, 375, 285);
            place(spinner, 5520 + 840 * end, top + 15, 255, 255);
            setUpRange(n, &rangeFont, 0, end == 0 ? 250 : 0);
            text.onChange = [this, n] { Text_Change(n); };
        }
        box.onClick = [this, k] { Check_Click(k); };
        choose.onClick = [this, k] { chameleonButton_Click(21 + k); };
        hookSliders(k);
        setUpDrift(k);
    }

    // The hidden eighteenth row and check boxes, and the array places no
    // control takes.
    ucSlider[18].setMax(255);
    ucSlider[59].setValue(100);
    for (int n : {0, 18, 19, 20, 38, 39, 40, 41, 59})
        keepHidden(ucSlider[std::size_t(n)]);
    for (int n = 0; n < int(Check.size()); ++n)
        if (n == 0 || n >= 18) keepHidden(Check[std::size_t(n)]);
    keepHidden(VScroll[0]);
    keepHidden(Text[0]);
    for (int n : {0, 11, 13, 15, 17})
        keepHidden(button(n));
}

// ---- Load and unload ----------------------------------------------------------

void frmbackcustom::Form_Load() {
    // The speed sliders start at 500: their timers step every 2500 ms from
    // the start.
    for (int k = 1; k <= kSlots; ++k)
        applySpeed(k);
    resumeNext([&] { docolors(); });
}

void frmbackcustom::Form_Unload(int& Cancel) {
    (void)Cancel;
    dosave(program().path(QStringLiteral("backc.ini")));
}

// ---- Slot playback ----------------------------------------------------------

void frmbackcustom::Check_Click(int Index) {
    const int k = Index;
    ovalis::ucSlider& volume = ucSlider[std::size_t(k)];
    ovalis::ucSlider& pan = ucSlider[std::size_t(20 + k)];
    ovalis::ucSlider& speed = ucSlider[std::size_t(41 + k)];
    SoundLibrary& sound = program().sound();
    const bool on = Check[std::size_t(k)].Value() == 1;
    markSlot(volume, pan, speed, on);
    Timer[std::size_t(k)].setEnabled(on);
    if (on) {
        // A slot without a sample plays nothing and says nothing; its drift
        // still runs.
        SlotChannel[std::size_t(k)] =
            startLoop(sound, SlotSample[std::size_t(k)], pan.value(), slotVolumeOf(volume));
    } else {
        // A channel handle names one play: once that play has ended, the
        // handle reaches nothing, so no other sound is stopped here.
        sound.StopSound(SlotChannel[std::size_t(k)]);
    }
}

void frmbackcustom::applyVolume(int k) {
    program().sound().SetVolume(SlotChannel[std::size_t(k)], slotVolumeOf(ucSlider[std::size_t(k)]));
}

void frmbackcustom::applyPan(int k) {
    program().sound().SetPan(SlotChannel[std::size_t(k)], ucSlider[std::size_t(20 + k)].value());
}

// ---- Choosing a slot's sound ----------------------------------------------

void frmbackcustom::chameleonButton_Click(int Index) {
    const int k = Index - 21;
    if (k < 1 || k > kSlots) return;
    CheckBox& box = Check[std::size_t(k)];
    const QString file =
        chooseSoundFile(CommonDialog1, QStringLiteral("soundbanks/background sounds"), kCannotOpen);
    // Cancelled, or a name that is no usable file: the slot goes on as it
    // was, playing or not.
    if (file.isEmpty()) return;
    // A new sound waits for the slot's next switch-on.
    box.setValue(0);
    SlotSample[std::size_t(k)] = loadSoundFile(file);
    SlotPath[std::size_t(k)] = program().storedSoundPath(file);
    box.setCaption(GetFileTitle(SlotPath[std::size_t(k)]));
    if (SlotSample[std::size_t(k)] == 0) program().MsgBox(kCannotOpen, vbOKOnly);
}

// ---- Drift --------------------------------------------------------------------

DriftOrder frmbackcustom::driftOrder(int k) const {
    return k == 4 ? DriftOrder::ArriveThenStep : DriftOrder::StepThenArrive;
}

// ---- Navigation -------------------------------------------------------------

void frmbackcustom::chameleonButton16_Click() {
    main().xpbs6_Click();
}
void frmbackcustom::chameleonButton12_Click() {
    main().chameleonButton19_Click();
}
void frmbackcustom::chameleonButton14_Click() {
    main().xpbs37_Click();
}

// ---- The record -------------------------------------------------------------

CustomBackgroundRecord frmbackcustom::record() {
    CustomBackgroundRecord r;
    std::size_t i = 0;
    for (int n = 1; n <= 18; ++n)
        r.sliders[i++] = ucSlider[std::size_t(n)].value();
    r.sliders[i++] = ucSlider19.value();
    r.sliders[i++] = ucSlider20.value();
    for (int n = 21; n <= 37; ++n)
        r.sliders[i++] = ucSlider[std::size_t(n)].value();
    r.sliders[i++] = ucSlider[36].value(); // slot 16's pan again: the record's layout holds it twice
    r.sliders[i++] = ucSlider40.value();
    r.sliders[i++] = ucSlider41.value();
    for (int n = 42; n <= 59; ++n)
        r.sliders[i++] = ucSlider[std::size_t(n)].value();
    i = 0;
    for (int n = 1; n <= 37; ++n)
        if (n != 19) r.states[i++] = qint16(Check[std::size_t(n)].Value());
    for (int n = 1; n <= 34; ++n)
        r.spinners[std::size_t(n - 1)] = qint16(VScroll[std::size_t(n)].Value());
    for (int k = 1; k <= kSlots; ++k) {
        r.paths[std::size_t(k - 1)] = SlotPath[std::size_t(k)];
        r.names[std::size_t(k - 1)] = Check[std::size_t(k)].Caption();
    }
    return r;
}

bool frmbackcustom::save(const QString& path, QString* reason) {
    try {
        // Written beside the old file and renamed over it: a failed save
        // keeps what was there.
        record().write().save(path);
        return true;
    } catch (const Error& error) {
        if (reason) *reason = error.message();
        return false;
    }
}

void frmbackcustom::dosave(const QString& path) {
    QString reason;
    if (!save(path, &reason)) reportSaveFailure(program(), path, reason);
}

void frmbackcustom::setRange(int k, qint16 low, qint16 high) {
    VScrollBar& lowSpinner = VScroll[std::size_t(2 * k - 1)];
    VScrollBar& highSpinner = VScroll[std::size_t(2 * k)];
    // A pair in order comes back as saved: set first the end that the
    // partner rule cannot pull to the range standing now.
    if (low >= high && low < highSpinner.Value()) {
        highSpinner.setValue(high);
        lowSpinner.setValue(low);
    } else {
        lowSpinner.setValue(low);
        highSpinner.setValue(high);
    }
}

void frmbackcustom::doload(const QString& path) {
    doload(path, true);
}

// `takeGroupVolumes` false leaves the mirrors of the main window's Bwaves,
// MP3 and random sliders as they are: a scenario loaded while "Change
// volumes on scenario load" is off must not move the main window's volumes
// through this page's copies of them.
void frmbackcustom::doload(const QString& path, bool takeGroupVolumes) {
    CustomBackgroundRecord r;
    try {
        // The whole record is read and checked before anything changes, so
        // a missing, short or damaged file leaves the page as it was.
        r = CustomBackgroundRecord::load(path);
    } catch (const Error& error) {
        // Out of descriptors, the program cannot tell whether the file is there: the user is not sent to
        // reselect sounds that were never gone.
        if (saidOutOfFiles(error, QStringLiteral("The custom backgrounds"))) return;
        program().MsgBox(
            QStringLiteral("One or more custom backgrounds could not be located. The most likely reason for "
                           "this is that they have be moved or deleted. To prevent this message showing in "
                           "the future, please reselect the sounds on the custom backgrounds panel and "
                           "resave the scenario."),
            vbInformation);
        return;
    }
    const std::array<QString, kSlots + 1> oldPaths = SlotPath;

    // Names.
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setCaption(r.names[std::size_t(k - 1)]);
    // Sliders; neither the group slider, the master copy (field 20) nor the
    // CD copy is taken from the record.
    std::size_t i = 0;
    for (int n = 1; n <= 18; ++n)
        ucSlider[std::size_t(n)].setValue(r.sliders[i++]);
    if (takeGroupVolumes) ucSlider19.setValue(r.sliders[i]);
    ++i;
    ++i;
    for (int n = 21; n <= 37; ++n)
        ucSlider[std::size_t(n)].setValue(r.sliders[i++]);
    ++i;
    if (takeGroupVolumes) {
        ucSlider40.setValue(r.sliders[i]);
        ucSlider41.setValue(r.sliders[i + 1]);
    }
    i += 2;
    for (int n = 42; n <= 59; ++n)
        ucSlider[std::size_t(n)].setValue(r.sliders[i++]);
    // Paths, samples and the marks of sounds that are gone. A missing sound
    // is no failure: the slot says "Not Found" and names its file in its tip.
    // A sound whose disk has not answered yet keeps its path and name, and
    // is taken in when the disk answers.
    const std::vector<QString> stored(r.paths.begin(), r.paths.end());
    for (int k = 1; k <= kSlots; ++k)
        SlotPath[std::size_t(k)] = stored[std::size_t(k - 1)];
    const std::vector<StoredSound> sounds =
        lookUpStoredSounds(stored, [this, stored](int i, const StoredSound& sound) {
            lateStoredSound(i + 1, stored[std::size_t(i)], sound);
        });
    for (int k = 1; k <= kSlots; ++k) {
        // Until its disk answers, a slot that keeps its file keeps its sample.
        const StoredSound& sound = sounds[std::size_t(k - 1)];
        if (sound.state == SoundState::NotYetKnown && SlotPath[std::size_t(k)] == oldPaths[std::size_t(k)])
            continue;
        SlotSample[std::size_t(k)] = takeStoredSound(sound, Check[std::size_t(k)], SlotPath[std::size_t(k)]);
    }
    // Switches. A slot that plays on carries on without a gap, unless the
    // record gives it another file: then it starts again with that one.
    i = 0;
    for (int k = 1; k <= kSlots; ++k) {
        CheckBox& box = Check[std::size_t(k)];
        const qint16 state = r.states[i++];
        if (state == 1 && box.Value() == 1 && SlotPath[std::size_t(k)] != oldPaths[std::size_t(k)])
            box.setValue(0);
        box.setValue(state);
    }
    for (int n = 18; n <= 37; ++n)
        if (n != 19) Check[std::size_t(n)].setValue(r.states[i++]);
    // Drift ranges; each change draws a new target for its slot.
    for (int k = 1; k <= kSlots; ++k)
        setRange(k, r.spinners[std::size_t(2 * k - 2)], r.spinners[std::size_t(2 * k - 1)]);
    applyLoaded(takeGroupVolumes);
}

// A slot that never had a file keeps "Not Set"; one whose disk has not
// answered yet has no sample for now.
void frmbackcustom::lateStoredSound(int k, const QString& stored, const StoredSound& sound) {
    if (SlotPath[std::size_t(k)] != stored) return; // the slot has had another sound since
    SlotSample[std::size_t(k)] = takeStoredSound(sound, Check[std::size_t(k)], stored);
    // A slot switched on while its sound was not known yet starts now.
    SoundLibrary& library = program().sound();
    if (Check[std::size_t(k)].Value() == 1 && !library.IsPlaying(SlotChannel[std::size_t(k)]))
        SlotChannel[std::size_t(k)] = startLoop(library, SlotSample[std::size_t(k)], ucSlider[std::size_t(20 + k)].value(),
                                                slotVolumeOf(ucSlider[std::size_t(k)]));
}

void frmbackcustom::chameleonButton40_Click() {
    loadConfiguration(CommonDialog2, kConfigFolder, kConfigFilter);
}

void frmbackcustom::chameleonButton41_Click() {
    // The dialog offers the first range box's text as the name.
    saveConfiguration(CommonDialog2, kConfigFolder, kConfigFilter, Text[1].Text());
}

// ---- Reset ------------------------------------------------------------------

void frmbackcustom::chameleonButton46_Click() {
    if (program().MsgBox(QStringLiteral("This will reset all sounds on this panel. Continue?"), vbYesNo) !=
        vbYes)
        return;
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setValue(0);
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setCaption(QStringLiteral("Not Set"));
    // The paths go with the sounds, so a reset page saved and loaded again
    // stays silent.
    for (int k = 1; k <= kSlots; ++k) {
        SlotSample[std::size_t(k)] = 0;
        SlotPath[std::size_t(k)].clear();
    }
}

// ---- Picked files -------------------------------------------------------------

void frmbackcustom::chameleonButton39_Click() {
    values(program()).FilePickerMode = QStringLiteral("Back");
    forms(program()).Form2().Show();
}

void frmbackcustom::Command1_Click() {
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setValue(0);
    SoundLibrary& sound = program().sound();
    for (int k = 1; k <= kSlots; ++k)
        sound.StopSound(SlotChannel[std::size_t(k)]);
    const QStringList& picked = values(program()).PickedFiles;
    for (int k = 1; k <= kSlots; ++k) {
        const QString file = k <= picked.size() ? picked[k - 1] : QString();
        if (file.isEmpty()) break;
        // Loaded from the path picked, so a file from outside the program
        // folder plays as well.
        SlotSample[std::size_t(k)] = loadSoundFile(file);
        SlotPath[std::size_t(k)] = program().storedSoundPath(file);
        Check[std::size_t(k)].setCaption(GetFileTitle(SlotPath[std::size_t(k)]));
    }
}

// ---- Colours ----------------------------------------------------------------

void frmbackcustom::docolors() {
    const ProgramValues& v = values(program());
    // A role that does not convert ends the routine at its first use.
    const auto role = [&v](int r) { return v.roleColour(r); };

    std::vector<ovalis::ucSlider*> sliders;
    for (int n = 1; n <= 59; ++n) {
        if (n == 19)
            sliders.push_back(&ucSlider19);
        else if (n == 20)
            sliders.push_back(&ucSlider20);
        else if (n == 40)
            sliders.push_back(&ucSlider40);
        else if (n == 41)
            sliders.push_back(&ucSlider41);
        else if (n != 38 && n != 39)
            sliders.push_back(&ucSlider[std::size_t(n)]);
    }
    sliders.push_back(&maxvol);
    sliders.push_back(&hscroll51);
    colourSliders(sliders, role);
    Picture1.setAutoFillBackground(true);
    setPaletteColor(&Picture1, QPalette::Window, role(8));
    for (int n = 1; n <= 20; ++n)
        if (n <= kSlots || n == 20) Check[std::size_t(n)].setBackColor(role(8));
    for (int k = 1; k <= kSlots; ++k)
        Check[std::size_t(k)].setForeColor(role(10));
    for (Label* label : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9,
                         &Label10, &Label11, &Label13})
        label->setForeColor(role(10));
    std::vector<ovalis::chameleonButton*> buttons;
    for (int n = 1; n <= 46; ++n)
        if (n != 11 && n != 13 && n != 15)
            buttons.push_back(n == 17 ? &chameleonButton17 : &chameleonButton[std::size_t(n)]);
    colourButtons(buttons, role);
    for (int n = 1; n <= 34; ++n) {
        Text[std::size_t(n)].setBackColor(role(12));
        Text[std::size_t(n)].setForeColor(role(13));
    }
    Shape10.setBackColor(role(9));
}

} // namespace ovalis
