#pragma once
// A test program with the main window up (it starts the offline sound
// library), the custom background page, and a "home" folder outside the
// program folder for the user's own sounds.
#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/custombackground/frmbackcustom.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>

namespace ovalis::test {

struct CustomBackgroundFixture {
    TestProgram t;
    QTemporaryDir home;

    CustomBackgroundFixture() {
        main();
        main().ucSlider3.setValue(100);
    }

    frmmain& main() { return forms(t.program()).frmmain(); }
    frmbackcustom& page() { return forms(t.program()).frmbackcustom(); }
    SoundLibrary& sound() { return t.sound(); }

    // A 0.1 s mono sine tone at full scale; WAV unless told otherwise.
    QString writeTone(const QString& path, double hz = 440, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        QDir().mkpath(path.section(u'/', 0, -2));
        ovalis::testing::writeSound(path.toStdString(), format, 1, 44100, 4410, [hz](int i, int) {
            return float(std::sin(2 * M_PI * hz * i / 44100.0));
        });
        return path;
    }
    QString homeFile(const QString& name) const { return home.path() + u'/' + name; }
    QString programFile(const QString& relative) const { return t.folder() + u'/' + relative; }

    // Slot k's "..." button, the dialog answered with `file` ("" cancels).
    void choose(int k, const QString& file) {
        t.dialogs().answerFileDialog(file);
        page().chameleonButton_Click(21 + k);
    }

    // Interleaved stereo of the whole mix.
    std::vector<float> render(int frames) {
        sound().waitForDecoding();
        std::vector<float> out(std::size_t(frames) * 2);
        sound().renderOffline(out.data(), frames);
        return out;
    }
};

} // namespace ovalis::test
