#pragma once
// A test program with the main window up (so the sound library mixes
// offline) and short tones in place of the random banks' sounds.
#include "app/forms.h"
#include "app/frmmain.h"
#include "panels/random/Form3.h"
#include "panels/random/Frmsoundindent.h"
#include "panels/random/frmrandommain.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

namespace ovalis::test {

// Writes a mono 16-bit WAV tone of `frames` frames at 44100 Hz.
void writeTone(const QString& path, int frames = 2205);

class RandomBanks : public ::testing::Test {
protected:
    RandomBanks();

    Forms f() { return forms(t.program()); }
    frmrandommain& bank(int n) { return f().randomBank(n); }
    frmmain& main() { return f().frmmain(); }
    SoundLibrary& sound() { return t.sound(); }
    // Tones for every slot of a bank (bin/<base>.raz ...).
    void writeBankSounds(int bankNumber);
    // Sets the main window's master and random group sliders.
    void setMasterAndGroup(int master, int group);
    // Random numbers that make the trigger draw slot n (0 to 55), the chance
    // x (5 to 254) and the pan p (5 to 254).
    static float drawSlot(int n) { return float((n + 0.5) / 56.0); }
    static float drawChance(int x) { return float((x - 5 + 0.5) / 250.0); }
    static float drawPan(int p) { return drawChance(p); }
    // Mixes `frames` frames offline.
    void render(int frames);

    TestProgram t;
};

} // namespace ovalis::test
