// The real main program's slideshow with its picture set on a network share: the set the slideshow starts
// on is a link in the program folder into the share, listed while the share answered. The share's server
// then stops answering, and the user starts the slideshow: its picture is asked of the dead share; the
// windows go on answering all the same, and an end request stores the run and ends it.
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/runningprogram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace ovalis::testing;

namespace {

TEST(MainSlideshow, APictureSetOnAShareThatStopsAnsweringHoldsNeitherTheWindowsNorTheEnd) {
    // Before the share, so the share goes first: the program folder's link into it is then removed without
    // asking it anything, whatever the test saw.
    RunningProgram run;
    HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(share.source("pictures"));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(QString::fromStdString(share.source("pictures").string()) + u'/' +
                                 QString::fromLatin1(name)));
    }
    share.releaseAfter(std::chrono::seconds(60)); // should the program wait for it, the test fails instead
    run.leakCheckAtEnd = false; // it ends with the picture's read still out on the dead share
    run.prepare = [&](RunningProgram& program) {
        const QString set = program.folder + QStringLiteral("/visual/slideshow/default");
        QDir(set).removeRecursively();
        QFile::link(QString::fromStdString(share.path("pictures").string()), set);
    };
    ASSERT_TRUE(run.start()) << run.out.toStdString() << run.process.readAllStandardError().toStdString();

    // The remote listed the set as the program started; from now on the share answers nothing.
    share.freezeLookups();
    QElapsedTimer clock;
    clock.start();
    run.process.write("frmmain.xpbs15\n");
    const bool up = run.readUntil("window Form1 ", 10000);
    EXPECT_TRUE(up) << run.out.toStdString();
    if (up)
        std::printf("the slideshow was up %lld ms after its button, its picture asked of the dead share\n",
                    static_cast<long long>(clock.elapsed()));
    // The picture was asked of the share, and waits there.
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return waitsOnTheShare(run.process.processId()); }));

    const EndedOnRequest end = endOnRequest(run);
    EXPECT_GE(end.storedMs, 0) << run.out.toStdString();
    EXPECT_LT(end.storedMs, 4000);
    ASSERT_GE(end.endedMs, 0) << run.process.readAllStandardError().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
}

} // namespace
