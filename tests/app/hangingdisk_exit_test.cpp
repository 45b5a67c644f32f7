// A scenario's sound on a disk whose reads hang (a network share gone quiet): the sounds switched on after it
// play, and the exit makes its saves and closes the sound library without waiting for the hung read.
#include "hangingmount.h"
#include "mainwindow_fixture.h"
#include "panels/background/frmback.h"
#include "platform/paths.h"
#include "sound/soundfixtures.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace ovalis;

namespace {

constexpr int kRate = 44100;

TEST(HangingDiskExit, ASoundWhoseReadsHangLeavesTheOthersPlayingAndTheExitEndsWithItsSaves) {
    ovalis::testing::HangingMount disk(64 * 1024);
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    test::MainWindowFixture run;
    frmmain& main = run.main();
    Forms f = run.f();
    setAnswerPatience(kAnswerPatience);
    // The first background sound is a 10 s sound on the hanging disk; the next four answer.
    const auto tone = [](double hz) {
        return [hz](int i, int) { return 0.3f * float(std::sin(2 * M_PI * hz * i / kRate)); };
    };
    const auto bin = [&](int n) { return run.t.program().path(QStringLiteral("bin/%1.isz").arg(n)).toStdString(); };
    ovalis::testing::writeSound(disk.source("hang.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, 10 * kRate,
                                tone(770));
    std::filesystem::create_directories(std::filesystem::path(bin(1)).parent_path());
    std::filesystem::remove(bin(1));
    std::filesystem::create_symlink(disk.path("hang.wav"), bin(1));
    for (int n = 2; n <= 5; ++n) {
        std::filesystem::remove(bin(n));
        ovalis::testing::writeSound(bin(n), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, 2 * kRate, tone(110.0 * n));
    }

    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k <= 5; ++k)
        f.frmback().Check[std::size_t(k)].setValue(1);
    std::printf("five sounds switched on in %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 1000);
    // Past their first slices (a fraction of a second), the four sounds play on: each is wholly decoded.
    double level = 0;
    int rendered = 0;
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        std::vector<float> out(std::size_t(2 * kRate / 10));
        run.t.sound().renderOffline(out.data(), kRate / 10);
        rendered += kRate / 10;
        level = ovalis::testing::rms(out, 0, 0, kRate / 10);
        return rendered >= 3 * kRate && level > 0.01;
    })) << "the sounds after the hung one fall silent: level " << level;

    // The exit: its saves are made, and the library closes without waiting for the read.
    clock.restart();
    main.xpbs25_Click();
    run.t.sound().Close();
    std::printf("the exit took %lld ms with a read hung\n", static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 5000);
    for (const char* file : {"STATES.tmp", "main2.tmp", "main.tmp"})
        EXPECT_TRUE(FileExists(run.t.program().path(QString::fromLatin1(file)))) << file;
}

} // namespace
