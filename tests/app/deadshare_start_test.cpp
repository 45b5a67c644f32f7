// A network share on the machine whose server died before the user starts the program: its look-ups and its
// free-space queries answer nothing for minutes. The program never asks it anything to start, so it reaches
// its main window as it always does, opens its pages and ends on a request with its settings stored.
#include "runningprogram.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace ovalis::testing;

TEST(DeadShare, TheMainProgramStartsOpensCustomBackgroundsAndEndsOnARequestWithItsSettingsStored) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    share.freezeLookups();
    share.hangStatfs();
    // A program that waits for the share waits this long, past every limit below, and the test fails.
    share.releaseAfter(std::chrono::seconds(120));

    RunningProgram run;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.start()) << "no main window while a share is dead: " << run.out.toStdString();
    std::printf("main window after %lld ms with a dead share mounted\n",
                static_cast<long long>(clock.elapsed()));

    run.process.write("frmmain.xpbs200\n");
    EXPECT_TRUE(run.readUntil("window frmbackcustom ", 30000)) << run.out.toStdString();

    // Its close asks the share nothing either: a close that waited for it would wait the two minutes the share
    // is held; a normal close takes a fraction of a second, a sanitizer build on a busy machine a few.
    clock.restart();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.out.toStdString();
    std::printf("ended %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
    for (const char* file : {"STATES.tmp", "main2.tmp", "main.tmp"})
        EXPECT_TRUE(QFile::exists(run.folder + u'/' + QString::fromLatin1(file))) << file;
    QFile places(run.config() + QStringLiteral("/Sonmiraovalis6.0.ini"));
    EXPECT_TRUE(places.open(QIODevice::ReadOnly) && places.readAll().contains("remoteonstart="));
}
