#pragma once
// A test program with the main window up (it starts the offline sound
// library) and short generated tones in bin/ for the Bwaves slots.
#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/bwaves/frmbackbw.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <sndfile.h>

#include <cmath>

namespace ovalis::test {

struct BwavesFixture {
    TestProgram t;

    BwavesFixture() { main(); }

    frmmain& main() { return forms(t.program()).frmmain(); }
    frmbackbw& page() { return forms(t.program()).frmbackbw(); }
    SoundLibrary& sound() { return t.sound(); }

    // bin/b<k>.isx: 0.1 s of stereo, a sine at `left` Hz on the left and at
    // `right` Hz on the right (0 for silence), as the binaural tones are made.
    void writeTone(int k, double left = 200, double right = 210) {
        const QString path = t.folder() + QStringLiteral("/bin/b%1.isx").arg(k);
        ovalis::testing::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410,
                                    [left, right](int i, int channel) {
                                        const double hz = channel == 0 ? left : right;
                                        return float(0.5 * std::sin(2 * M_PI * hz * i / 44100.0));
                                    });
    }
    void writeAllTones() {
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            writeTone(k, 100 + 10 * k, 104 + 10 * k);
    }

    // The slots whose box is ticked and whose tone sounds.
    std::vector<int> ticked() {
        std::vector<int> out;
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            if (page().Check[std::size_t(k)].Value() == 1) out.push_back(k);
        return out;
    }
    std::vector<int> sounding() {
        std::vector<int> out;
        for (int k = 1; k <= frmbackbw::kSlots; ++k)
            if (sound().IsPlaying(page().slotChannel(k))) out.push_back(k);
        return out;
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
