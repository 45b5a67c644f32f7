// The real main program's file box, answered with a path into a share whose server has died: the box stays
// up, waiting for the share, instead of taking a path nobody has seen; the window goes on, and an end
// request closes the box and stores the run while the share still answers nothing.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovalis::testing;

namespace {

TEST(MainFileBox, APathTypedIntoADeadShareKeepsTheBoxUpAndHoldsNeitherTheWindowNorTheEnd) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60)); // should the program wait for it, the test fails instead
    share.freezeLookups();
    RunningProgram run;
    run.leakCheckAtEnd = false; // it ends with the look at the typed path still out on the dead share
    // The presets' "assign a scenario" box, answered with the path and Return.
    run.click = "frmmain.xpbs24";
    run.fileAnswer = QString::fromStdString(share.path("Night.snl").string());
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(run.readUntil("file box\n", 10000)) << run.out.toStdString();
    // A box that took the path unseen would close a moment after Return.
    EXPECT_FALSE(run.readUntil("file box closed", 2000)) << run.out.toStdString();

    const QString states = run.folder + QStringLiteral("/STATES.tmp");
    ASSERT_FALSE(QFileInfo::exists(states)); // written by the exit alone
    run.signal(SIGTERM);
    const qint64 stored = fileWrittenWithin(run, states, 20000);
    std::printf("the run stored %lld ms after TERM, the box waiting for the dead share\n",
                static_cast<long long>(stored));
    EXPECT_GE(stored, 0) << run.out.toStdString();
    EXPECT_LT(stored, 4000);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(run.out.contains("file box closed")) << run.out.toStdString();
}

} // namespace
