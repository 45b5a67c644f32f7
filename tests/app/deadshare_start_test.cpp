// A network share on the machine whose server died before the user starts the program: its look-ups and its
// free-space queries answer nothing for minutes. The program never asks it anything to start, so it reaches
// its main window as it always does, opens its pages and ends on a request with its settings stored.
#include "runningprogram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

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

    // Its close asks the share nothing either: a close that waited for it would wait the two minutes the
    // share is held; a normal close takes a fraction of a second, a sanitizer build on a busy machine a few.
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

// A folder of the program's whose list the start fills (the scenarios, the colour schemes, the effects'
// presets, the preset buttons, the alarm's sounds) a link into a share that stopped answering: the start
// lists it off the window's thread, so the main window comes while the share still answers nothing.
TEST(DeadShare, TheMainWindowComesWhileAListedFolderIsALinkIntoIt) {
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {{"config/scenarios", "Far.snl"},
                 {"config/colors", "Far.clr"},
                 {"config/fx/EQ Presets", "Far.eqf"},
                 {"config/fx/reverb presets", "Far.rvf"},
                 // A first start's presets come from the installation's preset list there.
                 {"config/presets", "Default.pst"},
                 // The alarm, which loads with the main window, names its sound there.
                 {"config/alarms", "default.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        RunningProgram run; // before the share: the link into it is removed once the share has gone
        HangingMount share;
        if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
        run.leakCheckAtEnd = false; // it ends with the listing still out on the dead share
        bool laid = false;
        run.prepare = [&](RunningProgram& program) {
            const QString folder = program.folder + u'/' + QString::fromLatin1(c.folder);
            const QString held = QString::fromStdString(share.source("held").string());
            QFile file(held + u'/' + QString::fromLatin1(c.file));
            laid = QDir(folder).removeRecursively() && QDir().mkpath(QFileInfo(folder).path()) &&
                   QDir().mkpath(held) && file.open(QIODevice::WriteOnly) && file.write("0\r\n") > 0 &&
                   QFile::link(QString::fromStdString(share.path("held").string()), folder);
        };
        share.freezeLookups();
        // Past the start's own limit: a start that waits for the share fails instead of hanging.
        share.releaseAfter(std::chrono::seconds(120));

        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(run.start()) << "no main window while the folder is dead: " << run.out.toStdString();
        std::printf("main window after %lld ms with %s on a dead share\n",
                    static_cast<long long>(clock.elapsed()), c.folder);
        ASSERT_TRUE(laid);

        clock.restart();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.ended(20000)) << run.out.toStdString();
        std::printf("ended %lld ms after TERM\n", static_cast<long long>(clock.elapsed()));
        EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
    }
}
