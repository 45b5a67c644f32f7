// The six volume sliders of the main window and their copies on every page
// and on the remote: a move reaches every copy once, a copy's move comes
// back, the exchange ends, and the master reaches the sound of a playing slot.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/soundpage.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/random/frmrandommain.h"
#include "platform/numbers.h"
#include "platform/testing/testprogram.h"
#include "sound/soundfixtures.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace ovalis;

namespace {

// Counts every change of a slider, keeping its handler.
class ChangeCounter {
public:
    void watch(ucSlider& slider) {
        Event previous = slider.onChange;
        int& count = m_counts[&slider];
        slider.onChange = [previous, &count] {
            ++count;
            fire(previous);
        };
    }
    int count(ucSlider& slider) const { return m_counts.at(&slider); }

private:
    std::map<ucSlider*, int> m_counts;
};

struct Sliders : ::testing::Test {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f{t.program()};
    frmmain& main = f.frmmain();

    // The copies of one main-window slider, one per page and the remote.
    std::vector<ucSlider*> copies(ucSlider SoundPage::*onBackground, ucSlider SoundPage::*onRandom,
                                  ucSlider SoundPage::*onBwaves, ucSlider& onRemote) {
        std::vector<ucSlider*> out;
        for (SoundPage* page : main.pages()) {
            ucSlider SoundPage::*member = page->group() == SoundPage::Group::Background ? onBackground
                                          : page->group() == SoundPage::Group::Random   ? onRandom
                                                                                         : onBwaves;
            out.push_back(&(page->*member));
        }
        out.push_back(&onRemote);
        return out;
    }
};

TEST_F(Sliders, AMainSliderMoveReachesEveryCopyOnce) {
    struct Case {
        const char* name;
        ucSlider& slider;
        std::vector<ucSlider*> copies;
    };
    frmremote2& remote = f.frmremote2();
    const Case cases[] = {
        {"random", main.ucSlider1,
         copies(&SoundPage::ucSlider41, &SoundPage::maxvol, &SoundPage::ucSlider19, remote.ucSlider3)},
        {"background", main.ucSlider2,
         copies(&SoundPage::maxvol, &SoundPage::ucSlider41, &SoundPage::ucSlider41, remote.ucSlider2)},
        {"master", main.ucSlider3,
         copies(&SoundPage::ucSlider20, &SoundPage::ucSlider20, &SoundPage::ucSlider20, remote.ucSlider4)},
        {"cd", main.ucSlider4,
         copies(&SoundPage::hscroll51, &SoundPage::hscroll51, &SoundPage::hscroll51, remote.ctlscrollbar1)},
        {"bwaves", main.ucSlider5,
         copies(&SoundPage::ucSlider19, &SoundPage::ucSlider19, &SoundPage::maxvol, remote.ucSlider1)},
        {"mp3", main.hscroll2,
         copies(&SoundPage::ucSlider40, &SoundPage::ucSlider40, &SoundPage::ucSlider40, remote.ctlscrollbar2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeCounter counter;
        counter.watch(c.slider);
        for (ucSlider* copy : c.copies) counter.watch(*copy);
        c.slider.setValue(37);
        EXPECT_EQ(counter.count(c.slider), 1);
        for (ucSlider* copy : c.copies) {
            EXPECT_EQ(copy->value(), 37);
            EXPECT_EQ(counter.count(*copy), 1);
        }
        // Setting the value it has changes nothing anywhere.
        c.slider.setValue(37);
        EXPECT_EQ(counter.count(c.slider), 1);
    }
    EXPECT_EQ(f.frmmainmp3().hscroll1.value(), 37);
}

TEST_F(Sliders, ACopyMoveComesBackAndReachesTheOtherCopies) {
    ChangeCounter counter;
    frmrandommain& bank3 = f.frmrandommain3();
    counter.watch(bank3.maxvol);
    counter.watch(main.ucSlider1);
    bank3.maxvol.setValue(33);
    EXPECT_EQ(counter.count(bank3.maxvol), 1);
    EXPECT_EQ(counter.count(main.ucSlider1), 1);
    EXPECT_EQ(main.ucSlider1.value(), 33);
    EXPECT_EQ(f.frmback().ucSlider41.value(), 33);
    EXPECT_EQ(f.frmrandommain().maxvol.value(), 33);
    EXPECT_EQ(f.frmremote2().ucSlider3.value(), 33);

    f.frmremote2().ucSlider4.setValue(12);
    EXPECT_EQ(main.ucSlider3.value(), 12);
    EXPECT_EQ(f.frmback2().ucSlider20.value(), 12);
}

// A background bank with one sounding slot whose volume follows the master,
// as the built pages do.
class SoundingBank : public frmback {
public:
    explicit SoundingBank(Program& program) : frmback(program, 1) {}
    void play(const QString& file) {
        SoundLibrary& sound = program().sound();
        channel = sound.PlaySound(FSOUND_FREE, sound.Sample_Load(FSOUND_FREE, file.toStdString(), FSOUND_NORMAL, 0, 0));
        sound.SetLoopMode(channel, FSOUND_LOOP_NORMAL);
        // Closing the library while a file is still decoding is unsafe in
        // the sound layer as it stands; let the decode finish first.
        sound.waitForDecoding();
    }
    int channel = -1;
    static constexpr int kSlot = 140;

protected:
    void masterVolumeChanged() override {
        program().sound().SetVolume(
            channel, int(roundHalfEven(kSlot / 14.0 * maxvol.value() / 6 / 100 * ucSlider20.value())));
    }
};

TEST(SlidersSound, MasterMoveAndMuteReachAPlayingSlot) {
    test::TestProgram t(mainProgramTitle(), mainProgramExeName());
    const QString wav = t.folder() + "/bin/tone.wav";
    ovalis::testing::writeSound(wav.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                        [](int frame, int) { return 0.5f * float(std::sin(frame * 0.06)); });
    // The bank is loaded before the main window comes up.
    auto& bank = static_cast<SoundingBank&>(t.program().registry().touch<frmback>(
        QStringLiteral("frmback"), [&] { return new SoundingBank(t.program()); }));
    frmmain& main = forms(t.program()).frmmain();
    bank.play(wav);
    ASSERT_GT(bank.channel, 0);
    SoundingBank& sounding = bank;

    main.ucSlider3.setValue(50);
    EXPECT_EQ(t.sound().GetVolume(sounding.channel), 83); // 140 / 14 x 100 / 6 / 100 x 50

    // Mute is silence, for the slot and on every copy; unmute gives back the
    // value from before, even after a move in between.
    main.mute_Click();
    EXPECT_TRUE(main.muted());
    EXPECT_EQ(main.ucSlider3.value(), 0);
    EXPECT_EQ(t.sound().GetVolume(sounding.channel), 0);
    for (SoundPage* page : main.pages()) EXPECT_EQ(page->ucSlider20.value(), 0);
    EXPECT_EQ(forms(t.program()).frmremote2().ucSlider4.value(), 0);
    main.ucSlider3.setValue(70);
    EXPECT_EQ(main.ucSlider3.value(), 70);
    for (SoundPage* page : main.pages()) EXPECT_EQ(page->ucSlider20.value(), 70);
    main.mute_Click();
    EXPECT_FALSE(main.muted());
    EXPECT_EQ(main.ucSlider3.value(), 50);
    EXPECT_EQ(t.sound().GetVolume(sounding.channel), 83);

    // Unmuted, 1 is the lowest the user reaches.
    main.ucSlider3.setValue(0);
    EXPECT_EQ(main.ucSlider3.value(), 1);
    bank.ucSlider20.setValue(0);
    EXPECT_EQ(main.ucSlider3.value(), 1);
}

} // namespace
