#pragma once
// A test program with the main window up (it starts the offline sound
// library) and short generated loops in bin/ for the slots a test plays.
#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/background/frmback.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <sndfile.h>

#include <cmath>

namespace ovalis::test {

struct BackgroundFixture {
    TestProgram t;

    BackgroundFixture() { main(); }

    frmmain& main() { return forms(t.program()).frmmain(); }
    frmback& bank1() { return forms(t.program()).frmback(); }
    frmback& bank2() { return forms(t.program()).frmback2(); }
    SoundLibrary& sound() { return t.sound(); }

    // A 0.1 s mono sine tone at full scale, as bin/<name>.
    QString writeTone(const QString& name, double hz = 440) {
        const QString path = t.folder() + QStringLiteral("/bin/") + name;
        ovalis::testing::writeSound(
            path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
            [hz](int i, int) { return float(std::sin(2 * M_PI * hz * i / 44100.0)); });
        return path;
    }

    // Bank `bank` with a tone for slot k, the page's group slider at `group`
    // and the master at `master`.
    frmback& withTone(int k, int group = 100, int master = 100, int bank = 1) {
        frmback& page = bank == 1 ? bank1() : bank2();
        writeTone(QStringLiteral("%1.isz").arg(page.bank().firstFile + k - 1));
        main().ucSlider3.setValue(master);
        page.maxvol.setValue(group);
        return page;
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
