/*
 * Exercises the recorder's stored settings, device list, drive browser, MP3 conversion and program
 * buttons by clicking its forms and reading back what the fixture's dialogs, shell and settings
 * store took in. A test queues the dialog answers first, then clicks, then compares the recorded
 * calls in the order they came. Settings restored at start-up have to be saved before window()
 * loads the form, and a window unloaded through the registry leaves the store as it was, while
 * Unload writes to it. The conversion test at the end differs: it runs the real conver program on
 * files in a temporary folder.
 */
#include "recorderfixture.h"

#include "platform/disk/answerpatience.h"
#include "platform/settings.h"
#include "recorder/drivesizetext.h"
#include "recorder/frmDRIVE.h"
#include "recorder/wavefile.h"
#include "support/hangingmount.h"
#include "support/polling.h"
#include "support/scriptedmounttable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

using namespace ovalis;
using namespace ovalis::recorder;
using ovalis::recorder::test::RecorderTest;

namespace {

// Writes one value under the section the recorder reads. What the window restores as it loads must
// be saved before window() is called; the editor and mixer commands are read at the click, so they
// can change while it is up.
void saveSetting(ovalis::test::TestProgram& t, const char* key, const QString& value) {
    t.settings().SaveSetting(QStringLiteral("recorder"), QStringLiteral("Settings"), QString::fromLatin1(key),
                             value);
}

// Unload stores the controls and the next window() loads the form afresh, so the values seen in
// `again` have been through the settings. Each is moved off its start-up value first, as a default
// would otherwise pass for a restored one.
TEST_F(RecorderTest, SettingsComeBackAtTheNextStart) {
    FRMMAIN& w = window();
    w.Move(1200, 900);
    w.cmbQuality.setListIndex(5);
    w.cmbStyle.setListIndex(1);
    // The slider counts tenths: 23 must come back as a gain of 2.3.
    w.hsCalibration.setValue(23);
    w.combo1.setListIndex(3);
    ASSERT_TRUE(w.Unload());
    FRMMAIN& again = window();
    EXPECT_EQ(again.Left(), 1200);
    EXPECT_EQ(again.Top(), 900);
    EXPECT_EQ(again.cmbQuality.ListIndex(), 5);
    // The control has to follow the list as well: entry 5 stands for quality 64.
    EXPECT_EQ(again.dxVU1.quality(), 64);
    EXPECT_EQ(again.cmbStyle.ListIndex(), 1);
    EXPECT_EQ(again.hsCalibration.value(), 23); // as saved, not a step higher
    EXPECT_FLOAT_EQ(again.dxVU1.gain(), 2.3f);
    EXPECT_EQ(again.combo1.Text(), "100");
}

// Two recorders on one settings folder: the one that ends last, its window shown where it was stored and
// never moved, leaves the place the other stored meanwhile.
TEST_F(RecorderTest, ASecondRecorderKeepsThePlaceTheFirstStored) {
    saveSetting(t, "X", QStringLiteral("300"));
    saveSetting(t, "Y", QStringLiteral("450"));
    // Puts the first place into the folder before the other store opens on it.
    t.settings().flush();
    FRMMAIN& w = window();
    w.Show();
    ASSERT_EQ(w.Left(), 300);
    // Plays the second recorder: a store of its own on the same folder, writing 1200 and 900 while
    // the window still stands at 300 and 450.
    IniSettingsStore other(t.settingsFolder());
    other.SaveSetting(QStringLiteral("recorder"), QStringLiteral("Settings"), QStringLiteral("X"), "1200");
    other.SaveSetting(QStringLiteral("recorder"), QStringLiteral("Settings"), QStringLiteral("Y"), "900");
    other.flush();
    ASSERT_TRUE(w.Unload());
    t.settings().flush();
    // Read through a third store, so that the answer comes from the folder and not from what
    // either of the first two holds in memory.
    IniSettingsStore next(t.settingsFolder());
    for (const auto& [key, value] : {std::pair{"X", "1200"}, std::pair{"Y", "900"}})
        EXPECT_EQ(next.GetSetting(QStringLiteral("recorder"), QStringLiteral("Settings"), QLatin1String(key)),
                  value)
            << key;
}

// A stored X decides whether the rest is restored. With it, quality "3" selects entry 3 and
// calibration 30 comes back; without it, the same stored values are passed over for entry 11 and
// calibration 10.
TEST_F(RecorderTest, SettingsAreRestoredOnlyWhenTheWindowsPlaceWasStored) {
    struct Case {
        // Null means that no X is saved for the case, which differs from a stored "0".
        const char* x;
        const char* quality;
        int expected;
    };
    const Case cases[] = {
        {nullptr, "3", 11},                      // nothing stored: nothing restored
        {"0", "3", 3},                           // a window at the left edge keeps its settings
        {"4635", "3", 3},   {"4635", "abc", 11}, // not a number: the start-up value
        {"4635", "12", 11},                      // no such entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x ? c.x : "none") + " " + c.quality);
        // Clears the whole section, since an X left by the case before would make the next one
        // count as stored.
        t.settings().DeleteSetting(QStringLiteral("recorder"), QStringLiteral("Settings"));
        if (c.x) saveSetting(t, "X", QString::fromLatin1(c.x));
        saveSetting(t, "Quality", QString::fromLatin1(c.quality));
        saveSetting(t, "Calibration", QStringLiteral("30"));
        FRMMAIN& w = window();
        EXPECT_EQ(w.cmbQuality.ListIndex(), c.expected);
        // Calibration hangs on X alone: a quality that cannot be used falls back to its own
        // start-up value and does not keep the 30 from being restored.
        EXPECT_EQ(w.hsCalibration.value(), c.x ? 30 : 10);
        // Unload without saving over what the next case writes.
        t.program().registry().unload(w);
    }
}

TEST_F(RecorderTest, TheRestoredCalibrationIsTheGainRecordedWith) {
    // The slider's own starting value is 100: restoring it, or a value that
    // does not parse, changes nothing on the slider, yet the gain must follow.
    const std::pair<const char*, int> cases[] = {{"100", 100}, {"abc", 100}, {"23", 23}};
    // Slider, control, form field and label must agree in each case: "23" gives gain 2.3 and the
    // caption "(x2.3)", while "100" and "abc" both give 10 and "(x10)".
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        saveSetting(t, "X", QStringLiteral("300"));
        saveSetting(t, "Calibration", QString::fromLatin1(stored));
        FRMMAIN& w = window();
        EXPECT_EQ(w.hsCalibration.value(), shown);
        EXPECT_FLOAT_EQ(w.dxVU1.gain(), shown / 10.0f);
        EXPECT_FLOAT_EQ(w.Gain, shown / 10.0f);
        EXPECT_EQ(w.lblFactor.Caption(), QStringLiteral("(x%1)").arg(shown / 10.0));
        t.program().registry().unload(w);
    }
}

// The same fixture with three capture devices, so that the first, the second and a stored choice
// can be told apart.
class ManyDevicesTest : public RecorderTest {
protected:
    ManyDevicesTest() : RecorderTest(3) {}
};

// With a place stored but no driver, entry 1 is chosen. A stored driver past the end of the list,
// here 7 among three, falls back to entry 0.
TEST_F(ManyDevicesTest, AStoredPlaceWithoutADriverSelectsTheSecondDevice) {
    saveSetting(t, "X", QStringLiteral("300"));
    EXPECT_EQ(window().cmBsounddriver.ListCount(), 3);
    EXPECT_EQ(window().cmBsounddriver.ListIndex(), 1);
    // The registry's unload saves nothing, so the first window's choice is not stored as the
    // driver before "7" is.
    t.program().registry().unload(window());
    saveSetting(t, "Driver", QStringLiteral("7"));
    EXPECT_EQ(window().cmBsounddriver.ListIndex(), 0);
}

// The capture's thread finds the devices after the window is up: the list
// fills then with the stored entry, follows a later find keeping the user's
// pick, and a window closed before any came keeps the stored entry.
TEST_F(ManyDevicesTest, DevicesFoundAfterTheWindowIsUpFillTheList) {
    devicesLate = true;
    saveSetting(t, "X", QStringLiteral("300"));
    saveSetting(t, "Driver", QStringLiteral("2"));
    FRMMAIN& w = window();
    EXPECT_EQ(w.cmBsounddriver.ListCount(), 0);
    EXPECT_FALSE(w.cmBsounddriver.isEnabled());
    // The change shows at the next pump, which is where the control passes a new device list on to
    // the window.
    standIn->unlisted = false;
    w.dxVU1.pump();
    EXPECT_EQ(w.cmBsounddriver.ListCount(), 3);
    EXPECT_EQ(w.cmBsounddriver.ListIndex(), 2);
    EXPECT_TRUE(w.cmBsounddriver.isEnabled());
    // The user's pick now outranks the stored entry 2: when a fourth device appears and the list
    // is filled again, the second device must still be selected.
    w.cmBsounddriver.setListIndex(1);
    standIn->captureDevices = 4;
    w.dxVU1.pump();
    EXPECT_EQ(w.cmBsounddriver.ListCount(), 4);
    EXPECT_EQ(w.cmBsounddriver.Text(), "Stand-in tone 2");
    t.program().registry().unload(w);

    devicesLate = true;
    // The second half closes through Unload, which does save. With an empty list there is no
    // selection to store, and the "2" must not be replaced by that.
    saveSetting(t, "Driver", QStringLiteral("2"));
    ASSERT_TRUE(window().Unload());
    t.settings().flush();
    IniSettingsStore next(t.settingsFolder());
    EXPECT_EQ(
        next.GetSetting(QStringLiteral("recorder"), QStringLiteral("Settings"), QStringLiteral("Driver")),
        "2");
}

// The second device is the usual choice when no driver is stored; with a list of one, the choice
// has to stay on entry 0.
TEST_F(RecorderTest, AStoredPlaceWithOneDeviceSelectsIt) {
    saveSetting(t, "X", QStringLiteral("300"));
    EXPECT_EQ(window().cmBsounddriver.ListIndex(), 0);
}

// Units step by 1000 and the remainder is dropped, not rounded: 1,999,999 bytes is still "1 MB",
// and 80,026,361,856 is "80 GB". From 1,000,000,000,000 on there is no larger unit, and the bytes
// are written out with separators.
TEST(DriveTexts, SizesAreCutToTheirUnit) {
    struct Case {
        quint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1 KB"},
        {999999, "999 KB"},
        {1000000, "1 MB"},
        {1999999, "1 MB"},
        {80026361856ull, "80 GB"},
        {999999999999ull, "999 GB"},
        {1000000000000ull, "1,000,000,000,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(RecorderTest, DriveBrowserListsTheDisksAndAClickChoosesTheWatchedOne) {
    // The machine's own table may list a fixed drive whose name the space's row shows cut: one of ours.
    const ovalis::testing::ScriptedMountTable table("/dev/ovalis-test1 / ext4 rw 0 0\n"
                                                    "proc /proc proc rw 0 0\n"
                                                    "tmpfs /run tmpfs rw 0 0\n"
                                                    "/dev/loop3 /snap/core22/1122 squashfs ro 0 0\n"
                                                    "server:/home /net/home nfs4 rw 0 0\n");
    window();
    frmDRIVE& browser = forms(t).frmDRIVE();
    // A click on an empty list changes nothing.
    browser.lsvDrives.clear();
    // Kept for comparison, as the watched drive is shared by the whole program and already has a
    // value before the browser is used.
    const QString before = t.program().shared<RecorderValues>().MonitoredDrive;
    browser.lsvDrives_Click();
    EXPECT_EQ(t.program().shared<RecorderValues>().MonitoredDrive, before);

    browser.PrepareDriveList();
    ASSERT_GT(browser.lsvDrives.topLevelItemCount(), 0);
    browser.AddDriveItem(QStringLiteral("/made/up/disk")); // cannot be measured: no row
    QTreeWidgetItem* row = browser.lsvDrives.topLevelItem(browser.lsvDrives.topLevelItemCount() - 1);
    EXPECT_EQ(row->text(4), "Fixed");
    browser.lsvDrives.setCurrentItem(row);
    browser.lsvDrives_Click();
    EXPECT_EQ(t.program().shared<RecorderValues>().MonitoredDrive, row->text(0));
    // The click changes the shared value; the refresh brings it to the display. The fixture's 5000
    // MB free is 5,000,000,000 bytes, shown as 5000MBs, and the drive's name is compared by its
    // first four characters because the row cuts it.
    window().RefreshDriveSpace();
    EXPECT_TRUE(lcd2().startsWith(" Space: 5000MBs (" + row->text(0).left(4))) << lcd2().toStdString();
    browser.CMDQUIT_Click();
    EXPECT_FALSE(t.program().registry().isLoaded(QStringLiteral("frmDRIVE")));
}

// The answers are used up in the order queued: the missing wave brings a message box and then the
// same dialog again, so four calls are recorded before the encoder starts.
TEST_F(RecorderTest, Mp3HandsBothPathsWholeToTheEncoderAndAsksOnlyWhenItIsDone) {
    const QString wave = recording(QStringLiteral("my \"best\" take.wav"));
    const QString mp3 = recording(QStringLiteral("it's done.mp3"));
    // Four bytes are enough here: the shell records the start without running the encoder, so the
    // wave has to exist but is not decoded.
    t.writeFile(QStringLiteral("saved recordings/my \"best\" take.wav"), "RIFF");
    t.dialogs().answerFileDialog(recording(QStringLiteral("missing.wav")));
    t.dialogs().answerMsgBox(vbOK);
    t.dialogs().answerFileDialog(wave);
    t.dialogs().answerFileDialog(mp3);
    window().command3_Click();
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].file.dialogTitle, "Please choose a wav file to convert.");
    EXPECT_EQ(calls[1].prompt, "Please choose an existing wav file.");
    EXPECT_EQ(calls[3].file.dialogTitle, "Please choose a filename for your Mp3.");
    ASSERT_EQ(t.shell().started.size(), 1u);
    EXPECT_EQ(t.shell().started[0].program, t.folder() + "/conver");
    // Each path is one argument of its own, so the blanks, double quotes and apostrophe in the
    // names need no escaping.
    EXPECT_EQ(t.shell().started[0].arguments, (QStringList{wave, mp3}));
    EXPECT_FALSE(QFile::exists(mp3)); // nothing made and deleted on the way

    // The encoder ends well: now the question, and Yes shows the folder.
    t.writeFile(QStringLiteral("saved recordings/it's done.mp3"), "ID3");
    // Queued before finish, because the question is asked while the encoder's end is being
    // handled.
    t.dialogs().answerMsgBox(vbYes);
    t.shell().finish(0, 0);
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "Your Mp3 has been created:  " + mp3 + ". Would you like to view the file?");
    EXPECT_EQ(t.shell().opened, QStringList{t.folder() + "/saved recordings/"});
}

TEST_F(RecorderTest, Mp3ReportsAFailedEncoderAndAsksBeforeOverwriting) {
    const QString wave = recording(QStringLiteral("take.wav"));
    t.writeFile(QStringLiteral("saved recordings/take.wav"), "RIFF");
    t.writeFile(QStringLiteral("saved recordings/old.mp3"), "ID3");
    t.dialogs().answerFileDialog(wave);
    t.dialogs().answerFileDialog(recording(QStringLiteral("old.mp3")));
    // No leads back to the name dialog, so the queue needs a second name, and the encoder must be
    // started once, with that one.
    t.dialogs().answerMsgBox(vbNo); // not over the old one: asked again
    t.dialogs().answerFileDialog(recording(QStringLiteral("new.mp3")));
    window().command3_Click();
    EXPECT_EQ(t.dialogs().calls()[2].prompt,
              "This will overwrite an existing Mp3. Would you like to continue?");
    ASSERT_EQ(t.shell().started.size(), 1u);
    EXPECT_EQ(t.shell().started[0].arguments.last(), recording(QStringLiteral("new.mp3")));
    t.dialogs().answerMsgBox(vbOK);
    // The second number is the encoder's result: 1 here brings the failure message, where 0 brings
    // the offer to view the file.
    t.shell().finish(0, 1);
    EXPECT_EQ(t.dialogs().calls().back().prompt, "The Mp3 could not be created.");

    // A cancel in either dialog ends it quietly.
    t.dialogs().answerFileDialog(QString());
    window().command3_Click();
    // The one start is the earlier conversion's; the cancelled dialog added none.
    EXPECT_EQ(t.shell().started.size(), 1u);
}

// The wave to convert chosen on a share whose server died: the check of the file answers nothing, so the
// window goes on answering, and the next box comes once the share answers.
TEST_F(RecorderTest, Mp3ChecksTheChosenFilesOffTheWindowsThread) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    // Made on the side that serves the share, so the wave does exist once lookups are answered
    // again.
    QFile(QString::fromStdString(share.source("take.wav").string())).open(QIODevice::WriteOnly);
    const QString wave = QString::fromStdString(share.path("take.wav").string());
    const QString mp3 = QString::fromStdString(share.path("take.mp3").string());
    t.dialogs().answerFileDialog(wave);
    t.dialogs().answerFileDialog(mp3);
    FRMMAIN& w = window();
    setAnswerPatience(kAnswerPatience);
    // Frozen before the click, so that the check of the chosen wave is what meets the silence.
    share.freezeLookups();
    share.releaseAfter(std::chrono::seconds(60)); // a window that waits for it fails instead of hanging
    QElapsedTimer clock;
    clock.start();
    w.command3_Click();
    // Runs what the click left in the event loop, so a wait moved there from the click would count
    // in the measured time too.
    QCoreApplication::processEvents();
    std::printf("the MP3 button held the window %lld ms with the share dead\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 5000);          // a window that waited would take the share's full minute
    EXPECT_EQ(t.dialogs().calls().size(), 1u); // no verdict on the file yet: not "choose an existing file"

    share.answerLookups();
    // The result of the check arrives through the event loop, so events have to run while polling.
    // The queued MP3 name is taken then, and the encoder starts.
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QCoreApplication::processEvents();
        return !t.shell().started.empty();
    }));
    ASSERT_EQ(t.dialogs().calls().size(), 2u);
    EXPECT_EQ(t.dialogs().calls()[1].file.dialogTitle, "Please choose a filename for your Mp3.");
    EXPECT_EQ(t.shell().started[0].arguments, (QStringList{wave, mp3}));
    // The patience is set by a free function and not held by the fixture, so it is set again here
    // for the tests that follow.
    setAnswerPatience(std::chrono::seconds(30));
}

// The first filter adds its extension unless the name already ends in it, in either case of
// letters. A dot alone does not count: "Rain.Night" becomes "Rain.Night.mp3", while "take1.MP3"
// stays as typed.
TEST_F(RecorderTest, TheMp3AndTheRecordingAreNamedWithTheChosenFiltersExtension) {
    const QString wave = recording(QStringLiteral("take.wav"));
    t.writeFile(QStringLiteral("saved recordings/take.wav"), "RIFF");
    struct Case {
        const char* typed;
        int filter;
        const char* named;
    };
    const Case cases[] = {
        {"take1", 1, "take1.mp3"},
        {"Rain.Night", 1, "Rain.Night.mp3"},
        {"take1.MP3", 1, "take1.MP3"},
        {"take1", 2, "take1"}, // "mp3 Files (*.*)" takes any name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        t.dialogs().answerFileDialog(wave);
        t.dialogs().answerFileDialog(recording(QString::fromLatin1(c.typed)), c.filter);
        window().command3_Click();
        ASSERT_FALSE(t.shell().started.empty());
        // The list of starts grows from case to case, so the last entry is this one's.
        EXPECT_EQ(t.shell().started.back().arguments.last(), recording(QString::fromLatin1(c.named)));
    }
    // The recording's own dialog likewise.
    pressRecord(recording(QStringLiteral("Rain.Night")));
    EXPECT_EQ(window().LastRecording, recording(QStringLiteral("Rain.Night.wav")));
    window().cmdstop_Click();
}

TEST(ConverTest, TurnsAWaveIntoAnMp3OfTheSameLength) {
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("a b.wav"));
    {
        // The block ends the writer's life before conver is started, so the wave is finished by
        // the time it is read.
        WaveWriter writer;
        ASSERT_TRUE(writer.open(wave, *formatForQuality(2048), nullptr));
        StandInCapture tone;
        tone.open(0, nullptr);
        // 3 * 44100 frames at 44100 a second make the three seconds expected of the MP3.
        tone.produce(3 * 44100);
        const std::vector<float> frames = tone.take();
        writer.writeStereo(frames.data(), 3 * 44100, 1);
    }
    const QString mp3 = dir.filePath(QStringLiteral("a b.mp3"));
    QProcess conver;
    conver.start(QStringLiteral(OVALIS_PROGRAM_DIR "/conver"), {wave, mp3});
    ASSERT_TRUE(conver.waitForFinished(60000));
    EXPECT_EQ(conver.exitCode(), 0) << conver.readAllStandardError().toStdString();
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(mp3).constData(), SFM_READ, &info);
    ASSERT_TRUE(file);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
    // MP3 holds its sound in whole frames, 1152 samples or about 26 ms at this rate, and encoders
    // pad the ends, so the length is compared to within a tenth of a second.
    EXPECT_NEAR(double(info.frames) / info.samplerate, 3.0, 0.1);
    sf_close(file);
    EXPECT_FALSE(QFile::exists(mp3 + ".part"));

    // Not a wave file, one without samples, or one at a rate MP3 does not
    // take: exit 1 and no mp3.
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    // The temporary writer is gone at the end of the statement and leaves a wave file without a
    // single sample.
    ASSERT_TRUE(WaveWriter().open(empty, *formatForQuality(2048), nullptr));
    const QString oddRate = dir.filePath(QStringLiteral("odd rate.wav"));
    {
        SF_INFO odd{};
        // Below the lowest MPEG audio rate of 8000 Hz. The file is otherwise a sound 16-bit mono
        // wave of one second, so the rate is the reason for its refusal.
        odd.samplerate = 4680;
        odd.channels = 1;
        odd.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(QFile::encodeName(oddRate).constData(), SFM_WRITE, &odd);
        ASSERT_TRUE(file);
        const std::vector<short> samples(4680, 1000);
        sf_write_short(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);
    }
    // The first input does not exist at all. The three share one target name, so a file left
    // behind by any of them fails the checks.
    for (const QString& input : {dir.filePath("none.wav"), empty, oddRate}) {
        QProcess bad;
        bad.start(QStringLiteral(OVALIS_PROGRAM_DIR "/conver"), {input, dir.filePath("x.mp3")});
        ASSERT_TRUE(bad.waitForFinished(60000));
        EXPECT_EQ(bad.exitCode(), 1) << input.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("x.mp3")));
        EXPECT_FALSE(QFile::exists(dir.filePath("x.mp3.part")));
    }
}

// Without a stored command the program's own default starts; a stored one is split into program
// and arguments, with quotes holding a name with blanks together: "my mixer" is the program and
// --input its argument.
TEST_F(RecorderTest, EditMixerAndDirStartTheirProgramsWithoutAShell) {
    FRMMAIN& w = window();
    w.chameleonButton3_Click();
    saveSetting(t, "Editor", QStringLiteral("audacity --no-splash"));
    w.chameleonButton3_Click();
    w.command1_Click();
    saveSetting(t, "Mixer", QStringLiteral("\"my mixer\" --input"));
    w.command1_Click();
    // A reference to the shell's own list, compared here before the failing starts below are
    // tried.
    const auto& s = t.shell().started;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].program, t.folder() + "/SOUNDEDIT.exe");
    EXPECT_TRUE(s[0].arguments.isEmpty());
    EXPECT_EQ(s[1].program, "audacity");
    EXPECT_EQ(s[1].arguments, QStringList{"--no-splash"});
    EXPECT_EQ(s[2].program, "pavucontrol");
    EXPECT_EQ(s[2].arguments, QStringList{"--tab=4"});
    EXPECT_EQ(s[3].program, "my mixer");
    EXPECT_EQ(s[3].arguments, QStringList{"--input"});

    // Failures.
    t.shell().startSucceeds = false;
    t.dialogs().answerMsgBox(vbOK);
    w.chameleonButton3_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt,
              "There was a problem loading the editor. The file could not be found.");
    saveSetting(t, "Support Address", QStringLiteral("https://help.example.org/mixer"));
    t.dialogs().answerMsgBox(vbYes);
    w.command1_Click();
    // The message shows the command as it was stored, quotes included, and Yes opens the stored
    // support address.
    EXPECT_TRUE(t.dialogs().calls().back().prompt.contains("(\"my mixer\" --input)"));
    EXPECT_EQ(t.dialogs().calls().back().style, vbYesNo);
    EXPECT_EQ(t.shell().opened, QStringList{"https://help.example.org/mixer"});

    // Dir.
    t.dialogs().answerMsgBox(vbOK);
    w.command2_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "No file has yet been recorded during this session.");
    // Set directly in place of a recording: Dir needs just the path, from which it takes the
    // folder.
    w.LastRecording = recording(QStringLiteral("x.wav"));
    w.command2_Click();
    EXPECT_EQ(t.shell().opened.last(), t.folder() + "/saved recordings/");
    t.shell().openSucceeds = false;
    t.dialogs().answerMsgBox(vbOK);
    w.command2_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "The directory could not be opened.");
    EXPECT_EQ(t.dialogs().calls().back().style, vbExclamation) << "a failure, said as one";
}

// GetPath keeps the closing slash and gives an empty text for a bare file name. Has_Space looks at
// the whole path, so a blank in a folder's name counts.
TEST(RecorderPaths, GetPathAndHasSpace) {
    EXPECT_EQ(FRMMAIN::GetPath(QStringLiteral("/home/a/b.wav")), "/home/a/");
    EXPECT_EQ(FRMMAIN::GetPath(QStringLiteral("b.wav")), "");
    EXPECT_TRUE(FRMMAIN::Has_Space(QStringLiteral("/home/my music/b.wav")));
    EXPECT_FALSE(FRMMAIN::Has_Space(QStringLiteral("/home/music/b.wav")));
}

} // namespace
