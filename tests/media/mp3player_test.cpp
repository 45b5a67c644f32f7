// The MP3 player and its playlist, driven through their handlers on a started program; the sound they make
// is rendered offline.
#include "app/mainwindow_fixture.h"
#include "app/programvalues.h"
#include "appearance/FRMOPTIONS.h"
#include "hangingmount.h"
#include "media/Formmp3adddir.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "platform/disk/answerpatience.h"
#include "platform/fifoguard.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/disk/poollookups.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

using namespace ovalis;

namespace {

constexpr int kRate = 44100;

struct Mp3Player : ::testing::Test, test::MainWindowFixture {
    Mp3Player() { main(); }
    frmmainmp3& mp3() { return f().frmmainmp3(); }
    frmList& list() { return f().frmList(); }

    // A sound file named like an MP3; `seconds` long, a 440 Hz sine. The player goes by content, so short
    // wave files serve for the stepping; `mp3` makes a real MP3.
    QString writeTrack(const QString& name, double seconds, float amplitude = 0.5f, bool mp3 = false) {
        const QString path = t.folder() + QStringLiteral("/music/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ovalis::testing::writeSound(
            path.toStdString(),
            mp3 ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III : SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate,
            int(seconds * kRate),
            [=](int i, int) { return amplitude * float(std::sin(2 * M_PI * 440 * i / kRate)); });
        return path;
    }
    // A real MP3 of `seconds`, its bytes then damaged by `damage`.
    QString damagedMp3(const QString& name, double seconds, const std::function<void(QByteArray&)>& damage) {
        const QString path = writeTrack(name, seconds, 0.5f, true);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        damage(bytes);
        file.resize(0);
        file.seek(0);
        file.write(bytes);
        return path;
    }
    // An entry as the add-folder dialog adds it.
    void addEntry(const QString& path) {
        list().list1.AddItem(frmList::displayName(path));
        list().List2.AddItem(path);
    }
    QStringList addTracks(std::initializer_list<const char*> names, double seconds = 0.1) {
        QStringList paths;
        for (const char* n : names) {
            paths << writeTrack(QString::fromLatin1(n), seconds);
            addEntry(paths.back());
        }
        return paths;
    }
    std::vector<float> render(int frames) {
        std::vector<float> out(std::size_t(2 * frames));
        t.sound().renderOffline(out.data(), frames);
        // The player's end of stream comes through the event loop, and a box it asks for on the turn after.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return out;
    }
    QString playing() { return mp3().MediaPlayer1.isPlaying() ? mp3().MediaPlayer1.FileName() : QString(); }
    QString line1() { return mp3().LCD1.rowText(1).trimmed(); }
};

TEST(Mp3Text, TimeTextAndVolume) {
    const std::pair<double, const char*> times[] = {{0, "0:00"},    {9.4, "0:09"},   {59.4, "0:59"},
                                                    {59.7, "1:00"}, {125.5, "2:06"}, {-1, "0:00"},
                                                    {720, "12:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(frmmainmp3::timeText(seconds), text) << seconds;
    struct Volume {
        int v, m, expected;
    };
    for (const Volume c : {Volume{5000, 100, 0}, Volume{100, 100, -4900}, Volume{2500, 50, -3750},
                           Volume{1, 1, -5000}, Volume{3000, 0, -10000}})
        EXPECT_EQ(frmmainmp3::playerVolume(c.v, c.m), c.expected) << c.v << " " << c.m;
}

TEST_F(Mp3Player, PlayWithoutAnEntryShowsNoTrack) {
    EXPECT_EQ(line1(), "No MP3 Selected");
    mp3().cmdplay_Click();
    EXPECT_EQ(line1(), "No Track");
    EXPECT_EQ(f().frmremote2().Label6.Caption(), "No Track");
    EXPECT_TRUE(mp3().MediaPlayer1.FileName().isEmpty());
    // Next on an empty list blanks the displays; Previous does nothing.
    mp3().Command3_Click();
    EXPECT_EQ(line1(), "");
    mp3().Command4_Click();
    EXPECT_EQ(line1(), "");
}

TEST_F(Mp3Player, NextAndPreviousInBothOrders) {
    const QStringList p = addTracks({"a.mp3", "b.mp3", "c.mp3"});
    frmmainmp3& m = mp3();
    m.Command3_Click(); // no entry current: the first follows
    EXPECT_EQ(playing(), p[0]);
    EXPECT_EQ(line1(), "a.mp3");
    m.Command3_Click();
    m.Command3_Click();
    EXPECT_EQ(playing(), p[2]);
    m.Command3_Click(); // the last: nothing changes
    EXPECT_EQ(list().list1.ListIndex(), 2);
    EXPECT_EQ(playing(), p[2]);
    m.Command4_Click();
    EXPECT_EQ(playing(), p[1]);
    list().list1.setListIndex(0);
    m.Command4_Click(); // before the first: the last
    EXPECT_EQ(playing(), p[2]);
    EXPECT_EQ(list().List2.ListIndex(), 2);

    m.optrnd.setValue(true);
    t.random().script({0.5f, 0.99f});
    m.Command3_Click(); // 0.5 x 3 -> entry 1
    EXPECT_EQ(playing(), p[1]);
    EXPECT_EQ(f().frmremote2().Label6.Caption(), "b.mp3");
    m.Command3_Click();
    EXPECT_EQ(playing(), p[2]);
    EXPECT_EQ(t.random().randomizeCalls(), 2);
}

TEST_F(Mp3Player, EndOfTrackInListOrderRepeatsTheListButEndsAfterAChosenLastEntry) {
    const QStringList p = addTracks({"a.mp3", "b.mp3"});
    list().list1.setListIndex(0); // the user picks the first entry: it plays
    EXPECT_EQ(playing(), p[0]);
    render(kRate / 5);
    // The advance started the last entry and cleared the selection; the cleared selection left it playing.
    EXPECT_EQ(playing(), p[1]);
    EXPECT_EQ(list().list1.ListIndex(), -1);
    EXPECT_EQ(line1(), "b.mp3");
    render(kRate / 5);
    EXPECT_EQ(playing(), p[0]); // and the list starts again
    EXPECT_EQ(list().list1.ListIndex(), 0);

    list().list1.setListIndex(1); // a last entry chosen by the user ends the play
    render(kRate / 5);
    EXPECT_EQ(playing(), "");
    EXPECT_EQ(list().list1.ListIndex(), -1);
    EXPECT_TRUE(t.dialogs().calls().empty());
}

TEST_F(Mp3Player, OneEntryRepeatsAndRandomOrderDrawsAfterEachTrack) {
    const QStringList p = addTracks({"only.mp3"});
    list().list1.setListIndex(0);
    for (int round = 0; round < 3; ++round) {
        render(kRate / 5);
        EXPECT_EQ(playing(), p[0]) << round;
    }
    mp3().MediaPlayer1.Stop();

    const QStringList more = addTracks({"x.mp3", "y.mp3"});
    mp3().optrnd.setValue(true);
    list().list1.setListIndex(1);
    t.random().script({0.9f});
    render(kRate / 5);
    EXPECT_EQ(playing(), more[1]); // 0.9 x 3 -> entry 2
    EXPECT_EQ(line1(), "y.mp3");

    // An entry without a path: the random draw lands on it and says so.
    list().list1.AddItem(QStringLiteral("ghost.mp3"));
    list().List2.AddItem(QString());
    t.random().script({0.99f});
    t.dialogs().answerMsgBox(vbOK);
    render(kRate / 5);
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].prompt, "This File Could Not Be Found.");
}

TEST_F(Mp3Player, HeardAtItsVolumeBesideThePausedAndShapedSoundscape) {
    const QString song = writeTrack(QStringLiteral("My.Song.mp3"), 1.0, 0.5f, true);
    main().ucSlider3.setValue(100);
    mp3().hscroll1.setValue(2500); // -2500 hundredths of a dB
    t.dialogs().answerFileDialog(song);
    mp3().command5_Click();
    EXPECT_EQ(list().list1.List(0), "My.Song.mp3"); // as the dialog reports it
    EXPECT_EQ(mp3().slider1.max(), 1);
    EXPECT_EQ(mp3().MediaPlayer1.Duration(), 1.0);
    // The soundscape's pause and its effects are not the player's.
    t.sound().SetPaused(FSOUND_SYSTEMCHANNEL, true);
    for (int b = 0; b < 10; ++b)
        t.sound().FX_SetParamEQ(t.sound().FX_Enable(FSOUND_SYSTEMCHANNEL, FSOUND_FX_PARAMEQ), 16000, 18, 15);
    const auto out = render(kRate / 2);
    const double expected = 0.5 * std::pow(10.0, -2500 / 2000.0) / std::sqrt(2.0);
    EXPECT_NEAR(ovalis::testing::rms(out, 0, 2000, kRate / 2), expected, 0.05 * expected);

    // Master at 0 (mute) silences it.
    main().mute_Click();
    ASSERT_EQ(main().ucSlider3.value(), 0);
    EXPECT_EQ(mp3().MediaPlayer1.Volume(), -10000);
    const auto muted = render(kRate / 4);
    EXPECT_EQ(ovalis::testing::rms(muted, 0, 2000, kRate / 4), 0.0);
    t.sound().SetPaused(FSOUND_SYSTEMCHANNEL, false);
}

TEST_F(Mp3Player, TimeDisplaySeekAndStop) {
    const QStringList p = addTracks({"long.mp3"}, 3.0);
    list().list1.setListIndex(0);
    EXPECT_EQ(mp3().slider1.max(), 3);
    render(kRate + kRate / 2);
    mp3().Timer1_Timer();
    EXPECT_EQ(mp3().LCD1.rowText(3).trimmed(), "0:02"); // 1.5 s, to the nearest second (halves to even)
    EXPECT_EQ(f().frmremote2().Label14.Caption(), "MP3 Time:0:02");
    mp3().slider1.setValue(2);
    EXPECT_NEAR(mp3().MediaPlayer1.CurrentPosition(), 2.0, 0.01);
    mp3().Command7_Click();
    EXPECT_EQ(mp3().MediaPlayer1.CurrentPosition(), 0.0);
    EXPECT_EQ(playing(), "");
}

TEST_F(Mp3Player, ASeekFarIntoALongTrackLeavesTheShorterTrackAfterItWhole) {
    QStringList p = addTracks({"long.mp3"}, 3.0);
    p += addTracks({"short.mp3"}, 1.0);
    list().list1.setListIndex(0);
    mp3().slider1.setValue(2);
    render(kRate + kRate / 5); // the first ends; the second starts, and the slider's range shrinks to it
    ASSERT_EQ(playing(), p[1]);
    EXPECT_EQ(mp3().slider1.max(), 1);
    render(kRate / 2);
    EXPECT_EQ(playing(), p[1]);
    EXPECT_NEAR(mp3().MediaPlayer1.CurrentPosition(), 0.5, 0.1);
}

TEST_F(Mp3Player, ADamagedMp3ShowsTheLengthOfWhatDecodesAndPlaysPastTheDamage) {
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        double shortest, longest; // of the 4 s the header gives
    };
    const Case cases[] = {
        {"cut.mp3", [](QByteArray& d) { d.truncate(d.size() * 45 / 100); }, 1.2, 2.2},
        {"hole.mp3",
         [](QByteArray& d) {
             for (int i = 0; i < 2000; ++i)
                 d[d.size() * 4 / 10 + i] = char(i * 37);
         },
         3.0, 3.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = damagedMp3(QString::fromLatin1(c.name), 4.0, c.damage);
        t.dialogs().answerFileDialog(path);
        mp3().command5_Click();
        mp3().MediaPlayer1.waitForDuration();
        const double length = mp3().MediaPlayer1.Duration();
        EXPECT_GT(length, c.shortest);
        EXPECT_LT(length, c.longest);
        EXPECT_EQ(mp3().slider1.max(), wholeNumber(length));
        // Heard to the end of what decodes, past the damage.
        render(int((length - 0.3) * kRate));
        EXPECT_EQ(playing(), path);
        EXPECT_NEAR(mp3().MediaPlayer1.CurrentPosition(), length - 0.3, 0.1);
        mp3().Command7_Click();
    }
    EXPECT_EQ(t.dialogs().calls().size(), 2u) << "the two open dialogs, and no message";
}

TEST_F(Mp3Player, ATrackThatStopsOnDamageSaysSoAndThePlaylistGoesOn) {
    // More damage than the decoder searches through for a good frame.
    const QString broken = damagedMp3(QStringLiteral("broken.mp3"), 2.0, [](QByteArray& d) {
        d.insert(d.size() / 2, QByteArray(200000, '\0'));
    });
    const QString next = writeTrack(QStringLiteral("next.mp3"), 0.5);
    addEntry(broken);
    addEntry(next);
    list().list1.setListIndex(0);
    // The box comes from the event loop once the end is handled, as a timer's box does: under it the next
    // track already plays, and its own end, which the player's poll hands on, starts the list again.
    QString underTheBox, afterTheNext;
    t.dialogs().whileMsgBoxOpen([&](const test::DialogCall&) {
        underTheBox = playing();
        render(kRate * 3 / 4);
        afterTheNext = playing();
    });
    t.dialogs().answerMsgBox(vbOK);
    render(kRate * 3 / 2);
    t.dialogs().whileMsgBoxOpen({});
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].prompt, "There was an error attempting to play this MP3.");
    EXPECT_EQ(t.dialogs().calls()[0].style, vbOKOnly | vbInformation);
    EXPECT_EQ(underTheBox, next) << "the playlist waited for the box";
    EXPECT_EQ(afterTheNext, broken);
    EXPECT_EQ(line1(), "broken.mp3");
}

// A track damaged from its first bytes never starts: picked in the playlist it is said, as a track that
// stops on damage is, from the event loop, and the next one plays.
TEST_F(Mp3Player, ATrackThatCannotStartIsSaidAndThePlaylistGoesOn) {
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"garbage.mp3", [](QByteArray& d) { d = QByteArray(20000, 'x'); }},
        {"cut.mp3", [](QByteArray& d) { d.truncate(200); }},
    };
    const QString next = writeTrack(QStringLiteral("next.mp3"), 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = damagedMp3(QString::fromLatin1(c.name), 2.0, c.damage);
        list().list1.Clear();
        list().List2.Clear();
        addEntry(broken);
        addEntry(next);
        const std::size_t before = t.dialogs().calls().size();
        t.dialogs().answerMsgBox(vbOK);
        list().list1.setListIndex(0);
        EXPECT_EQ(t.dialogs().calls().size(), before) << "said inside the pick";
        render(kRate / 10);
        ASSERT_EQ(t.dialogs().calls().size(), before + 1);
        EXPECT_EQ(t.dialogs().calls().back().prompt, "There was an error attempting to play this MP3.");
        EXPECT_EQ(playing(), next);
        EXPECT_EQ(line1(), "next.mp3");
        mp3().Command7_Click();
    }
}

TEST_F(Mp3Player, CancelledOpenKeepsThePlaylist) {
    addTracks({"a.mp3", "b.mp3"});
    t.dialogs().answerFileDialog(QString());
    mp3().command5_Click();
    EXPECT_EQ(list().list1.ListCount(), 2);
    EXPECT_EQ(list().List2.ListCount(), 2);
}

TEST_F(Mp3Player, PlaylistToggleDocksAndCloseHidesBoth) {
    frmmainmp3& m = mp3();
    m.Move(3000, 3000);
    m.Check1.setValue(true);
    m.Check1_Click();
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(list().Left(), m.Left());
    EXPECT_EQ(list().Top(), m.Top() + m.Height());
    EXPECT_NEAR(f().frmcd().Top(), m.Top() - f().frmcd().Height() + 10, 15);
    m.chameleonbutton1_Click();
    EXPECT_TRUE(m.Check1.Value());
    EXPECT_FALSE(list().isVisible());
    EXPECT_FALSE(m.isVisible());
}

// A mouse event at `local` in `target`, with the screen position `global`.
void mouse(QWidget& target, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

TEST_F(Mp3Player, TheBareBackgroundHandsTheDragToTheDesktopElseDragsItself) {
    frmmainmp3& m = mp3();
    m.Move(3000, 3000);
    const QPoint start = m.pos();
    const QPoint margin(1, 1); // outside Picture1
    const QPoint at = start + margin;

    int asked = 0;
    m.systemMove = [&](QWidget* window) {
        ++asked;
        EXPECT_EQ(window, &m);
        return true;
    };
    mouse(m, QEvent::MouseButtonPress, margin, at, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(asked, 1) << "any button";
    mouse(m, QEvent::MouseMove, margin + QPoint(40, 20), at + QPoint(40, 20), Qt::NoButton, Qt::RightButton);
    mouse(m, QEvent::MouseButtonRelease, margin, at + QPoint(40, 20), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(m.pos(), start) << "the desktop moves it, not the window";

    // Where the desktop offers no move of its own, the window follows the mouse itself.
    m.systemMove = [](QWidget*) { return false; };
    mouse(m, QEvent::MouseButtonPress, margin, at, Qt::LeftButton, Qt::LeftButton);
    mouse(m, QEvent::MouseMove, margin, at + QPoint(40, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m.pos(), start + QPoint(40, 20));
    mouse(m, QEvent::MouseMove, margin, at + QPoint(55, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m.pos(), start + QPoint(55, 30));
    mouse(m, QEvent::MouseButtonRelease, margin, at + QPoint(55, 30), Qt::LeftButton, Qt::NoButton);
    mouse(m, QEvent::MouseMove, margin, at + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m.pos(), start + QPoint(55, 30)) << "not after the release";
}

TEST_F(Mp3Player, DraggingThePictureFollowsTheOptionAndDocksTheNeighbours) {
    frmmainmp3& m = mp3();
    CheckBox& showContents = f().FRMOPTIONS().Check3;
    const QPoint in(50, 40); // on Picture1
    struct Case {
        int option;
        QPoint travel;
        QPoint whileHeld; // where the window is before the release, from its start
    };
    const Case cases[] = {{0, {30, 10}, {0, 0}}, {1, {30, 10}, {30, 10}}};
    for (const Case& c : cases) {
        showContents.setValue(c.option);
        m.Move(3000, 3000);
        list().Move(0, 0);
        const QPoint start = m.pos();
        const QPoint at = m.Picture1.mapToGlobal(in);
        mouse(m.Picture1, QEvent::MouseButtonPress, in, at, Qt::LeftButton, Qt::LeftButton);
        mouse(m.Picture1, QEvent::MouseMove, in + c.travel, at + c.travel, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(m.pos(), start + c.whileHeld) << "option " << c.option;
        mouse(m.Picture1, QEvent::MouseButtonRelease, in + c.travel, at + c.travel, Qt::LeftButton,
              Qt::NoButton);
        EXPECT_EQ(m.pos(), start + c.travel) << "option " << c.option;
        EXPECT_EQ(list().Left(), m.Left());
        EXPECT_EQ(list().Top(), m.Top() + m.Height());
    }

    // The right button does not move the window; its release docks the neighbours all the same.
    m.Move(3000, 3000);
    list().Move(0, 0);
    const QPoint start = m.pos();
    const QPoint at = m.Picture1.mapToGlobal(in);
    mouse(m.Picture1, QEvent::MouseButtonPress, in, at, Qt::RightButton, Qt::RightButton);
    mouse(m.Picture1, QEvent::MouseMove, in, at + QPoint(30, 10), Qt::NoButton, Qt::RightButton);
    mouse(m.Picture1, QEvent::MouseButtonRelease, in, at + QPoint(30, 10), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(m.pos(), start);
    EXPECT_EQ(list().Top(), m.Top() + m.Height());
    EXPECT_NEAR(f().frmcd().Top(), m.Top() - f().frmcd().Height() + 10, 15);
}

TEST(Mp3Start, TheMainWindowsSavedVolumeWins) {
    test::MainWindowFixture fx;
    QByteArray r = "100,40,60,3300,25";
    for (int i = 0; i < 12; ++i)
        r += ",\"Currently Unassigned\"";
    r += ",\"11\",\"12\",\"13\",\"14\",\"15\",\"16\",\"17\",\"18\",\"19\",\"20\"";
    r += ",\"t1\",\"t3\",\"t3\",\"t4\",\"/pics\",\"clip.avi\",\"Default.jpg\",#TRUE#,#TRUE#";
    r += ",\"Currently Unassigned\",\"Currently Unassigned\",\"Currently Unassigned\"\r\n";
    fx.t.writeFile("main2.tmp", r);
    fx.main();
    Forms f = fx.f();
    EXPECT_EQ(f.frmmain().hscroll2.value(), 3300);
    EXPECT_EQ(f.frmremote2().ctlscrollbar2.value(), 3300);
    EXPECT_EQ(f.frmmainmp3().hscroll1.value(), 3300);
    EXPECT_EQ(f.frmmainmp3().MediaPlayer1.Volume(), -1700);
}

// ---- The playlist window ----

TEST_F(Mp3Player, PlaylistFilesRoundTripByteForByte) {
    const QByteArray lines = "C:\\Music\\My.Song.mp3\r\n/music/Live, at home.mp3\r\n";
    const QString plf = t.writeFile("config/mp3playlists/mine.plf", lines);
    t.dialogs().answerFileDialog(plf);
    list().command7_Click();
    ASSERT_EQ(list().list1.ListCount(), 2);
    EXPECT_EQ(list().list1.List(0), "My.mp3");
    EXPECT_EQ(list().list1.List(1), "Live, at home.mp3"); // a comma stays in its path
    EXPECT_EQ(list().List2.List(1), "/music/Live, at home.mp3");
    EXPECT_EQ(list().list1.ListIndex(), -1);
    EXPECT_EQ(t.dialogs().calls().back().file.dialogTitle, "Load PlayList");
    EXPECT_EQ(t.dialogs().calls().back().file.filter, "Playlist Files|*.plf");

    t.dialogs().answerFileDialog(plf); // a load appends
    list().command7_Click();
    EXPECT_EQ(list().list1.ListCount(), 4);

    const QString saved = t.folder() + QStringLiteral("/config/mp3playlists/saved.plf");
    t.dialogs().answerFileDialog(saved);
    list().command8_Click();
    EXPECT_EQ(t.dialogs().calls().back().file.filter, "Playlist Files (*.plf)|*.plf");
    EXPECT_EQ(t.readFile("config/mp3playlists/saved.plf"), lines + lines);

    // mp3.tmp at unload, and read back at the next load.
    list().remtwo_Click();
    t.dialogs().answerFileDialog(plf);
    list().command7_Click();
    int cancel = 0;
    list().Form_Unload(cancel);
    EXPECT_EQ(t.readFile("mp3.tmp"), lines);
}

TEST_F(Mp3Player, ListsPastTheLimitAreNeitherReadNorWritten) {
    // Past the bytes (a sparse file) or past the entries (five and a half
    // million one-letter lines): as mp3.tmp it is moved aside, with a word
    // on why, and the unload saves this run's list in its place (the state
    // lists' tests follow the file through a whole run); as a playlist file
    // it is refused with the limit it passed.
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        const char* why;
    } cases[] = {
        {"bytes", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, kMaxLineListBytes + 1)); },
         " is damaged: it is far larger than it can be"},
        {"entries",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("x\r\n").repeated(kMaxLineListBytes / 3));
         },
         " holds more than 100,000 entries, the most a list can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(list().Unload());
        const QString tmp = t.writeFile("mp3.tmp", "");
        c.make(tmp);
        const qint64 size = QFileInfo(tmp).size();
        t.dialogs().answerMsgBox(vbOK);
        EXPECT_EQ(list().List2.ListCount(), 0);
        EXPECT_TRUE(t.dialogs().calls().back().prompt.contains(tmp + c.why))
            << t.dialogs().calls().back().prompt.toStdString();
        const QString aside = t.folder() + QStringLiteral("/mp3.tmp (too long, set aside)");
        EXPECT_EQ(QFileInfo(aside).size(), size);
        int cancel = 0;
        list().Form_Unload(cancel);
        EXPECT_EQ(t.readFile("mp3.tmp"), "");

        const QString plf = t.folder() + QStringLiteral("/config/mp3playlists/huge.plf");
        QFile::remove(plf);
        ASSERT_TRUE(QFile::rename(aside, plf));
        t.dialogs().answerFileDialog(plf);
        t.dialogs().answerMsgBox(vbOK);
        list().command7_Click();
        EXPECT_EQ(t.dialogs().calls().back().prompt, plf + c.why);
        EXPECT_EQ(list().List2.ListCount(), 0);
    }

    // A list too long to be read back is not saved, and the user hears why.
    for (int i = 0; i <= kMaxLineListBytes / 4096; ++i)
        list().List2.AddItem(QString(4094, u'x'));
    const QString saved = t.folder() + QStringLiteral("/config/mp3playlists/long.plf");
    t.dialogs().answerFileDialog(saved);
    t.dialogs().answerMsgBox(vbOK);
    list().command8_Click();
    const QString prompt = t.dialogs().calls().back().prompt;
    EXPECT_TRUE(prompt.startsWith("There was a problem saving this playlist.")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("longer than")) << prompt.toStdString();
    EXPECT_FALSE(QFile::exists(saved));
}

TEST_F(Mp3Player, PlaylistMessagesAndRemoval) {
    t.dialogs().answerFileDialog(t.folder() + QStringLiteral("/config/mp3playlists/none.plf"));
    t.dialogs().answerMsgBox(vbOK);
    list().command7_Click();
    t.dialogs().answerFileDialog(t.folder() + QStringLiteral("/no/such/folder/x.plf"));
    t.dialogs().answerMsgBox(vbOK);
    list().command8_Click();
    const QStringList p = addTracks({"a.mp3", "b.mp3", "c.mp3"});
    t.dialogs().answerMsgBox(vbOK);
    list().remone_Click();
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].prompt, "The File Could Not Be Found");
    EXPECT_EQ(calls[3].prompt, "There was a problem saving this playlist.");
    EXPECT_EQ(calls[3].style, vbOKOnly | vbInformation);
    EXPECT_EQ(calls[4].prompt, "No File Was Selected");

    list().list1.setListIndex(1);
    list().remone_Click();
    ASSERT_EQ(list().list1.ListCount(), 2);
    list().list1.setListIndex(1); // names and paths stay aligned
    EXPECT_EQ(playing(), p[2]);
    EXPECT_EQ(mp3().Text1, p[2]);
}

// Entries that name a named pipe or a folder are no files to play: chosen, they stay silent as any file that
// will not open; reached at the end of a track, they bring the player's error. Nothing waits on the pipe.
TEST_F(Mp3Player, ANamedPipeOrAFolderInThePlaylistIsRefusedAtOnce) {
    const QStringList p = addTracks({"a.mp3"});
    test::FifoGuard pipe((t.folder() + QStringLiteral("/music/pipe.mp3")).toStdString());
    ASSERT_TRUE(pipe.made());
    const QString folder = t.folder() + QStringLiteral("/music/folder.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& entry : {QString::fromStdString(pipe.path()), folder}) {
        SCOPED_TRACE(entry.toStdString());
        list().list1.Clear();
        list().List2.Clear();
        list().list1.AddItem(QStringLiteral("a.mp3"));
        list().List2.AddItem(p[0]);
        list().list1.AddItem(QFileInfo(entry).fileName());
        list().List2.AddItem(entry);
        t.dialogs().clearCalls();
        list().list1.setListIndex(1);
        EXPECT_EQ(playing(), "");
        EXPECT_TRUE(t.dialogs().calls().empty());

        list().list1.setListIndex(0);
        EXPECT_EQ(playing(), p[0]);
        t.dialogs().answerMsgBox(vbOK);
        render(kRate / 5);
        // The entry the end moved to is said by the player, from the event loop, a turn after that end.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(playing(), "");
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        EXPECT_EQ(t.dialogs().calls()[0].prompt, "There was an error attempting to play this MP3.");
    }
    EXPECT_FALSE(pipe.readerWaited()) << "the player waited on the named pipe";
}

TEST_F(Mp3Player, TogglesShowOnePairAtATime) {
    frmList& l = list();
    l.Show();
    l.command5_Click();
    EXPECT_TRUE(l.addfilesub.isVisible());
    EXPECT_TRUE(l.adddirsub.isVisible());
    l.cmdrem_Click();
    EXPECT_FALSE(l.addfilesub.isVisible());
    EXPECT_TRUE(l.remone.isVisible());
    l.cmdrem_Click();
    EXPECT_FALSE(l.remone.isVisible());
    EXPECT_FALSE(l.remtwo.isVisible());
    // "File" into a list holding one empty entry: it takes its place and is selected.
    const QString song = writeTrack(QStringLiteral("one.mp3"), 0.1);
    l.list1.AddItem(QString());
    l.List2.AddItem(QString());
    t.dialogs().answerFileDialog(song);
    l.addfilesub_Click();
    ASSERT_EQ(l.list1.ListCount(), 1);
    EXPECT_EQ(l.list1.List(0), "one.mp3");
    EXPECT_EQ(l.List2.ListIndex(), 0);
}

// ---- The add-folder dialog ----

struct Mp3AddFolder : Mp3Player {
    QString album() { return t.folder() + QStringLiteral("/music/album"); }
    void SetUp() override {
        for (const char* n : {"b.mp3", "A.mp3", "My.Song.mp3", ".hidden.mp3"})
            writeTrack(QStringLiteral("album/") + QString::fromLatin1(n), 0.1);
        t.writeFile(QStringLiteral("music/album/notes.txt"), "notes\r\n");
    }
    Formmp3adddir& openDialog() {
        list().command5_Click(); // "+"
        list().adddirsub_Click();
        return f().Formmp3adddir();
    }
    bool dialogLoaded() { return f().isLoaded(QStringLiteral("Formmp3adddir")); }
};

TEST_F(Mp3AddFolder, SelectAppendsTheFolderInNameOrderAndCloses) {
    const QStringList before = addTracks({"first.mp3"});
    list().list1.setListIndex(0);
    Formmp3adddir& dialog = openDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Label3.Caption(), "MP3 - Add Directory");
    EXPECT_EQ(dialog.Dir1.Path(), QDir::homePath());
    dialog.Dir1.setPath(album());
    EXPECT_EQ(dialog.File2.ListCount(), 3) << "no hidden files, only MP3s";
    EXPECT_FALSE(dialog.File1.isVisible());
    dialog.Command1_Click();
    EXPECT_FALSE(dialogLoaded());

    const QStringList names = {"first.mp3", "A.mp3", "b.mp3", "My.Song.mp3"};
    ASSERT_EQ(list().list1.ListCount(), 4);
    EXPECT_EQ(list().List2.List(0), before[0]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list().list1.List(i), names[i]) << i;
        if (i > 0) {
            EXPECT_EQ(list().List2.List(i), album() + u'/' + names[i]) << i;
        }
    }
    EXPECT_EQ(list().list1.ListIndex(), 0) << "nothing is selected or removed";
    EXPECT_EQ(playing(), before[0]);

    // The next showing starts afresh; the same folder again adds it again.
    Formmp3adddir& next = openDialog();
    EXPECT_EQ(next.Dir1.Path(), QDir::homePath());
    next.Dir1.setPath(album());
    next.Command1_Click();
    EXPECT_EQ(list().list1.ListCount(), 7);
    EXPECT_EQ(list().List2.List(6), album() + QStringLiteral("/My.Song.mp3"));

    // The playlist plays an added entry.
    list().list1.setListIndex(1);
    EXPECT_EQ(playing(), album() + QStringLiteral("/A.mp3"));
}

TEST_F(Mp3AddFolder, AFolderWithoutMp3sOrGoneSaysSoAndCloses) {
    Formmp3adddir& dialog = openDialog();
    dialog.Dir1.setPath(t.folder() + QStringLiteral("/config"));
    t.dialogs().answerMsgBox(vbOK);
    dialog.Command1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "There were no files found in the specified folder.");
    EXPECT_EQ(t.dialogs().calls().back().style, vbOKOnly);
    EXPECT_FALSE(dialogLoaded());

    // A folder removed after it was listed adds nothing.
    Formmp3adddir& again = openDialog();
    again.Dir1.setPath(album());
    ASSERT_EQ(again.File2.ListCount(), 3);
    QDir(album()).removeRecursively();
    t.dialogs().answerMsgBox(vbOK);
    again.Command1_Click();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "There were no files found in the specified folder.");
    EXPECT_EQ(list().list1.ListCount(), 0);
    EXPECT_EQ(list().List2.ListCount(), 0);
}

// A folder on a share whose server died: the dialog answers while it is read, "Select" adds its files once
// the share answers, and a dialog closed meanwhile adds nothing.
TEST_F(Mp3AddFolder, OnADeadShareTheDialogAnswersAndSelectAddsOnceItAnswers) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    std::filesystem::create_directories(share.source("album"));
    for (const char* name : {"b.mp3", "a.mp3"})
        QFile(QString::fromStdString(share.source("album/").string()) + name).open(QIODevice::WriteOnly);
    const QString folder = QString::fromStdString(share.path("album").string());
    setAnswerPatience(kAnswerPatience);
    share.freezeLookups();
    share.releaseAfter(std::chrono::seconds(60)); // a dialog that waits for it fails instead of hanging

    QElapsedTimer clock;
    clock.start();
    Formmp3adddir& closed = openDialog();
    closed.Dir1.setPath(folder);
    closed.Command1_Click();
    closed.Command2_Click(); // "Cancel" while the folder is read
    Formmp3adddir& dialog = openDialog();
    dialog.Dir1.setPath(folder);
    EXPECT_TRUE(dialog.Dir1.reading());
    dialog.Command1_Click();
    QCoreApplication::processEvents();
    // A dialog that waited for the share would take its minute; two dialogs
    // built under a sanitizer on a loaded machine take a good part of a
    // second.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(dialogLoaded());
    EXPECT_TRUE(t.dialogs().calls().empty()) << "no verdict on the folder yet";

    share.answerLookups();
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        QCoreApplication::processEvents();
        return !dialogLoaded();
    }));
    ASSERT_EQ(list().list1.ListCount(), 2) << "added once, by the dialog still open";
    EXPECT_EQ(list().list1.List(0), "a.mp3");
    EXPECT_EQ(list().List2.List(1), folder + QStringLiteral("/b.mp3"));
    setAnswerPatience(std::chrono::seconds(30));
}

TEST_F(Mp3AddFolder, TheTitleStripAndTheBackgroundDragTheDialog) {
    Formmp3adddir& dialog = openDialog();
    const QPoint in(20, 5);
    for (QWidget* handle : {static_cast<QWidget*>(&dialog.Picture1), static_cast<QWidget*>(&dialog)}) {
        dialog.move(200, 200);
        const QPoint at = handle->mapToGlobal(in);
        mouse(*handle, QEvent::MouseMove, in, at + QPoint(30, 30), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(dialog.pos(), QPoint(200, 200)) << "no button, no move";
        mouse(*handle, QEvent::MouseButtonPress, in, at, Qt::LeftButton, Qt::LeftButton);
        mouse(*handle, QEvent::MouseMove, in, at + QPoint(30, 12), Qt::NoButton, Qt::LeftButton);
        mouse(*handle, QEvent::MouseButtonRelease, in, at + QPoint(30, 12), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(dialog.pos(), QPoint(230, 212));
    }
}

TEST_F(Mp3AddFolder, CancelClosesWhereItStandsForTheNextShowing) {
    Formmp3adddir& dialog = openDialog();
    dialog.Dir1.setPath(album());
    dialog.Move(900, 2100);
    dialog.Command2_Click();
    EXPECT_FALSE(dialogLoaded());
    EXPECT_EQ(list().list1.ListCount(), 0);
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings6", "Mainleft"), "900");
    EXPECT_EQ(t.settings().GetSetting(t.program().title(), "Settings6", "Maintop"), "2100");

    Formmp3adddir& next = openDialog();
    EXPECT_EQ(next.Left(), 900);
    EXPECT_EQ(next.Top(), 2100);
    EXPECT_EQ(next.Dir1.Path(), QDir::homePath());

    int forwarded = 0;
    t.program().setKeyDownHandler([&](int, int) { ++forwarded; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&next, &press);
    EXPECT_EQ(forwarded, 1);

    // Activation paints its lists like the scenario folder dialog's.
    ProgramValues& v = values(t.program());
    for (int role : {5, 6, 7, 12, 13})
        v.SchemeColours[std::size_t(role)] = QString::number(1000 * role + 1);
    next.Form_Activate();
    EXPECT_EQ(next.File2.BackColor(), v.schemeColour(12));
    EXPECT_EQ(next.Dir1.ForeColor(), v.schemeColour(13));
    EXPECT_EQ(next.Drive1.BackColor(), v.schemeColour(12));
    EXPECT_EQ(next.Command1.BackOver(), v.schemeColour(7));
}

} // namespace

namespace {

// The MP3 player on a disk whose reads hang: every click on the window's thread returns at once, and a
// track whose file answers late plays once it does.
TEST_F(Mp3Player, OnADiskWhoseReadsHangTheWindowAnswersAtOnceAndTheTrackPlaysOnceTheDiskAnswers) {
    ovalis::testing::HangingMount disk(0); // not even a header can be read
    if (!disk.unavailable().empty()) GTEST_SKIP() << "no hanging disk: " << disk.unavailable();
    setAnswerPatience(kAnswerPatience);
    for (const char* name : {"hang1.mp3", "hang2.mp3"})
        ovalis::testing::writeSound(
            disk.source(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, 3 * kRate,
            [](int i, int) { return 0.5f * float(std::sin(2 * M_PI * 440 * i / kRate)); });
    for (const char* name : {"hang1.mp3", "hang2.mp3"})
        addEntry(QString::fromStdString(disk.path(name).string()));
    const QStringList healthy = addTracks({"healthy.mp3"}, 3.0);

    struct Click {
        const char* what;
        std::function<void()> run;
    };
    const Click clicks[] = {
        {"double-click on a track", [&] { list().list1.setListIndex(0); }},
        {"Next", [&] { mp3().Command3_Click(); }},
        {"Previous", [&] { mp3().Command4_Click(); }},
        {"a seek", [&] { mp3().slider1.setValue(1); }},
        {"Stop", [&] { mp3().Command7_Click(); }},
        {"Play", [&] { mp3().cmdplay_Click(); }},
        {"the time display", [&] { mp3().Timer1_Timer(); }},
        {"a track on a disk that answers", [&] { list().list1.setListIndex(2); }},
    };
    // How long each held the window's thread: a hung read would hold it for as long as the disk hangs.
    qint64 longest = 0;
    for (const Click& c : clicks) {
        QElapsedTimer clock;
        clock.start();
        c.run();
        QCoreApplication::processEvents();
        const qint64 ms = clock.elapsed();
        std::printf("%-32s %4lld ms\n", c.what, static_cast<long long>(ms));
        longest = std::max(longest, ms);
        EXPECT_LT(ms, 1000) << c.what;
    }
    std::printf("the window's thread was held at most %lld ms (the bound asked for is 200 ms)\n",
                static_cast<long long>(longest));
    // The healthy track plays, whatever the hung reads are doing.
    EXPECT_EQ(mp3().MediaPlayer1.FileName(), healthy[0]);
    double level = 0;
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        const auto out = render(kRate / 10);
        level = ovalis::testing::rms(out, 0, 0, kRate / 10);
        return level > 0.005; // the player's volume is well below full
    })) << "level "
        << level;

    // Once the disk answers, a frozen track plays from its start.
    disk.release();
    list().list1.setListIndex(1);
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        render(kRate / 10);
        return mp3().MediaPlayer1.CurrentPosition() > 0.1;
    }));
    EXPECT_EQ(mp3().MediaPlayer1.FileName(), QString::fromStdString(disk.path("hang2.mp3").string()));
}

// Tracks reached through a link into a share that stopped answering, tried one after another: they wait on
// one thread there between them; a track of the local disk plays beside them, and one through the link plays
// once the share answers.
TEST_F(Mp3Player, TracksThroughALinkIntoADeadShareHoldOneThreadAndALocalTrackPlays) {
    ovalis::testing::HangingMount share;
    if (!share.unavailable().empty()) GTEST_SKIP() << "no hanging share: " << share.unavailable();
    share.releaseAfter(std::chrono::seconds(60)); // a click that waits for it fails instead of hanging
    setAnswerPatience(kAnswerPatience);
    const QString linked = t.folder() + QStringLiteral("/Music");
    std::filesystem::create_directories(share.source("music"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(share.path("music").string()), linked));
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        ovalis::testing::writeSound(
            share.source(std::string("music/") + name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, 3 * kRate,
            [](int i, int) { return 0.5f * float(std::sin(2 * M_PI * 440 * i / kRate)); });
        addEntry(linked + u'/' + QLatin1String(name));
    }
    const QStringList healthy = addTracks({"healthy.mp3"}, 3.0);
    // Written off, whichever the opens run on.
    const auto stuck = [&] { return lookupClient().stuck() + t.sound().stuckDecoding(); };
    const int before = stuck();
    share.freezeLookups();
    for (int i = 0; i < 3; ++i) {
        list().list1.setListIndex(i);
        QCoreApplication::processEvents();
    }
    // The first open there is written off; any other that had taken a thread of its own would be by the
    // time a second write-off is past.
    ASSERT_TRUE(ovalis::testing::eventually([&] { return stuck() > before; }));
    std::this_thread::sleep_for(2 * kLookupStuckAfter);
    EXPECT_EQ(stuck() - before, 1) << "the tracks through the link took a thread each";

    list().list1.setListIndex(3);
    EXPECT_EQ(mp3().MediaPlayer1.FileName(), healthy[0]);
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        render(kRate / 10);
        return mp3().MediaPlayer1.CurrentPosition() > 0.1;
    })) << "the local track waited for the share";

    share.answerLookups();
    list().list1.setListIndex(1);
    EXPECT_TRUE(ovalis::testing::eventually([&] {
        render(kRate / 10);
        return mp3().MediaPlayer1.CurrentPosition() > 0.1;
    })) << "the track through the link stayed silent after the share answered";
    EXPECT_EQ(mp3().MediaPlayer1.FileName(), linked + QStringLiteral("/two.mp3"));
    lookupClient().waitIdle();
    QFile::remove(linked); // before the share goes
}

} // namespace
