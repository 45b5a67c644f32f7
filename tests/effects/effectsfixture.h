#pragma once
// A test program whose files (presets, effects.tmp) are written before the
// main window starts; its start loads the effects window, hidden, as the
// program does.
#include "app/forms.h"
#include "app/frmmain.h"
#include "effects/frmeffects.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <sndfile.h>

#include <cmath>

namespace ovalis::test {

struct EffectsFixture {
    TestProgram t;

    frmmain& main() { return forms(t.program()).frmmain(); }
    frmeffects& fx() { return forms(t.program()).frmeffects(); }
    SoundLibrary& sound() { return t.sound(); }

    frmeffects& start() {
        main();
        return fx();
    }

    QString writeEq(const QString& name, const QByteArray& line) {
        return t.writeFile(QStringLiteral("config/fx/EQ Presets/") + name + QStringLiteral(".eqf"), line);
    }
    QString writeReverb(const QString& name, const QByteArray& line) {
        return t.writeFile(QStringLiteral("config/fx/reverb presets/") + name + QStringLiteral(".rvf"), line);
    }

    // A user's click on a two-state button: the Value flips, then the handler.
    static void toggle(chameleonButton& button, void (frmeffects::*handler)(), frmeffects& window) {
        button.setValue(!button.Value());
        (window.*handler)();
    }
    void setEq(bool on) {
        if (fx().check_eq.Value() != on) toggle(fx().check_eq, &frmeffects::check_eq_Click, fx());
    }
    void setReverb(bool on) {
        if (fx().check_rev3d.Value() != on) toggle(fx().check_rev3d, &frmeffects::check_rev3d_Click, fx());
    }

    QString lcd(int row) { return main().LCD6.rowText(row).trimmed(); }

    // bin/<name>: `seconds` of a mono sine at `hz` with amplitude `level`.
    QString writeTone(const QString& name, double hz, double level, double seconds = 0.1) {
        const QString path = t.folder() + QStringLiteral("/bin/") + name;
        ovalis::testing::writeSound(
            path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, int(44100 * seconds),
            [hz, level](int i, int) { return float(level * std::sin(2 * M_PI * hz * i / 44100.0)); });
        return path;
    }

    std::vector<float> render(int frames) {
        sound().waitForDecoding();
        std::vector<float> out(std::size_t(frames) * 2);
        sound().renderOffline(out.data(), frames);
        return out;
    }
};

} // namespace ovalis::test
