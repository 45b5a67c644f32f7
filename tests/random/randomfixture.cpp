/*
 * Builds the surroundings the random bank tests run in. The constructor brings up the main window
 * first, which the sound and slider helpers rely on. Tones are written under the names the bank
 * table gives, so a slot later loads them as its own sound.
 */
#include "randomfixture.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace ovalis::test {

void writeTone(const QString& path, int frames) {
    // sf_open reads this structure when writing, so it starts zeroed and then gets rate, channels
    // and format.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // A failed assertion leaves this function alone; the calling test runs on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[std::size_t(i)] = 0.5f * float(std::sin(2 * M_PI * 440 * i / 44100.0));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

RandomBanks::RandomBanks() {
    main(); // starts the sound library and loads every window, hidden
}

void RandomBanks::writeBankSounds(int bankNumber) {
    const int base = randomBankTable(bankNumber).baseFile;
    for (int k = 0; k < frmrandommain::kSlots; ++k)
        writeTone(t.folder() + QStringLiteral("/bin/%1.raz").arg(base + k));
}

void RandomBanks::setMasterAndGroup(int master, int group) {
    main().ucSlider3.setValue(master);
    main().ucSlider1.setValue(group);
}

void RandomBanks::render(int frames) {
    std::vector<float> buffer(std::size_t(frames) * 2);
    sound().renderOffline(buffer.data(), frames);
}

} // namespace ovalis::test
