// The effects window's files: equaliser presets (.eqf), reverb presets
// (.rvf) and effects.tmp. A preset that is refused (the window says so)
// moves no slider; one that is taken saves and loads back to the same
// sliders. What the window takes from effects.tmp it writes at its unload,
// and that loads again to the same state.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "effects/frmeffects.h"

#include <QFile>

namespace ovalis::fuzz {

namespace {

frmeffects& window() {
    Forms forms(testProgram().program());
    forms.frmmain();
    return forms.frmeffects();
}

template <std::size_t N> QList<int> values(const std::array<ucSlider, N>& sliders) {
    QList<int> out;
    for (const ucSlider& s : sliders)
        out << s.value();
    return out;
}

struct Preset {
    const char* folder;
    const char* extension;
    ComboBox frmeffects::*box;
    void (frmeffects::*choose)();
    void (frmeffects::*save)();
    QList<int> (*sliders)(const frmeffects&);
};

const Preset kPresets[] = {
    {"config/fx/EQ Presets/", ".eqf", &frmeffects::Combo1, &frmeffects::Combo1_Click,
     &frmeffects::xpbs1_Click, [](const frmeffects& w) { return values(w.VScroll1); }},
    {"config/fx/reverb presets/", ".rvf", &frmeffects::Combo2, &frmeffects::Combo2_Click,
     &frmeffects::xpbs5_Click, [](const frmeffects& w) { return values(w.hscroll101); }},
};

QString presetFile(const Preset& preset, const QString& name) {
    return QString::fromLatin1(preset.folder) + name + QString::fromLatin1(preset.extension);
}

// Chooses the preset `name`; true when the window refused it.
bool choose(const Preset& preset, const QString& name) {
    frmeffects& w = window();
    test::ScriptedDialogs& dialogs = testProgram().dialogs();
    (w.*preset.box).setText(name);
    dialogs.clearCalls();
    (w.*preset.choose)();
    return !dialogs.calls().empty();
}

QByteArray save(const Preset& preset) {
    const QString path = testProgram().folder() + u'/' + presetFile(preset, QStringLiteral("saved"));
    QFile::remove(path);
    testProgram().dialogs().answerInputBox(QStringLiteral("saved"));
    (window().*preset.save)();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "the preset is saved", path);
    return file.readAll();
}

void checkPreset(const Preset& preset, const QByteArray& data) {
    writeInput(presetFile(preset, QStringLiteral("input")), data);
    const QList<int> before = preset.sliders(window());
    if (choose(preset, QStringLiteral("input"))) {
        FUZZ_CHECK(preset.sliders(window()) == before, QStringLiteral("a refused preset moved a slider"));
        return;
    }
    const QList<int> taken = preset.sliders(window());
    const QByteArray saved = save(preset);
    FUZZ_CHECK(!choose(preset, QStringLiteral("saved")), QStringLiteral("a saved preset is refused"));
    FUZZ_CHECK(preset.sliders(window()) == taken, QStringLiteral("a saved preset loads back differently"));
    FUZZ_CHECK(save(preset) == saved, QStringLiteral("a preset saves differently again"));
}

struct State {
    bool eq, reverb;
    int eqPreset, reverbPreset;
    bool operator==(const State&) const = default;
};

State state() {
    const frmeffects& w = window();
    return {w.check_eq.Value(), w.check_rev3d.Value(), w.Combo1.ListIndex(), w.Combo2.ListIndex()};
}

QByteArray unloadState() {
    unloadNow(window());
    QFile file(testProgram().folder() + QStringLiteral("/effects.tmp"));
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "effects.tmp is written");
    return file.readAll();
}

} // namespace

void writeSeeds(Seeds& seeds) {
    frmeffects& w = window();
    w.VScroll1[9].setValue(30);
    w.VScroll1[0].setValue(2);
    seeds.add(QStringLiteral("preset.eqf"), save(kPresets[0]));
    w.hscroll101[6].setValue(90);
    seeds.add(QStringLiteral("preset.rvf"), save(kPresets[1]));
    w.check_eq.setValue(true);
    w.Combo1.setListIndex(0);
    seeds.add(QStringLiteral("effects.tmp"), unloadState());
}

void fuzzOne(const QByteArray& data) {
    for (const Preset& preset : kPresets)
        checkPreset(preset, data);

    // The window unloads as the last run did, and the next loads the file.
    unloadNow(window());
    writeInput(QStringLiteral("effects.tmp"), data);
    const State taken = state();
    const QByteArray written = unloadState();
    FUZZ_CHECK(state() == taken, QStringLiteral("the state written loads back differently"));
    FUZZ_CHECK(unloadState() == written, QStringLiteral("the state is written differently again"));
}

} // namespace ovalis::fuzz
