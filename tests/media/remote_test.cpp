// The remote, driven through its handlers on a started program with scenario files on disk.
#include "app/mainwindow_fixture.h"
#include "app/opticaldrives.h"
#include "app/scenariofixture.h"
#include "media/Form1.h"
#include "media/form999.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "platform/cd/cdaudio.h"
#include "platform/cdimage.h"
#include "platform/records.h"
#include "support/latin1folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

using namespace ovalis;

namespace {

// Drives the remote window through its buttons, sliders and lists, then reads the effect back from
// the windows it controls, the shared program state, the settings and the files on disk. The
// fixture loads the remote as it is built, so a test that needs a load under other conditions
// unloads it and fetches a new one through f. The CD tests use CdRun instead, which starts a
// program with a simulated drive, and the mix test renders sound from a program of its own.
// Answers to dialogs are queued before the press or load that opens them, and the dialog log is
// checked afterwards.
struct Remote : test::ScenarioTest {
    frmremote2& remote = f.frmremote2();

    QString folder(const QString& relative) const { return t.folder() + u'/' + relative; }
    // Reads the section the remote's position is stored in when it unloads.
    QString setting(const QString& key) {
        return t.program().GetSetting(t.program().title(), QStringLiteral("Settings24"), key);
    }
};

// A program with one CD drive holding the tone disc, its player playing track 1.
struct CdRun : test::MainWindowFixture {
    std::shared_ptr<cd::ToneDisc> disc = std::make_shared<cd::ToneDisc>();
    CdRun() {
        // The drive search and the device opener are replaced before main() starts the windows, so
        // that what looks for a drive from then on finds the tone disc's. The opener reads disc
        // when it is called, not when it is set.
        t.program().shared<OpticalDrives>().find = [] { return QStringList{QStringLiteral("/dev/sr0")}; };
        audio().openDevice = [this](const QString&) { return cd::openToneDevice(disc, t.sound()); };
        disc->trackSeconds = {150, 200, 180};
        main();
        f().frmcd().Command2_Click();
    }
    CdAudio& audio() { return t.program().shared<CdAudio>(); }
    // The commands a press sends and the remote's CD line after it.
    std::pair<QStringList, QString> after(const std::function<void(Forms)>& press) {
        // The log already holds the commands of the play that the constructor started. Noting its
        // length first leaves just those of this press, and an empty list if the press sent none.
        const qsizetype from = audio().commandLog.size();
        press(f());
        return {audio().commandLog.mid(from), f().frmremote2().Label4.Caption()};
    }
};

int twips(int pixels) {
    // At 15 twips a pixel, a screen 1600 pixels wide is 24000 twips wide.
    return pixels * 15;
}
// A width in twips as the screen can show it, in whole pixels.
int shown(int widthTwips) {
    // 2870 twips are 191.33 pixels, so a window given that width reports a slightly different one
    // back. 5775 and 5760 are exactly 385 and 384 pixels, and the tests compare those directly.
    return twips(twipsToPixels(widthTwips));
}

} // namespace

TEST_F(Remote, EachMirrorMovesItsSourceAndEveryCopyAndTheSourceMovesIt) {
    frmback& page = f.frmback();
    struct Case {
        const char* name;
        ucSlider& mirror;
        ucSlider& source;
        ucSlider& pageCopy;
        // The value set on the mirror, then the one set on the source. They differ in each case,
        // so a value left over from the first step cannot satisfy the second.
        int first, second;
    };
    // The MP3 pair carries a position rather than a level. Its 4321 would not survive a slider
    // limited to the range the other pairs use.
    const Case cases[] = {
        {"master", remote.ucSlider4, main.ucSlider3, page.ucSlider20, 37, 64},
        {"background", remote.ucSlider2, main.ucSlider2, page.maxvol, 12, 90},
        {"random", remote.ucSlider3, main.ucSlider1, page.ucSlider41, 45, 3},
        {"bwaves", remote.ucSlider1, main.ucSlider5, page.ucSlider19, 77, 20},
        {"cd", remote.ctlscrollbar1, f.frmcd().hscroll1, page.hscroll51, 33, 81},
        {"mp3", remote.ctlscrollbar2, f.frmmainmp3().hscroll1, page.ucSlider40, 4321, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mirror.setValue(c.first);
        EXPECT_EQ(c.source.value(), c.first);
        EXPECT_EQ(c.pageCopy.value(), c.first);
        // The source writes back to its mirror, as the next step shows, so the round trip has to
        // settle on the value that was set.
        EXPECT_EQ(c.mirror.value(), c.first);
        c.source.setValue(c.second);
        EXPECT_EQ(c.mirror.value(), c.second);
        EXPECT_EQ(c.pageCopy.value(), c.second);
    }
    // The loop's last values are still in place here: 17 set on the MP3 player's slider and 81 on
    // the CD player's.
    EXPECT_EQ(main.hscroll2.value(), 17) << "the MP3 copy reaches the main window through the player";
    EXPECT_EQ(main.ucSlider4.value(), 81) << "and the CD copy through the CD player";
}

TEST_F(Remote, TheMp3ButtonsReachThePlayer) {
    frmmainmp3& mp3 = f.frmmainmp3();
    remote.chameleonButton18.onClick();
    EXPECT_EQ(remote.Label14.Caption(), " MP3 Time:00:00:00") << "written with nothing loaded";
    remote.chameleonButton15.onClick();
    EXPECT_EQ(remote.Label6.Caption(), "No Track");
    EXPECT_EQ(mp3.LCD1.rowText(1).trimmed(), "No Track");

    // An empty answer stands for a cancelled dialog, so nothing gets loaded.
    t.dialogs().answerFileDialog(QString());
    remote.chameleonButton17.onClick();
    // A count of one also shows that the two presses before this opened no dialog. The assertion
    // stops the test before the log is indexed.
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].file.filter, "MP3 Files|*.mp3");

    remote.chameleonButton19.onClick();
    EXPECT_TRUE(mp3.isVisible());
    EXPECT_TRUE(mp3.Check1.Value());
    EXPECT_TRUE(f.frmList().isVisible());
    EXPECT_TRUE(mp3.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f.frmList().windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(RemoteCd, EachCdButtonDoesWhatThePlayersOwnDoes) {
    // Plain functions rather than member pointers: gcc's sanitizers report calls through member pointers of
    // these windows falsely.
    struct Case {
        const char* name;
        // The lambdas spell out the reference as their return type. A deduced type would drop it
        // and return a button by value, which does not fit this pointer.
        chameleonButton& (*button)(frmremote2&);
        void (*own)(frmcd&);
    };
    const Case cases[] = {
        {"play", [](frmremote2& r) -> chameleonButton& { return r.Command2; },
         [](frmcd& cd) { cd.Command2_Click(); }},
        {"pause", [](frmremote2& r) -> chameleonButton& { return r.chameleonButton12; },
         [](frmcd& cd) { cd.Command4_Click(); }},
        {"stop", [](frmremote2& r) -> chameleonButton& { return r.chameleonButton11; },
         [](frmcd& cd) { cd.Command3_Click(); }},
        {"previous", [](frmremote2& r) -> chameleonButton& { return r.chameleonButton7; },
         [](frmcd& cd) { cd.Command1_Click(); }},
        {"next", [](frmremote2& r) -> chameleonButton& { return r.chameleonButton9; },
         [](frmcd& cd) { cd.PictureButton3_Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two fresh programs for each case, in the same starting state: one is pressed on the
        // remote, the other on the player. A pause or stop from an earlier case cannot influence a
        // later one.
        CdRun viaRemote, direct;
        const auto remote = viaRemote.after([&](Forms f) { c.button(f.frmremote2()).onClick(); });
        const auto own = direct.after([&](Forms f) { c.own(f.frmcd()); });
        // Two buttons that both did nothing would compare equal, so the player's own handler must
        // first be seen to send something.
        EXPECT_FALSE(own.first.isEmpty());
        EXPECT_EQ(remote, own);
    }
    CdRun run;
    // This button is checked by the window it brings up, not by the commands it sends.
    run.f().frmremote2().chameleonButton13.onClick();
    EXPECT_TRUE(run.f().frmcd().isVisible());
}

TEST_F(Remote, LoadTakesAScenarioFromTheScenarioFolderOnly) {
    writeScenario(QStringLiteral("Rain"));
    writeScenario(QStringLiteral("Elsewhere"));
    const QString outside = folder(QStringLiteral("Elsewhere.snl"));
    // The copy has the content of a scenario that does exist in the folder, so its location is
    // what gets it refused.
    QFile::copy(folder(rel(QStringLiteral("Elsewhere.snl"))), outside);

    // Cancel: nothing.
    t.dialogs().answerFileDialog(QString());
    remote.chameleonButton22.onClick();
    EXPECT_EQ(remote.Label15.Caption(), "Scn: Not Specified");
    // This refers into the dialog log, so it is read before the next dialog adds an entry.
    const test::DialogCall& asked = t.dialogs().calls().at(0);
    EXPECT_EQ(asked.file.filter, "Scenario Files (*.snl)|*.snl");
    EXPECT_EQ(asked.file.initDir, folder(QStringLiteral("config/scenarios")));

    t.dialogs().answerFileDialog(folder(rel(QStringLiteral("Rain.snl"))));
    remote.chameleonButton22.onClick();
    // The dialog answered with a full path. The caption shows the bare name, without folder or
    // extension.
    EXPECT_EQ(remote.Label15.Caption(), "Scn: Rain");
    EXPECT_EQ(v().CurrentScenario, "Rain");

    // A file outside keeps its folder in the name, which the main window refuses.
    t.dialogs().answerFileDialog(outside);
    remote.chameleonButton22.onClick();
    // A refused load leaves the caption of the scenario loaded before it.
    EXPECT_EQ(remote.Label15.Caption(), "Scn: Rain");
    EXPECT_EQ(main.LCD1.rowText(4), "Load error");
    prompts();
}

TEST_F(Remote, RandomAndPresetsRunTheMainWindowsOwn) {
    writeScenario(QStringLiteral("Rain"));
    // A preset button and its label in the main window share an index, so button 4 loads the
    // scenario named by label 4.
    main.Label300[4].setCaption(QStringLiteral("Rain"));
    remote.chameleonButton31[4].onClick();
    EXPECT_EQ(remote.Label15.Caption(), "Scn: Rain");

    // With the list emptied, the random choice has nothing to draw from and says so in a message
    // box.
    main.combobox1.Clear();
    t.dialogs().answerMsgBox(vbOK);
    remote.chameleonButton21.onClick();
    EXPECT_EQ(t.dialogs().calls().back().prompt, "There are no files in the list");
}

TEST_F(Remote, ActivationGivesThePresetsTheirNamesAndMarksTheAssignedOnes) {
    // Colour 5 is the background of an unassigned preset and colour 11 that of an assigned one.
    // docolors() below applies them, which is why preset 2 still has 111 at the end.
    v().SchemeColours[5] = QStringLiteral("111");
    v().SchemeColours[11] = QStringLiteral("999");
    remote.docolors();
    main.Label300[0].setCaption(QStringLiteral("Rain"));
    // The lower-case spelling differs from the standard caption, and the comparison is exact, so
    // this preset is treated as holding a scenario of that name.
    main.Label300[1].setCaption(QStringLiteral("currently unassigned"));
    remote.chameleonButton31[0].setBackColor(111); // as if the main window had not painted it
    remote.chameleonButton31[1].setBackColor(111);

    remote.Form_Activate();

    for (std::size_t i = 0; i < 14; ++i)
        EXPECT_EQ(remote.chameleonButton31[i].toolTip(), main.Label300[i].Caption()) << i;
    EXPECT_EQ(remote.chameleonButton31[0].BackColor(), 999);
    EXPECT_EQ(remote.chameleonButton31[1].BackColor(), 999) << "a case difference counts as assigned";
    EXPECT_EQ(remote.chameleonButton31[2].BackColor(), 111);
    EXPECT_EQ(remote.chameleonButton31[2].toolTip(), "Currently Unassigned");
}

TEST_F(Remote, SlidePanAndTheNarrowingSetTheWidthAndThePanels) {
    EXPECT_EQ(remote.Width(), frmremote2::kLoadWidth);
    remote.chameleonButton5.onClick(); // Pan
    EXPECT_EQ(remote.Width(), 5775);
    EXPECT_TRUE(f.form999().isVisible());
    // isVisibleTo() asks whether the panel would show if the remote did, so the answer does not
    // depend on the remote itself being on screen.
    EXPECT_FALSE(remote.Picture5.isVisibleTo(&remote));
    EXPECT_TRUE(remote.Picture3.isVisibleTo(&remote));

    remote.chameleonButton4_Click();
    EXPECT_EQ(remote.Width(), shown(2870));
    EXPECT_TRUE(remote.Picture3.isVisibleTo(&remote)) << "narrowing keeps the panels";

    // The slideshow already running: switch the panels, widen, put the viewer away.
    v().SlideshowShowing = 2;
    remote.chameleonButton3.onClick();
    EXPECT_EQ(remote.Width(), 5775);
    EXPECT_TRUE(remote.Picture5.isVisibleTo(&remote));
    EXPECT_FALSE(remote.Picture3.isVisibleTo(&remote));
    EXPECT_FALSE(f.form999().isVisible());
    EXPECT_FALSE(f.Form1().isVisible());

    // Not running: the main window's start takes over and sets its own width.
    v().SlideshowShowing = 0;
    // The same narrowing reached from outside the window, with just the program at hand. It puts
    // the remote back to the narrow width, so that the next press has to widen it.
    CallRemoteButton4(t.program());
    EXPECT_EQ(remote.Width(), shown(2870));
    remote.chameleonButton3.onClick();
    EXPECT_EQ(remote.Width(), 5760);
    EXPECT_TRUE(f.Form1().isVisible());
    // Asked by name, because f.form999() would load the viewer again. In the case above it was
    // hidden; here it is unloaded.
    EXPECT_FALSE(f.isLoaded(QStringLiteral("form999")));
    EXPECT_TRUE(remote.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(Remote, DockingPutsTheWindowInTheScreensCorners) {
    // A fixed screen makes the corners independent of the machine: 1600 by 900 pixels are 24000 by
    // 13500 twips.
    remote.screenSize = [] { return QSize(1600, 900); };
    // Starts away from the corners, so that the first button, whose target is 0, 0, has to move
    // the window.
    remote.Move(3000, 3000);
    // The size includes the window frame, so that the outer edge, not the client area, meets the
    // screen's edge.
    const int w = twips(remote.frameGeometry().width());
    const int h = twips(remote.frameGeometry().height());
    const std::pair<chameleonButton*, QPoint> corners[] = {
        {&remote.chameleonButton25, {0, 0}},
        {&remote.chameleonButton26, {24000 - w, 0}},
        {&remote.chameleonButton27, {0, 13500 - h}},
        {&remote.chameleonButton28, {24000 - w, 13500 - h}},
    };
    for (const auto& [button, at] : corners) {
        button->onClick();
        EXPECT_EQ(QPoint(remote.Left(), remote.Top()), at) << button->toolTip().toStdString();
    }
    // Narrowing afterwards keeps the left edge.
    remote.chameleonButton4_Click();
    // The last button docked the wide window at the lower right. w is still the wide width, so the
    // narrowed window keeps its left edge and no longer reaches the right side of the screen.
    EXPECT_EQ(remote.Left(), 24000 - w);
}

TEST_F(Remote, TheSpinnerGivesTheMinutes) {
    EXPECT_EQ(remote.Text1.Text(), "20");
    // The text starts at 20 while the spinner stands at 39. The text is derived from the position
    // once the position changes.
    EXPECT_EQ(remote.VScroll1.Value(), 39);
    // The minutes are 60 less the position, so moving the spinner down raises them: 38 gives 22
    // and 1 gives 59. The first element names std::pair, which lets the others be bare braces.
    for (const auto& [position, minutes] : {std::pair{40, "20"}, {38, "22"}, {1, "59"}, {59, "1"}}) {
        remote.VScroll1.setValue(position);
        EXPECT_EQ(remote.Text1.Text(), minutes) << position;
    }
}

TEST_F(Remote, TrimAppPathKeepsTheFolderBelowTheSlideshows) {
    // The root ends in a slash, so trimming it leaves "Forest/deep" without a leading one, and the
    // root itself becomes empty. The match respects case: a path spelled VISUAL comes back whole.
    const QString root = folder(QStringLiteral("visual/slideshow/"));
    const std::pair<QString, QString> cases[] = {
        {root, ""},
        {root + "default", "default"},
        {root + "Forest/deep", "Forest/deep"},
        {QStringLiteral("/elsewhere/pictures"), "/elsewhere/pictures"},
        {folder(QStringLiteral("VISUAL/slideshow/default")),
         folder(QStringLiteral("VISUAL/slideshow/default"))},
    };
    for (const auto& [path, trimmed] : cases) {
        EXPECT_EQ(TrimAppPath(t.program(), path), trimmed) << path.toStdString();
        // The result is recorded even when nothing was trimmed from the path.
        EXPECT_EQ(v().LastTrimmedPath, trimmed);
    }
    // The folder list's change does the same.
    QDir().mkpath(root + "Forest");
    remote.Dir1.setPath(root + "Forest");
    EXPECT_EQ(v().LastTrimmedPath, "Forest");
    EXPECT_EQ(remote.File3.Path(), root + "Forest");
}

TEST_F(Remote, TheLoadPointsTheListsAtTheDefaultSlideshow) {
    t.writeFile(QStringLiteral("visual/slideshow/default/b.jpg"), "x");
    // Written after b.jpg and with its extension in capitals: the list must still accept it and
    // put it first. notes.txt is left out, which makes the count 2.
    t.writeFile(QStringLiteral("visual/slideshow/default/a.BMP"), "x");
    t.writeFile(QStringLiteral("visual/slideshow/default/notes.txt"), "x");
    t.writeFile(QStringLiteral("visual/panoramics/Dawn.jpg"), "x");
    t.writeFile(QStringLiteral("remote.tmp"), "\"/a\",\"/b\",\"5\"\r\n");
    // Unloading makes the next f.frmremote2() run the load again, now with these files in place.
    // The test goes on with the reference that call returns.
    remote.Unload();
    frmremote2& again = f.frmremote2();
    EXPECT_EQ(again.Dir1.Path(), folder(QStringLiteral("visual/slideshow/default")));
    EXPECT_EQ(again.File3.Path(), again.Dir1.Path());
    EXPECT_EQ(again.File3.ListCount(), 2);
    EXPECT_EQ(again.File3.List(0), "a.BMP");
    EXPECT_EQ(again.File2.List(0), "Dawn.jpg");
    EXPECT_EQ(again.Text1.Text(), "20") << "remote.tmp restores nothing";
    EXPECT_EQ(v().LastTrimmedPath, "default");
}

TEST_F(Remote, AMissingDefaultSlideshowIsSaidAndTheListsShowTheSlideshowFolder) {
    // Unloaded before the folder goes, so that it is the next load that finds it missing.
    remote.Unload();
    QDir(folder(QStringLiteral("visual/slideshow/default"))).removeRecursively();
    // Queued before the form is fetched, since the message comes up during the load.
    t.dialogs().answerMsgBox(vbOK);
    frmremote2& again = f.frmremote2();
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(
        t.dialogs().calls()[0].prompt,
        "The default slideshow could not be located. The most likely reason for this is the "
        "'visual\\slideshow\\default' folder has been deleted or renamed. To correct this error, ensure "
        "the folder named 'default' exists in the 'visual\\slideshow' folder.  This problem will not "
        "affect the running of the program, however the slideshow will be blank until an alternative "
        "slideshow is chosen.");
    EXPECT_EQ(t.dialogs().calls()[0].title, t.program().title());
    // The lists fall back to the parent folder instead of staying without one.
    EXPECT_EQ(again.Dir1.Path(), folder(QStringLiteral("visual/slideshow")));
    EXPECT_EQ(again.File3.Path(), again.Dir1.Path());
}

// The default slideshow as a link to a folder named in Latin-1 is found, and its pictures listed.
TEST_F(Remote, ADefaultSlideshowBehindALinkToALatin1NamedFolderIsListed) {
    remote.Unload();
    QDir(folder(QStringLiteral("visual/slideshow/default"))).removeRecursively();
    // The link itself has the plain name "default"; the folder it leads to has the Latin-1 name.
    ASSERT_TRUE(ovalis::testing::linkToLatin1Folder(folder(QStringLiteral("visual/slideshow")),
                                                    QStringLiteral("default"), {"b.jpg"}));
    frmremote2& again = f.frmremote2();
    EXPECT_TRUE(t.dialogs().calls().empty());
    // The path stays that of the link and is not replaced by its target.
    EXPECT_EQ(again.Dir1.Path(), folder(QStringLiteral("visual/slideshow/default")));
    ASSERT_EQ(again.File3.ListCount(), 1);
    EXPECT_EQ(again.File3.List(0), "b.jpg");
}

TEST_F(Remote, TheUnloadKeepsThePositionAndTheSlideshowState) {
    // Both values are multiples of 15, 100 and 200 pixels, so they come back from the window
    // unrounded.
    remote.Move(1500, 3000);
    remote.Text1.setText(QStringLiteral("7"));
    // Read while the remote is still loaded, for the comparison after the unload.
    const QString slideshow = remote.Dir1.Path();
    remote.Unload();
    EXPECT_EQ(setting(QStringLiteral("Mainleft")), "1500");
    EXPECT_EQ(setting(QStringLiteral("Maintop")), "3000");
    // One record of quoted fields ending in CR LF: the slideshow folder twice, then the minutes.
    // The single arg() fills both places marked %1.
    EXPECT_EQ(QString::fromUtf8(t.readFile(QStringLiteral("remote.tmp"))),
              QStringLiteral("\"%1\",\"%1\",\"7\"\r\n").arg(slideshow));
}

TEST_F(Remote, AScenariosVideoAndPanoramaNamesSurviveALoadAndASave) {
    writeScenario(QStringLiteral("Rain"));
    main.doload(QStringLiteral("Rain"));
    EXPECT_EQ(main.Label24.Caption(), "Dawn.jpg");
    // The remote shows the name with a leading space and no extension. The save below must still
    // write "Dawn.jpg", so the shortened caption cannot be its source.
    EXPECT_EQ(remote.Label19.Caption(), " Dawn");
    t.dialogs().answerInputBox(QStringLiteral("Again"));
    main.chameleonButton3_Click();
    const QList<RecordField> fields = RecordReader::open(folder(rel(QStringLiteral("Again6.scs")))).read(12);
    // Fields count from zero, so 9 and 10 are the tenth and eleventh of the twelve read.
    EXPECT_EQ(fields[9].toString(), "clip.avi");
    EXPECT_EQ(fields[10].toString(), "Dawn.jpg");
    prompts();
}

TEST_F(Remote, TheColoursFollowTheScheme) {
    // Each colour is its own index times 1000, so an expected value tells which entry was used:
    // 12000 is entry 12.
    for (int role = 5; role <= 15; ++role)
        v().SchemeColours[std::size_t(role)] = QString::number(role * 1000);
    main.Label300[3].setCaption(QStringLiteral("Storm"));
    // A second run over colours already applied must give the same result.
    for (int twice = 0; twice < 2; ++twice)
        remote.docolors();
    EXPECT_EQ(remote.chameleonButton31[3].BackColor(), 11000);
    // An assigned preset has the same colour under the pointer as at rest, while an unassigned one
    // changes from entry 5 to entry 7.
    EXPECT_EQ(remote.chameleonButton31[3].BackOver(), 11000);
    EXPECT_EQ(remote.chameleonButton31[0].BackColor(), 5000);
    EXPECT_EQ(remote.chameleonButton31[0].BackOver(), 7000);
    EXPECT_EQ(remote.chameleonButton31[0].ForeColor(), 6000);
    EXPECT_EQ(remote.chameleonButton38.BackColor(), 5000);
    EXPECT_EQ(remote.File3.BackColor(), 12000);
    EXPECT_EQ(remote.File2.ForeColor(), 13000);
    EXPECT_EQ(remote.Picture4.BackColor(), 12000);
    EXPECT_EQ(remote.Label15.ForeColor(), 13000);
    EXPECT_EQ(remote.Label18.ForeColor(), 10000);
    EXPECT_EQ(remote.Label18.BackColor(), 12000);
    EXPECT_EQ(remote.Label1.ForeColor(), 10000);
    EXPECT_EQ(remote.ctlscrollbar4.backcolor(), 8000);
    EXPECT_EQ(remote.ucSlider4.highlightcolorend(), 15000);
}

TEST_F(Remote, SpeedAndReverseSteerTheViewerLoadingItFirst) {
    ASSERT_FALSE(f.isLoaded(QStringLiteral("form999")));
    remote.ctlscrollbar4.setValue(200);
    form999& viewer = f.form999();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.hscroll1.value(), 200);
    EXPECT_EQ(viewer.Timer1.Interval(), 300) << "a larger value pans faster";

    // One of two timers runs for each direction. The current state is read first, so the test does
    // not rely on which way the viewer starts; the press must swap them.
    const bool leftwards = viewer.Timer1.Enabled();
    remote.chameleonButton38.onClick();
    EXPECT_EQ(viewer.Timer1.Enabled(), !leftwards);
    EXPECT_EQ(viewer.Timer2.Enabled(), leftwards);
}

TEST_F(Remote, HideAndMainPutTheRemoteAwayAndMainClosesTheViewerOnly) {
    v().RemoteShowing = 2;
    remote.Show();
    remote.chameleonButton20.onClick();
    EXPECT_FALSE(remote.isVisible());
    EXPECT_EQ(v().RemoteShowing, 0);

    f.Form1().Show();
    // Fetching the viewer is enough to load it and mark it active.
    f.form999();
    ASSERT_TRUE(v().PanoramicActive);
    // The first press cleared this mark, so it is set again to show that this button clears it
    // too.
    v().RemoteShowing = 2;
    v().PanoramicShowing = 2;
    // Hidden first, so that the main window being visible later is the button's doing.
    main.Hide();
    remote.Show();
    remote.chameleonButton6.onClick();
    EXPECT_FALSE(remote.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(v().RemoteShowing, 0);
    EXPECT_EQ(v().PanoramicShowing, 0);
    EXPECT_FALSE(f.isLoaded(QStringLiteral("form999")));
    EXPECT_TRUE(f.Form1().isVisible()) << "the slideshow stays up";
}

TEST_F(Remote, KeysGoToTheHotkeysAndTheStripDragsTheWindow) {
    std::vector<std::pair<int, int>> keys;
    t.program().setKeyDownHandler([&](int code, int shift) { keys.push_back({code, shift}); });
    remote.Show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::sendEvent(&remote, &press);
    // The handler gets Windows virtual key codes, not Qt's: F5 is 116, and Shift is bit 1 of the
    // second number.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{116, 1}}));

    remote.move(200, 150);
    const QPoint local(40, 40);
    const QPoint global = remote.Picture1.mapToGlobal(local);
    const auto mouse = [&](QWidget& w, QEvent::Type type, QPoint offset) {
        // As Qt reports them, a move names no button as its cause but has the left one held, and a
        // release names the left button with none held any more.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // The global point is worked out once, before the window moves, and shifted by the offset.
        // The drag is thus given in screen coordinates, whatever the window does under it.
        QMouseEvent event(type, local + offset, global + offset, button, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    for (QWidget* surface :
         {static_cast<QWidget*>(&remote.Picture1), static_cast<QWidget*>(&remote.Picture3)}) {
        // Back to the start for each surface: a drag by 25, -10 from 200, 150 ends at 225, 140.
        remote.move(200, 150);
        mouse(*surface, QEvent::MouseButtonPress, {});
        mouse(*surface, QEvent::MouseMove, {25, -10});
        mouse(*surface, QEvent::MouseButtonRelease, {25, -10});
        EXPECT_EQ(remote.pos(), QPoint(225, 140));
    }
}

TEST(RemoteMix, TheMasterMovedOnTheRemoteIsHeard) {
    test::MainWindowFixture run;
    run.writeTone(4);
    run.main();
    run.f().frmback().ucSlider[4].setValue(200);
    run.f().frmback().Check[4].setValue(1);
    // The loudest sample of the second half of 0.1 s of the mix, once a change has settled.
    const auto level = [&] {
        // Rendering before the tone is decoded could measure silence instead of the mix.
        run.t.sound().waitForDecoding();
        // Two interleaved channels of 4410 frames. Reading starts at the middle, so the first 2205
        // frames, during which the level may still be changing, are left out.
        std::vector<float> out(2 * 4410);
        run.t.sound().renderOffline(out.data(), 4410);
        float peak = 0;
        for (std::size_t i = out.size() / 2; i < out.size(); ++i)
            peak = std::max(peak, std::abs(out[i]));
        return peak;
    };
    const float full = level();
    run.f().frmremote2().ucSlider4.setValue(20);
    const float quiet = level();
    // Without this floor, a mix that was silent throughout could hide behind the comparison with
    // quiet. The last check shows that the master lowers the tone and does not mute it.
    EXPECT_GT(full, 0.05f);
    EXPECT_LT(quiet, full * 0.4f);
    EXPECT_GT(quiet, 0.0f);
}

TEST_F(Remote, ResizingKeepsTheRemoteUpWithoutHidingIt) {
    // In Qt, changing a window's flags hides it, which a check of visibility afterwards would miss
    // if it was shown again. Counting Hide events catches such a flicker, and returning false lets
    // the events through.
    struct Hides : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) ++count;
            return false;
        }
    } hides;
    remote.Show();
    remote.installEventFilter(&hides);
    remote.ExpandRemote();
    remote.CollapseRemote();
    remote.removeEventFilter(&hides);
    EXPECT_EQ(hides.count, 0);
    EXPECT_TRUE(remote.isVisible());
    EXPECT_TRUE(remote.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(Remote, APictureChosenInTheListShowsInTheSlideshowOrIsReported) {
    Form1& slideshow = f.Form1(); // its load shows a picture of its own choosing
    QImage good(8, 6, QImage::Format_RGB32);
    good.fill(Qt::red);
    ASSERT_TRUE(good.save(folder(QStringLiteral("visual/slideshow/default/a.jpg"))));
    // Its name gets it into the list, but its content cannot be decoded, so the failure comes when
    // it is chosen.
    t.writeFile(QStringLiteral("visual/slideshow/default/b.jpg"), "not a picture");
    // The list read the folder before these files were written.
    remote.File3.Refresh();
    ASSERT_EQ(remote.File3.ListCount(), 2);

    remote.File3.setListIndex(0);
    EXPECT_FALSE(slideshow.Image1.Picture().isNull());
    // Kept for comparison: a failed read must leave the very same image, not just some picture.
    const QImage shown = slideshow.Image1.Picture().toImage();

    t.dialogs().answerMsgBox(vbOK);
    remote.File3.setListIndex(1);
    ASSERT_FALSE(t.dialogs().calls().empty());
    EXPECT_EQ(t.dialogs().calls().back().prompt, "There was a problem opening the image file.");
    EXPECT_EQ(slideshow.Image1.Picture().toImage(), shown) << "the picture stays as it was";
}
