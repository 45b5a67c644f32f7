// The real main program's file box, answered with a path into a share whose server has died: the box closes
// at once with the path, the window goes on, and an end request stores the run while the share still
// answers nothing.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovalis::testing;

namespace {

TEST(MainFileBox, APathTypedIntoADeadShareClosesTheBoxAndHoldsNeitherTheWindowNorTheEnd) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60)); // should the program wait for it, the test fails instead
    share.freezeLookups();
    RunningProgram run;
    run.leakCheckAtEnd = false; // it ends with the look at the typed path still out on the dead share
    // The presets' "assign a scenario" box.
    const qint64 closed =
        answerFileBox(run, "frmmain.xpbs24", QString::fromStdString(share.path("Night.snl").string()));
    ASSERT_GE(closed, 0) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    EXPECT_LT(closed, 5000); // a box that waited for the share would close only as it is let go

    const QString states = run.folder + QStringLiteral("/STATES.tmp");
    ASSERT_FALSE(QFileInfo::exists(states)); // written by the exit alone
    run.signal(SIGTERM);
    const qint64 stored = fileWrittenWithin(run, states, 20000);
    std::printf("the run stored %lld ms after TERM, the share dead\n", static_cast<long long>(stored));
    EXPECT_GE(stored, 0) << run.out.toStdString();
    EXPECT_LT(stored, 4000);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
}

} // namespace
