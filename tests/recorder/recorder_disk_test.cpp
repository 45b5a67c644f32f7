// The recording's disk: a writer across a disk that stalls or is slow, a
// take at the largest size a wave header can declare, a file removed while
// it is recorded into, and a window that reads nothing back from a disk
// that may hang.
#include "recorderfixture.h"

#include "platform/disk/answerpatience.h"
#include "platform/fifoguard.h"
#include "platform/disk/poollookups.h"
#include "recorder/recordingwriter.h"
#include "recorder/wavefile.h"
#include "support/deadline.h"
#include "support/filesizelimit.h"
#include "support/hangingmount.h"
#include "support/wavesizes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace ovalis;
using namespace ovalis::recorder;
using namespace ovalis::recorder::test;
using namespace std::chrono_literals;
using ovalis::testing::waveSizes;
using ovalis::testing::WaveSizes;
using SteadyClock = std::chrono::steady_clock;

namespace {

TEST(RecordingWriter, WhatWaitsForAStalledDiskIsBoundedAndWrittenWholeWhenItAnswers) {
    // First, so it outlives the writer: a writer that waits for the disk
    // (in a write, its finish or its end) fails the test instead of hanging it.
    const ovalis::testing::Deadline deadline(60s, "a recording writer waiting for a stalled disk");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stalled.wav"));
    StalledDisk disk;
    RecordingWriter writer;
    writer.open(path, *formatForQuality(2048));
    ASSERT_TRUE(writer.waitIdle(5s));
    ASSERT_TRUE(writer.startError().isEmpty());
    disk.hold(path);
    // A second of sound at a time, as the window hands it over, never waits.
    const std::vector<float> second(2 * kCaptureRate, 0.25f);
    qint64 accepted = 0;
    const auto start = SteadyClock::now();
    for (int i = 0; i < 60; ++i)
        if (writer.write(second.data(), kCaptureRate, 1.0f)) accepted += kCaptureRate;
    EXPECT_LT(SteadyClock::now() - start, 1s);
    ASSERT_TRUE(disk.writeWaits(2s));
    // The piece being written counts with those waiting: the bound is all
    // the sound the writer holds.
    EXPECT_EQ(accepted, RecordingWriter::kMostQueuedFrames);
    EXPECT_EQ(writer.queuedFrames(), RecordingWriter::kMostQueuedFrames);
    std::this_thread::sleep_for(RecordingWriter::kStalledAfter);
    EXPECT_GE(writer.writeOutFor(), RecordingWriter::kStalledAfter);
    EXPECT_EQ(writer.dataBytes(), accepted * 4);

    // Finishing does not wait for the disk.
    const auto finishing = SteadyClock::now();
    EXPECT_FALSE(writer.finish(100ms));
    EXPECT_LT(SteadyClock::now() - finishing, 600ms);
    // Another recording into the same file waits until this one is done,
    // whatever name leads to it: a link, a hard link (the file itself by
    // another name), the same name written otherwise. Its file is left as
    // it was.
    const QString link = dir.filePath(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(path, link));
    const QString hardLink = dir.filePath(QStringLiteral("hard.wav"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const qint64 sizeBefore = QFileInfo(path).size();
    for (const QString& name : {link, hardLink, dir.path() + QStringLiteral("/./stalled.wav")}) {
        SCOPED_TRACE(name.toStdString());
        RecordingWriter second_;
        second_.open(name, *formatForQuality(2048));
        ASSERT_TRUE(second_.waitIdle(5s)) << "the second waited for the first's disk";
        EXPECT_TRUE(second_.startError().contains("still being written"))
            << second_.startError().toStdString();
        EXPECT_FALSE(second_.write(second.data(), kCaptureRate, 1.0f));
    }
    EXPECT_EQ(QFileInfo(path).size(), sizeBefore);

    disk.answer();
    EXPECT_TRUE(writer.finish(5s));
    // No write is out once it is finished. Read past a known while, so a
    // stamp left behind by the last write (which came back a moment ago)
    // shows as that while at least, not as a 0 ms it rounds down to.
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(writer.writeOutFor(), 0ms);
    EXPECT_TRUE(writer.closeError().isEmpty());
    const WaveSizes sizes = waveSizes(path);
    EXPECT_EQ(sizes.dataSaid, accepted * 4);
    EXPECT_EQ(sizes.fileSize, 44 + accepted * 4);
    EXPECT_EQ(sizes.riffSaid, sizes.fileSize - 8);
    RecordingWriter::waitForAllFinished(); // returns: nothing of this process is unfinished
    RecordingWriter again;
    again.open(hardLink, *formatForQuality(2048));
    ASSERT_TRUE(again.waitIdle(5s));
    EXPECT_TRUE(again.startError().isEmpty()) << again.startError().toStdString();
    // Finished before its folder goes, which would be a take removed under it.
    EXPECT_TRUE(again.finish(5s));
}

// The process's last wait names each file it waits for as a terminal line
// takes it: a name's control characters escaped, so a name cannot clear the
// screen or split the line.
TEST(RecordingWriter, TheWaitAtTheEndNamesItsFilePrintably) {
    const ovalis::testing::Deadline deadline(60s, "the wait at the end");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take\x1b[2J\n.wav"));
    StalledDisk disk;
    RecordingWriter writer;
    writer.open(path, *formatForQuality(2048));
    ASSERT_TRUE(writer.waitIdle(5s));
    ASSERT_TRUE(writer.startError().isEmpty()) << writer.startError().toStdString();
    disk.hold(path);
    const std::vector<float> second(2 * kCaptureRate, 0.25f);
    ASSERT_TRUE(writer.write(second.data(), kCaptureRate, 1.0f));
    ASSERT_TRUE(disk.writeWaits(2s));
    EXPECT_FALSE(writer.finish(0ms));

    // Standard error into a file while the process waits; the disk answers
    // once the wait has said what it waits for.
    const QString said = dir.filePath(QStringLiteral("stderr"));
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int into = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, STDERR_FILENO);
    std::thread answer([&] {
        while (QFileInfo(said).size() == 0)
            std::this_thread::sleep_for(1ms);
        disk.answer();
    });
    RecordingWriter::waitForAllFinished();
    answer.join();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(into);
    QFile text(said);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), "Recorder: waiting for the disk to take the rest of \"" +
                                  QFile::encodeName(dir.path()) + "/take\\x1b[2J\\x0a.wav\".\n");
}

// Record onto a share whose look-ups hang: the sound from the press on is
// kept while the look at the name waits, up to what may wait for a disk, and
// written once the file opens; what that bound dropped is said at Stop.
TEST_F(RecorderTest, TheSoundBeforeTheTakesFileOpensIsKept) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120)); // a window that waits for it fails instead of hanging
    setAnswerPatience(kAnswerPatience);
    constexpr int kBoundMs = int(RecordingWriter::kMostQueuedFrames * 1000 / kCaptureRate);
    const struct {
        const char* what;
        int lookMs; // how long the look at the name hangs, the sound coming in meanwhile
        const char* says;
    } rows[] = {
        {"a look of 3 s", 3000, nullptr},
        {"a look past the bound", kBoundMs + 5000,
         "5.0 seconds of sound are missing from the recording: its file took longer to open than the 20 "
         "seconds kept for it meanwhile."},
    };
    FRMMAIN& w = window();
    int take = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = "take" + std::to_string(++take) + ".wav";
        share.freezeLookups();
        t.dialogs().clearCalls();
        t.dialogs().answerFileDialog(QString::fromStdString(share.path(name).string()));
        w.cmdrecord_Click();
        ASSERT_TRUE(w.recordLookOut());
        listen(row.lookMs);
        share.answerLookups();
        ASSERT_TRUE(lookAnswered());
        ASSERT_TRUE(w.dxVU1.recording());
        listen(1000);
        if (row.says) t.dialogs().answerMsgBox(vbOK);
        w.cmdstop_Click();
        ASSERT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
        const qint64 kept = std::min(row.lookMs, kBoundMs) + 1000;
        const WaveSizes sizes = waveSizes(QString::fromStdString(share.source(name).string()));
        EXPECT_EQ(sizes.dataSaid, kept * 441 / 10 * 4);
        EXPECT_EQ(sizes.dataThere, sizes.dataSaid);
        const auto& calls = t.dialogs().calls();
        ASSERT_EQ(calls.size(), row.says ? 2u : 1u) << "the file dialog, and what was dropped";
        if (row.says) EXPECT_EQ(calls.back().prompt, row.says);
    }
}

// Stop while the look at the take's name hangs ends the take's capture
// there: once the share answers, what it captured is written and the row
// shows its size and time, or, when the name is refused, the box says so
// and how much was captured. Nothing captured after Stop goes in.
TEST_F(RecorderTest, ATakeStoppedBeforeItsFileOpensIsMadeOrItsLossSaid) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    setAnswerPatience(kAnswerPatience);
    std::ofstream(share.source("afile.wav")).put('x');
    const struct {
        const char* what;
        const char* name;
        const char* refusal; // in the box; none when the take is made
    } rows[] = {
        {"the file opens", "take.wav", nullptr},
        {"the name is refused", "afile.wav/take.wav", "could not be opened for recording: Not a directory"},
    };
    FRMMAIN& w = window();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        share.freezeLookups();
        t.dialogs().clearCalls();
        t.dialogs().answerFileDialog(QString::fromStdString(share.path(row.name).string()));
        w.cmdrecord_Click();
        ASSERT_TRUE(w.recordLookOut());
        listen(2000);
        w.cmdstop_Click();
        EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
        listen(1000); // after Stop: no part of the take
        if (row.refusal) t.dialogs().answerMsgBox(vbOK);
        share.answerLookups();
        ASSERT_TRUE(lookAnswered());
        ASSERT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
        EXPECT_EQ(lcd1(2), " Status: Stopped");
        const auto& calls = t.dialogs().calls();
        if (!row.refusal) {
            ASSERT_EQ(calls.size(), 1u) << "the file dialog alone";
            const WaveSizes sizes = waveSizes(QString::fromStdString(share.source(row.name).string()));
            EXPECT_EQ(sizes.dataSaid, 2 * 44100 * 4);
            EXPECT_EQ(sizes.dataThere, sizes.dataSaid);
            EXPECT_EQ(lcd1(3), " 344.53KB / 00:00:02");
            EXPECT_EQ(w.ucsPos.max(), 2000);
        } else {
            ASSERT_EQ(calls.size(), 2u) << "the file dialog, then the refusal";
            EXPECT_TRUE(calls.back().prompt.contains(row.refusal)) << calls.back().prompt.toStdString();
            EXPECT_TRUE(calls.back().prompt.endsWith(
                "The take was not made: the 2.00 seconds of sound captured for it are lost."))
                << calls.back().prompt.toStdString();
        }
    }
}

// The window closed the desktop's way while the look at the take's name
// hangs keeps the take as Stop does: the window stays, saying that the take
// waits for its disk, and the take is written once the share answers; closed
// again meanwhile, the take goes and the close's box says so with the
// seconds captured for it.
TEST_F(RecorderTest, AWindowClosedBeforeItsTakesFileOpensKeepsTheTakeOrSaysItsLoss) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    setAnswerPatience(kAnswerPatience);
    const struct {
        const char* what;
        bool answers; // the share answers while the close waits; else the window is closed again
    } rows[] = {{"the share answers", true}, {"closed again", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = row.answers ? "kept.wav" : "lost.wav";
        FRMMAIN& w = window();
        share.freezeLookups();
        t.dialogs().clearCalls();
        t.dialogs().answerFileDialog(QString::fromStdString(share.path(name).string()));
        w.cmdrecord_Click();
        ASSERT_TRUE(w.recordLookOut());
        listen(2000);
        if (!row.answers) t.dialogs().answerMsgBox(vbOK);
        // A second into the close, the share answers or the window is closed again.
        const CloseSeen seen = closeStepping([&] {
            EXPECT_TRUE(w.closeWaitsForTake());
            EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
            if (row.answers)
                share.answerLookups();
            else
                w.close();
        });
        share.answerLookups();
        ASSERT_TRUE(seen.ended);
        EXPECT_TRUE(seen.steppedIn) << "the close did not wait for the take's file";
        const auto& calls = t.dialogs().calls();
        const QString source = QString::fromStdString(share.source(name).string());
        if (row.answers) {
            EXPECT_EQ(calls.size(), 1u) << "the file dialog alone";
            QElapsedTimer clock;
            clock.start();
            WaveSizes sizes = waveSizes(source);
            while (sizes.dataSaid != 2 * 44100 * 4 && clock.elapsed() < 30000) {
                QThread::msleep(20);
                sizes = waveSizes(source);
            }
            EXPECT_EQ(sizes.dataSaid, 2 * 44100 * 4);
            EXPECT_EQ(sizes.dataThere, sizes.dataSaid);
        } else {
            ASSERT_EQ(calls.size(), 2u) << "the file dialog, then the close's box";
            EXPECT_EQ(calls.back().prompt,
                      "The take was not made: the 2.00 seconds of sound captured for it are lost.");
            EXPECT_FALSE(QFileInfo::exists(source));
        }
    }
}

// The window closed (after Stop, or ending the take itself) while the take's
// disk holds its file's creation: the window stays, its buttons off and the
// take waiting, and goes on waiting once the file is made and the disk holds
// its first write. Closed again, it
// lets the take go: the box says the seconds its header does not declare, and
// the process's end, which says the loss failed the run, waits for neither
// take while the disk still holds it. The disk answering the creation of the
// take given up leaves no file behind.
TEST_F(RecorderTest, AWindowClosedWhileItsDiskHoldsTheTakeStaysUntilClosedAgain) {
    const ovalis::testing::Deadline deadline(120s, "a take given up at the close");
    const struct {
        const char* what;
        const char* name;
        bool stopFirst;
        bool fileMade; // the disk makes the file while the close waits, and holds its first write
        const char* why;
    } rows[] = {{"Stop, the creation held", "created.wav", true, false, "its file had not opened"},
                {"the first write held", "written.wav", false, true, "its disk had not taken it"}};
    StalledDisk disk;
    diskAnswers = false;
    int stepsHeld = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FRMMAIN& w = window();
        t.dialogs().clearCalls();
        disk.hold(recording(QString::fromLatin1(row.name)));
        pressRecord(recording(QString::fromLatin1(row.name)), {vbOK});
        ASSERT_TRUE(disk.stepsHeld(++stepsHeld, 10s)) << "the creation was not held";
        listen(2000);
        if (row.stopFirst) w.cmdstop_Click();
        // A second into the close, the window is closed again.
        ::testing::internal::CaptureStderr();
        const CloseSeen seen = closeStepping([&] {
            if (row.fileMade) {
                disk.letOneGo(recording(QString::fromLatin1(row.name)));
                EXPECT_TRUE(disk.stepsHeld(++stepsHeld, 10s)) << "the first write was not held";
            }
            EXPECT_TRUE(w.closeWaitsForTake());
            EXPECT_FALSE(w.cmdrecord.isEnabled());
            EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
            w.close();
        });
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(seen.ended);
        EXPECT_TRUE(seen.steppedIn) << "the close did not wait for the take";
        const auto& calls = t.dialogs().calls();
        ASSERT_EQ(calls.size(), 2u) << "the file dialog, then the close's box";
        EXPECT_TRUE(calls.back().prompt.startsWith(
            "The take was not made: the 2.00 seconds of sound captured for it are lost."))
            << calls.back().prompt.toStdString();
        // Only a file its disk has not made yet may be left behind empty.
        EXPECT_EQ(calls.back().prompt.contains("an empty file may be left at " +
                                               recording(QString::fromLatin1(row.name))),
                  !row.fileMade)
            << calls.back().prompt.toStdString();
        EXPECT_NE(said.find(std::string("was not made: ") + row.why + "; the 2.00 s of sound"),
                  std::string::npos)
            << said;
    }
    EXPECT_FALSE(RecordingWriter::waitForAllFinished()) << "the lost takes left the process's status at 0";
    disk.answer();
    RecordingWriter::waitForJobsForTesting();
    EXPECT_FALSE(QFileInfo::exists(recording(QStringLiteral("created.wav"))))
        << "the take given up left its file behind";
}

// A close asked while a box the recording brought is up (the disk took
// nothing for as long as the take may wait, and the recording stopped) is
// taken once the box is answered, never under it: the window then waits for
// the take its disk holds, and goes once the disk answers, the take whole.
TEST_F(RecorderTest, ACloseAskedWhileABoxIsUpIsTakenOnceTheBoxIsAnswered) {
    const ovalis::testing::Deadline deadline(120s, "a close asked under a box");
    StalledDisk disk;
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("boxed.wav"));
    pressRecord(path);
    listen(500);
    disk.hold(path);
    diskAnswers = false;
    bool ended = false;
    t.program().registry().onLastUnloaded = [&ended] { ended = true; };
    // The clock moves 100 ms each time events run, so a close under way
    // would wind down meanwhile.
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] { t.clock().advance(100); });
    bool boxSeen = false, closeWaitedForBox = false;
    t.dialogs().whileMsgBoxOpen([&](const ovalis::test::DialogCall& call) {
        if (!call.prompt.startsWith("(5)")) return;
        boxSeen = true;
        step.start(1);
        w.close();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000 && !ended) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        closeWaitedForBox = !ended && w.isEnabled() && !w.closeWaitsForTake();
    });
    t.dialogs().answerMsgBox(vbOK);
    for (int ms = 0; !boxSeen && ms < 30000; ms += 100)
        listen(100);
    t.dialogs().whileMsgBoxOpen({});
    ASSERT_TRUE(boxSeen);
    EXPECT_TRUE(closeWaitedForBox) << "the close ran under the box";
    // A second on, from the event loop the close waits in, the disk answers.
    QElapsedTimer clock;
    clock.start();
    bool waited = false;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (waited || clock.elapsed() < 1000) return;
        waited = true;
        EXPECT_TRUE(w.closeWaitsForTake()) << "the close asked under the box was dropped";
        disk.answer();
    });
    step.start(1);
    while (!ended && clock.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    step.stop();
    EXPECT_TRUE(waited);
    t.program().registry().onLastUnloaded = nullptr;
    EXPECT_TRUE(ended);
    const WaveSizes sizes = waveSizes(path);
    EXPECT_GT(sizes.dataThere, 0);
    EXPECT_EQ(sizes.dataSaid, sizes.dataThere);
}

// Names tried one after another on a share whose look-ups hang hold one
// thread between them: Record's look waits behind the one out on the same
// share. A new Record lets a take stopped before its file opened go only
// when the user says so.
TEST_F(RecorderTest, RecordsLooksOnADeadShareHoldOneThread) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    setAnswerPatience(kAnswerPatience);
    FRMMAIN& w = window();
    share.freezeLookups();
    t.dialogs().answerFileDialog(QString::fromStdString(share.path("first.wav").string()));
    w.cmdrecord_Click();
    ASSERT_TRUE(w.recordLookOut());
    listen(500);
    w.cmdstop_Click();
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbNo);
    w.cmdrecord_Click();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "The take stopped before its file opened (0.50 seconds) still waits for its disk. Record a new "
              "take, and let that one go?");
    EXPECT_TRUE(w.recordLookOut());
    EXPECT_TRUE(saysTakeNotOnDisk());

    t.dialogs().answerMsgBox(vbYes);
    t.dialogs().answerFileDialog(QString::fromStdString(share.path("second.wav").string()));
    w.cmdrecord_Click();
    ASSERT_TRUE(w.recordLookOut());
    // Past the write-off of the second look, had it taken a thread of its own.
    QThread::msleep(500);
    EXPECT_EQ(lookupClient().running(), 1) << "the second look took a thread of its own";
    share.answerLookups();
    ASSERT_TRUE(lookAnswered());
    EXPECT_TRUE(w.dxVU1.recording());
    w.cmdstop_Click();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(share.source("first.wav").string())));
}

// Record's look of a name in a local folder that links into a share whose
// look-ups hang waits for the share; a look of a name on the local disk
// answers beside it, and the take records there.
TEST_F(RecorderTest, RecordsLookOnTheLocalDiskAnswersWhileOneThroughALinkWaitsOnTheShare) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    setAnswerPatience(kAnswerPatience);
    std::filesystem::create_directories(share.source("takes"));
    const QString linked = t.folder() + QStringLiteral("/Music");
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("takes").string()), linked));
    FRMMAIN& w = window();
    share.freezeLookups();
    t.dialogs().answerFileDialog(linked + QStringLiteral("/first.wav"));
    w.cmdrecord_Click();
    ASSERT_TRUE(w.recordLookOut());
    listen(200);
    w.cmdstop_Click();
    t.dialogs().answerMsgBox(vbYes); // let the stopped take go
    const QString local = t.folder() + QStringLiteral("/local.wav");
    t.dialogs().answerFileDialog(local);
    w.cmdrecord_Click();
    EXPECT_TRUE(lookAnswered()) << "the local disk's look waited behind the share";
    EXPECT_TRUE(w.dxVU1.recording());
    listen(300);
    w.cmdstop_Click();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
    EXPECT_GT(QFileInfo(local).size(), 44);
    share.answerLookups();
    lookupClient().waitIdle();
    QFile::remove(linked); // before the share goes
}

// What was kept for a take before its file opened is cut to the take's
// time limit, which it fills by itself.
TEST_F(RecorderTest, WhatWasKeptForATakeIsCutToItsTimeLimit) {
    RecorderEngine& engine = window().dxVU1;
    const QString path = recording(QStringLiteral("limited.wav"));
    engine.setFileName(path);
    engine.holdForTake();
    listen(3000);
    ASSERT_TRUE(engine.StartRecording(1.0));
    listen(500);
    EXPECT_FALSE(engine.recording()) << "the time limit did not end it";
    engine.StopRecording();
    ASSERT_TRUE(engine.waitForWrites(std::chrono::seconds(10)));
    EXPECT_EQ(waveSizes(path).dataSaid, 44100 * 4);
}

// A share that fails every write, an overwrite of the header too, while the
// window is up: the box says what the take holds and what was lost, the row
// shows the file's size and time, and the header counts what the file holds
// once the share takes a write again.
TEST_F(RecorderTest, AFailedWriteLeavesTheHeaderTrueAndSaysWhatWasKeptAndLost) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    FRMMAIN& w = window();
    const QString source = QString::fromStdString(share.source("full.wav").string());
    pressRecord(QString::fromStdString(share.path("full.wav").string()));
    ASSERT_TRUE(w.dxVU1.recording());
    listen(3000); // the header was brought up to date at 2 s
    share.failWrites();
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    for (int i = 0; i < 50 && w.dxVU1.recording(); ++i)
        listen(100);
    ASSERT_FALSE(w.dxVU1.recording());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "(5) The recording stopped: the file could not be written: No space left on device. The take "
              "holds 3.00 seconds of sound; 0.10 seconds of it were lost.");
    EXPECT_EQ(lcd1(3), " 516.80KB / 00:00:03");
    EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
    share.takeWrites();
    QElapsedTimer clock;
    clock.start();
    // The writer rewrites the header, then says so: on a busy machine the
    // file is seen whole a moment before the row may say the take is done.
    while ((waveSizes(source).dataSaid != 3 * 44100 * 4 || lcd1(2) != " Status: Stopped") &&
           clock.elapsed() < 10000) {
        w.dxVU1.pump();
        QThread::msleep(20);
    }
    w.dxVU1.pump();
    const WaveSizes sizes = waveSizes(source);
    EXPECT_EQ(sizes.dataSaid, 3 * 44100 * 4);
    EXPECT_EQ(sizes.fileSize, 44 + sizes.dataSaid);
    EXPECT_EQ(sizes.riffSaid, sizes.fileSize - 8);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_EQ(t.dialogs().calls().size(), 1u);
}

// A writer's box, up for as long as the user leaves it, holds nothing that
// must go on behind it. A take stopped while its disk held its writes, whose
// file was removed meanwhile, is said once the disk answers, while another
// take records: that take keeps growing under the box. A take whose share
// fails its writes (the header's too) is said at once: its header is
// rewritten as soon as the share takes writes again, the box still up. The
// box comes as the pump's own timer finds what it says, as in the running
// program.
TEST_F(RecorderTest, AWritersBoxHoldsNeitherTheCaptureNorTheHeadersRetries) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    share.releaseAfter(std::chrono::seconds(120));
    const auto spin = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    };
    FRMMAIN& w = window();
    diskAnswers = false;
    // Sound comes in as time passes, the pump's timer taking it, until a box
    // opens; `whileUp` runs under it.
    const auto boxUnder = [&](const std::function<void()>& whileUp) -> QString {
        bool up = false;
        t.dialogs().clearCalls();
        t.dialogs().answerMsgBox(vbOK);
        t.dialogs().whileMsgBoxOpen([&](const ovalis::test::DialogCall&) {
            if (!std::exchange(up, true)) whileUp();
        });
        QElapsedTimer clock;
        clock.start();
        while (!up && clock.elapsed() < 20000) {
            standIn->produce(kCaptureRate / 20);
            spin(50);
        }
        t.dialogs().whileMsgBoxOpen({});
        return t.dialogs().calls().empty() ? QString() : t.dialogs().calls().back().prompt;
    };

    {
        SCOPED_TRACE("another take records under the box");
        StalledDisk disk;
        const QString stopped = recording(QStringLiteral("stopped.wav"));
        const QString other = recording(QStringLiteral("other.wav"));
        pressRecord(stopped);
        ASSERT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
        disk.hold(stopped);
        listen(1000);
        ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(5)));
        w.cmdstop_Click();
        pressRecord(other);
        ASSERT_TRUE(w.dxVU1.recording());
        listen(1000);
        ASSERT_TRUE(QFile::remove(stopped));
        disk.answer();
        qint64 grew = -1;
        const QString said = boxUnder([&] {
            // Three seconds of sound while the box is up.
            const qint64 before = QFileInfo(other).size();
            for (int i = 0; i < 30; ++i) {
                standIn->produce(kCaptureRate / 10);
                spin(60);
            }
            // The last of it reaches the disk a moment later.
            QElapsedTimer clock;
            clock.start();
            while (QFileInfo(other).size() - before < 3 * kCaptureRate * 4 && clock.elapsed() < 5000)
                spin(20);
            grew = QFileInfo(other).size() - before;
        });
        EXPECT_TRUE(said.contains("The recording could not be completed: ") && said.contains("removed"))
            << said.toStdString();
        std::printf("under the box the take being recorded grew by %.2f s\n",
                    double(grew) / (kCaptureRate * 4));
        EXPECT_GE(grew, 3 * kCaptureRate * 4) << "the take being recorded stopped under the box";
        w.cmdstop_Click();
        EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
    }
    {
        SCOPED_TRACE("the header under the box");
        const QString failing = QString::fromStdString(share.source("failing.wav").string());
        diskAnswers = true;
        pressRecord(QString::fromStdString(share.path("failing.wav").string()));
        ASSERT_TRUE(w.dxVU1.recording());
        listen(3000);
        diskAnswers = false;
        share.failWrites();
        bool shortUnderTheBox = false;
        qint64 trueAfter = -1;
        const QString said = boxUnder([&] {
            WaveSizes sizes = waveSizes(failing);
            shortUnderTheBox = sizes.dataSaid < sizes.dataThere;
            share.takeWrites();
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 20000) {
                sizes = waveSizes(failing);
                if (sizes.dataSaid == sizes.dataThere && sizes.riffSaid == sizes.riffThere) {
                    trueAfter = clock.elapsed();
                    break;
                }
                spin(20);
            }
        });
        EXPECT_TRUE(said.startsWith("(5) The recording stopped: the file could not be written: "))
            << said.toStdString();
        EXPECT_TRUE(shortUnderTheBox) << "the header was true before the share took writes again";
        std::printf("the header was true %lld ms after the share took writes again\n",
                    static_cast<long long>(trueAfter));
        EXPECT_GE(trueAfter, 0) << "the header was not rewritten while the box was up";
        EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(10)));
    }
}

// A take that reaches the most a RIFF header can declare ends there as a
// time limit ends it: the header is true to the file (no size wraps past
// 4 GiB), the status row and a box say why, Stop gets its length, and a
// take with no room left is refused before anything is recorded.
TEST_F(RecorderTest, ATakeEndsAtTheLargestSizeAWaveFileCanHold) {
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("overnight.wav"));
    const qint64 most = mostDataBytes(44, 4);
    EXPECT_EQ(most, 4294967256); // the RIFF size 36 + this, and a pad byte, still fit in 32 bits
    ASSERT_TRUE(ovalis::testing::sparseTake(path, most - 4 * 1024 * 1024));
    t.dialogs().clearCalls();
    pressRecord(path, {vbYes, vbOK});
    ASSERT_TRUE(w.dxVU1.recording());
    listen(35000);
    EXPECT_FALSE(w.dxVU1.recording());
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().prompt,
              "(7) The recording stopped: the file reached the largest size a wave file can hold.");
    EXPECT_EQ(lcd1(2), " Status: File full");
    // Over as Stop ends it: Record is up again, the take ready to play.
    EXPECT_EQ(w.RecordState, "stopped");
    EXPECT_TRUE(w.cmdstop.isHidden());
    const WaveSizes sizes = waveSizes(path);
    EXPECT_EQ(sizes.dataSaid, most);
    EXPECT_EQ(sizes.riffSaid, 36 + most);
    EXPECT_EQ(sizes.fileSize, 44 + most);
    EXPECT_EQ(w.ucsPos.max(), qRound64(double(most) * 1000 / (44100 * 4)));

    // The next Record asks for a file; the full one is refused before the
    // append question, and the row behind the box still says why nothing
    // records.
    t.dialogs().clearCalls();
    QString behindTheBox;
    t.dialogs().whileMsgBoxOpen([&](const ovalis::test::DialogCall& call) {
        if (call.prompt.startsWith("The file has reached")) behindTheBox = lcd1(2);
    });
    pressRecord(path, {vbOK});
    EXPECT_FALSE(w.dxVU1.recording());
    ASSERT_EQ(t.dialogs().calls().size(), 2u) << "the file dialog, then the refusal alone";
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "The file has reached the largest size a wave file can hold; choose another file to record "
              "into.");
    EXPECT_EQ(behindTheBox, " Status: File full");
    EXPECT_EQ(waveSizes(path).fileSize, 44 + most);
}

// At the largest size the RIFF size, its pad byte counted, still fits in 32
// bits in every frame size: with one-byte frames (8-bit mono) the room left
// for the pad byte is what keeps it from wrapping to 0.
TEST(WaveWriterLargest, TheHeaderIsTrueAtTheLargestSizeInEveryFrameSize) {
    for (const int bits : {256, 1024, 512, 2048}) {
        const WaveFormat format = *formatForQuality(bits);
        SCOPED_TRACE(format.blockAlign());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("largest.wav"));
        QString why;
        {
            WaveWriter empty;
            ASSERT_TRUE(empty.open(path, format, &why)) << why.toStdString();
        }
        // A second short of the largest, sparse, so it costs no disk.
        const qint64 most = mostDataBytes(44, format.blockAlign());
        ASSERT_TRUE(QFile::resize(path, 44 + most - format.byteRate()));
        WaveWriter writer;
        ASSERT_TRUE(writer.open(path, format, &why)) << why.toStdString();
        const std::vector<float> seconds(2 * 2 * kCaptureRate, 0.25f);
        ASSERT_TRUE(writer.writeStereo(seconds.data(), 2 * kCaptureRate, 1.0f));
        EXPECT_TRUE(writer.full());
        ASSERT_TRUE(writer.close());
        const WaveSizes sizes = waveSizes(path);
        EXPECT_EQ(sizes.dataSaid, most);
        EXPECT_EQ(sizes.dataThere, most);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}

// Record on a share that takes nothing, from before Record: the window
// answers, says the disk has stalled, takes Stop at once, and the file is
// left whole once the share answers.
TEST_F(RecorderTest, RecordOnADiskThatTakesNothingHoldsNoWindow) {
    FRMMAIN& w = window();
    StalledDisk disk;
    diskAnswers = false;
    disk.hold();
    const QString path = recording(QStringLiteral("held.wav"));
    QElapsedTimer clock;
    clock.start();
    pressRecord(path);
    EXPECT_TRUE(w.dxVU1.recording());
    ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    QThread::msleep(RecordingWriter::kStalledAfter.count());
    listen(1000);
    EXPECT_EQ(lcd1(2), " Status: Disk stalled");
    clock.restart();
    w.cmdstop_Click();
    EXPECT_LT(clock.elapsed(), RecorderEngine::kFinishWait.count() + 1000);
    EXPECT_EQ(lcd1(2), " Status: Disk stalled") << "the take is not on the disk";
    EXPECT_EQ(w.ucsPos.max(), 1000) << "the length is the writer's count";
    disk.answer();
    ASSERT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    const WaveSizes sizes = waveSizes(path);
    EXPECT_EQ(sizes.dataSaid, 44100 * 4);
    EXPECT_EQ(sizes.fileSize, 44 + sizes.dataSaid);
    EXPECT_EQ(sizes.riffSaid, sizes.fileSize - 8);
    EXPECT_EQ(t.dialogs().calls().size(), 1u) << "the file dialog alone";
}

// A file the writer refuses once the disk answers (one of another format
// put at the name after Record looked at it), after Stop was pressed
// meanwhile: the refusal is still said, once, and the file is left as it was.
TEST_F(RecorderTest, ARefusalThatComesAfterStopIsSaid) {
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("mono.wav"));
    StalledDisk disk;
    diskAnswers = false;
    disk.hold();
    pressRecord(path);
    ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    {
        WaveWriter writer;
        ASSERT_TRUE(writer.open(path, *formatForQuality(1), nullptr));
    }
    const QByteArray before = t.readFile(QStringLiteral("saved recordings/mono.wav"));
    w.cmdstop_Click();
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    disk.answer();
    w.dxVU1.waitForWrites(std::chrono::seconds(5));
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith("(3) The file holds audio of another format"))
        << t.dialogs().calls().back().prompt.toStdString();
    EXPECT_EQ(t.readFile(QStringLiteral("saved recordings/mono.wav")), before);
}

// What stands at the recording's name after it was recorded is not what
// Stop and Play read: the length is the writer's count, and a reader of a
// wave file opens only a regular file, never waiting on a pipe.
TEST_F(RecorderTest, StopAndPlayReadNothingFromWhatStandsAtTheName) {
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("swapped.wav"));
    pressRecord(path);
    listen(1000);
    const QString aside = recording(QStringLiteral("aside.wav"));
    ASSERT_TRUE(QFile::rename(path, aside));
    ovalis::test::FifoGuard fifo(path.toStdString(), std::chrono::seconds(3));
    ASSERT_TRUE(fifo.made());
    QElapsedTimer clock;
    clock.start();
    w.cmdstop_Click();
    EXPECT_EQ(w.ucsPos.max(), 1000);
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    w.cmdplay_Click();
    for (int i = 0; i < 100 && t.dialogs().calls().empty(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_LT(clock.elapsed(), 2500);
    ASSERT_FALSE(t.dialogs().calls().empty());
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith("(6) The file could not be played"))
        << t.dialogs().calls().back().prompt.toStdString();
    EXPECT_FALSE(fifo.readerWaited());
    QString why;
    EXPECT_FALSE(readWaveInfo(path, &why));
    EXPECT_TRUE(why.contains("named pipe")) << why.toStdString();
    const WaveSizes sizes = waveSizes(aside);
    EXPECT_EQ(sizes.dataSaid, 44100 * 4);
    EXPECT_EQ(sizes.fileSize, 44 + sizes.dataSaid);
}

// A recording whose folder is removed under it is said, at Stop or by the
// timer that finds it, and not lost in silence.
TEST_F(RecorderTest, ARecordingWhoseFileIsRemovedSaysSo) {
    FRMMAIN& w = window();
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "Stop at once" : "the timer finds it");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.wav"));
        pressRecord(path);
        listen(500);
        ASSERT_TRUE(folder.remove());
        t.dialogs().clearCalls();
        t.dialogs().answerMsgBox(vbOK);
        if (!stopFirst) listen(3000);
        EXPECT_EQ(w.dxVU1.recording(), stopFirst);
        w.cmdstop_Click();
        w.dxVU1.waitForWrites(std::chrono::seconds(5));
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        EXPECT_TRUE(t.dialogs().calls().back().prompt.contains("removed while recording"))
            << t.dialogs().calls().back().prompt.toStdString();
    }
}

// A disk that takes writes but fewer than the recording needs: the status
// row shows the backlog, and the stop at the queue's bound names the cause.
TEST_F(RecorderTest, ADiskSlowerThanTheRecordingIsShownForWhatItIs) {
    FRMMAIN& w = window();
    // Each tenth of a second of sound takes the disk 150 ms: it keeps answering, at two thirds of what the
    // recording needs, however fast this machine makes the sound below.
    RecordingWriter::setWriteHookForTesting([](const QString&) { QThread::msleep(150); });
    diskAnswers = false;
    pressRecord(recording(QStringLiteral("slow.wav")));
    w.dxVU1.waitForWrites(std::chrono::seconds(5));
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    bool shownBehind = false;
    for (int i = 0; i < 600 && w.dxVU1.recording(); ++i) {
        listen(100);
        shownBehind = shownBehind || lcd1(2) == " Status: Disk slow";
    }
    RecordingWriter::setWriteHookForTesting({});
    EXPECT_TRUE(shownBehind);
    EXPECT_FALSE(w.dxVU1.recording());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith(
        "(5) The recording stopped: the file could not be written: the disk takes less than the recording "
        "needs"))
        << t.dialogs().calls().back().prompt.toStdString();
    w.dxVU1.waitForWrites(std::chrono::seconds(10));
}

// A write that fails after Stop (the disk answered late, and then full) is
// said by the timer, in one box, though the timer runs again while it is up.
TEST_F(RecorderTest, AWriteThatFailsAfterStopIsSaidByTheTimer) {
    FRMMAIN& w = window();
    StalledDisk disk;
    diskAnswers = false;
    const QString path = recording(QStringLiteral("late.wav"));
    pressRecord(path);
    w.dxVU1.waitForWrites(std::chrono::seconds(5));
    disk.hold();
    listen(2000);
    ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    w.cmdstop_Click();
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    t.dialogs().whileMsgBoxOpen([&](const ovalis::test::DialogCall&) { w.dxVU1.pump(); });
    {
        const ovalis::testing::FileSizeLimit full(100000);
        disk.answer();
        QElapsedTimer clock;
        clock.start();
        // The timer, as it runs while the window waits for the user; its
        // box comes from the event loop.
        while (t.dialogs().calls().empty() && clock.elapsed() < 5000) {
            w.dxVU1.pump();
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith(
        "(5) The recording could not be completed: the file could not be written: "))
        << t.dialogs().calls().back().prompt.toStdString();
    const WaveSizes sizes = waveSizes(path);
    EXPECT_EQ(sizes.fileSize, 44 + sizes.dataSaid);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
}

// A write that fails tears at most one frame: the file is cut back to the
// whole frames that reached it, no fewer, and the header declares them at
// once, before any close (a process killed right after keeps a true file).
TEST(WaveWriterFailure, TheHeaderDeclaresEveryWholeFrameAtTheFailure) {
    QTemporaryDir dir;
    const struct {
        const char* what;
        qint64 limit; // the file's largest size
    } rows[] = {{"no frame torn", 100044}, {"a frame torn", 100046}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QString::fromLatin1(row.what) + QStringLiteral(".wav"));
        WaveWriter writer;
        ASSERT_TRUE(writer.open(path, *formatForQuality(2048), nullptr));
        const std::vector<float> second(2 * kCaptureRate, 0.5f);
        bool wrote = true;
        {
            const ovalis::testing::FileSizeLimit full(rlim_t(row.limit));
            wrote = writer.writeStereo(second.data(), kCaptureRate, 1.0f);
        }
        EXPECT_FALSE(wrote);
        const qint64 whole = (row.limit - 44) / 4 * 4;
        const WaveSizes sizes = waveSizes(path); // the writer still holds the file open
        EXPECT_EQ(sizes.dataSaid, whole);
        EXPECT_EQ(sizes.fileSize, 44 + whole);
        EXPECT_EQ(sizes.riffSaid, 36 + whole);
    }
}

// A take another program cuts short under the writer (truncate) ends where
// it was cut, in whole frames, and is left a wave file with a whole header:
// never the zeros a later write would put where the header was, under the
// two sizes written back. Found before the next write, at a size update (a
// cut the file's length no longer shows), or at the close: before its pad
// byte, which would fill the cut up again.
TEST(WaveWriterCut, ATakeCutShortEndsThereWithAWholeHeader) {
    enum class Then { Write, SizeUpdate, Close };
    const struct {
        const char* what;
        int quality;
        qint64 frames; // recorded before the cut
        qint64 cutTo;
        bool refilled;    // the cut filled up again with zeros to its old length
        Then then;        // what follows the cut, before the close
        qint64 dataBytes; // what the take keeps
    } rows[] = {
        {"emptied, then a write", 2048, kCaptureRate, 0, false, Then::Write, 0},
        {"emptied, then the close", 2048, kCaptureRate, 0, false, Then::Close, 0},
        {"into the header", 2048, kCaptureRate, 20, false, Then::Write, 0},
        {"into the samples, mid-frame", 2048, kCaptureRate, 44 + 1002, false, Then::Write, 1000},
        {"into the samples, then the close", 2048, kCaptureRate, 44 + 1000, false, Then::Close, 1000},
        {"emptied and refilled with a hole", 2048, kCaptureRate, 0, true, Then::Close, 0},
        {"emptied and refilled, then a size update", 2048, kCaptureRate, 0, true, Then::SizeUpdate, 0},
        {"an odd count of 8-bit mono samples, then the close", 256, kCaptureRate + 1, 44 + 1001, false,
         Then::Close, 1000},
    };
    QTemporaryDir dir;
    const std::vector<float> second(2 * (kCaptureRate + 1), 0.5f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QString::fromLatin1(row.what) + QStringLiteral(".wav"));
        WaveWriter writer;
        ASSERT_TRUE(writer.open(path, *formatForQuality(row.quality), nullptr));
        ASSERT_TRUE(writer.writeStereo(second.data(), row.frames, 1.0f));
        const qint64 size = QFileInfo(path).size();
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(row.cutTo)), 0);
        if (row.refilled) ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
        if (row.then == Then::SizeUpdate) {
            EXPECT_TRUE(writer.updateSizes());
            EXPECT_TRUE(writer.cutShort()) << "not found by the size update";
        }
        if (row.then != Then::Close) EXPECT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        EXPECT_TRUE(writer.close());
        EXPECT_TRUE(writer.cutShort());
        const WaveSizes sizes = waveSizes(path);
        EXPECT_EQ(sizes.dataSaid, row.dataBytes);
        EXPECT_EQ(sizes.dataThere, row.dataBytes);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}

// A look at the take that fails (a share's outage: every read of the file,
// or every read and stat, fails for a moment) is no cut: the take goes on,
// through a size update or its close in the outage, and is whole once the
// share answers again.
TEST(WaveWriterCut, ALookAtTheTakeThatFailsIsNoCut) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    const struct {
        const char* what;
        bool statsToo;
        bool closeInTheOutage;
    } rows[] = {
        {"reads fail, a size update", false, false},
        {"reads fail, the close", false, true},
        {"reads and stats fail, a size update", true, false},
    };
    const std::vector<float> second(2 * kCaptureRate, 0.5f);
    int take = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = "take" + std::to_string(++take) + ".wav";
        WaveWriter writer;
        ASSERT_TRUE(
            writer.open(QString::fromStdString(share.path(name).string()), *formatForQuality(2048), nullptr));
        ASSERT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        share.failReads(row.statsToo);
        EXPECT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        EXPECT_TRUE(writer.updateSizes());
        EXPECT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        if (row.closeInTheOutage) EXPECT_TRUE(writer.close());
        share.answerReads();
        if (!row.closeInTheOutage) EXPECT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        EXPECT_TRUE(writer.close());
        EXPECT_FALSE(writer.cutShort());
        const qint64 recorded = (row.closeInTheOutage ? 3 : 4) * kCaptureRate * 4;
        const WaveSizes sizes = waveSizes(QString::fromStdString(share.source(name).string()));
        EXPECT_EQ(sizes.dataSaid, recorded);
        EXPECT_EQ(sizes.dataThere, recorded);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    }
}

// A take cut short while a look at its first bytes fails (the share's
// reads fail as the writer finds the cut, by a write, a size update or the
// close): what stands there is not known, so the file is left exactly as
// the cut left it, never given a header of the writer's.
TEST(WaveWriterCut, ACutWhoseFirstBytesCannotBeReadIsLeftAsTheCutLeftIt) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << share.unavailable();
    enum class Then { Write, SizeUpdate, Close };
    const struct {
        const char* what;
        qint64 cutTo;
        Then then;
    } rows[] = {
        {"into the samples, then a write", 44 + 1000, Then::Write},
        {"into the header, then a size update", 20, Then::SizeUpdate},
        {"into the samples, then the close", 44 + 1000, Then::Close},
    };
    const std::vector<float> second(2 * kCaptureRate, 0.5f);
    int take = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = "cut" + std::to_string(++take) + ".wav";
        const QString source = QString::fromStdString(share.source(name).string());
        WaveWriter writer;
        ASSERT_TRUE(
            writer.open(QString::fromStdString(share.path(name).string()), *formatForQuality(2048), nullptr));
        ASSERT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        ASSERT_EQ(::truncate(QFile::encodeName(source).constData(), off_t(row.cutTo)), 0);
        QFile cut(source);
        ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
        const QByteArray left = cut.readAll();
        cut.close();
        share.failReads();
        if (row.then == Then::Write) EXPECT_TRUE(writer.writeStereo(second.data(), kCaptureRate, 1.0f));
        if (row.then == Then::SizeUpdate) EXPECT_TRUE(writer.updateSizes());
        if (row.then != Then::Close) EXPECT_TRUE(writer.cutShort()) << "not found before the close";
        EXPECT_TRUE(writer.close());
        share.answerReads();
        EXPECT_TRUE(writer.cutShort());
        ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
        EXPECT_EQ(cut.readAll(), left);
    }
}

// A take another process records into holds its lock: a writer that finds
// it (by the take's name or a hard link) is refused at its open, with
// nothing of the file changed. The lock is the writer's own, however the
// process looks at the take meanwhile.
TEST(WaveWriterLock, ATakeAnotherProcessWritesIsRefusedBeforeAnythingIsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.wav"));
    const QString hardLink = dir.filePath(QStringLiteral("hard.wav"));
    {
        WaveWriter theirs;
        ASSERT_TRUE(theirs.open(path, *formatForQuality(2048), nullptr));
        const std::vector<float> second(2 * kCaptureRate, 0.5f);
        ASSERT_TRUE(theirs.writeStereo(second.data(), kCaptureRate / 10, 1.0f));
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    // The other recorder's lock, as its open takes it (an open file
    // description lock conflicts with this process's own descriptions too).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0);
    for (const QString& name : {path, hardLink}) {
        SCOPED_TRACE(name.toStdString());
        WaveWriter second;
        QString why;
        EXPECT_FALSE(second.open(name, *formatForQuality(2048), &why));
        EXPECT_EQ(why,
                  "Another program is recording into " + name +
                      "; choose another file, or record into this one once that recording has finished.");
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    ::close(fd);
    WaveWriter again;
    EXPECT_TRUE(again.open(hardLink, *formatForQuality(2048), nullptr)) << "the lock went with its holder";

    // The take keeps its lock while this process looks at it (a read of its
    // header opens and closes the file by a descriptor of its own), as a lock
    // of the process would not.
    ASSERT_TRUE(readWaveInfo(path));
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::fcntl(other, F_OFD_SETLK, &whole), 0) << "the take's lock went with a look at it";
    ::close(other);
}

// Every reader of a wave file opens only a regular file, and says what
// stands there otherwise, without waiting on it.
TEST(WaveReaders, OpenOnlyARegularFile) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.wav"));
    ovalis::test::FifoGuard fifo(pipe.toStdString(), std::chrono::seconds(3));
    ASSERT_TRUE(fifo.made());
    const struct {
        QString path;
        const char* says;
    } rows[] = {
        {pipe, "named pipe"}, {QStringLiteral("/dev/null"), "character device"}, {dir.path(), "folder"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString why;
        EXPECT_FALSE(readWaveInfo(row.path, &why));
        EXPECT_TRUE(why.contains(QLatin1String(row.says))) << why.toStdString();
    }
    EXPECT_FALSE(fifo.readerWaited());
}

} // namespace
