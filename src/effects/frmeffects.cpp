/*
 * Runs the window that puts a ten-band equaliser and a reverb on the program's sound. The controls
 * themselves hold the settings: ApplyEffects reads the two On boxes and the sliders and rebuilds
 * the effect chain of the system channel from them. After that an equaliser slider updates its own
 * unit directly, while a reverb slider has the whole chain rebuilt. Presets are record files that
 * the combo boxes list and load into the sliders, whose change handlers pass the values on to the
 * engine. Form_Load must fill both lists before it restores the list positions that
 * saveEffectsState wrote at unload.
 */
#include "effects/frmeffects.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "appearance/FRMOPTIONS.h"
#include "platform/colorvalue.h"
#include "platform/errors.h"
#include "platform/disk/folderlisting.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/records.h"
#include "platform/twips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace ovalis {

namespace {

// Relative names: each one goes through program().path before a file or folder is touched.
constexpr const char* kEqFolder = "config/fx/EQ Presets";
constexpr const char* kReverbFolder = "config/fx/reverb presets";
constexpr const char* kStateFile = "effects.tmp";
constexpr const char* kNotFound = "This preset could not be found.";

// The width of every band, in semitones.
constexpr float kBandwidth = 18.0f;

// A reverb slider's range and resting value. Decay Time, Reverb, Diffusion
// and Density keep the slider's own top of 100.
struct ReverbSlider {
    int min, max, rest;
};
// The index is the element number in hscroll101 and also the field number in a reverb preset, so
// entries cannot be reordered without changing what saved presets mean.
constexpr std::array<ReverbSlider, 16> kReverbSliders = {{
    {0, 10000, 9000},  // 0 Room
    {0, 10000, 10000}, // 1 RoomHF
    {10, 200, 83},     // 2 hidden
    {10, 200, 83},     // 3 hidden
    {0, 10, 10},       // 4 Roll off Factor
    {10, 200, 83},     // 5 hidden
    {1, 100, 20},      // 6 Decay Time
    {10, 200, 83},     // 7 Decay HF Ratio
    {0, 11000, 7398},  // 8 Reflections
    {0, 3000, 7},      // 9 Reflections Delay
    {0, 100, 11},      // 10 Reverb
    {0, 2000, 1},      // 11 Reverb Delay
    {0, 100, 100},     // 12 Diffusion
    {0, 100, 100},     // 13 Density
    {20, 20000, 5000}, // 14 HF Reference
    {10, 200, 83},     // 15 hidden
}};

// The reverb page's rows, top to bottom: caption, slider element, label.
struct ReverbRow {
    const char* caption;
    // Index into hscroll101 and kReverbSliders; the label below is an index into Label. The two
    // numberings are independent, so both are spelled out for each row.
    int element;
    int label;
};
constexpr std::array<ReverbRow, 12> kReverbRows = {{
    {"Room", 0, 22},
    {"RoomHF", 1, 23},
    {"Roll off Factor", 4, 24},
    {"Decay Time", 6, 25},
    {"Decay HF Ratio", 7, 26},
    {"Reflections", 8, 28},
    {"Reflections Delay", 9, 29},
    {"Reverb", 10, 30},
    {"Reverb Delay", 11, 31},
    {"Diffusion", 12, 32},
    {"Density", 13, 33},
    {"HF Reference", 14, 34},
}};

bool isHiddenReverbElement(int element) {
    // These four have no row in kReverbRows. Elements 2, 3 and 5 are still read from and written
    // to presets, so their places in the record must stay.
    return element == 2 || element == 3 || element == 5 || element == 15;
}

// Runs one step; a failure is passed over, as the window does throughout
// its load and its previous buttons.
template <class F> void passOver(F&& step) {
    // Only exceptions derived from std::exception stop here. The step ends at the throw, and
    // whatever it had done by then stays done.
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

// Index k means the same band here, in kBandCentres, in VScroll1 and in EqUnitIds.
const std::array<const char*, frmeffects::kBands> frmeffects::kBandCaptions = {
    "31Hz", "62", "125", "250", "500", "1Khz", "2", "4", "8", "16Khz"};
// The centres the units are set to; the captions are the window's own and
// differ from them.
const std::array<float, frmeffects::kBands> frmeffects::kBandCentres = {80,   170,  310,   600,   1000,
                                                                        3000, 6000, 12000, 14000, 16000};

// The lambda needs this->program() because the constructor's parameter hides the method of the
// same name. The option is looked up each time the condition is asked, not once at construction.
frmeffects::frmeffects(Program& program)
    : Form(program), m_drag(this, WindowDrag::Follow::Always),
      m_frameDrag(this, WindowDrag::Follow::WhileOption,
                  [this] { return forms(this->program()).FRMOPTIONS().Check3.Value() == 1; }) {
    setCaption(QStringLiteral("Effects"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setForwardKeyDowns(true);
    buildControls();
}

void frmeffects::buildControls() {
    resize(twipsToPixels(7320), twipsToPixels(5700));
    const auto place = placeOn;
    const auto button = [&place](chameleonButton& b, QWidget& parent, const char* caption, double left,
                                 double top, double width, const Event& click) {
        place(b, parent, left, top, width, 375);
        b.setCaption(QString::fromLatin1(caption));
        b.onClick = click;
    };

    place(Picture1, *this, 60, 60, 7200, 5580);
    place(Shape1, Picture1, 60, 60, 7080, 4800);
    // Both pages fill the same rectangle, so just one may be shown at a time; the two page buttons
    // swap them.
    for (PictureBox* page : {&Picture3, &Picture2})
        place(*page, Picture1, 120, 120, 6960, 4680);
    Picture2.hide();
    place(Shape2, Picture1, 60, 4920, 7080, 495);
    Shape2.setBackStyle(1);
    button(chameleonbutton1, Picture1, "Equalizer", 180, 4980, 1200, [this] { chameleonbutton1_Click(); });
    button(chameleonButton2, Picture1, "Reverb", 1440, 4980, 1200, [this] { chameleonButton2_Click(); });
    button(r1, Picture1, "Close", 5880, 4980, 1200, [this] { r1_Click(); });

    // The equaliser page.
    button(check_eq, Picture3, "On", 240, 180, 735, [this] { check_eq_Click(); });
    check_eq.setCheckBoxBehaviour(true);
    place(Combo1, Picture3, 1200, 210, 2760, 315);
    Combo1.onClick = [this] { Combo1_Click(); };
    button(r4, Picture3, "<", 4020, 180, 375, [this] { r4_Click(); });
    button(r5, Picture3, ">", 4410, 180, 375, [this] { r5_Click(); });
    place(Shape3, Picture3, 240, 720, 6480, 3240);
    // The range is set before the value. A new slider stands at 100, so setMax(30) clamps it to 30
    // and setValue(15) then brings it to the middle, which means no gain. The handlers are
    // attached last, so none of these changes reaches the sound library while the window is still
    // being built.
    for (int k = 0; k < kBands; ++k) {
        ucSlider& band = VScroll1[std::size_t(k)];
        place(band, Picture3, 480 + 630 * k, 840, 360, 2640);
        band.setOrientation(Qt::Vertical);
        band.setMax(30);
        band.setValue(15);
        band.setEnabled(false);
        band.onChange = [this, k] { VScroll1_Change(k); };
        band.onRelease = [this, k] { VScroll1_Release(k); };
        ovalis::Label& caption = Label[std::size_t(9 + k)];
        place(caption, Picture3, 330 + 630 * k, 3540, 660, 255);
        caption.setCaption(QString::fromLatin1(kBandCaptions[std::size_t(k)]));
        caption.setAlignment(Qt::AlignCenter);
    }
    button(xpbs1, Picture3, "Save Preset", 240, 4140, 1500, [this] { xpbs1_Click(); });
    button(xpbs3, Picture3, "Delete", 1860, 4140, 1200, [this] { xpbs3_Click(); });
    button(xpbs2, Picture3, "Restore Defaults", 3180, 4140, 1800, [this] { xpbs2_Click(); });

    // The reverb page.
    button(check_rev3d, Picture2, "On", 240, 180, 735, [this] { check_rev3d_Click(); });
    check_rev3d.setCheckBoxBehaviour(true);
    place(Combo2, Picture2, 1200, 210, 2760, 315);
    Combo2.onClick = [this] { Combo2_Click(); };
    button(r2, Picture2, "<", 4020, 180, 375, [this] { r2_Click(); });
    button(r3, Picture2, ">", 4410, 180, 375, [this] { r3_Click(); });
    place(Shape4, Picture2, 240, 660, 6480, 3420);
    // The maximum has to come before the resting value: with the slider's own top of 100, Room's
    // 9000 would be clamped to 100. As with the bands, onChange is attached after the value is
    // set, so building the page does not touch the effect chain.
    for (std::size_t e = 0; e < hscroll101.size(); ++e) {
        ucSlider& slider = hscroll101[e];
        const ReverbSlider& r = kReverbSliders[e];
        slider.setParent(&Picture2);
        slider.setMax(r.max);
        slider.setMin(r.min);
        slider.setValue(r.rest);
        slider.setEnabled(false);
        if (isHiddenReverbElement(int(e))) slider.hide();
        // Element 15 takes part in nothing.
        if (e < std::size_t(kReverbValues)) slider.onChange = [this, e] { hscroll101_Change(int(e)); };
    }
    // Rows are 270 apart, so row 0 stands at 750 and row 11 at 3720. Hidden elements have no row
    // and are never placed.
    for (std::size_t row = 0; row < kReverbRows.size(); ++row) {
        const ReverbRow& r = kReverbRows[row];
        const double top = 750 + 270 * double(row);
        ovalis::Label& caption = Label[std::size_t(r.label)];
        place(caption, Picture2, 360, top, 1800, 240);
        caption.setCaption(QString::fromLatin1(r.caption));
        place(hscroll101[std::size_t(r.element)], Picture2, 2220, top, 4320, 240);
    }
    button(xpbs5, Picture2, "Save Preset", 240, 4200, 1500, [this] { xpbs5_Click(); });
    button(xpbs6, Picture2, "Delete", 1860, 4200, 1200, [this] { xpbs6_Click(); });
    button(xpbs7, Picture2, "Restore Defaults", 3180, 4200, 1800, [this] { xpbs7_Click(); });
    // Out of sight: only code clicks it.
    xpbs8.setParent(&Picture1);
    xpbs8.hide();
    xpbs8.onClick = [this] { xpbs8_Click(); };

    // Matches the sliders, which also start disabled. ApplyEffects sets the real state from the On
    // boxes when the form loads.
    for (chameleonButton* b : {&xpbs1, &xpbs2, &xpbs3, &xpbs5, &xpbs6, &xpbs7})
        b->setEnabled(false);
    setPlainLabels(Label, Picture1);

    m_drag.attach(this);
    m_drag.attach(&Picture3);
    m_frameDrag.attach(&Picture1);
}

// ---- Load, unload, activation ------------------------------------------------------

void frmeffects::Form_Load() {
    // Its stored place is never read back: it opens over the main window.
    openCentredOver();
    if (Combo1.Text().isEmpty()) Combo1.setText(QStringLiteral("Custom"));
    // The lists come first because the state file holds positions in them, which mean nothing in
    // an empty box. Each fill is on its own, so a failure in one folder does not cost the other
    // list.
    passOver([this] { FillEqPresetList(); });
    passOver([this] { FillReverbPresetList(); });
    const QString state = program().path(QString::fromLatin1(kStateFile));
    if (QFileInfo(state).isFile()) {
        // Each field on its own: one that cannot be read or taken leaves the
        // others to do their part.
        std::optional<RecordReader> reader;
        passOver([&] { reader = RecordReader::open(state); });
        if (reader) {
            // The fields are read in the order saveEffectsState writes them: equaliser on, its
            // list position, reverb on, its list position.
            passOver([&] { check_eq.setValue(reader->readBool()); });
            passOver([&] { Combo1.setListIndex(reader->readInt16()); });
            passOver([&] { check_rev3d.setValue(reader->readBool()); });
            passOver([&] { Combo2.setListIndex(reader->readInt16()); });
        }
    }
    // Run whether or not a state file was found, so that the main window's display, the enabled
    // controls and the effect chain all agree with the On boxes from the start.
    showEqStatus();
    showReverbStatus();
    ApplyEffects();
    if (Combo1.Text().isEmpty()) Combo1.setText(QStringLiteral("Custom"));
}

// Cancel is left as it came, so this window never refuses to close.
void frmeffects::Form_Unload(int& Cancel) {
    (void)Cancel;
    // A failing settings store does not cost effects.tmp. The sound library
    // is the whole program's, not this window's: the exit closes it (before
    // it unloads the windows), and a close of this window alone (the window
    // manager's, or Alt+F4) must leave every sound playing.
    reportAndGoOn(program(), [&] { storePosition(QStringLiteral("Settings17")); });
    saveEffectsState();
}

void frmeffects::saveEffectsState() {
    // One record of four fields, in the order Form_Load reads them. Slider values are not part of
    // it: settings that were never saved as a preset are not written anywhere.
    RecordWriter record;
    record.boolean(check_eq.Value()).number(Combo1.ListIndex());
    record.boolean(check_rev3d.Value()).number(Combo2.ListIndex());
    record.endRecord();
    const QString path = program().path(QString::fromLatin1(kStateFile));
    try {
        record.save(path);
    } catch (const Error& error) {
        // At exit with the other files the exit could not save.
        reportSaveFailure(
            program(), path, error,
            QStringLiteral("The effect settings could not be saved to \"%1\".").arg(kStateFile));
    }
}

void frmeffects::Form_Activate() {
    // The colours are fetched again at every activation, so a scheme changed while another window
    // was in front shows up here.
    docolors();
}

// ---- The engine ------------------------------------------------------------------------

void frmeffects::ApplyEffects() {
    // Everything is rebuilt from the controls, with nothing carried over from the last pass. The
    // ids in EqUnitIds and ReverbUnitId belong to the chain that FX_Disable takes down, so they
    // are replaced before the units are set again.
    SoundLibrary& sound = program().sound();
    // The mix holds while the chain is rebuilt, so nothing is heard through
    // half a chain.
    sound.SetPaused(FSOUND_SYSTEMCHANNEL, true);
    sound.FX_Disable(FSOUND_SYSTEMCHANNEL);

    // Controls of an effect that is off are disabled along with it. The reverb's step buttons r2
    // and r3 are not in these lists; check_rev3d_Click switches them.
    const bool eq = check_eq.Value();
    for (QWidget* w : std::initializer_list<QWidget*>{&Combo1, &r4, &r5, &xpbs1, &xpbs2, &xpbs3})
        w->setEnabled(eq);
    for (ucSlider& band : VScroll1)
        band.setEnabled(eq);
    const bool reverb = check_rev3d.Value();
    for (int e = 0; e < kReverbValues; ++e)
        hscroll101[std::size_t(e)].setEnabled(reverb);
    for (QWidget* w : std::initializer_list<QWidget*>{&Combo2, &xpbs5, &xpbs6, &xpbs7})
        w->setEnabled(reverb);

    sound.SetPaused(FSOUND_SYSTEMCHANNEL, true);
    sound.FX_Disable(FSOUND_SYSTEMCHANNEL);
    // The order of these calls is the order in which units are added: the ten equaliser bands
    // first, then the reverb.
    if (eq) EnableEqualizer();
    if (reverb) {
        // The id must be stored before ApplyReverbSettings runs, since that method addresses the
        // unit through ReverbUnitId.
        ReverbUnitId = sound.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_I3DL2REVERB);
        ApplyReverbSettings();
    }
    sound.SetPaused(FSOUND_SYSTEMCHANNEL, false);
}

void frmeffects::EnableEqualizer() {
    // Called from ApplyEffects while the channel is paused. All ten units are created first and
    // then set from the sliders. A slider runs from 0 to 30 with 15 as its middle, so 0 gives a
    // gain of -15, 15 gives 0 and 20 gives +5.
    SoundLibrary& sound = program().sound();
    for (int k = 0; k < kBands; ++k)
        EqUnitIds[std::size_t(k)] = sound.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    for (int k = 0; k < kBands; ++k)
        FXSetEQ(k, float(VScroll1[std::size_t(k)].value() - 15));
}

void frmeffects::FXSetEQ(int band, float gain) {
    // A band outside 0 to 9 is ignored, which keeps both array lookups in range. Centre and
    // bandwidth are sent again with every gain, because the library call sets all three together.
    if (band < 0 || band >= kBands) return;
    program().sound().FX_SetParamEQ(EqUnitIds[std::size_t(band)], kBandCentres[std::size_t(band)], kBandwidth,
                                    gain);
}

void frmeffects::ApplyReverbSettings() {
    // Sliders hold whole numbers from zero up, so levels are shifted and times scaled on the way
    // out. At rest, Room's 9000 becomes -1000 mB, Reflections' 7398 becomes -2602 mB, and a
    // Reflections Delay of 7 becomes 0.007 s.
    const auto v = [this](int element) { return hscroll101[std::size_t(element)].value(); };
    program().sound().FX_SetI3DL2Reverb(ReverbUnitId,
                                        v(0) - 10000,          // room, mB
                                        v(1) - 10000,          // room HF, mB
                                        float(v(4) - 10),      // room rolloff factor
                                        float(v(6) / 100.0),   // decay time, s
                                        float(v(7) / 100.0),   // decay HF ratio
                                        v(8) - 10000,          // reflections, mB
                                        float(v(9) / 1000.0),  // reflections delay, s
                                        v(10),                 // reverb, mB
                                        float(v(11) / 1000.0), // reverb delay, s
                                        float(v(12)),          // diffusion, %
                                        float(v(13)),          // density, %
                                        float(v(14)));         // HF reference, Hz
}

// ---- Pages, on/off, sliders -------------------------------------------------------------

void frmeffects::chameleonbutton1_Click() {
    const ProgramValues& v = values(program());
    // Colour 11 marks the page that is showing and 5 the other one; docolors uses the same pair,
    // and the two must stay in step.
    chameleonbutton1.setBackColor(v.schemeColour(11));
    chameleonButton2.setBackColor(v.schemeColour(5));
    Picture3.show();
    Picture2.hide();
}

void frmeffects::chameleonButton2_Click() {
    const ProgramValues& v = values(program());
    Picture3.hide();
    Picture2.show();
    chameleonButton2.setBackColor(v.schemeColour(11));
    chameleonbutton1.setBackColor(v.schemeColour(5));
}

void frmeffects::r1_Click() {
    // The window is hidden, not unloaded, so its controls keep their settings and effects.tmp is
    // not written at this point.
    Hide();
}

void frmeffects::showEqStatus() {
    // The equaliser writes to place 3 of the main window's display and the reverb to place 4, so
    // neither overwrites the other.
    forms(program()).frmmain().LCD6.write(check_eq.Value() ? Combo1.Text() : QStringLiteral("Disabled"), 3);
}

void frmeffects::showReverbStatus() {
    forms(program()).frmmain().LCD6.write(check_rev3d.Value() ? Combo2.Text() : QStringLiteral("Disabled"),
                                          4);
}

void frmeffects::check_eq_Click() {
    showEqStatus();
    ApplyEffects();
}

void frmeffects::check_rev3d_Click() {
    const bool on = check_rev3d.Value();
    // ApplyEffects handles the other reverb controls but not these two.
    r2.setEnabled(on);
    r3.setEnabled(on);
    showReverbStatus();
    ApplyEffects();
    // Nudging "RoomHF" away and back sends the reverb its settings once more
    // through the slider's own handling. At the slider's top the step away is
    // clamped, so the way back goes to where it was, not one below.
    ucSlider& roomHF = hscroll101[1];
    // From 9000 the value goes to 9001 and back, and each of the two changes runs
    // hscroll101_Change. At 10000, the top, the value does not move and no change is raised; the
    // ApplyEffects call above has already sent the settings.
    const int value = roomHF.value();
    roomHF.setValue(value + 1);
    roomHF.setValue(value);
}

void frmeffects::VScroll1_Change(int Index) {
    // Sets this band's unit alone and does not rebuild the chain, so a drag is heard as it goes.
    FXSetEQ(Index, float(VScroll1[std::size_t(Index)].value() - 15));
}

void frmeffects::VScroll1_Release(int Index) {
    (void)Index;
    // Tied to the mouse release and not to the change, because loading a preset also changes the
    // bands and must leave the preset's name in the box.
    Combo1.setText(QStringLiteral("Custom"));
}

void frmeffects::hscroll101_Change(int Index) {
    (void)Index;
    // The chain is rebuilt as well, unlike for an equaliser band. Loading a preset comes through
    // here once for each slider whose value differs from the one it had.
    ApplyReverbSettings();
    ApplyEffects();
}

// ---- Presets -----------------------------------------------------------------------------

QString frmeffects::presetPath(const QString& folder, const QString& name, const QString& extension) {
    // An empty result means that the name was refused and the user has already been told, so
    // callers just return without a message of their own.
    const QString problem = nameProblem(name, QStringLiteral("preset"), extension);
    if (!problem.isEmpty()) {
        program().MsgBox(problem, vbInformation);
        return {};
    }
    return resolveIn(program().path(folder), name + extension);
}

void frmeffects::fill(ComboBox& box, const QString& folder, const QString& extension) {
    // In name order without regard to case, so the position effects.tmp
    // keeps names the same preset from one run to the next. A file named
    // only by the extension would be an entry without a name: left out.
    QStringList names;
    // Hidden files are listed too, and folders are left out. A shortage of descriptors is
    // reported, and whatever was listed is still added.
    const FolderListing files = readFolderListing(program().path(folder), {.folders = false, .hidden = true});
    if (isDescriptorShortage(files.error))
        program().MsgBox(notListedOutOfFiles(QStringLiteral("The list of effect presets")), vbInformation);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = files.name(i);
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            names << name.left(name.size() - extension.size());
    }
    // Names that differ only in case compare equal at first; the second comparison then gives them
    // a fixed order, "Rock" before "rock". Without it std::sort could leave them either way round,
    // and a stored position could change its meaning.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // Entries are only added, so a box that already has some must be cleared by the caller first.
    for (const QString& name : names)
        box.AddItem(name);
}

void frmeffects::FillEqPresetList() {
    fill(Combo1, QString::fromLatin1(kEqFolder), QStringLiteral(".eqf"));
}

void frmeffects::FillReverbPresetList() {
    fill(Combo2, QString::fromLatin1(kReverbFolder), QStringLiteral(".rvf"));
}

void frmeffects::Combo1_Click() {
    // With no name to load, the box steps to the previous entry instead, and no file is read here.
    if (Combo1.Text().isEmpty()) {
        r4_Click();
        return;
    }
    const QString path = presetPath(QString::fromLatin1(kEqFolder), Combo1.Text(), QStringLiteral(".eqf"));
    if (path.isEmpty()) return;
    std::array<int, kBands> bands{};
    try {
        // All ten read and checked first: a damaged preset moves no band.
        const QList<RecordField> fields = RecordReader::open(path).read(kBands);
        // The record starts with the last band: field 0 goes to band 9, field 1 to band 0 and
        // field 9 to band 8. xpbs1_Click writes the same order.
        bands[kBands - 1] = fields[0].toInt32();
        for (int k = 0; k < kBands - 1; ++k)
            bands[std::size_t(k)] = fields[k + 1].toInt32();
    } catch (const Error&) {
        program().MsgBox(QString::fromLatin1(kNotFound), vbOKOnly);
        return;
    }
    // The sliders clamp what they are given, so a stored 40 becomes 30. Each band that really
    // changes sends its gain through VScroll1_Change.
    for (int k = 0; k < kBands; ++k)
        VScroll1[std::size_t(k)].setValue(bands[std::size_t(k)]);
    showEqStatus();
    showReverbStatus();
}

void frmeffects::Combo2_Click() {
    if (Combo2.Text().isEmpty()) {
        Combo2.setText(QStringLiteral("Custom"));
        r2_Click();
        return;
    }
    const QString path =
        presetPath(QString::fromLatin1(kReverbFolder), Combo2.Text(), QStringLiteral(".rvf"));
    if (path.isEmpty()) return;
    std::array<int, kReverbValues> values{};
    try {
        // All fifteen fields are read and converted before a slider moves, so a missing or damaged
        // file leaves the current settings as they were.
        const QList<RecordField> fields = RecordReader::open(path).read(kReverbValues);
        for (int e = 0; e < kReverbValues; ++e)
            values[std::size_t(e)] = fields[e].toInt32();
    } catch (const Error&) {
        program().MsgBox(QString::fromLatin1(kNotFound), vbOKOnly);
        return;
    }
    for (int e = 0; e < kReverbValues; ++e)
        hscroll101[std::size_t(e)].setValue(values[std::size_t(e)]);
    showEqStatus();
    showReverbStatus();
    // Sends the settings even when each slider already had the preset's value and so raised no
    // change.
    ApplyReverbSettings();
}

void frmeffects::previous(ComboBox& box) {
    passOver([&box] {
        // Goes round at the start: in a list of five, 0 leads to 4 and 4 to 3. A negative
        // position, with nothing chosen, stays as it is, and in an empty list there is nothing to
        // step to. A failure is passed over.
        const int chosen = box.ListIndex();
        if (chosen == 0)
            box.setListIndex(box.ListCount() - 1);
        else if (chosen > 0)
            box.setListIndex(chosen - 1);
    });
}

void frmeffects::next(ComboBox& box) {
    // The early return keeps position 0 from being asked of an empty list. After the last entry it
    // starts again at 0, and a position of -1 also leads to 0. Unlike in previous(), a failure
    // here reaches the caller.
    if (box.ListCount() == 0) return;
    if (box.Text().isEmpty() || box.ListIndex() == box.ListCount() - 1)
        box.setListIndex(0);
    else
        box.setListIndex(box.ListIndex() + 1);
}

void frmeffects::r4_Click() {
    previous(Combo1);
}
void frmeffects::r5_Click() {
    next(Combo1);
}
void frmeffects::r2_Click() {
    previous(Combo2);
}
void frmeffects::r3_Click() {
    next(Combo2);
}

void frmeffects::savePreset(ComboBox& box, const QString& folder, const QString& extension,
                            const QString& prompt, const RecordWriter& record) {
    // The caller has filled the record before this prompt opens, so the values saved are those at
    // the moment of the click. An empty answer ends the save without a message.
    const QString name = program().InputBox(prompt);
    if (name.isEmpty()) return;
    const QString path = presetPath(folder, name, extension);
    if (path.isEmpty()) return;
    try {
        // Written beside the old file and renamed over it: a failed save
        // keeps the preset that was there.
        record.save(path);
    } catch (const Error& error) {
        program().MsgBox(
            QStringLiteral("The preset \"%1\" could not be saved.\n\n%2").arg(name, error.message()),
            vbExclamation);
        return;
    }
    // The list is read again from the folder, so the new name takes its sorted place and a
    // replaced preset is not listed twice. The text is set last, since the box was cleared.
    box.Clear();
    fill(box, folder, extension);
    box.setText(name);
}

void frmeffects::xpbs1_Click() {
    // Band 9 ("16Khz") first, then bands 0 to 8.
    RecordWriter record;
    record.number(VScroll1[kBands - 1].value());
    for (int k = 0; k < kBands - 1; ++k)
        record.number(VScroll1[std::size_t(k)].value());
    record.endRecord();
    savePreset(Combo1, QString::fromLatin1(kEqFolder), QStringLiteral(".eqf"),
               QStringLiteral("Please type a name to identify this equalizer configuration"), record);
}

void frmeffects::xpbs5_Click() {
    // Elements 0 to 14, the hidden ones among them.
    RecordWriter record;
    // Combo2_Click asks for exactly this many fields, so the hidden elements have to be written as
    // well.
    for (int e = 0; e < kReverbValues; ++e)
        record.number(hscroll101[std::size_t(e)].value());
    record.endRecord();
    savePreset(Combo2, QString::fromLatin1(kReverbFolder), QStringLiteral(".rvf"),
               QStringLiteral("Please type a name to identify this configuration"), record);
}

void frmeffects::xpbs3_Click() {
    // Asked before the name is even checked. Only the box and the file are affected by what
    // follows; the bands keep their values.
    if (program().MsgBox(QStringLiteral("This will delete the current preset. Continue?"), vbYesNo) == vbNo)
        return;
    const QString path = presetPath(QString::fromLatin1(kEqFolder), Combo1.Text(), QStringLiteral(".eqf"));
    if (path.isEmpty()) return;
    // The one file of that name; a box text that names no preset deletes
    // nothing and the box is refreshed all the same.
    if (QFileInfo(path).isFile()) QFile::remove(path);
    // Cleared before the refill, because fill() would otherwise add every name a second time.
    Combo1.Clear();
    Combo1.setText(QStringLiteral("No Preset Selected"));
    FillEqPresetList();
}

void frmeffects::xpbs6_Click() {
    if (program().MsgBox(QStringLiteral("This will delete the current preset. Continue?"), vbYesNo) == vbNo)
        return;
    const QString path =
        presetPath(QString::fromLatin1(kReverbFolder), Combo2.Text(), QStringLiteral(".rvf"));
    if (path.isEmpty()) return;
    // Unlike for the equaliser, a missing file is reported here just like a failed removal, and
    // the box then keeps its list and text.
    if (!QFileInfo(path).isFile() || !QFile::remove(path)) {
        program().MsgBox(QStringLiteral("The Preset Could Not Be Deleted"), vbOKOnly);
        return;
    }
    Combo2.Clear();
    FillReverbPresetList();
    Combo2.setText(QStringLiteral("No Preset Selected"));
}

void frmeffects::xpbs2_Click() {
    // 15 is the middle of the range and gives a gain of 0. Bands already there raise no change,
    // and the name in the box is left alone.
    for (ucSlider& band : VScroll1)
        band.setValue(15);
}

void frmeffects::xpbs7_Click() {
    if (program().MsgBox(
            QStringLiteral(
                "This will restore all reverb settings to their defaults. Do you wish to continue?"),
            vbYesNo) == vbNo)
        return;
    // The defaults come from a preset named "Default" in the reverb folder, not from the resting
    // values in kReverbSliders. If that file cannot be read, Combo2_Click says so and the sliders
    // stay where they are.
    Combo2.setText(QStringLiteral("Default"));
    Combo2_Click();
}

// ---- Colours ------------------------------------------------------------------------------

void frmeffects::docolors() {
    const ProgramValues& v = values(program());
    const auto role = [&v](int r) { return v.schemeColour(r); };
    frmmain& main = forms(program()).frmmain();
    // The main window is painted first: its background and its scenario
    // list lend their colours.
    const std::int64_t mainBack = fromQColor(main.Picture1.palette().color(QPalette::Window));

    // Labels 9 to 18 are the band captions, placed as 9 + k when the window was built.
    for (int n = 9; n <= 18; ++n)
        Label[std::size_t(n)].setForeColor(role(10));
    for (const ReverbRow& r : kReverbRows)
        Label[std::size_t(r.label)].setForeColor(role(10));
    for (ComboBox* box : {&Combo1, &Combo2}) {
        box->setBackColor(main.combobox1.BackColor());
        box->setForeColor(main.combobox1.ForeColor());
    }
    for (PictureBox* p : {&Picture1, &Picture2, &Picture3})
        p->setBackColor(mainBack);
    // Element 15 is left out: it is hidden and has no part in the settings.
    for (int e = 0; e < kReverbValues; ++e) {
        ucSlider& s = hscroll101[std::size_t(e)];
        s.setBackcolor(mainBack);
        s.setHighlightcolor(role(14));
        s.setHighlightcolorend(role(15));
    }
    for (ucSlider& s : VScroll1) {
        s.setBackcolor(mainBack);
        s.setHighlightcolor(role(14));
        s.setHighlightcolorend(role(15));
    }
    // The two page buttons are first coloured like all the others, so the highlight for the page
    // on show has to come after this loop. That last step asks isVisibleTo with the parent, which
    // gives the right page even while the window itself is hidden.
    for (chameleonButton* b : {&r1, &r2, &r3, &r4, &r5, &xpbs1, &xpbs2, &xpbs3, &xpbs5, &xpbs6, &xpbs7,
                               &check_eq, &check_rev3d, &chameleonbutton1, &chameleonButton2}) {
        b->setBackColor(role(5));
        b->setForeColor(role(6));
        b->setBackOver(role(7));
    }
    for (Shape* s : {&Shape1, &Shape2, &Shape3, &Shape4})
        s->setBorderColor(role(9));
    Shape2.setBackColor(role(8));
    (Picture3.isVisibleTo(&Picture1) ? chameleonbutton1 : chameleonButton2).setBackColor(role(11));
}

} // namespace ovalis
