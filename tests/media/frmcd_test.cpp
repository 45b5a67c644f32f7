// The CD player, driven through its handlers on a started program, against the tone disc and the log of the
// commands it sends; what it plays is rendered offline.
#include "app/mainwindow_fixture.h"
#include "app/opticaldrives.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "platform/cd/cdaudio.h"
#include "platform/cdimage.h"
#include "platform/fifoguard.h"
#include "hangingmount.h"
#include "sound/soundfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace ovalis;

namespace {

// A started program with a CD player whose drives and disc the test controls. The replacements are
// made in the constructor, before the player is first loaded, because loading it already searches
// the drives and opens a device.
struct CdPlayer : test::MainWindowFixture {
    // `drives`: what the optical-drive search finds; each opens on the tone disc, unless `realDevices`.
    explicit CdPlayer(QStringList drives = {QStringLiteral("/dev/sr0")}, bool realDevices = false) {
        t.program().shared<OpticalDrives>().find = [drives] { return drives; };
        // Every drive name opens the same disc object, so a test can take the disc out or change
        // its tracks after the device is open and the player sees it. With realDevices the
        // program's own way of opening stays in place.
        if (!realDevices)
            audio().openDevice = [this](const QString&) { return cd::openToneDevice(disc, t.sound()); };
        // Three tracks, which the wrapping cases count on; the third, at 180 seconds, is long
        // enough for the seek to 2:41 in the status test.
        disc->trackSeconds = {150, 200, 180};
        main();
    }
    frmcd& player() { return f().frmcd(); }
    // The disc image setting is read when the player loads: writes it, then loads the player afresh.
    frmcd& reloadWithImage(const QString& cue) {
        // The order matters: a player that is already loaded would keep the device it opened, so
        // the setting is saved first, then the window unloaded and pending events run before it is
        // asked for again.
        t.program().SaveSetting("ovalis6", "Options", "CD Image", cue);
        player().Unload();
        QApplication::processEvents();
        return player();
    }
    CdAudio& audio() { return t.program().shared<CdAudio>(); }
    // The caller notes the log's size, acts, and passes that size here to get only what the action
    // sent; nothing sent gives an empty list.
    QStringList commandsSince(int from) { return audio().commandLog.mid(from); }
    // Row 1 of the display holds the track and time or a message, row 2 the current drive and row
    // 3 the volume.
    QString line(int row) { return player().LCD1.rowText(row); }
    QString remote() { return f().frmremote2().Label4.Caption(); }
    QString send(const QString& command) {
        QString reply;
        player().mciSendString(command, &reply);
        return reply;
    }
    // Gives interleaved stereo, two floats a frame. Rendering is also what moves the disc on, so
    // the tests advance playback by a chosen number of frames instead of waiting for real time.
    std::vector<float> render(int frames) {
        std::vector<float> out(std::size_t(2 * frames));
        t.sound().renderOffline(out.data(), frames);
        return out;
    }

    std::shared_ptr<cd::ToneDisc> disc = std::make_shared<cd::ToneDisc>();
};

// The two blanks after "open" belong to the command and are compared literally. An empty drive
// therefore leaves three blanks before "type".
QString openCommand(const QString& drive) {
    return QStringLiteral("open  ") + drive + QStringLiteral(" type cdaudio alias cd wait shareable");
}

// Each fixture lives in its own block, so one program is gone before the next one starts.
TEST(CdPlayerDrives, NoneOneAndTwoDrivesGiveTheirButtonsAndTheSecondReopensTheDevice) {
    {
        // Without a drive the player still has one button, shown with an empty caption, and still
        // sends the open command with an empty name. With exactly one drive the button is hidden,
        // as there is nothing to choose.
        CdPlayer none(QStringList{});
        frmcd& w = none.player();
        ASSERT_EQ(w.cd.size(), 1u);
        EXPECT_FALSE(w.cd[0]->isHidden());
        EXPECT_EQ(w.cd[0]->Caption(), "");
        EXPECT_TRUE(none.audio().commandLog.contains(openCommand(QString())));
        EXPECT_EQ(w.LCD1.rowText(2), "Current Drive = ");
    }
    {
        CdPlayer one;
        frmcd& w = one.player();
        ASSERT_EQ(w.cd.size(), 1u);
        EXPECT_TRUE(w.cd[0]->isHidden());
        EXPECT_EQ(w.LCD1.rowText(2), "Current Drive = /dev/sr0"); // the path as the system names it
        // Taken from the start of the log: the device is opened, then the time format is set, on
        // which later positions in track, minute, second and frame depend.
        EXPECT_EQ(one.audio().commandLog.mid(0, 3),
                  (QStringList{openCommand("/dev/sr0"), "set cd Time format tmsf", "pause cd wait"}));
        // Command2 is play and Command4 is pause, and only one of them shows at a time.
        // isVisibleTo asks whether the button would show if the window did, so the window itself
        // need not be open.
        EXPECT_TRUE(w.Command2.isVisibleTo(&w));
        EXPECT_FALSE(w.Command4.isVisibleTo(&w));
    }
    {
        CdPlayer two({QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1")});
        frmcd& w = two.player();
        ASSERT_EQ(w.cd.size(), 2u);
        EXPECT_FALSE(w.cd[0]->isHidden());
        EXPECT_FALSE(w.cd[1]->isHidden());
        EXPECT_EQ(w.cd[1]->Caption(), "/dev/sr1");
        EXPECT_EQ(w.cd[1]->x(), w.cd[0]->x() + w.cd[0]->width());
        EXPECT_EQ(w.cd[1]->y(), w.cd[0]->y());
        const int before = int(two.audio().commandLog.size());
        w.cd_Click(1);
        // The old device is stopped and closed before the new one is opened, because both use the
        // alias "cd".
        EXPECT_EQ(two.commandsSince(before), (QStringList{"stop cd", "close cd", openCommand("/dev/sr1"),
                                                          "set cd Time format tmsf", "pause cd wait"}));
        EXPECT_EQ(w.currentDrive, "/dev/sr1");
        EXPECT_EQ(w.LCD1.rowText(2), "Current Drive = /dev/sr1");
        EXPECT_EQ(two.send("status cd media present"), "true");
    }
}

// Command1 is the previous track and PictureButton3 the next. While playing they send "play cd
// from", otherwise "seek cd to", so a stopped player changes track without starting.
TEST(CdPlayerTracks, PreviousAndNextWrapAndPlayOnlyWhilePlaying) {
    struct Case {
        int track;
        bool playing;
        bool next;
        const char* sent;
        const char* mode;
    };
    // On the three-track disc, previous from track 1 goes to 3 and next from 3 goes to 1. The
    // first row, for example, is track 1 while playing, so previous sends "play cd from 3" and the
    // mode stays "playing".
    const Case cases[] = {
        {1, true, false, "play cd from 3", "playing"}, {2, true, false, "play cd from 1", "playing"},
        {3, false, true, "seek cd to 1", "stopped"},   {1, false, true, "seek cd to 2", "stopped"},
        {3, true, true, "play cd from 1", "playing"},  {1, false, false, "seek cd to 3", "stopped"},
    };
    // A fresh player for each case, so that neither position nor mode carries over from the one
    // before.
    for (const Case& c : cases) {
        CdPlayer p;
        frmcd& w = p.player();
        p.send(QStringLiteral("seek cd to %1").arg(c.track));
        if (c.playing) w.Command2_Click();
        // Noted after the seek and the play that set the case up, which keeps them out of the four
        // commands expected below.
        const int before = int(p.audio().commandLog.size());
        c.next ? w.PictureButton3_Click() : w.Command1_Click();
        const QStringList sent = p.commandsSince(before);
        // Three queries come first, for the current track, the number of tracks and the mode, then
        // the one command that moves. The assertion ends the test on another count, so sent[3]
        // below is never out of range.
        ASSERT_EQ(sent.size(), 4) << c.sent;
        EXPECT_EQ(sent.mid(0, 3), (QStringList{"status cd current track", "status cd number of tracks wait",
                                               "status cd mode"}));
        EXPECT_EQ(sent[3], c.sent);
        EXPECT_EQ(p.send("status cd mode"), c.mode) << c.sent;
    }
}

TEST(CdPlayerTracks, WithoutADiscPreviousAndNextSayTheirMessageAndSendNothingMore) {
    CdPlayer p;
    frmcd& w = p.player();
    // The disc goes after the player has loaded, so the buttons find out from their own queries.
    // Each has its own message, and neither may go on to ask for the mode or to move.
    p.disc->inserted = false;
    const int before = int(p.audio().commandLog.size());
    w.Command1_Click();
    EXPECT_EQ(p.line(1), "Please insert a CD");
    w.PictureButton3_Click();
    EXPECT_EQ(p.line(1), "No Audio CDs Found");
    for (const QString& c : p.commandsSince(before))
        EXPECT_FALSE(c.startsWith("play") || c.startsWith("seek") || c.startsWith("status cd mode"))
            << qPrintable(c);
}

TEST(CdPlayerStatus, ThePollShowsTrackAndTimeAndStopEjectAndAMissingDiscShowWhatTheyShould) {
    CdPlayer p;
    frmcd& w = p.player();
    // The position is track, minute, second and frame. The display keeps the first three, so
    // 3:02:41:33 shows as "03] 02:41" and the 33 frames are dropped.
    p.send("seek cd to 3:02:41:33");
    w.Timer1_Timer();
    EXPECT_EQ(p.line(1), "03] 02:41");
    EXPECT_EQ(p.remote(), "CD Time:[03] 02:41");

    // No disc: both keep what they show.
    p.disc->inserted = false;
    w.Timer1_Timer();
    EXPECT_EQ(p.line(1), "03] 02:41");
    EXPECT_EQ(p.remote(), "CD Time:[03] 02:41");
    p.disc->inserted = true;

    w.Command2_Click();
    EXPECT_FALSE(w.Command2.isVisibleTo(&w));
    w.Command3_Click();
    EXPECT_TRUE(w.Command2.isVisibleTo(&w));
    EXPECT_FALSE(w.Command4.isVisibleTo(&w));
    EXPECT_EQ(p.line(1), "CD Stopped");
    EXPECT_EQ(p.remote(), " CD Stopped");
    // Stop also goes back to track 1, which is why the next poll shows "01] 00:00" and not the
    // place where playing ended.
    EXPECT_EQ(p.audio().commandLog.mid(p.audio().commandLog.size() - 2),
              (QStringList{"stop cd wait", "seek cd to 1 wait"}));
    w.Timer1_Timer();
    EXPECT_EQ(p.line(1), "01] 00:00");

    w.Command6_Click();
    EXPECT_EQ(p.audio().commandLog.last(), "set cd door open wait");
    EXPECT_EQ(p.line(1), "CD Ejected");
    EXPECT_EQ(p.remote(), " CD Ejected");
    // A poll after the eject has no position to show and must leave the message standing on both
    // displays.
    w.Timer1_Timer();
    EXPECT_EQ(p.line(1), "CD Ejected");
    EXPECT_EQ(p.remote(), " CD Ejected");
}

TEST(CdPlayerStatus, AtTheEndOfTheDiscThePlayButtonComesBackAndItsFirstClickPlays) {
    CdPlayer p;
    frmcd& w = p.player();
    // Two tracks of 0.2 seconds make a disc of 0.4. The first rendering stops at 0.2, still inside
    // it; the second adds 0.5 and runs past the end.
    p.disc->trackSeconds = {0.2, 0.2};
    w.Command2_Click();
    p.render(cd::kCdRate / 5);
    w.Timer1_Timer(); // still playing: the pause button stays
    EXPECT_FALSE(w.Command4.isHidden());
    EXPECT_TRUE(w.Command2.isHidden());
    p.render(cd::kCdRate / 2);
    w.Timer1_Timer();
    EXPECT_TRUE(w.Command4.isHidden());
    EXPECT_FALSE(w.Command2.isHidden());
    // One click has to be enough: had the player still taken itself for playing, this click would
    // not have started the disc.
    w.Command2_Click();
    EXPECT_EQ(p.send("status cd mode"), "playing");
}

TEST(CdPlayerVolume, TheLineTakesSliderTimesMasterAndTheMasterAloneChangesNothing) {
    CdPlayer p;
    frmcd& w = p.player();
    frmmain& m = p.main();
    m.ucSlider3.setValue(100);
    w.hscroll1.setValue(50);
    // The line value is slider * 670 / 100 * master, here 50 * 670 / 100 * 100 = 33500. The gain
    // is that value over 65535, about 0.51.
    EXPECT_EQ(p.audio().lastLineVolume, 33500);
    EXPECT_NEAR(p.audio().lineGain(), 33500.0 / 65535, 1e-6);
    EXPECT_EQ(p.line(3), "CD Volume: 50 %");
    EXPECT_EQ(m.ucSlider4.value(), 50);
    EXPECT_EQ(p.f().frmremote2().ctlscrollbar1.value(), 50);

    // Moving the master sends nothing to the line. The new 40 only counts at the next move of a CD
    // slider, which the 26532 below shows.
    m.ucSlider3.setValue(40);
    EXPECT_EQ(p.audio().lastLineVolume, 33500);

    // The remote's slider and the main window's reach the player; past the line's top the gain stays whole.
    p.f().frmremote2().ctlscrollbar1.setValue(99);
    EXPECT_EQ(w.hscroll1.value(), 99);
    EXPECT_EQ(p.audio().lastLineVolume, 26532); // 99 * 670 / 100 * 40 = 26532
    m.ucSlider3.setValue(100);
    m.ucSlider4.setValue(100);
    // 100 * 670 / 100 * 100 is 67000, above the 65535 that stands for full gain. The value sent
    // keeps the excess, while the gain is held at 1.
    EXPECT_EQ(p.audio().lastLineVolume, 67000);
    EXPECT_FLOAT_EQ(p.audio().lineGain(), 1.0f);
}

TEST(CdPlayerVolume, AMissingLineIsSaidOnceAndTheSliderThenOnlyShowsItsValue) {
    CdPlayer p;
    // The player has to load again with the sound library closed, because the mixer line is looked
    // for while it loads. The answer to the message box is queued before that load, which is what
    // raises it.
    p.player().Unload();
    QApplication::processEvents();
    p.t.sound().Close();
    p.t.dialogs().answerMsgBox(vbOK);
    p.player();
    ASSERT_EQ(p.t.dialogs().calls().size(), 1u);
    EXPECT_EQ(p.t.dialogs().calls()[0].prompt, "Could not access the CD-ROM mixer line.");
    // Whatever value was last sent, the slider must leave it alone from here on while its
    // percentage still changes on the display.
    const auto sent = p.audio().lastLineVolume;
    p.player().hscroll1.setValue(30);
    EXPECT_EQ(p.line(3), "CD Volume: 30 %");
    EXPECT_EQ(p.audio().lastLineVolume, sent);
}

TEST(CdPlayerSound, TheCdIsHeardAtTheLineGainWhateverTheEffectsAndTheSystemPause) {
    CdPlayer p;
    p.main().ucSlider3.setValue(100);
    p.player().hscroll1.setValue(50);
    p.player().Command2_Click();
    constexpr int kFrames = cd::kCdRate / 2;
    // The level of a sine is its amplitude over the square root of two, here scaled by the line
    // gain of 33500 / 65535.
    const double expected = cd::ToneDisc::kAmplitude * 33500.0 / 65535 / std::sqrt(2.0);
    auto out = p.render(kFrames);
    EXPECT_NEAR(ovalis::testing::rms(out, 0, kFrames / 2, kFrames), expected, 0.01);
    EXPECT_NEAR(test::toneOf(out, kFrames / 2, kFrames), cd::ToneDisc::toneFrequency(1), 5);

    SoundLibrary& s = p.t.sound();
    // An equaliser on the system channel and then a pause of that channel: a CD mixed through it
    // would fall silent, so an unchanged level shows that it takes a path of its own.
    const int eq = s.FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ);
    s.FX_SetParamEQ(eq, 220, 12, 15);
    s.SetPaused(FSOUND_SYSTEMCHANNEL, true);
    out = p.render(kFrames);
    EXPECT_NEAR(ovalis::testing::rms(out, 0, kFrames / 2, kFrames), expected, 0.01);
}

TEST(CdPlayerWindow, UnloadStopsAndClosesTheDeviceAndKeepsThePosition) {
    CdPlayer p;
    // Positions are in twips, 15 to a pixel. 1500 and 900 are whole pixels, 100 and 60, so the
    // saved text can be compared exactly.
    p.player().Move(1500, 900);
    const int before = int(p.audio().commandLog.size());
    p.player().Unload();
    // Stopping comes before closing, and "close all" comes last; after it no device is left.
    EXPECT_EQ(p.commandsSince(before), (QStringList{"stop cd", "close cd", "close all"}));
    EXPECT_EQ(p.audio().device(), nullptr);
    const QString title = p.t.program().title();
    EXPECT_EQ(p.t.program().GetSetting(title, "Settings12", "Mainleft"), "1500");
    EXPECT_EQ(p.t.program().GetSetting(title, "Settings12", "Maintop"), "900");
}

TEST(CdPlayerWindow, HoveringOverTheBackgroundBringsTheMp3PlayerAndPlaylistBeneath) {
    CdPlayer p;
    frmcd& w = p.player();
    w.Move(1500, 1500);
    // A move with no button held, at a point on the background. Hovering alone stacks the windows
    // edge to edge, without the overlap that dragging gives.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 60), w.mapToGlobal(QPointF(5, 60)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    frmmainmp3& mp3 = p.f().frmmainmp3();
    EXPECT_EQ(mp3.Left(), w.Left());
    EXPECT_EQ(mp3.Top(), w.Top() + w.Height());
    EXPECT_EQ(p.f().frmList().Left(), w.Left());
    EXPECT_EQ(p.f().frmList().Top(), mp3.Top() + mp3.Height());
}

TEST(CdPlayerWindow, DraggingTheTitleStripCarriesTheMp3PlayerAndPlaylistAlongOverlappingByTenTwips) {
    CdPlayer p;
    frmcd& w = p.player();
    w.Move(1500, 1500);
    frmmainmp3& mp3 = p.f().frmmainmp3();
    // Placed well away first, so that its position at the end can only come from the drag.
    mp3.Move(6000, 6000);
    const QPoint press(20, 5);
    // The global point is worked out from the strip's place at the moment of sending, so it stays
    // right once the window has moved. The buttons held are passed separately because a release
    // reports none.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(w.Picture2.mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(&w.Picture2, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(40, 30), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, press + QPoint(40, 30), Qt::NoButton);
    EXPECT_NE(w.Left(), 1500); // it moved
    EXPECT_EQ(mp3.Left(), w.Left());
    // Ten twips under the bottom edge, to the nearest pixel (15 twips).
    EXPECT_LT(mp3.Top(), w.Top() + w.Height());
    // Ten twips are less than a pixel, so after rounding the overlap may be anything above 0 and
    // up to 15 twips.
    EXPECT_GE(mp3.Top(), w.Top() + w.Height() - 15);
    EXPECT_EQ(p.f().frmList().Left(), mp3.Left());
    EXPECT_EQ(p.f().frmList().Top(), mp3.Top() + mp3.Height());
}

TEST(CdPlayerWindow, KeysGoToTheHotkeysAndColoursReachTheFirstTwoDriveButtonsOnly) {
    CdPlayer p({QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1"), QStringLiteral("/dev/sr2")});
    frmcd& w = p.player();
    int forwarded = 0;
    p.t.program().setKeyDownHandler([&](int key, int) { forwarded = key; });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&w, &key);
    EXPECT_EQ(forwarded, 0x74); // F5

    ASSERT_EQ(w.cd.size(), 3u);
    // Taken before any colouring, as the third button must still have it afterwards.
    const std::int64_t untouched = w.cd[2]->BackColor();
    // Scheme colours are decimal text. Entry 5 becomes the buttons' background and entry 7 their
    // colour under the mouse.
    p.v().SchemeColours[5] = QString::number(0x123456);
    p.v().SchemeColours[7] = QString::number(0x654321);
    w.docolors();
    // A second run on buttons already coloured must give the same result.
    w.docolors();
    for (chameleonButton* b : {&w.Command1, &w.Command2, &w.Command4, w.cd[0].get(), w.cd[1].get()}) {
        EXPECT_EQ(b->BackColor(), 0x123456);
        EXPECT_EQ(b->BackOver(), 0x654321);
    }
    EXPECT_EQ(w.cd[2]->BackColor(), untouched);
}

// As a new user tries it on a machine without a drive: a disc image named in the options, the main window's
// "CD" button, play, next track, heard beside the soundscape.
TEST(CdPlayerImage, ADiscImageFromTheOptionsPlaysThroughTheRealBackend) {
    // Declared before the player, so it is destroyed after it and the image stays on disk as long
    // as the player may read it.
    ovalis::testing::TempDir dir;
    const QString cue = QString::fromStdString(test::writeCdImage(dir.path("").string(), "demo", {150, 150}));
    // No drives are found and devices open for real, so the image in the options is the only disc
    // there is.
    CdPlayer p(QStringList{}, true);
    frmcd& w = p.reloadWithImage(cue);
    EXPECT_EQ(w.currentDrive, cue);
    // The image's table of contents is read in the background.
    ASSERT_TRUE(ovalis::testing::eventually([&] { return p.send("status cd media present") == "true"; }));

    p.main().XpBs2_Click();
    EXPECT_TRUE(w.isVisible());
    p.main().ucSlider3.setValue(100);
    w.hscroll1.setValue(100);
    w.Command2_Click();
    // Pressed while track 1 plays, so the player sends a play command for track 2 and not a seek.
    w.PictureButton3_Click();
    EXPECT_EQ(p.audio().commandLog.last(), "play cd from 2");
    const auto out = p.render(cd::kCdRate / 2);
    EXPECT_NEAR(test::toneOf(out, cd::kCdRate / 4, cd::kCdRate / 2), cd::ToneDisc::toneFrequency(2), 5);
    w.Timer1_Timer();
    // The last digit of the seconds is left open, so any time under ten seconds passes.
    EXPECT_TRUE(w.LCD1.rowText(1).startsWith("02] 00:0")) << qPrintable(w.LCD1.rowText(1));
}

// A disc image whose data file is a named pipe opens no disc, and nothing waits on the pipe: the player
// loads at once and says there is no CD.
TEST(CdPlayerImage, AnImageWhoseDataIsANamedPipeOpensNothingAndDoesNotWait) {
    ovalis::testing::TempDir dir;
    const QString cue = QString::fromStdString(test::writeCdImage(dir.path("").string(), "piped", {150}));
    // The data file is replaced by a pipe of the same name, so the sheet still points at it. A
    // plain open of a pipe for reading blocks until something opens it for writing, which is the
    // wait this test looks for.
    std::filesystem::remove(dir.path("piped.bin"));
    test::FifoGuard pipe(dir.path("piped.bin").string());
    ASSERT_TRUE(pipe.made());
    CdPlayer p(QStringList{}, true);
    frmcd& w = p.reloadWithImage(cue);
    EXPECT_EQ(w.currentDrive, cue);
    w.Command1_Click();
    EXPECT_EQ(p.line(1), "Please insert a CD");
    EXPECT_FALSE(pipe.readerWaited()) << "the CD player waited on the named pipe";
}

// A disc image on a disk whose reads hang, or on a share that answers no look-up either (a server that
// died): the player opens and its display ticks at once, with no disc to show, and the disc's tracks show
// once the disk answers.
TEST(CdPlayerImage, OnADiskThatHangsThePlayerAnswersAtOnceAndTheDiscShowsOnceTheDiskAnswers) {
    for (const bool lookups : {false, true}) {
        SCOPED_TRACE(lookups ? "look-ups hang" : "reads hang");
        ovalis::testing::HangingMount disk(0); // not even the sheet can be read
        if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
        // Written to the directory behind the mount, which answers normally, while the player is
        // given the path through the mount, which hangs.
        test::writeCdImage(disk.source("").string(), "hang", {150, 150});
        const QString cue = QString::fromStdString(disk.path("hang.cue").string());
        CdPlayer p(QStringList{}, true);
        setAnswerPatience(kAnswerPatience);
        if (lookups) disk.freezeLookups();
        // Where the player waits for the disk, it waits this long and fails, rather than for good.
        disk.releaseAfter(std::chrono::seconds(5));

        // How long each held the window's thread: a hung call would hold it for as long as the disk hangs.
        qint64 longest = 0;
        // Pending events are run inside the measured time, so work that a handler leaves for the
        // event loop counts as well.
        const auto timed = [&](const char* what, const std::function<void()>& run) {
            QElapsedTimer clock;
            clock.start();
            run();
            QApplication::processEvents();
            const qint64 ms = clock.elapsed();
            std::printf("%-24s %4lld ms\n", what, static_cast<long long>(ms));
            longest = std::max(longest, ms);
            EXPECT_LT(ms, 1000) << what;
        };
        frmcd* w = nullptr;
        timed("opening the player", [&] { w = &p.reloadWithImage(cue); });
        for (int tick = 0; tick < 3; ++tick)
            timed("a tick of its timer", [&] { w->Timer1_Timer(); });
        timed("the previous track", [&] { w->Command1_Click(); });
        std::printf("the window's thread was held at most %lld ms\n", static_cast<long long>(longest));
        EXPECT_EQ(w->currentDrive, cue);
        EXPECT_EQ(p.send("status cd media present"), "false");

        disk.release();
        // The timer is ticked at every attempt, because the display changes only when the player
        // polls.
        EXPECT_TRUE(ovalis::testing::eventually([&] {
            w->Timer1_Timer();
            return p.line(1).startsWith("01] 00:00");
        })) << qPrintable(p.line(1));
        EXPECT_EQ(p.send("status cd number of tracks"), "2");
    }
}

// Eject while the drive is busy with a read that hangs (an image whose data stopped answering mid-play):
// the eject returns at once and says so; the tray's call waits for the drive, not the window.
TEST(CdPlayerImage, EjectWhileAReadHangsOnTheDiscReturnsAtOnce) {
    // CD audio takes 176400 bytes a second, so 262144 bytes last just under 1.5. Rendering one
    // second therefore plays normally while the reading ahead of it meets the part that hangs.
    ovalis::testing::HangingMount disk(256 * 1024); // the sheet and the first 1.5 s of audio answer
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    test::writeCdImage(disk.source("").string(), "hang", {150, 150});
    const QString cue = QString::fromStdString(disk.path("hang.cue").string());
    CdPlayer p(QStringList{}, true);
    frmcd& w = p.reloadWithImage(cue);
    // The table of contents is read in the background, so playing has to wait until the disc is
    // reported present.
    ASSERT_TRUE(ovalis::testing::eventually([&] { return p.send("status cd media present") == "true"; }));
    w.Command2_Click();
    ASSERT_EQ(p.send("status cd mode"), "playing");
    // The read-ahead runs into the part of the disc that hangs.
    p.render(cd::kCdRate);
    disk.releaseAfter(std::chrono::seconds(5));

    QElapsedTimer clock;
    clock.start();
    w.Command6_Click();
    const qint64 ms = clock.elapsed();
    std::printf("eject with a read hung    %4lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(p.line(1), "CD Ejected");
    // The mode is already "open" although the hung read has not come back, so the state does not
    // wait for the drive.
    EXPECT_EQ(p.send("status cd mode"), "open");
}

} // namespace
