// The real recorder's "Save Sampled Audio" box, answered with a path into a share whose server has died:
// the box closes at once with the path, the status row says the disk has stalled, an end request stores
// the settings while the share still answers nothing, and once it answers the process ends cleanly with
// no broken take left behind.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovalis::testing;

TEST(RecorderFileBox, APathTypedIntoADeadShareClosesTheBoxAndHoldsNeitherTheWindowNorTheEnd) {
    RecordingOntoAHungShare onShare;
    if (const std::string why = onShare.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(onShare.serve(), ""); // should the recorder wait for the share, the test fails instead
    HangingMount& share = onShare.share;
    RunningProgram& run = onShare.run;
    share.freezeLookups();
    const qint64 closed =
        answerFileBox(run, "FRMMAIN.cmdrecord", QString::fromStdString(share.path("take.wav").string()));
    ASSERT_GE(closed, 0) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    EXPECT_LT(closed, 5000); // a box that waited for the share would close only as it is let go
    EXPECT_TRUE(run.readUntil("status Status: Disk stalled", 10000)) << run.out.toStdString();

    const QString settings = run.config() + QStringLiteral("/recorder.ini");
    run.signal(SIGTERM);
    const qint64 stored = fileWrittenWithin(run, settings, 20000);
    std::printf("settings stored %lld ms after TERM, the share dead\n", static_cast<long long>(stored));
    EXPECT_GE(stored, 0) << run.out.toStdString();
    EXPECT_LT(stored, 4000);

    share.answerLookups();
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    // Closed before the look at the name came back, the recorder began no take; one it began is whole.
    const QString take = QString::fromStdString(share.source("take.wav").string());
    if (QFileInfo::exists(take)) {
        const WaveSizes sizes = waveSizes(take);
        EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}
