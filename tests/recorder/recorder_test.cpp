#include "recorderfixture.h"

#include "recorder/wavefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/resource.h>

#include <csignal>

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

    // A refused start (a file of another format): its error, then the
    // window's message; LastRecording names the file all the same.
    const QString other = recording(QStringLiteral("mono.wav"));
    {
        WaveWriter writer;
        ASSERT_TRUE(writer.open(other, *formatForQuality(1), nullptr));
    }
    const QByteArray before = t.readFile(QStringLiteral("saved recordings/mono.wav"));
    pressRecord(other, {vbYes, vbOK, vbOK});
    const auto& calls = t.dialogs().calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_TRUE(calls[calls.size() - 2].prompt.startsWith("(3) The file holds audio of another format"));
    EXPECT_EQ(calls[calls.size() - 2].title, "Recorder");
    EXPECT_EQ(calls.back().prompt, "The control could not start recording");
    EXPECT_EQ(calls.back().style, vbCritical);
    EXPECT_EQ(w.LastRecording, other);
    EXPECT_EQ(w.RecordState, "");
    EXPECT_EQ(t.readFile(QStringLiteral("saved recordings/mono.wav")), before);

    // And the next Record records.
    pressRecord(recording(QStringLiteral("new.wav")));
    EXPECT_TRUE(w.dxVU1.recording());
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

    // Stop while the disk stalls: the window goes on after a moment.
    disk.hold();
    listen(100);
    ASSERT_TRUE(disk.writeWaits(std::chrono::seconds(2)));
    clock.restart();
    w.cmdstop_Click();
    EXPECT_LT(clock.elapsed(), RecorderEngine::kFinishWait.count() + 1000);
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    disk.answer();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
    const std::optional<WaveInfo> info = readWaveInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataBytes, 23 * 4410 * 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(44);
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 40), quint32(info->dataBytes));
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), quint32(file.size() - 8));
    EXPECT_TRUE(t.dialogs().calls().empty());
}

// Past what may wait for the disk, the recording stops and says so; nothing
// grows, and what was taken is written when the disk answers.
TEST_F(RecorderTest, PastTheQueuesBoundTheRecordingStopsAndSaysSo) {
    FRMMAIN& w = window();
    StalledDisk disk;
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
    EXPECT_EQ(lcd1(2), " Status: Stopped");
    disk.answer();
    EXPECT_TRUE(w.dxVU1.waitForWrites(std::chrono::seconds(5)));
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
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &limit);
        listen(2000);
        w.dxVU1.waitForWrites(std::chrono::seconds(5));
        setrlimit(RLIMIT_FSIZE, &old);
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
