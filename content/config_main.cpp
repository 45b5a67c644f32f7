// Writes what the installation ships in config/: the colour schemes, the effect presets, the scenarios and
// the preset list a new user finds at the first start. Each file is made the way a user would make it: the
// program runs headless and silent on a scratch program folder, its controls are set, and its own "Save As"
// writes the file, so every file is in the format the program itself writes. The files are then copied into
// the program folder. Run by the build; the output depends on nothing but the program's code and the tables
// below, so every build gives the same bytes.
//
//   ovalis_content_config <program folder> [<list>]
//
// <list>: a text file to write the shipped files' paths to, one a line, relative to the program folder.

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "app/scenariofiles.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/random/frmrandommain.h"
#include "platform/colorvalue.h"
#include "platform/program.h"
#include "platform/sound/soundlibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace ovalis;

namespace {

// ---- What ships --------------------------------------------------------------------------------------------

// A colour scheme: the eleven program colours by role (5 to 15) and the LCD preset (0 to 9 a built-in
// palette, 10 the four custom colours by role 1 to 4). Colours are given as red, green, blue.
struct Scheme {
    const char* name;
    int preset;
    std::array<std::int64_t, 16> roles; // 5 to 15 used
    std::array<std::int64_t, 5> lcd;    // 1 to 4 used, only under the custom preset
};

constexpr int kCustomPreset = 10;

// Role numbers for the tables: button back, button text, rollover, window back, line, text, active, text box
// back, text box text, slider gradient start and end.
constexpr std::array<std::int64_t, 16> roles(std::int64_t back, std::int64_t text, std::int64_t rollover,
                                             std::int64_t window, std::int64_t line, std::int64_t label,
                                             std::int64_t active, std::int64_t boxBack, std::int64_t boxText,
                                             std::int64_t gradientStart, std::int64_t gradientEnd) {
    return {0, 0, 0, 0, 0, back, text, rollover, window, line, label, active, boxBack, boxText, gradientStart,
            gradientEnd};
}

// Each is legible wherever the windows draw text (the table of tests/appearance/textfaces.h, which the
// content tests hold every scheme to). Button captions (role 6) stand on the buttons, on their rollover and
// active colours and, in the scheduler, on the window colour (role 8); labels (role 10) stand on the window,
// in text-box fields (role 12) and on the displays' backlight: so buttons, text boxes and the preset's
// backlight keep to the window's side of light and dark, and the window stays dark enough for the random
// banks' white column headings. Buttons stand apart from the window, and an assigned preset from the others.
const std::vector<Scheme>& schemes() {
    static const std::vector<Scheme> list = {
        {"Daylight", 1,
         roles(RGB(0xFF, 0xFF, 0xFF), RGB(0x14, 0x14, 0x14), RGB(0xDD, 0xEA, 0xF7), RGB(0x75, 0x91, 0xB4),
               RGB(0x4F, 0x5F, 0x73), RGB(0x0B, 0x11, 0x19), RGB(0x9E, 0xD0, 0xF7), RGB(0xFF, 0xFF, 0xFF),
               RGB(0x1A, 0x1A, 0x1A), RGB(0xF0, 0xF7, 0xFF), RGB(0x0A, 0x3A, 0x85)),
         {}},
        {"Midnight", 5,
         roles(RGB(0x34, 0x3E, 0x55), RGB(0xE6, 0xE9, 0xEF), RGB(0x46, 0x55, 0x73), RGB(0x14, 0x18, 0x22),
               RGB(0x4A, 0x55, 0x6B), RGB(0xC8, 0xCF, 0xDC), RGB(0x2F, 0x5F, 0xC4), RGB(0x0E, 0x11, 0x18),
               RGB(0xD8, 0xDE, 0xE9), RGB(0x1E, 0x3A, 0x6E), RGB(0x7A, 0xA7, 0xFF)),
         {}},
        {"High Contrast", kCustomPreset,
         roles(RGB(0x30, 0x30, 0x30), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0x00, 0x80), RGB(0x00, 0x00, 0x00),
               RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x50, 0xB0), RGB(0x00, 0x00, 0x00),
               RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xFF, 0xFF, 0xFF)),
         // Backlight, lit segments, blend, unlit segments.
         {0, RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0x40, 0x40, 0x40), RGB(0x1A, 0x1A, 0x1A)}},
        {"Autumn", 7,
         roles(RGB(0x5A, 0x2E, 0x12), RGB(0xFF, 0xF1, 0xD6), RGB(0x74, 0x40, 0x1C), RGB(0x8B, 0x4A, 0x22),
               RGB(0x3D, 0x1E, 0x0A), RGB(0xFF, 0xF1, 0xD6), RGB(0xA8, 0x38, 0x0C), RGB(0x3B, 0x1F, 0x0E),
               RGB(0xFF, 0xF1, 0xD6), RGB(0xFF, 0xC8, 0x70), RGB(0xB0, 0x30, 0x10)),
         {}},
        {"Ocean", 5,
         roles(RGB(0x0B, 0x3A, 0x4C), RGB(0xE8, 0xF7, 0xFA), RGB(0x15, 0x50, 0x6A), RGB(0x1B, 0x5E, 0x7A),
               RGB(0x0A, 0x2E, 0x3D), RGB(0xFF, 0xFF, 0xFF), RGB(0xA8, 0x48, 0x00), RGB(0x0A, 0x2E, 0x3D),
               RGB(0xE8, 0xF7, 0xFA), RGB(0x9C, 0xE0, 0xEE), RGB(0x05, 0x3A, 0x5C)),
         {}},
        {"Forest", 6,
         roles(RGB(0x1C, 0x30, 0x1C), RGB(0xF0, 0xF5, 0xE6), RGB(0x2A, 0x47, 0x2A), RGB(0x2F, 0x4F, 0x2F),
               RGB(0x1A, 0x2E, 0x17), RGB(0xF0, 0xF5, 0xE6), RGB(0x80, 0x60, 0x0C), RGB(0x1A, 0x2C, 0x16),
               RGB(0xF0, 0xF5, 0xE6), RGB(0xB5, 0xD9, 0x8C), RGB(0x2E, 0x5E, 0x1E)),
         {}},
    };
    return list;
}

// An equaliser preset: the ten band sliders, 15 being 0 dB and each step 1 dB (bands centred at 80, 170,
// 310, 600, 1000, 3000, 6000, 12000, 14000 and 16000 Hz).
struct EqPreset {
    const char* name;
    std::array<int, 10> bands;
};

const std::vector<EqPreset>& eqPresets() {
    static const std::vector<EqPreset> list = {
        // Fuller lows, softened highs: rain and fire without hiss.
        {"Warm", {19, 18, 17, 16, 15, 14, 12, 10, 9, 9}},
        // Air and detail: birdsong and insects a little closer.
        {"Bright", {13, 14, 15, 15, 16, 18, 19, 19, 18, 18}},
        // The highs rolled well off, for listening in bed.
        {"Soft Night", {17, 17, 16, 15, 14, 11, 8, 6, 5, 5}},
        // Lows and highs thinned out: the sound of somewhere further off.
        {"Far Away", {7, 10, 13, 16, 17, 15, 11, 7, 6, 5}},
        // Thunder and surf felt as much as heard.
        {"Deep Rumble", {21, 20, 17, 15, 14, 14, 14, 14, 14, 14}},
    };
    return list;
}

// A reverb preset: the fifteen reverb slider values in element order (room, room HF, three hidden
// elements that rest at 83 among roll-off, decay time, decay HF ratio, reflections, reflections delay,
// reverb, reverb delay, diffusion, density, HF reference). The sliders are the effects window's: levels
// are 10000 + millibels, times in hundredths (decay) or thousandths (delays) of a second.
struct ReverbPreset {
    const char* name;
    std::array<int, 15> values;
};

const std::vector<ReverbPreset>& reverbPresets() {
    static const std::vector<ReverbPreset> list = {
        {"Small Room", {8500, 9400, 83, 83, 10, 83, 40, 83, 8500, 3, 0, 4, 100, 100, 5000}},
        {"Hall", {8800, 9500, 83, 83, 10, 83, 100, 90, 7400, 20, 50, 30, 100, 100, 5000}},
        // Leaves swallow the highs, trunks scatter late, sparse reflections.
        {"Forest", {8000, 7500, 83, 83, 10, 83, 80, 50, 7000, 60, 20, 40, 80, 60, 5000}},
        // Hard wet stone: bright, dense and long.
        {"Cave", {9500, 9800, 83, 83, 10, 83, 100, 130, 8800, 15, 100, 22, 100, 100, 5000}},
        // Far walls: a late, loose echo.
        {"Canyon", {8600, 9200, 83, 83, 10, 83, 100, 70, 9000, 300, 50, 100, 30, 60, 5000}},
    };
    return list;
}

// A looping slot of a background bank (bank 1 or 2): its volume, the range its volume drifts in (as the
// page shows it, 0 to 250), its pan (0 left, 122 the page's centre, 255 right) and its drift speed.
struct Loop {
    int bank, slot, volume, low, high, pan = 122, speed = 800;
};
// A random slot: bank 1 to 4, slot 1 to 28, its volume and how often it sounds (0 to 255).
struct Shot {
    int bank, slot, volume, frequency;
};
// A Bwaves tone: slot 1 to 16 (Alpha1 to Delta4) and its volume.
struct Tone {
    int slot, volume;
};

struct Scenario {
    const char* name;
    const char* scheme;
    const char* note;
    std::vector<Loop> loops;
    std::vector<Shot> shots;
    std::vector<Tone> tones;
    int backgroundGroup = 100; // the main window's group sliders, stored with the scenario
    int randomGroup = 100;
};

// In preset order: the first twelve presets carry them.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> list = {
        {"Rainy Night", "Midnight",
         "Rain on the leaves and on a car roof, crickets under the hedge, owls and the odd far-off rumble.\n"
         "Suits the reverb preset 'Forest' and the equaliser preset 'Soft Night'.",
         {{1, 3, 170, 140, 200}, {1, 5, 120, 90, 150, 90}, {1, 2, 70, 40, 100, 170, 850}, {2, 11, 60, 40, 80, 150}},
         {{1, 3, 150, 35}, {1, 4, 120, 25}, {4, 1, 110, 12}, {4, 2, 100, 10}},
         {}},
        {"Thunderstorm", "High Contrast",
         "A storm overhead: heavy rain on the street, gusting wind, rolling thunder and sharp cracks.\n"
         "Suits the equaliser preset 'Deep Rumble'.",
         {{1, 4, 190, 160, 220}, {1, 6, 130, 100, 170, 150}, {1, 9, 110, 60, 160, 100, 900}},
         {{4, 1, 200, 70},
          {4, 2, 200, 70},
          {4, 3, 200, 70},
          {4, 4, 200, 70},
          {4, 5, 200, 60},
          {4, 6, 200, 60},
          {4, 7, 200, 60},
          {4, 8, 200, 60},
          {4, 9, 170, 30},
          {4, 10, 170, 30},
          {4, 11, 170, 30},
          {4, 16, 160, 50},
          {4, 18, 150, 30}},
         {}},
        {"Forest Morning", "Forest",
         "Early light in a pine wood: a chorus of songbirds, a stream close by and wind high in the trees.\n"
         "Suits the reverb preset 'Forest' and the equaliser preset 'Bright'.",
         {{2, 5, 160, 130, 190}, {2, 4, 120, 90, 150}, {2, 2, 70, 50, 90, 170}, {1, 12, 80, 40, 120, 122, 900}},
         {{1, 16, 120, 80},
          {1, 17, 120, 80},
          {1, 20, 140, 100},
          {1, 21, 130, 90},
          {1, 23, 130, 80},
          {1, 7, 110, 40},
          {1, 5, 100, 25}},
         {}},
        {"Seashore", "Ocean",
         "A shingle beach on a mild day: waves rolling in and drawing back, a light breeze and gulls.\n"
         "Suits the equaliser preset 'Warm'.",
         {{1, 15, 180, 150, 210}, {1, 13, 110, 80, 140, 160}, {1, 8, 80, 50, 110, 122, 900}},
         {{1, 11, 130, 60}, {1, 12, 120, 45}, {1, 10, 120, 40}, {4, 21, 150, 40}, {4, 23, 140, 50},
          {4, 24, 140, 50}, {4, 28, 160, 20}},
         {}},
        {"Fireside", "Autumn",
         "Indoors by the fire on a winter evening: logs crackling, the wind round the house and rain on the "
         "window.\nSuits the reverb preset 'Small Room' and the equaliser preset 'Warm'.",
         {{2, 16, 170, 150, 200}, {2, 17, 110, 80, 140, 140}, {1, 7, 70, 40, 100, 122, 900},
          {1, 3, 50, 30, 70, 80}},
         {{3, 4, 80, 8}, {4, 12, 110, 30}, {4, 14, 100, 25}},
         {}},
        {"Summer Meadow", "Daylight",
         "An open meadow at midday: skylarks overhead, bees and hoverflies in the grass, crickets, and sheep "
         "and cows a field away.",
         {{2, 6, 160, 130, 190}, {2, 12, 70, 50, 90, 90}, {1, 8, 90, 60, 120, 122, 900}},
         {{1, 28, 130, 70},
          {1, 25, 120, 50},
          {1, 26, 120, 50},
          {2, 1, 110, 50},
          {2, 3, 100, 40},
          {2, 9, 90, 30},
          {3, 14, 90, 12},
          {3, 1, 90, 10}},
         {}},
        {"Lakeside Evening", "Ocean",
         "Dusk at the water's edge: ripples on the shore, loons calling across the lake, frogs and crickets.\n"
         "Suits the reverb preset 'Canyon'.",
         {{1, 17, 160, 130, 190}, {2, 7, 120, 90, 150}, {2, 11, 80, 60, 100, 160}},
         {{1, 13, 140, 40}, {1, 14, 130, 30}, {1, 15, 130, 30}, {2, 25, 120, 50}, {2, 26, 110, 40},
          {2, 24, 110, 35}},
         {}},
        {"Rainforest", "Forest",
         "Deep in a tropical forest after rain: dripping leaves, a river, tree frogs and lizards, and thunder "
         "far away.\nSuits the reverb preset 'Forest'.",
         {{2, 10, 170, 140, 200}, {2, 8, 100, 70, 130, 90}, {2, 3, 70, 50, 90}, {1, 5, 90, 60, 120, 122, 900}},
         {{2, 27, 130, 60}, {2, 28, 120, 50}, {2, 20, 100, 30}, {2, 23, 100, 25}, {4, 1, 90, 8}},
         {}},
        {"Farmyard", "Daylight",
         "A morning on the farm: cows, sheep and lambs, geese, a rooster, horses in the yard and sparrows in the "
         "barn.",
         {{2, 6, 130, 100, 160}, {1, 8, 80, 60, 110}},
         {{3, 1, 120, 30},
          {3, 2, 120, 30},
          {3, 3, 120, 30},
          {3, 6, 110, 15},
          {3, 7, 110, 15},
          {3, 13, 110, 25},
          {3, 14, 110, 25},
          {3, 15, 110, 25},
          {3, 18, 100, 10},
          {3, 19, 100, 12},
          {3, 24, 100, 15},
          {3, 26, 110, 25},
          {3, 27, 110, 25},
          {3, 8, 90, 10},
          {1, 22, 100, 50},
          {1, 18, 100, 40}},
         {}},
        {"Deep Focus", "Default",
         "For concentrated work: a Beta brainwave tone under soft rain and a fountain, with nothing sudden to "
         "pull you away.\nBest heard through headphones.",
         {{2, 1, 90, 70, 110}, {1, 3, 80, 60, 100}},
         {},
         {{6, 110}}},
        {"Calm Meditation", "Forest",
         "For meditation: a Theta brainwave tone with a brook and wind in the leaves.\nBest heard through "
         "headphones; suits the equaliser preset 'Soft Night'.",
         {{2, 2, 100, 80, 120}, {1, 10, 70, 50, 90, 122, 900}},
         {},
         {{9, 100}}},
        {"Drifting to Sleep", "Midnight",
         "For falling asleep: a slow Delta brainwave tone, gentle surf breathing in and out and faint crickets.\n"
         "Best heard through headphones; suits the equaliser preset 'Soft Night'.",
         {{1, 15, 120, 90, 140, 122, 950}, {2, 11, 40, 20, 60}},
         {},
         {{14, 100}}},
    };
    return list;
}

constexpr const char* kPresetList = "Default.pst";

// ---- A headless run of the program ------------------------------------------------------------------------

// Answers the program's input boxes and file dialogs from a queue; any message box, or a dialog the queue does
// not expect, is a fault of this tool.
class ScriptedAnswers : public Dialogs {
public:
    std::deque<QString> answers;
    QStringList unexpected;

    int msgBox(QWidget*, const QString& prompt, int style, const QString&) override {
        unexpected << QStringLiteral("message: ") + prompt;
        return msgBoxCloseResult(style);
    }
    QString inputBox(QWidget*, const QString& prompt, const QString&, const QString&) override {
        return take(prompt);
    }
    FileDialogResult fileDialog(QWidget*, const FileDialogRequest& request) override {
        return {take(request.dialogTitle), 1};
    }
    QString browseForFolder(QWidget*, const QString& title, const QString&) override { return take(title); }

private:
    QString take(const QString& what) {
        if (answers.empty()) {
            unexpected << QStringLiteral("dialog: ") + what;
            return {};
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class NoShell : public Shell {
public:
    bool startProgram(const QString&, const QStringList&, int) override { return false; }
    bool startProgramWatched(const QString&, const QStringList&, std::function<void(int)>, int) override {
        return false;
    }
    bool openAddress(const QString&) override { return false; }
};

// The same moment in every run.
class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }
    quint32 tickCount() const override { return 0; }
};

// A start of the program on the scratch folder, as at a first start. Its windows are thrown away with it
// without their unload, so it leaves no state files behind.
class Run {
public:
    explicit Run(const QString& folder) {
        ProgramServices s;
        s.settings = std::make_unique<IniSettingsStore>(folder + QStringLiteral("/.settings"));
        auto dialogs = std::make_unique<ScriptedAnswers>();
        m_dialogs = dialogs.get();
        s.dialogs = std::move(dialogs);
        s.shell = std::make_unique<NoShell>();
        s.clock = std::make_unique<FixedClock>();
        s.random = std::make_unique<LcgRandom>();
        s.autostart = std::make_unique<Autostart>(folder + QStringLiteral("/.autostart"));
        s.sound = std::make_unique<SoundLibrary>();
        s.sound->SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
        m_program = std::make_unique<Program>(folder, mainProgramTitle(), mainProgramExeName(), std::move(s));
        forms().frmmain();
    }
    // Every answer taken and nothing else asked or said.
    void finish() {
        if (!m_dialogs->unexpected.isEmpty())
            throw std::runtime_error(m_dialogs->unexpected.join(u'\n').toStdString());
        if (!m_dialogs->answers.empty()) throw std::runtime_error("an answer was not asked for");
    }

    Program& program() { return *m_program; }
    Forms forms() { return Forms(*m_program); }
    void answer(const QString& text) { m_dialogs->answers.push_back(text); }

private:
    ScriptedAnswers* m_dialogs = nullptr;
    std::unique_ptr<Program> m_program;
};

// ---- Making the files -------------------------------------------------------------------------------------

// The colour-scheme window's "Save As" of the scheme as it stands.
void saveScheme(Run& run, const QString& name) {
    run.answer(name);
    run.forms().frmDemo().xpbs1_Click();
}

void writeSchemes(Run& run) {
    frmDemo& editor = run.forms().frmDemo();
    // At a first start the scheme is the start-up one: that is "Default".
    saveScheme(run, QStringLiteral("Default"));
    for (const Scheme& s : schemes()) {
        editor.Combo1.setText(QStringLiteral("Default"));
        editor.Combo1_Click();
        // What the colour picker's OK does with a colour for a role.
        for (int role = 5; role <= 15; ++role)
            values(run.program()).SchemeColours[std::size_t(role)] = QString::number(s.roles[std::size_t(role)]);
        if (s.preset == kCustomPreset)
            for (int role = 1; role <= 4; ++role)
                editor.swatch(role).setBackColor(s.lcd[std::size_t(role)]);
        editor.scombobox1.setListIndex(s.preset);
        saveScheme(run, QString::fromUtf8(s.name));
    }
}

void writeEffectPresets(Run& run) {
    frmeffects& fx = run.forms().frmeffects();
    // "Restore Defaults" loads "Default": the reverb sliders as they rest at the first start.
    run.answer(QStringLiteral("Default"));
    fx.xpbs5_Click();
    for (const ReverbPreset& p : reverbPresets()) {
        for (std::size_t e = 0; e < p.values.size(); ++e)
            fx.hscroll101[e].setValue(p.values[e]);
        run.answer(QString::fromUtf8(p.name));
        fx.xpbs5_Click();
    }
    for (const EqPreset& p : eqPresets()) {
        for (std::size_t band = 0; band < p.bands.size(); ++band)
            fx.VScroll1[band].setValue(p.bands[band]);
        run.answer(QString::fromUtf8(p.name));
        fx.xpbs1_Click();
    }
}

void setLoop(frmback& page, const Loop& l) {
    // A range spinner shows 250 minus its value; the high end goes first so the low one never passes it.
    page.VScroll[std::size_t(2 * l.slot)].setValue(250 - l.high);
    page.VScroll[std::size_t(2 * l.slot - 1)].setValue(250 - l.low);
    page.ucSlider[std::size_t(l.slot)].setValue(l.volume);
    page.ucSlider[std::size_t(20 + l.slot)].setValue(l.pan);
    page.ucSlider[std::size_t(41 + l.slot)].setValue(l.speed);
    page.Check[std::size_t(l.slot)].setValue(1);
}

// The state of a first start, kept as a scenario so that loading it starts each scenario from there; it is
// not shipped.
const QString kBlank = QStringLiteral("Blank");

void writeScenario(Run& run, const Scenario& s) {
    Forms f = run.forms();
    frmmain& main = f.frmmain();
    main.doload(kBlank);
    for (const Loop& l : s.loops)
        setLoop(l.bank == 1 ? f.frmback() : f.frmback2(), l);
    for (const Shot& r : s.shots) {
        frmrandommain& bank = f.randomBank(r.bank);
        bank.volumeSlider(r.slot).setValue(r.volume);
        bank.frequencySlider(r.slot).setValue(r.frequency);
    }
    for (const Tone& t : s.tones) {
        frmbackbw& bwaves = f.frmbackbw();
        bwaves.ucSlider[std::size_t(t.slot)].setValue(t.volume);
        bwaves.Check[std::size_t(t.slot)].setValue(1);
    }
    main.ucSlider2.setValue(s.backgroundGroup);
    main.ucSlider1.setValue(s.randomGroup);
    main.Text7.setText(QString::fromUtf8(s.note));
    frmDemo& editor = f.frmDemo();
    editor.Combo1.setText(QString::fromUtf8(s.scheme));
    editor.Combo1_Click();
    run.answer(QString::fromUtf8(s.name));
    main.chameleonButton3_Click();
}

// Each scenario assigned the way a user assigns one, then the list saved with "Save As".
void writePresetList(Run& run) {
    frmmain& main = run.forms().frmmain();
    const QString scenarioFolder = run.program().path(QStringLiteral("config/scenarios"));
    for (std::size_t i = 0; i < scenarios().size() && i < main.cmdpreset.size(); ++i) {
        run.answer(scenarioFolder + u'/' + QString::fromUtf8(scenarios()[i].name) + QStringLiteral(".snl"));
        main.xpbs24_Click();
        main.cmdpreset_Click(int(i));
    }
    run.answer(run.program().path(QStringLiteral("config/presets")) + u'/' + QLatin1String(kPresetList));
    main.chameleonButton14_Click();
}

void writeAll(const QString& folder) {
    Run run(folder);
    run.answer(kBlank);
    run.forms().frmmain().chameleonButton3_Click();
    writeSchemes(run);
    writeEffectPresets(run);
    for (const Scenario& s : scenarios())
        writeScenario(run, s);
    writePresetList(run);
    run.finish();
    const QString scenarioFolder = run.program().path(QStringLiteral("config/scenarios"));
    for (const QString& file : ScenarioFiles::setFileNames(kBlank))
        QFile::remove(scenarioFolder + u'/' + file);
}

// ---- Into the program folder --------------------------------------------------------------------------------

struct Shipped {
    const char* folder;
    QStringList patterns;
};

// Copies what the run wrote; the scratch folder's snapshot and state files stay behind. A file already
// there with the same bytes is left alone. Returns the files shipped, relative to the program folder.
QStringList ship(const QString& from, const QString& to) {
    const Shipped shipped[] = {
        {"config/colors", {QStringLiteral("*.clr")}},
        {"config/fx/EQ Presets", {QStringLiteral("*.eqf")}},
        {"config/fx/reverb presets", {QStringLiteral("*.rvf")}},
        {"config/scenarios", {QStringLiteral("*.snl"), QStringLiteral("*.scs")}},
        {"config/presets", {QStringLiteral("*.pst")}},
    };
    QStringList files;
    for (const Shipped& s : shipped) {
        const QDir source(from + u'/' + QLatin1String(s.folder));
        const QString target = to + u'/' + QLatin1String(s.folder);
        QDir().mkpath(target);
        for (const QString& name : source.entryList(s.patterns, QDir::Files, QDir::Name)) {
            QFile in(source.filePath(name));
            if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
            const QByteArray bytes = in.readAll();
            files << QLatin1String(s.folder) + u'/' + name;
            QFile old(target + u'/' + name);
            if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) continue;
            QSaveFile out(target + u'/' + name);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                throw std::runtime_error("cannot write " + (target + u'/' + name).toStdString());
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [<list>]\n", argv[0]);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    // The folders the installation provides, so the windows find theirs.
    for (const char* folder : {"bin", "config/scenarios", "config/presets", "config/colors", "config/fx/EQ Presets",
                               "config/fx/reverb presets", "config/alarms", "config/mp3playlists",
                               "config/scheduler/savedschedules", "config/scheduler/scenarioplaylists",
                               "visual/slideshow/default", "visual/panoramics", "soundbanks/background sounds",
                               "soundbanks/random sounds", "saved recordings"})
        QDir().mkpath(scratch.path() + u'/' + QLatin1String(folder));
    try {
        writeAll(scratch.path());
        const QStringList files = ship(scratch.path(), target);
        if (argc > 2) {
            QSaveFile list(QString::fromLocal8Bit(argv[2]));
            if (!list.open(QIODevice::WriteOnly) || list.write((files.join(u'\n') + u'\n').toUtf8()) < 0 ||
                !list.commit())
                throw std::runtime_error("cannot write the list");
        }
        std::printf("wrote %lld configuration files\n", static_cast<long long>(files.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovalis_content_config: %s\n", e.what());
        return 1;
    }
    return 0;
}
