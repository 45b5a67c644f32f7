// The effects as heard: rendered offline through the whole library mix, with
// sounds from the panels and from a plain library play.
#include "effectsfixture.h"

#include "panels/background/frmback.h"
#include "panels/random/frmrandommain.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovalis;
using ovalis::testing::rms;

namespace {

double peak(const std::vector<float>& lr) {
    double p = 0;
    for (float v : lr)
        p = std::max(p, double(std::abs(v)));
    return p;
}

} // namespace

TEST(EffectsHeard, OneKhzBandRaisesEveryPanelsSoundAt3kHz) {
    test::EffectsFixture f;
    // Three sources at 3 kHz: a background slot, a random slot and a plain
    // library play, each quiet enough that the boosted mix stays below the
    // output limiter.
    f.writeTone(QStringLiteral("1.isz"), 3000, 0.03, 1.0);
    f.writeTone(QStringLiteral("101.raz"), 3000, 0.03, 2.0);
    const QString alarm = f.writeTone(QStringLiteral("alarm.wav"), 3000, 0.03, 2.0);
    frmeffects& fx = f.start();
    f.setEq(true);
    Forms forms(f.t.program());
    forms.frmback().Check[1].setValue(1);
    forms.frmrandommain().Label_Click(1);
    SoundLibrary& sound = f.sound();
    const int sample =
        sound.Sample_Load(FSOUND_FREE, QFile::encodeName(alarm).toStdString(), FSOUND_NORMAL, 0, 0);
    ASSERT_NE(sample, 0);
    ASSERT_GT(sound.PlaySound(FSOUND_FREE, sample), 0);

    std::vector<float> mix = f.render(13230);
    const double flat = rms(mix, 0, 4410, 13230);
    ASSERT_GT(flat, 0.01);

    fx.VScroll1[5].setValue(30); // "1Khz", whose unit sits at 3 kHz
    EXPECT_EQ(fx.Label[14].Caption(), "1Khz");
    mix = f.render(22050);
    const double raised = rms(mix, 0, 8820, 22050);
    EXPECT_NEAR(20 * std::log10(raised / flat), 15.0, 1.0);
    EXPECT_LT(peak(mix), 0.89); // below -1 dBFS: the limiter had nothing to do
}

TEST(EffectsHeard, FlatBandsSoundExactlyLikeNoEffects) {
    std::vector<float> mixes[2];
    for (int eqOn = 0; eqOn < 2; ++eqOn) {
        test::EffectsFixture f;
        f.writeTone(QStringLiteral("1.isz"), 440, 0.3, 0.5);
        f.start();
        f.setEq(eqOn == 1);
        Forms(f.t.program()).frmback().Check[1].setValue(1);
        mixes[eqOn] = f.render(22050);
    }
    ASSERT_GT(rms(mixes[0], 0, 0, 22050), 0.01);
    // The chain's rebuild holds the mix a moment and lets it glide back in;
    // from then on the two are the same sample for sample.
    const std::size_t settled = 2 * 1024;
    EXPECT_TRUE(std::equal(mixes[0].begin() + settled, mixes[0].end(), mixes[1].begin() + settled));
}

TEST(EffectsHeard, TheReverbLeavesATailAfterAOneShot) {
    double tails[2] = {};
    for (int reverbOn = 0; reverbOn < 2; ++reverbOn) {
        test::EffectsFixture f;
        const QString burst = f.writeTone(QStringLiteral("burst.wav"), 800, 0.3, 0.05);
        f.start();
        f.setReverb(reverbOn == 1);
        SoundLibrary& sound = f.sound();
        const int sample =
            sound.Sample_Load(FSOUND_FREE, QFile::encodeName(burst).toStdString(), FSOUND_NORMAL, 0, 0);
        const int channel = sound.PlaySound(FSOUND_FREE, sample);
        std::vector<float> mix = f.render(2205 + 4410);
        EXPECT_FALSE(sound.IsPlaying(channel));
        tails[reverbOn] = rms(mix, 0, 2205 + 220, 2205 + 4410); // the 100 ms after the burst
    }
    EXPECT_LT(tails[0], 1e-4);
    EXPECT_GT(tails[1], 1e-3);
}

TEST(EffectsHeard, ReverbSliderStepsDuringPlayLeaveNoGapOrClick) {
    test::EffectsFixture f;
    f.writeTone(QStringLiteral("1.isz"), 200, 0.2, 0.5);
    frmeffects& fx = f.start();
    f.setReverb(true);
    Forms(f.t.program()).frmback().Check[1].setValue(1);
    const double steady = rms(f.render(8820), 0, 4410, 8820);
    ASSERT_GT(steady, 0.01);

    std::vector<float> all;
    for (int step = 0; step < 50; ++step) {
        fx.hscroll101[std::size_t(step % 2 == 0 ? 0 : 6)].setValue(step % 4 < 2 ? 8000 + 40 * step
                                                                                : 30 + step);
        const std::vector<float> block = f.render(441);
        EXPECT_GT(rms(block, 0, 0, 441), steady / 3) << "step " << step;
        all.insert(all.end(), block.begin(), block.end());
    }
    // A 200 Hz tone moves at most 0.006 a sample; a gap or a jump would show
    // as a step many times that.
    double largest = 0;
    for (std::size_t i = 2; i < all.size(); i += 2)
        largest = std::max(largest, double(std::abs(all[i] - all[i - 2])));
    EXPECT_LT(largest, 0.05);
}
