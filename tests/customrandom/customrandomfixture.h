#pragma once
// A test program with the main window and the custom random page up, and
// helpers that fill the page's slots and script its draws.
#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Frmsoundindent.h"
#include "platform/testing/testprogram.h"
#include "soundfixtures.h"

#include <QDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>

namespace ovalis::test {

struct CustomRandom : ::testing::Test {
    TestProgram t;
    Forms f{t.program()};
    frmmain& main = f.frmmain();
    frmcustom& page = f.frmcustom();
    SoundLibrary& sound = t.sound();

    // A short tone anywhere under the program folder; returns its path.
    QString writeTone(const QString& relative, int frames = 4410) {
        const QString path = t.folder() + u'/' + relative;
        ovalis::testing::writeSound(
            path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, frames,
            [](int i, int) { return float(0.3 * std::sin(2 * M_PI * 440 * i / 44100.0)); });
        return path;
    }
    // Slot k holds a tone chosen through its select button.
    void fill(int k) {
        const QString file = writeTone(QStringLiteral("soundbanks/random sounds/tone%1.wav").arg(k));
        t.dialogs().answerFileDialog(file);
        page.SelectButton[std::size_t(k)].onClick();
        ASSERT_NE(page.slotSample(k), 0);
    }
    // Draws that name slot n, the frequency draw x, the pan p and the volume
    // share r of a slot slider s.
    static float slotDraw(int n) { return float((n + 0.5) / 42.0); }
    static float of255(int x) { return float((x + 0.5) / 255.0); }
    static float share(int r, int s) { return float((r + 0.5) / (s / 14.0)); }

    int listed() { return f.Frmsoundindent().list1.ListCount(); }
};

} // namespace ovalis::test
