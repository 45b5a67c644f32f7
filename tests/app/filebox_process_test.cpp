// The real main program's file box, answered with a path into a share whose server has died: the box stays
// up, waiting for the share, instead of taking a path nobody has seen; the window goes on, and an end
// request closes the box and stores the run while the share still answers nothing. A link from the local disk
// into that share holds nothing of the local disk: a list saved beside the link is saved at once.
#include "support/hangingmount.h"
#include "support/runningprogram.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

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

// Save Preset List opens its local folder, which holds a link into the dead share (a user's shortcut to the
// presets on a network drive): the listing that follows the link waits for the share, the save of a name
// in the local folder does not.
TEST(MainFileBox, ASaveBesideALinkIntoADeadShareIsSavedAtOnce) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("presets"));
    share.releaseAfter(std::chrono::seconds(60)); // should the program wait for it, the test fails instead
    share.freezeLookups();
    RunningProgram run;
    run.leakCheckAtEnd = false; // it ends with the look through the link still out on the dead share
    const QString presets = run.dir.path() + QStringLiteral("/program/config/presets");
    run.prepare = [&](RunningProgram&) {
        QFile::link(QString::fromStdString(share.path("presets").string()),
                    presets + QStringLiteral("/On NAS"));
    };
    run.click = "frmmain.chameleonButton14";
    run.fileAnswer = presets + QStringLiteral("/walk.pst");
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    const qint64 saved = fileWrittenWithin(run, run.fileAnswer, 20000);
    std::printf("the list was saved %lld ms after the main window, beside a link into a dead share\n",
                static_cast<long long>(saved));
    EXPECT_GE(saved, 0) << run.out.toStdString();
    EXPECT_LT(saved, 10000);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
    QFile::remove(presets + QStringLiteral("/On NAS")); // before the share goes
}

// Save Preset List opens its local folder, which holds a share's own folder (its mount point, as `~/nas`
// is), the share dead: the box lists the folder with sizes and dates, and the save of a name in the local
// folder is made at once.
TEST(MainFileBox, ASaveBesideADeadSharesMountPointIsSavedAtOnce) {
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    if (!HangingMount::namespaceOfItsOwn()) GTEST_SKIP() << "no mount namespace of the test's own";
    std::filesystem::create_directories(share.source("presets"));
    RunningProgram run;
    run.leakCheckAtEnd = false; // it ends with the look at the mount point still out on the dead share
    const QString presets = run.dir.path() + QStringLiteral("/program/config/presets");
    const QString nas = presets + QStringLiteral("/nas");
    run.prepare = [&](RunningProgram&) {
        QDir(presets).mkpath(QStringLiteral("nas"));
        ASSERT_EQ(::mount(share.path("presets").c_str(), QFile::encodeName(nas).constData(), nullptr, MS_BIND,
                          nullptr),
                  0);
        // Should the program wait for the share, the test fails instead.
        share.releaseAfter(std::chrono::seconds(60));
        share.freezeLookups();
    };
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        share.release();
        ::umount2(QFile::encodeName(nas).constData(), MNT_DETACH);
    });
    run.click = "frmmain.chameleonButton14";
    run.fileAnswer = presets + QStringLiteral("/walk.pst");
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();
    const qint64 saved = fileWrittenWithin(run, run.fileAnswer, 20000);
    std::printf("the list was saved %lld ms after the main window, beside a dead share's mount point\n",
                static_cast<long long>(saved));
    EXPECT_GE(saved, 0) << run.out.toStdString();
    EXPECT_LT(saved, 10000);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.ended(20000)) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0);
}

} // namespace
