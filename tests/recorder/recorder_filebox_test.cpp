// The real recorder's "Save Sampled Audio" box, answered with a path into a share whose server has stopped
// answering: the box stays up, waiting for the share, and records into nothing meanwhile; once the share
// answers, the box takes the path as it would on a fast disk and the take is recorded there; an end request
// then stores the settings and ends the recorder with the take whole.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovalis::testing;

TEST(RecorderFileBox, APathTypedIntoAShareThatDoesNotAnswerIsTakenOnlyOnceTheShareAnswers) {
    RecordingOntoAHungShare onShare;
    if (const std::string why = onShare.unavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(onShare.serve(), ""); // should the recorder wait for the share, the test fails instead
    HangingMount& share = onShare.share;
    RunningProgram& run = onShare.run;
    share.freezeLookups();
    run.click = "FRMMAIN.cmdrecord";
    run.fileAnswer = QString::fromStdString(share.path("take.wav").string());
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(run.readUntil("file box\n", 10000)) << run.out.toStdString();
    // A box that took the path unseen would close a moment after Return.
    EXPECT_FALSE(run.readUntil("file box closed", 2000)) << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(onShare.source));

    share.answerLookups();
    EXPECT_TRUE(run.readUntil("file box closed", 10000)) << run.out.toStdString();
    EXPECT_GE(waitForSize(run, onShare.source, 44 + kBytesPerSecond / 2, 30000), 44 + kBytesPerSecond / 2)
        << "no recording under way: " << run.out.toStdString();

    const QString settings = run.config() + QStringLiteral("/recorder.ini");
    run.signal(SIGTERM);
    const qint64 stored = fileWrittenWithin(run, settings, 20000);
    std::printf("settings stored %lld ms after TERM\n", static_cast<long long>(stored));
    EXPECT_GE(stored, 0) << run.out.toStdString();
    EXPECT_LT(stored, 4000);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    const WaveSizes sizes = waveSizes(onShare.source);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
}
