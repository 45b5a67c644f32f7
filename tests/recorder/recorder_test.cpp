#include "recorderfixture.h"

#include "platform/fifoguard.h"
#include "platform/nodekinds.h"
#include "platform/smalldisk.h"
#include "recorder/wavefile.h"
#include "support/filesizelimit.h"
#include "support/latin1folder.h"
#include "support/wavesizes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sndfile.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ovalis;
using namespace ovalis::recorder;
using ovalis::recorder::test::RecorderTest;
using ovalis::recorder::test::StalledDisk;

namespace {

TEST(RecorderTexts, ProgressShowsSizeAndElapsedTime) {
    struct Case {
        double bytes;
        std::array<float, 3> elapsed; // seconds, minutes, hours
        const char* text;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, "0.00KB / 00:00:00"},          {524288, {5, 1, 0}, "512.00KB / 00:01:05"},
        {1048575, {5, 1, 0}, "1024.00KB / 00:01:05"}, {1048576, {0, 0, 2}, "1.00MB / 02:00:00"},
        {1572864, {59, 59, 10}, "1.50MB / 10:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.bytes, c.elapsed), QString::fromLatin1(c.text));
}

// The free-space row holds 21 columns: a drive's name is shown whole (its
// last name standing for a long mount point) or not at all, never cut.
TEST(RecorderTexts, TheSpaceRowShowsTheDrivesNameWholeOrNotAtAll) {
    const struct {
        qint32 freeMB;
        const char* drive;
        const char* row;
    } rows[] = {
        {5000, "/", " Space: 5000MBs (/)"},
        {12, "/mnt/usb", " Space: 12MBs (usb)"},
        {5000, "/mnt/share", " 5000MBs (share)"},
        {123456, "/run/media/me/Music", " 123456MBs (Music)"},
        {5000, "/media/me/a-volume-with-a-long-name", " Space: 5000MBs"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FRMMAIN::spaceRow(row.freeMB, QString::fromLatin1(row.drive)),
                  QString::fromLatin1(row.row));
}

TEST_F(RecorderTest, StartsMonitoringWithTheFirstDeviceAndShowsItsState) {
    FRMMAIN& w = window();
    EXPECT_TRUE(standIn->isOpen());
    EXPECT_TRUE(w.cmdStopVU.isEnabled());
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_EQ(w.cmbQuality.ListIndex(), 11);
    EXPECT_EQ(w.dxVU1.quality(), 2048);
    EXPECT_EQ(w.cmBtime2record.Text(), "Unlimited");
    EXPECT_EQ(w.combo1.Text(), "Don't warn");
    EXPECT_EQ(w.cmBsounddriver.ListCount(), 1); // capture devices only
    EXPECT_EQ(w.cmBsounddriver.Text(), "Stand-in tone");
    // A first start has the gain 1.
    EXPECT_EQ(w.hsCalibration.value(), 10);
    EXPECT_FLOAT_EQ(w.dxVU1.gain(), 1.0f);
    EXPECT_EQ(w.lblFactor.Caption(), "(x1)");
    EXPECT_TRUE(lcd2().startsWith(" Space: 5000MBs (")) << lcd2().toStdString();
    EXPECT_LE(lcd2().size(), 21);
}

TEST_F(RecorderTest, RecordsTenSecondsOfWhatPlaysAndGetsReadyToPlayItBack) {
    const QString path = recording(QStringLiteral("rain.wav"));
    pressRecord(path);
    FRMMAIN& w = window();
    EXPECT_EQ(w.RecordState, "recording");
    EXPECT_EQ(lcd1(2), " Status: Recording");
    EXPECT_TRUE(w.cmdstop.isVisibleTo(&w));
    EXPECT_FALSE(w.cmdstopplaying.isVisibleTo(&w));
    listen(10000);
    EXPECT_EQ(lcd1(3), " 1.68MB / 00:00:10");
    EXPECT_GT(w.dxVU1.peakSinceStart(), 0.4f); // the meter moved
    w.cmdstop_Click();

    EXPECT_EQ(w.RecordState, "stopped");
    EXPECT_EQ(w.LastRecording, path);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    const std::optional<WaveInfo> info = readWaveInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, (WaveFormat{44100, 16, 2}));
    EXPECT_EQ(info->dataBytes, 441000 * 4);
    EXPECT_EQ(w.ucsPos.max(), 10000);
    EXPECT_TRUE(w.ucsPos.isEnabled());
    EXPECT_TRUE(w.cmdstopplaying.isVisibleTo(&w));
    EXPECT_FALSE(w.cmdstop.isVisibleTo(&w));

    // A second Stop only swaps the buttons.
    w.cmdstop_Click();
    EXPECT_EQ(readWaveInfo(path)->dataBytes, 441000 * 4);
}

TEST_F(RecorderTest, TimeLimitIsTheListsMinutes) {
    struct Case {
        const char* entry;
        double seconds;
    };
    const Case cases[] = {{"1", 60}, {"60", 3600}, {"Unlimited", 0}};
    int take = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        selectText(window().cmBtime2record, QString::fromLatin1(c.entry));
        pressRecord(recording(QStringLiteral("limit%1.wav").arg(++take)));
        EXPECT_TRUE(window().dxVU1.recording());
        EXPECT_DOUBLE_EQ(window().dxVU1.timeLimit(), c.seconds);
        window().cmdstop_Click();
    }
}

TEST_F(RecorderTest, ARecordingEndedByItsTimeLimitWaitsForStop) {
    selectText(window().cmBtime2record, QStringLiteral("1"));
    const QString path = recording(QStringLiteral("minute.wav"));
    pressRecord(path);
    listen(61000);
    FRMMAIN& w = window();
    EXPECT_FALSE(w.dxVU1.recording());
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_EQ(w.RecordState, "recording");
    EXPECT_EQ(readWaveInfo(path)->dataBytes, 60 * 44100 * 4);
    w.cmdstop_Click();
    EXPECT_EQ(w.ucsPos.max(), 60000);
}

TEST_F(RecorderTest, LowSpaceIsTestedBeforeTheRecordingStarts) {
    struct Case {
        const char* threshold;
        qint64 freeMB;
        bool starts;
    };
    const Case cases[] = {
        {"100", 100, false}, // equal counts as too little
        {"100", 101, true},
        {"Don't warn", 0, true},
        {"1000", 999, false},
    };
    int take = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + " / " + std::to_string(c.freeMB));
        selectText(window().combo1, QString::fromLatin1(c.threshold));
        freeMB = c.freeMB;
        const QString path = recording(QStringLiteral("space%1.wav").arg(++take));
        t.dialogs().clearCalls();
        if (c.starts)
            pressRecord(path);
        else
            pressRecord(path, {vbOK});
        FRMMAIN& w = window();
        EXPECT_EQ(w.dxVU1.recording(), c.starts);
        EXPECT_EQ(w.LastRecording, path);
        if (c.starts) {
            w.cmdstop_Click();
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(lcd2(), " Disk Space Warning");
        const auto& message = t.dialogs().calls().back();
        EXPECT_EQ(message.style, vbInformation);
        EXPECT_TRUE(message.prompt.startsWith("Recording Cancelled - The available space warning threshold"));
        EXPECT_TRUE(message.prompt.contains(
            QStringLiteral("Available space on the selected drive is: %1MBs").arg(c.freeMB)));
        EXPECT_TRUE(message.prompt.endsWith(
            QStringLiteral("Disk space threshold is set at: %1MBs").arg(c.threshold)));
        // Everything is as before, so Record works at once.
        EXPECT_NE(w.RecordState, "recording");
        EXPECT_TRUE(w.cmdstopplaying.isVisibleTo(&w));
    }
}

TEST_F(RecorderTest, TheGuardStopsARecordingWhenSpaceRunsLowButNotOnAnUnknownDrive) {
    FRMMAIN& w = window();
    selectText(w.combo1, QStringLiteral("100"));
    pressRecord(recording(QStringLiteral("guard.wav")));
    freeMB = -1; // the drive can no longer be measured: keep recording
    listen(200);
    EXPECT_EQ(lcd2(), " Space: unknown");
    EXPECT_TRUE(w.dxVU1.recording());
    freeMB = 100;
    listen(100);
    EXPECT_FALSE(w.dxVU1.recording());
    EXPECT_EQ(w.RecordState, "stopped");
    EXPECT_EQ(lcd2(), " Stopped:Low D/Space");
}

TEST_F(RecorderTest, ARecordThatDoesNotStartPutsEverythingBack) {
    FRMMAIN& w = window();
    // Cancelled dialog: nothing changes and Record works at once.
    pressRecord(QString());
    EXPECT_EQ(w.RecordState, "");
    EXPECT_EQ(w.LastRecording, "");
    EXPECT_FALSE(w.cmdstop.isVisibleTo(&w));

    // "No" to appending: LastRecording stays as it was.
    const QString existing = recording(QStringLiteral("old.wav"));
    QFile(existing).open(QIODevice::WriteOnly);
    pressRecord(existing, {vbNo});
    EXPECT_EQ(t.dialogs().calls().back().title, "Warning");
    EXPECT_EQ(t.dialogs().calls().back().style, vbYesNo + vbQuestion);
    EXPECT_EQ(w.LastRecording, "");
    EXPECT_EQ(w.RecordState, "");

    // A file the recording cannot extend (another format): refused before
    // the append question, which is for a file that can be extended; one
    // box, the cause, and the file as it was.
    const QString other = recording(QStringLiteral("mono.wav"));
    {
        WaveWriter writer;
        ASSERT_TRUE(writer.open(other, *formatForQuality(1), nullptr));
    }
    const QByteArray before = t.readFile(QStringLiteral("saved recordings/mono.wav"));
    t.dialogs().clearCalls();
    pressRecord(other, {vbOK});
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 2u) << "the file dialog, then the cause alone";
    EXPECT_TRUE(calls.back().prompt.startsWith("The file holds audio of another format"));
    EXPECT_EQ(calls.back().style, vbExclamation);
    EXPECT_EQ(calls.back().title, "Recorder");
    EXPECT_EQ(w.RecordState, "");
    EXPECT_TRUE(w.cmdstop.isHidden());
    EXPECT_EQ(t.readFile(QStringLiteral("saved recordings/mono.wav")), before);

    // And the next Record records.
    pressRecord(recording(QStringLiteral("new.wav")));
    EXPECT_TRUE(w.dxVU1.recording());
}

// A name that could not be looked at is refused with the system's reason,
// before the append question, which is for a file that is there and can be
// extended; nothing is made at the name.
TEST_F(RecorderTest, ANameThatCannotBeLookedAtIsRefusedBeforeTheAppendQuestion) {
    FRMMAIN& w = window();
    const QString file = recording(QStringLiteral("afile.wav"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    struct Row {
        QString what;
        QString path;
        QString says;
    };
    std::vector<Row> rows = {
        {"a path through a file", file + QStringLiteral("/take.wav"), "Not a directory"},
        {"a name too long", recording(QString(300, u'n') + QStringLiteral(".wav")), "File name too long"},
    };
    if (::geteuid() != 0) {
        const QString locked = recording(QStringLiteral("locked.wav"));
        ASSERT_TRUE(QFile(locked).open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
        rows.push_back({"no permission", locked, "Permission denied"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what.toStdString());
        t.dialogs().clearCalls();
        pressRecord(row.path, {vbOK});
        const auto& calls = t.dialogs().calls();
        ASSERT_EQ(calls.size(), 2u) << "the file dialog, then the refusal alone";
        EXPECT_EQ(calls.back().prompt, row.path + " could not be opened for recording: " + row.says);
        EXPECT_EQ(calls.back().style, vbExclamation);
        EXPECT_FALSE(w.dxVU1.recording());
        EXPECT_TRUE(w.cmdstop.isHidden());
    }
}

TEST_F(RecorderTest, AppendingToARecordingOfTheSameFormatGivesOneLongerFile) {
    const QString path = recording(QStringLiteral("twice.wav"));
    pressRecord(path);
    listen(1000);
    window().cmdstop_Click();
    pressRecord(path, {vbYes});
    listen(500);
    window().cmdstop_Click();
    EXPECT_EQ(readWaveInfo(path)->dataBytes, (44100 + 22050) * 4);
    EXPECT_EQ(window().ucsPos.max(), 1500);
}

TEST_F(RecorderTest, ErrorEventsShowTheirTextOnly) {
    FRMMAIN& w = window();
    w.dxVU1_Error(7, QString());
    EXPECT_TRUE(t.dialogs().calls().empty());
    EXPECT_FALSE(w.ErrorRaised);
    t.dialogs().answerMsgBox(vbOK);
    w.dxVU1_Error(7, QStringLiteral("device gone"));
    EXPECT_EQ(t.dialogs().calls().back().prompt, "(7) device gone");
    EXPECT_EQ(t.dialogs().calls().back().style, vbOKOnly);
    EXPECT_TRUE(w.ErrorRaised);
    // Start monitoring consumes it.
    w.cmdStartVU_Click();
    EXPECT_FALSE(w.ErrorRaised);
}

TEST_F(RecorderTest, CalibrationSetsTheGainAndResetsToOne) {
    FRMMAIN& w = window();
    w.hsCalibration.setValue(15);
    EXPECT_FLOAT_EQ(w.dxVU1.gain(), 1.5f);
    EXPECT_EQ(w.lblFactor.Caption(), "(x1.5)");
    w.hsCalibration_Reset();
    EXPECT_EQ(w.hsCalibration.value(), 10);
    EXPECT_FLOAT_EQ(w.dxVU1.gain(), 1.0f);
}

TEST_F(RecorderTest, CloseShutsDownWaitsTwoSecondsOfTheClockAndEnds) {
    FRMMAIN& w = window();
    forms(t).frmDRIVE();
    bool ended = false;
    t.program().registry().onLastUnloaded = [&] { ended = true; };
    // The clock moves 100 ms each time events run.
    QTimer step;
    int steps = 0;
    QObject::connect(&step, &QTimer::timeout, [&] {
        ++steps;
        t.clock().advance(100);
    });
    step.start(0);
    t.clock().setTickCount(0xFFFFFF00u); // the count wraps during the wait
    w.chameleonButton1_Click();
    step.stop();
    EXPECT_GE(steps, 20);
    EXPECT_LE(steps, 40);
    EXPECT_FALSE(standIn->isOpen());
    EXPECT_FALSE(t.program().registry().isLoaded(QStringLiteral("frmDRIVE")));
    EXPECT_TRUE(ended);
}

// A capture error the engine has yet to say when Close is pressed (or an end
// request comes) is said by no box: it would hold the close until answered.
TEST_F(RecorderTest, ACaptureErrorDueAtCloseBringsNoBox) {
    FRMMAIN& w = window();
    bool ended = false;
    t.program().registry().onLastUnloaded = [&] { ended = true; };
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] { t.clock().advance(100); });
    step.start(0);
    standIn->error = QStringLiteral("the capture went away");
    // The engine's next look at the capture is due by now.
    QThread::msleep(200);
    const std::size_t boxes = t.dialogs().calls().size();
    w.chameleonButton1_Click();
    step.stop();
    EXPECT_TRUE(ended);
    EXPECT_EQ(t.dialogs().calls().size(), boxes) << t.dialogs().calls().back().prompt.toStdString();
}

// A second close that comes while the close winds down (an end request, the
// close button pressed again) is part of the one under way: the wind-down is
// not begun again, and the recorder ends once, when the first close's two
// seconds are over, inside the time it declared.
class RecorderSecondClose : public RecorderTest {
protected:
    void closeTwice(void (FRMMAIN::*second)()) {
        FRMMAIN& w = window();
        int ends = 0, endedAt = -1, steps = 0;
        t.program().registry().onLastUnloaded = [&] {
            ++ends;
            endedAt = steps;
        };
        // The clock moves 100 ms each time events run; half way through the
        // wind-down the second close comes, from an event of its own, so the
        // clock goes on moving while it runs.
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            if (++steps == 10) QTimer::singleShot(0, &w, [&w, second] { (w.*second)(); });
            t.clock().advance(100);
        });
        step.start(0);
        w.chameleonButton1_Click();
        step.stop();
        EXPECT_EQ(ends, 1);
        EXPECT_GE(endedAt, 20);
        EXPECT_LT(endedAt, 28) << "the wind-down began again at the second close";
    }
};

TEST_F(RecorderSecondClose, AnEndRequest) {
    closeTwice(&FRMMAIN::closeOnEndRequest);
}

TEST_F(RecorderSecondClose, TheCloseButtonAgain) {
    closeTwice(&FRMMAIN::chameleonButton1_Click);
}

// A capture that goes while recording (the sound server restarts) and comes
// back: the status row says there is no capture meanwhile, the recording goes
// on into the same file, and a later Record records.
TEST_F(RecorderTest, ARecordingGoesOnWhenTheCaptureComesBackAndTheStatusRowSaysWhenItIsAway) {
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("restart.wav"));
    pressRecord(path);
    listen(1000);
    standIn->away = true;
    listen(500);
    EXPECT_EQ(lcd1(2), " Status: No capture");
    EXPECT_EQ(lcd1(3), " 172.27KB / 00:00:01"); // nothing more counted
    EXPECT_TRUE(w.dxVU1.recording());
    standIn->away = false;
    listen(1000);
    EXPECT_EQ(lcd1(2), " Status: Recording");
    w.cmdstop_Click();
    EXPECT_EQ(readWaveInfo(path)->dataBytes, 2 * 44100 * 4);

    // Away while nothing records, and a Record meanwhile: said, and it
    // records once the capture is back.
    standIn->away = true;
    w.dxVU1.pump();
    EXPECT_EQ(lcd1(2), " Status: No capture");
    const QString next = recording(QStringLiteral("next.wav"));
    pressRecord(next);
    EXPECT_TRUE(w.dxVU1.recording());
    EXPECT_EQ(lcd1(2), " Status: No capture");
    standIn->away = false;
    listen(500);
    EXPECT_EQ(lcd1(2), " Status: Recording");
    w.cmdstop_Click();
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_EQ(readWaveInfo(next)->dataBytes, 22050 * 4);
}

// Writes that hang (a share gone quiet) hold neither the window nor Stop:
// the status row says the disk has stalled, and what was recorded reaches
// the file, header and all, once the disk answers.
TEST_F(RecorderTest, AStalledDiskHoldsNeitherTheWindowNorStopAndTheFileIsFinishedWhenItAnswers) {
    FRMMAIN& w = window();
    StalledDisk disk;
    diskAnswers = false;
    const QString path = recording(QStringLiteral("share.wav"));
    pressRecord(path);
    t.dialogs().clearCalls();
    disk.hold();
    QElapsedTimer clock;
    clock.start();
    listen(2000);
    EXPECT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    QThread::msleep(RecordingWriter::kStalledAfter.count());
    listen(100);
    EXPECT_LT(clock.elapsed(), 2 * RecordingWriter::kStalledAfter.count() + 1000);
    EXPECT_EQ(lcd1(2), " Status: Disk stalled");
    EXPECT_EQ(lcd1(3), " 361.76KB / 00:00:02");

    disk.answer();
    ASSERT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
    listen(100);
    EXPECT_EQ(lcd1(2), " Status: Recording");

    // Stop while the disk stalls: the window goes on after a moment, and
    // its status row says "Stopped" only once the take is whole.
    disk.hold();
    listen(100);
    ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    clock.restart();
    w.cmdstop_Click();
    EXPECT_LT(clock.elapsed(), RecorderEngine::kFinishWait.count() + 1000);
    EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
    disk.answer();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    const std::optional<WaveInfo> info = readWaveInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataBytes, 23 * 4410 * 4);
    const ovalis::testing::WaveSizes sizes = ovalis::testing::waveSizes(path);
    EXPECT_EQ(sizes.dataSaid, info->dataBytes);
    EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
    EXPECT_TRUE(t.dialogs().calls().empty());
}

// Past what may wait for the disk, the recording stops and says so; nothing
// grows, and what was taken is written when the disk answers.
TEST_F(RecorderTest, PastTheQueuesBoundTheRecordingStopsAndSaysSo) {
    FRMMAIN& w = window();
    StalledDisk disk;
    diskAnswers = false;
    disk.hold();
    const QString path = recording(QStringLiteral("bound.wav"));
    pressRecord(path);
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    listen(25000);
    EXPECT_FALSE(w.dxVU1.recording());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "(5) The recording stopped: the file could not be written: the disk has taken nothing for 20 "
              "seconds; what was recorded is written when it answers again.");
    EXPECT_TRUE(saysTakeNotOnDisk()) << lcd1(2).toStdString();
    disk.answer();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_EQ(readWaveInfo(path)->dataBytes, RecordingWriter::kMostQueuedFrames * 4);
    w.cmdstop_Click();
    pressRecord(recording(QStringLiteral("after.wav")));
    EXPECT_TRUE(w.dxVU1.recording());
}

// A write that fails on the writer's thread (a full disk) ends the recording
// with its message, and the next Record records.
TEST_F(RecorderTest, AWriteThatFailsEndsTheRecordingWithItsMessage) {
    FRMMAIN& w = window();
    const QString path = recording(QStringLiteral("full.wav"));
    pressRecord(path);
    t.dialogs().clearCalls();
    t.dialogs().answerMsgBox(vbOK);
    {
        const ovalis::testing::FileSizeLimit full(100000);
        listen(2000);
        w.dxVU1.waitForWrites(std::chrono::seconds(5));
    }
    EXPECT_FALSE(w.dxVU1.recording());
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith(
        "(5) The recording stopped: the file could not be written: "))
        << t.dialogs().calls().back().prompt.toStdString();
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_LE(QFileInfo(path).size(), 100000);
    w.cmdstop_Click();
    pressRecord(recording(QStringLiteral("after.wav")));
    EXPECT_TRUE(w.dxVU1.recording());
}

// A box the control's pump raises waits for the event loop. A request to end
// that comes before it is shown says it on standard error, the lost seconds
// with it, and the process's status says the take lost sound.
TEST_F(RecorderTest, ALossBoxThePumpQueuedIsSaidUnderAnEndRequest) {
    FRMMAIN& w = window();
    pressRecord(recording(QStringLiteral("full.wav")));
    {
        const ovalis::testing::FileSizeLimit full(100000);
        // The pump alone, no event loop: what it finds waits in its queue.
        for (int i = 0; i < 200 && w.dxVU1.recording(); ++i) {
            standIn->produce(kCaptureRate / 10);
            w.dxVU1.pump();
            QThread::msleep(10);
        }
    }
    ASSERT_FALSE(w.dxVU1.recording()) << "no write failed";
    const std::size_t boxes = t.dialogs().calls().size();
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] { t.clock().advance(100); });
    step.start(0);
    ::testing::internal::CaptureStderr();
    w.closeOnEndRequest();
    const std::string said = ::testing::internal::GetCapturedStderr();
    step.stop();
    EXPECT_EQ(t.dialogs().calls().size(), boxes) << "a box was shown under the end request";
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Recorder: \\(5\\) The recording stopped: the file could not "
                                          "be written: [^\n]*; [0-9.]+ seconds of it were lost\\.\n"))
            .match(QString::fromStdString(said))
            .hasMatch())
        << said;
    EXPECT_FALSE(RecordingWriter::waitForAllFinished()) << "the loss left the process's status at 0";
}

// Every end of a take the recorder makes itself (another program cuts its
// file, its file is removed, a write fails, a disk that takes nothing is
// given up, the space runs low) is over as Stop ends it, said once: Record
// is up again, and the next press asks for a file and records.
TEST_F(RecorderTest, EveryEndTheRecorderMakesItselfGivesRecordBack) {
    enum class End { Cut, Removed, WriteFails, DiskGivenUp, LowSpace };
    const struct {
        const char* what;
        End end;
        const char* says; // the box's beginning; none for low space, said on LCD2
    } rows[] = {
        {"cut", End::Cut, "(5) The recording stopped: another program cut its file short"},
        {"removed", End::Removed, "(5) The recording stopped: its file was removed while recording"},
        {"a write fails", End::WriteFails, "(5) The recording stopped: the file could not be written: "},
        {"the disk given up", End::DiskGivenUp,
         "(5) The recording stopped: the file could not be written: the disk"},
        {"low space", End::LowSpace, nullptr},
    };
    FRMMAIN& w = window();
    int take = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("take.wav"));
        pressRecord(path);
        listen(500);
        ASSERT_TRUE(w.dxVU1.recording());
        t.dialogs().clearCalls();
        if (row.says) t.dialogs().answerMsgBox(vbOK);
        switch (row.end) {
        case End::Cut:
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
            listen(300);
            break;
        case End::Removed:
            ASSERT_TRUE(folder.remove());
            listen(3000); // the next size update finds it
            break;
        case End::WriteFails: {
            const ovalis::testing::FileSizeLimit full(100000);
            listen(2000);
            break;
        }
        case End::DiskGivenUp: {
            StalledDisk disk;
            diskAnswers = false;
            disk.hold();
            listen(int(RecordingWriter::kMostQueuedFrames * 1000 / kCaptureRate) + 1000);
            disk.answer();
            w.dxVU1.waitForWrites(std::chrono::seconds(10));
            diskAnswers = true;
            break;
        }
        case End::LowSpace:
            selectText(w.combo1, QStringLiteral("100"));
            freeMB = 100;
            listen(100);
            selectText(w.combo1, QStringLiteral("Don't warn"));
            freeMB = 5000;
            break;
        }
        EXPECT_FALSE(w.dxVU1.recording());
        QStringList boxes;
        for (const auto& call : t.dialogs().calls())
            boxes << call.prompt;
        if (row.says) {
            ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
            EXPECT_TRUE(boxes[0].startsWith(QLatin1String(row.says))) << boxes[0].toStdString();
        }
        EXPECT_EQ(w.RecordState, "stopped");
        EXPECT_TRUE(w.cmdstop.isHidden());
        EXPECT_FALSE(w.cmdrecord.isHidden());
        EXPECT_EQ(lcd1(2), " Status: Stopped");

        t.dialogs().clearCalls();
        pressRecord(recording(QStringLiteral("after%1.wav").arg(++take)));
        ASSERT_FALSE(t.dialogs().calls().empty());
        EXPECT_EQ(t.dialogs().calls().front().kind, ovalis::test::DialogCall::Kind::SaveFile)
            << "Record asked for no file";
        EXPECT_TRUE(w.dxVU1.recording());
        w.cmdstop_Click();
    }
}

TEST_F(RecorderTest, OnlyALeftDragMovesTheWindow) {
    FRMMAIN& w = window();
    w.Move(3000, 3000);
    w.Picture_MouseDown({2, 0, 100, 100});
    w.Picture_MouseMove({2, 0, 400, 400});
    EXPECT_EQ(w.Left(), 3000);
    w.Picture_MouseDown({1, 0, 100, 100});
    w.Picture_MouseMove({1, 0, 400, 250});
    EXPECT_EQ(w.Left(), 3300);
    EXPECT_EQ(w.Top(), 3150);
}

} // namespace

namespace {

// The loudest sample of an offline render of the program's sound output.
float loudest(const std::vector<float>& out, std::size_t from = 0) {
    float peak = 0;
    for (std::size_t i = from; i < out.size(); ++i)
        peak = std::max(peak, std::abs(out[i]));
    return peak;
}

TEST_F(RecorderTest, PlayFollowsTheFilesFormatAndTheSliderSeeks) {
    FRMMAIN& w = window();
    w.cmbQuality.setListIndex(5); // 22KHz @ 16bit Mono
    const QString path = recording(QStringLiteral("mono.wav"));
    pressRecord(path);
    listen(3000);
    w.cmdstop_Click();
    w.cmbQuality.setListIndex(11);
    EXPECT_EQ(w.dxVU1.quality(), 2048);

    w.cmdplay_Click();
    EXPECT_EQ(w.cmbQuality.ListIndex(), 5); // the next recording takes the file's format
    EXPECT_EQ(w.dxVU1.quality(), 64);
    EXPECT_EQ(lcd1(2), " Status: Playing");
    EXPECT_FALSE(w.cmBsounddriver.isEnabled());
    EXPECT_TRUE(w.tmrMonPlayBack.Enabled());
    EXPECT_EQ(w.ucsPos.max(), 3000);

    // The recording is heard through the program's sound output and the
    // slider follows it.
    EXPECT_GT(loudest(render(500)), 0.8f * StandInCapture::kAmplitude);
    EXPECT_NEAR(w.dxVU1.Position(), 500, 20);
    w.tmrMonPlayBack_Timer();
    EXPECT_NEAR(w.ucsPos.value(), 500, 20);

    w.ucsPos.setValue(2000); // a seek
    EXPECT_NEAR(w.dxVU1.Position(), 2000, 20);
    render(250);
    w.tmrMonPlayBack_Timer(); // the slider follows without seeking again
    EXPECT_NEAR(w.ucsPos.value(), 2250, 20);
    EXPECT_NEAR(w.dxVU1.Position(), 2250, 20);

    w.cmdstopplaying_Click();
    EXPECT_EQ(w.ucsPos.value(), 0);
    EXPECT_EQ(w.dxVU1.Position(), 0);
    EXPECT_FALSE(w.tmrMonPlayBack.Enabled());
    EXPECT_TRUE(w.cmBsounddriver.isEnabled());
    const std::vector<float> after = render(300);
    EXPECT_EQ(loudest(after, after.size() / 2), 0.0f);

    // Played to its end: stopped, once; with the loop box ticked it starts again.
    w.cmdplay_Click();
    w.ucsPos.setValue(2900);
    render(300);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    w.chkLoop.setValue(1);
    w.cmdplay_Click();
    w.ucsPos.setValue(2800);
    render(300);
    EXPECT_EQ(lcd1(2), " Status: Playing");
    EXPECT_LT(w.dxVU1.Position(), 100);
    w.cmdstopplaying_Click();
}

// A take saved through a link into a folder named in Latin-1 (`M\xfcsik`, as older sticks name theirs) is
// written there, and Play plays it from there.
TEST_F(RecorderTest, ATakeSavedIntoALatin1NamedFolderPlays) {
    FRMMAIN& w = window();
    ASSERT_TRUE(ovalis::testing::linkToLatin1Folder(t.folder() + QStringLiteral("/saved recordings"),
                                                    QStringLiteral("Linked"), {}));
    pressRecord(recording(QStringLiteral("Linked/take.wav")));
    listen(1000);
    w.cmdstop_Click();
    const QByteArray written =
        QFile::encodeName(t.folder()) + "/saved recordings/" + ovalis::testing::kLatin1Folder + "/take.wav";
    struct stat info {};
    ASSERT_EQ(::stat(written.constData(), &info), 0);
    EXPECT_EQ(info.st_size, 44 + 44100 * 4);
    t.dialogs().clearCalls();
    w.cmdplay_Click();
    EXPECT_EQ(lcd1(2), " Status: Playing");
    EXPECT_TRUE(t.dialogs().calls().empty()) << t.dialogs().calls().back().prompt.toStdString();
    EXPECT_GT(loudest(render(500)), 0.8f * StandInCapture::kAmplitude);
    w.cmdstopplaying_Click();
    // By its bytes: the temporary folder's own removal cannot name it.
    std::filesystem::remove_all(written.chopped(9).toStdString());
}

TEST_F(RecorderTest, PlayConsumesAnEarlierError) {
    FRMMAIN& w = window();
    pressRecord(recording(QStringLiteral("e.wav")));
    listen(500);
    w.cmdstop_Click();
    w.ErrorRaised = true; // an error reported during the recording
    w.cmdplay_Click();
    EXPECT_FALSE(w.ErrorRaised);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    EXPECT_FALSE(w.tmrMonPlayBack.Enabled());
    w.cmdplay_Click();
    EXPECT_EQ(lcd1(2), " Status: Playing");
}

} // namespace

namespace {

// A recording goes only into a regular file. A device, a named pipe or a
// folder at the name, or at the end of a link there, is refused as Record is
// pressed, before the append question and before anything is opened: the
// window says what stands there, and the node stays the very one it was.
// The block device is a loop device over a file of the test's own, so a
// recording that got through would land in that file.
TEST_F(RecorderTest, ARecordingGoesOnlyIntoARegularFile) {
    enum class Kind { CharDevice, BlockDevice, Fifo, Folder };
    const struct {
        const char* what;
        Kind kind;
        const char* says;
    } rows[] = {
        {"a character device", Kind::CharDevice, "a character device, not a regular file"},
        {"a block device", Kind::BlockDevice, "a block device, not a regular file"},
        {"a named pipe", Kind::Fifo, "a named pipe, not a regular file"},
        {"a folder", Kind::Folder, "a folder, not a regular file"},
    };
    QTemporaryDir elsewhere;
    const QString image = elsewhere.path() + QStringLiteral("/disk.img");
    const QByteArray disk = QByteArray("the contents of a disk ").repeated(4096);
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(disk) == disk.size());
    }
    const ovalis::test::LoopDevice loop(image);
    FRMMAIN& w = window();
    QStringList notMade;
    int take = 0;
    for (const auto& row : rows) {
        for (const bool throughALink : {false, true}) {
            // The save dialog gives every name the .wav ending: the system's
            // own device nodes are reached through links named so.
            if (row.kind == Kind::BlockDevice && !throughALink) continue;
            SCOPED_TRACE(std::string(row.what) + (throughALink ? " behind a link" : ""));
            ++take;
            QString node = elsewhere.path() + QStringLiteral("/node%1.wav").arg(take);
            std::optional<ovalis::test::FifoGuard> fifo;
            bool made = true;
            switch (row.kind) {
            case Kind::CharDevice:
                made = ovalis::test::makeNode(ovalis::test::NodeKind::CharDevice, node);
                break;
            case Kind::BlockDevice:
                node = loop.path();
                made = !node.isEmpty();
                break;
            case Kind::Fifo:
                made = fifo.emplace(node.toStdString()).made();
                break;
            case Kind::Folder:
                made = ovalis::test::makeNode(ovalis::test::NodeKind::Folder, node);
                break;
            }
            if (!made) {
                notMade << QString::fromLatin1(row.what);
                continue;
            }
            const QString name = throughALink ? recording(QStringLiteral("take%1.wav").arg(take)) : node;
            if (throughALink) ASSERT_TRUE(QFile::link(node, name));
            const auto identities = [&] {
                return std::pair(ovalis::test::identityOf(name), ovalis::test::identityOf(node));
            };
            const auto before = identities();

            t.dialogs().clearCalls();
            pressRecord(name, {vbOK});

            const auto& calls = t.dialogs().calls();
            EXPECT_EQ(calls.size(), 2u) << "the file dialog, then the refusal alone";
            const ovalis::test::DialogCall said = calls.size() > 1 ? calls[1] : ovalis::test::DialogCall{};
            EXPECT_EQ(said.style, vbExclamation);
            EXPECT_TRUE(said.prompt.contains(name) && said.prompt.contains(QLatin1String(row.says)))
                << said.prompt.toStdString();
            EXPECT_FALSE(w.dxVU1.recording());
            EXPECT_NE(w.RecordState, "recording");
            if (w.RecordState == "recording") w.cmdstop_Click();
            EXPECT_EQ(identities(), before);
            if (fifo) EXPECT_FALSE(fifo->readerWaited());
        }
    }
    // Read through the device: what was written to it may not have reached the image yet.
    QFile file(loop.path().isEmpty() ? image : loop.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(disk.size()) == disk) << "the loop device was written to";
    notMade.removeDuplicates();
    if (!notMade.isEmpty())
        std::printf("Not made here (a device node or a loop device takes root), so not tried: %s\n",
                    qPrintable(notMade.join(QStringLiteral(", "))));
}

// Through a link to a file (in another folder), the recording goes into that
// file, extending it as any existing recording, and the link stays.
TEST_F(RecorderTest, ARecordingGoesThroughALinkToAFile) {
    QTemporaryDir elsewhere;
    const QString file = elsewhere.path() + QStringLiteral("/kept.wav");
    pressRecord(file);
    listen(1000);
    window().cmdstop_Click();
    const QString name = recording(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(file, name));
    const auto link = ovalis::test::identityOf(name);

    t.dialogs().clearCalls();
    pressRecord(name, {vbYes});
    EXPECT_TRUE(t.dialogs().calls().back().prompt.startsWith("Recording over an existing file will append"));
    listen(500);
    window().cmdstop_Click();

    EXPECT_EQ(ovalis::test::identityOf(name), link);
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), file);
    EXPECT_EQ(readWaveInfo(file)->dataBytes, (44100 + 22050) * 4);
    EXPECT_EQ(window().ucsPos.max(), 1500);
}

// A recording that fills its disk: the window says the file could not be
// written, and the header declares exactly the samples the file holds, in
// whole frames, as an independent reader finds: whether the disk filled at
// the first writes, after the header had been brought up to date, or while
// extending a file whose frames do not line up with the disk's pages (the
// write that fails tears a frame). Where not even the header fits, nothing
// is left behind. A real small file system of its own (FullDiskChild runs in
// it); skipped where the machine allows none.
TEST(RecorderFullDisk, TheHeaderDeclaresExactlyWhatTheFileHolds) {
    const ovalis::test::SmallDiskRun run =
        ovalis::test::runOnSmallDisk(QStringLiteral("RecorderTest.FullDiskChild"), QStringLiteral("1m"));
    if (!run.ran) GTEST_SKIP() << "no private file system here: " << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// A wave file of 16-bit stereo whose samples begin at byte 54: a chunk of two
// bytes before them, so the frames lie two bytes off every 4-byte boundary,
// and so off every page's end.
QByteArray waveWithANote(int frames) {
    QByteArray file("RIFF\0\0\0\0WAVEfmt ", 16);
    const auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        file.append(b, 4);
    };
    const auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        file.append(b, 2);
    };
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    file.append("note", 4);
    put32(2);
    file.append("ok", 2);
    file.append("data", 4);
    put32(quint32(frames * 4));
    file.append(QByteArray(frames * 4, '\x10'));
    qToLittleEndian(quint32(file.size() - 8), file.data() + 4);
    return file;
}

TEST_F(RecorderTest, FullDiskChild) {
    const QString disk = ovalis::test::smallDiskFolder();
    if (disk.isEmpty()) GTEST_SKIP() << "runs inside TheHeaderDeclaresExactlyWhatTheFileHolds";
    constexpr qint64 kSecond = 44100 * 4;
    const struct {
        const char* what;
        qint64 freeBytes; // what the disk has left as Record is pressed
        bool extend;      // Record onto waveWithANote
        qint64 atLeast;   // bytes of samples the file must declare
    } rows[] = {
        {"no room for the header", 0, false, -1},
        {"full at the first writes", 16 * 1024, false, 1},
        {"full after the first size update", 640 * 1024, false, 2 * kSecond + 1},
        {"full while extending, a frame torn", 16 * 1024, true, 1000 * 4 + 1},
    };
    FRMMAIN& w = window();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const QString& name : QDir(disk).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(disk + u'/' + name));
        const QString path = disk + QStringLiteral("/full.wav");
        if (row.extend) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(waveWithANote(1000)) > 0);
        }
        // Fill the disk, then give back what the row leaves free.
        {
            QFile filler(disk + QStringLiteral("/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
            ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - row.freeBytes)));
        }

        t.dialogs().clearCalls();
        if (row.atLeast < 0) {
            pressRecord(path, {vbOK});
            EXPECT_FALSE(w.dxVU1.recording());
            ASSERT_EQ(t.dialogs().calls().size(), 2u) << "the file dialog, then the cause alone";
            EXPECT_TRUE(t.dialogs().calls()[1].prompt.endsWith("No space left on device"))
                << t.dialogs().calls()[1].prompt.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path)) << "part of a header left behind";
            continue;
        }
        if (row.extend)
            pressRecord(path, {vbYes, vbOK});
        else
            pressRecord(path, {vbOK});
        ASSERT_TRUE(w.dxVU1.recording());
        for (int i = 0; i < 100 && w.dxVU1.recording(); ++i)
            listen(100);
        ASSERT_FALSE(w.dxVU1.recording()) << "the disk never filled";
        w.cmdstop_Click();
        QStringList boxes;
        for (const auto& call : t.dialogs().calls())
            if (call.kind == ovalis::test::DialogCall::Kind::MsgBox && call.prompt.startsWith(u'('))
                boxes << call.prompt;
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
        EXPECT_TRUE(boxes[0].startsWith("(5) The recording stopped: the file could not be written: No space "
                                        "left on device. The take holds "))
            << boxes[0].toStdString();

        const ovalis::testing::WaveSizes sizes = ovalis::testing::waveSizes(path);
        const qint64 dataSize = sizes.dataSaid;
        ASSERT_GE(dataSize, 0);
        EXPECT_EQ(sizes.riffSaid, sizes.riffThere);
        EXPECT_EQ(dataSize, sizes.dataThere);
        EXPECT_EQ(dataSize % 4, 0);
        EXPECT_GE(dataSize, row.atLeast);
        SF_INFO info{};
        SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr);
        sf_close(sf);
        EXPECT_EQ(info.frames, dataSize / 4);
    }
}

} // namespace
