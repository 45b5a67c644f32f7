// "Previous" with the custom pages' sounds on a network share whose server died (it answers no look-up, not
// even a stat): how long the window's thread is held, against the same "Previous" on a share that answers.
// Twelve sounds (six looping, six random) sit on the tests' own FUSE filesystem (hangfs), whose look-ups can
// be frozen. Each run loads the previous-run records of the two pages, so every sound is looked up afresh;
// on the share that answers, every sound is also loaded. Also printed: the pool's threads after the runs on
// the dead share (a look-up that hangs takes one thread per file, however often it is asked for again).
// Headless, on a temporary program folder, through the silent driver.
//
//   previous_bench [runs]        (default 10)
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "hangingmount.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/testing/testprogram.h"
#include "platform/disk/watchedpool.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ovalis;

namespace {

constexpr int kSounds = 6; // on each page

bool writeTone(const std::string& path, double hz) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000 * std::sin(2 * M_PI * hz * double(i) / 44100));
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return true;
}

struct Figures {
    qint64 longest = 0;
    qint64 median = 0;
};

// Times `runs` presses of "Previous", each with the events it leaves behind.
Figures timePrevious(frmmain& main, int runs) {
    std::vector<qint64> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        main.chameleonButton2_Click();
        QApplication::processEvents();
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return {times.back(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    testing::HangingMount share;
    if (!share.unavailable().empty()) {
        std::fprintf(stderr, "no hanging share: %s\n", share.unavailable().c_str());
        return 1;
    }
    test::TestProgram t(mainProgramTitle(), mainProgramExeName());
    t.dialogs().answerEveryMsgBox(vbOK); // the pages without previous-run files say so
    // The program's own waits, not the tests' long ones.
    setAnswerPatience(kAnswerPatience);
    Forms f(t.program());
    frmmain& main = f.frmmain();
    QStringList back, random;
    for (int k = 0; k < kSounds; ++k) {
        const std::string a = "loop" + std::to_string(k) + ".wav", b = "shot" + std::to_string(k) + ".wav";
        if (!writeTone(share.source(a).string(), 220.0 + 40 * k) ||
            !writeTone(share.source(b).string(), 660.0 + 40 * k)) {
            std::fprintf(stderr, "cannot write the sounds\n");
            return 1;
        }
        back << QString::fromStdString(share.path(a).string());
        random << QString::fromStdString(share.path(b).string());
    }
    // The records the last run left: every slot that holds a sound on the share, the loops switched on.
    ProgramValues& v = values(t.program());
    v.PickedFiles = back;
    f.frmbackcustom().Command1_Click();
    for (int k = 1; k <= kSounds; ++k)
        f.frmbackcustom().Check[std::size_t(k)].setValue(1);
    v.PickedFiles = random;
    f.frmcustom().Command1_Click();
    f.frmbackcustom().dosave(t.program().path(QStringLiteral("backc.ini")));
    f.frmcustom().dosave(t.program().path(QStringLiteral("randc.ini")));

    const Figures answering = timePrevious(main, runs);
    t.program().lookups().waitIdle();
    const int threadsBefore = WatchedPool::shared().threadCount();

    share.freezeLookups();
    const Figures dead = timePrevious(main, runs);
    // Every look-up that hangs written off by now.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const WatchedPool::Counts counts = WatchedPool::shared().counts();
    const int threadsAfter = WatchedPool::shared().threadCount();

    std::printf("\"Previous\" with %d sounds on a share, %d runs each: the window's thread held\n", 2 * kSounds,
                runs);
    std::printf("  share that answers:        longest %4lld ms, median %4lld ms\n",
                static_cast<long long>(answering.longest), static_cast<long long>(answering.median));
    std::printf("  share that answers nothing: longest %4lld ms, median %4lld ms\n",
                static_cast<long long>(dead.longest), static_cast<long long>(dead.median));
    std::printf("pool threads: %d before, %d after %d runs on the dead share (%d stuck, %d healthy)\n",
                threadsBefore, threadsAfter, runs, counts.stuck, counts.healthy);
    share.release();
    return 0;
}
