// The two ends of a run: the exit routine writes the main window's state
// files and every window stores its own as it unloads; the next start
// restores the main window, and "Previous" brings the panels back.
#include "app/statefiles.h"
#include "appearance/frmDemo.h"
#include "mainwindow_fixture.h"
#include "media/Form1.h"
#include "media/folderselect.h"
#include "media/form999.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/frmrandommain.h"
#include "platform/disk/answerpatience.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "scenariofixture.h"
#include "scheduler/Alarm.h"
#include "support/busypool.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace ovalis;

namespace {

// The panels whose previous-run records are not read into controls yet:
// each is given one to read, and must write it back at exit.
struct KeptPanel {
    const char* file;
    int fields;
};
constexpr KeptPanel kKeptPanels[] = {{"bw.ini", 52},    {"rand.ini", 60},  {"rand2.ini", 60},
                                     {"rand3.ini", 60}, {"rand4.ini", 60}, {"backc.ini", 162},
                                     {"randc.ini", 118}};

SoundPage& keptPanel(Forms f, const QString& file) {
    if (file == "bw.ini") return f.frmbackbw();
    if (file == "backc.ini") return f.frmbackcustom();
    if (file == "randc.ini") return f.frmcustom();
    const int bank = file == "rand.ini" ? 1 : file.mid(4, 1).toInt();
    return f.randomBank(bank);
}

QByteArray main2Record(const QString& pictures) {
    QByteArray r = "70,40,60,3000,25";
    for (int i = 0; i < 12; ++i)
        r += i == 2 ? ",\"Rain\"" : ",\"Currently Unassigned\"";
    // Roles 14, 15, 11, 8, 5, 6, 10, 12, 13, 7.
    r += ",\"1400\",\"1500\",\"1100\",\"800\",\"500\",\"600\",\"1000\",\"1200\",\"1300\",\"700\"";
    r += ",\"first\",\"third\",\"third\",\"Thunder\",\"" + pictures.toUtf8() +
         "\",\"clip.avi\",\"Lake.jpg\",#FALSE#,#TRUE#";
    r += ",\"Storm\",\"Storm\",\"Night\"\r\n";
    return r;
}

} // namespace

TEST(ExitAndPreviousRun, StateSurvivesAnExitAndPreviousBringsThePanelsBack) {
    // ---- First run: change what the state files keep, then exit. ----
    test::MainWindowFixture run1;
    frmmain& main = run1.main();
    Forms f = run1.f();
    run1.writeTone(4);  // bank one, slot 4
    run1.writeTone(55); // bank two, slot 5
    f.frmback().Check[4].setValue(1);
    f.frmback().ucSlider[4].setValue(180);
    f.frmback2().Check[5].setValue(1);
    ASSERT_TRUE(run1.t.sound().IsPlaying(f.frmback().slotChannel(4)));
    std::map<QString, QByteArray> kept;
    for (const KeptPanel& panel : kKeptPanels) {
        const QString file = QString::fromLatin1(panel.file);
        // The Bwaves page takes only a record its boxes can hold.
        if (file == "bw.ini")
            run1.t.writeFile(QStringLiteral("seed/bw.ini"), test::kBwavesRecord);
        else
            run1.writeRecord(QStringLiteral("seed/") + file, panel.fields);
        keptPanel(f, file).doload(run1.t.program().path(QStringLiteral("seed/") + file));
        kept[file] = {};
    }

    main.ucSlider3.setValue(70);
    main.ucSlider2.setValue(40);
    main.ucSlider1.setValue(60);
    main.hscroll2.setValue(3000);
    main.ucSlider4.setValue(25);
    main.ucSlider5.setValue(80);
    main.Label300[2].setCaption(QStringLiteral("Rain"));
    main.Label300[12].setCaption(QStringLiteral("Storm"));
    main.Label300[13].setCaption(QStringLiteral("Night"));
    for (int role = 5; role <= 15; ++role)
        if (role != 9) run1.v().SchemeColours[std::size_t(role)] = QString::number(role * 100);
    main.Text1.setText(QStringLiteral("first"));
    main.Text3.setText(QStringLiteral("third"));
    main.Text4.setText(QStringLiteral("Thunder"));
    main.Label23.setCaption(QStringLiteral("Forest"));
    main.Label24.setCaption(QStringLiteral("Lake.jpg"));
    // A folder outside the program folder, there in both runs.
    const QString pictures = QDir(QDir::tempPath()).absolutePath();
    f.frmremote2().Dir1.setPath(pictures);
    f.frmremote2().File1Selected = QStringLiteral("clip.avi");
    f.Alarm().Text1.setText(QStringLiteral("07"));
    f.Alarm().Text2.setText(QStringLiteral("30"));
    main.xpbs28_Click();
    f.Form3().ucSlider1.setValue(30);
    f.Form33().ucSlider1.setValue(40);
    f.Form3().Combo1.setText(QStringLiteral("5"));
    f.frmrandommain().chameleonButton31.setValue(true);
    f.frmDemo().Combo1.setText(QStringLiteral("Ocean"));
    run1.v().LastScenarioName = QStringLiteral("Evening");
    run1.v().SlideshowShowing = 2;
    run1.v().RemoteShowing = 0;
    run1.v().MainPageShowing = 2;
    // What each panel holds now, in its own spelling (a real panel keeps its
    // sliders within their ranges, and the group sliders above reach its
    // record): the record the exit must write and "Previous" bring back.
    for (auto& [file, record] : kept) {
        keptPanel(f, file).dosave(run1.t.folder() + QStringLiteral("/seed/held-") + file);
        record = run1.t.readFile(QStringLiteral("seed/held-") + file);
    }

    main.xpbs25_Click();

    EXPECT_TRUE(run1.t.program().registry().loadedForms().isEmpty());
    EXPECT_EQ(run1.t.sound().GetChannelsPlaying(), 0);
    EXPECT_TRUE(run1.t.dialogs().calls().empty());
    // The visual-mode marks: the panoramic one was never set in this run.
    EXPECT_EQ(run1.t.readFile(QStringLiteral("STATES.tmp")), ",2,0,2\r\n");
    EXPECT_EQ(run1.t.readFile(QStringLiteral("main.tmp")),
              "\"True\",\"Evening\",30,40,\"Forest\",\"Lake.jpg\",\"Ocean\",0\r\n");
    EXPECT_EQ(run1.t.readFile(QStringLiteral("main2.tmp")), main2Record(pictures));
    // Every panel wrote its previous-run file as it unloaded.
    for (const auto& [file, record] : kept)
        EXPECT_EQ(run1.t.readFile(file), record) << file.toStdString();
    for (const char* file : {"back.ini", "back2.ini"})
        EXPECT_TRUE(FileExists(run1.t.program().path(QString::fromLatin1(file)))) << file;

    // ---- Second run on the same installation. ----
    test::MainWindowFixture run2;
    test::copyProgramFiles(run1.t.folder(), run2.t.folder());
    // The picture set the first run showed; the folder lists follow only a folder that is there.
    QDir().mkpath(run2.t.folder() + QStringLiteral("/visual/slideshow/Forest"));
    frmmain& again = run2.main();
    Forms g = run2.f();

    EXPECT_EQ(again.ucSlider3.value(), 100) << "the master slider starts at its design value";
    EXPECT_EQ(again.ucSlider2.value(), 40);
    EXPECT_EQ(again.ucSlider1.value(), 60);
    EXPECT_EQ(again.hscroll2.value(), 3000);
    EXPECT_EQ(again.ucSlider4.value(), 25);
    EXPECT_EQ(again.ucSlider5.value(), 100) << "the Bwaves group is not kept";
    for (std::size_t i = 0; i < 14; ++i) {
        const char* expected = i == 2    ? "Rain"
                               : i == 12 ? "Storm"
                               : i == 13 ? "Night"
                                         : "Currently Unassigned";
        EXPECT_EQ(again.Label300[i].Caption(), expected) << i;
    }
    for (int role : {5, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(run2.v().SchemeColours[std::size_t(role)], QString::number(role * 100)) << role;
    EXPECT_EQ(again.cmdpreset[2].BackColor(), 1100);
    EXPECT_EQ(again.cmdpreset[0].BackColor(), 500);
    EXPECT_EQ(again.ucSlider2.backcolor(), 800);
    EXPECT_EQ(again.Picture1.palette().color(QPalette::Window), controlColor(800));
    EXPECT_EQ(run2.v().AlarmEnabled, "True");
    EXPECT_EQ(run2.v().AlarmArmed, 1);
    EXPECT_TRUE(again.xpbs27.isVisibleTo(&again));
    EXPECT_EQ(g.Form3().ucSlider1.value(), 30);
    EXPECT_EQ(g.Form33().ucSlider1.value(), 40);
    for (int bank = 1; bank <= 4; ++bank)
        EXPECT_TRUE(g.randomBank(bank).chameleonButton31.Value()) << bank;
    EXPECT_FALSE(g.frmcustom().chameleonButton60.Value());
    EXPECT_EQ(again.PreviousRemoteFolder, pictures);
    EXPECT_EQ(again.PreviousRemoteVideo, "clip.avi");
    EXPECT_FALSE(again.Timer4.Enabled()) << "not a first start";
    EXPECT_EQ(run2.t.sound().GetChannelsPlaying(), 0) << "the panels come up silent";

    // ---- "Previous" ----
    again.chameleonButton2_Click();

    EXPECT_TRUE(run2.t.dialogs().calls().empty()) << "every panel could read its file";
    EXPECT_EQ(again.LCD1.rowText(4), "Loading previous");
    EXPECT_TRUE(run2.t.sound().IsPlaying(g.frmback().slotChannel(4)));
    EXPECT_EQ(g.frmback().ucSlider[4].value(), 180);
    EXPECT_TRUE(run2.t.sound().IsPlaying(g.frmback2().slotChannel(5)));
    // The random banks' records carry the master and Bwaves copies, which a
    // new run does not restore (the master starts at its design value): bring
    // them to the first run's values so the rest of each record can be compared.
    again.ucSlider3.setValue(70);
    again.ucSlider5.setValue(80);
    for (const auto& [file, record] : kept) {
        // Read back means written back: the panel holds the record again.
        keptPanel(g, file).dosave(run2.t.folder() + QStringLiteral("/check.ini"));
        EXPECT_EQ(run2.t.readFile(QStringLiteral("check.ini")), record) << file.toStdString();
    }
    EXPECT_EQ(again.Label23.Caption(), "Forest");
    EXPECT_EQ(again.Label24.Caption(), "Lake.jpg");
    EXPECT_EQ(again.LCD8.rowText(3), "Forest");
    EXPECT_EQ(again.LCD8.rowText(4), "Lake");
    EXPECT_EQ(run2.v().LastScenarioName, "Evening");
    EXPECT_EQ(again.LCD1.rowText(3), "Evening");
    EXPECT_EQ(g.folderselect().Dir1.Path(), run2.t.folder() + "/visual/slideshow/Forest");
    EXPECT_EQ(g.frmremote2().Dir1.Path(), pictures) << "the folder kept at exit comes last";
    EXPECT_EQ(g.frmremote2().File1Selected, "clip.avi");
    EXPECT_TRUE(g.Form1().isVisible()) << "the slideshow was showing at exit";
    EXPECT_FALSE(g.isLoaded(QStringLiteral("form999")));
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(run2.v().RemoteShowing, 0);
}

TEST(ExitAndPreviousRun, PreviousOnAFirstRunReportsEachUnreadableFileAndStartsNoVisualMode) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    for (int i = 0; i < 7; ++i)
        run.t.dialogs().answerMsgBox(vbOK);

    main.chameleonButton2_Click();

    std::vector<QString> prompts;
    for (const test::DialogCall& call : run.t.dialogs().calls())
        prompts.push_back(call.prompt);
    ASSERT_EQ(prompts.size(), 7u);
    EXPECT_EQ(prompts[0], "There was a problem loading the background bank one settings.");
    EXPECT_EQ(prompts[1], "The file could not be opened correctly - 1.");
    EXPECT_EQ(prompts[4], "The file could not be opened correctly -4");
    EXPECT_EQ(prompts[5], "There was a problem loading the background bank two settings.");
    EXPECT_TRUE(prompts[6].startsWith("One or more custom backgrounds could not be located."));
    EXPECT_EQ(main.LCD1.rowText(3), "");
    EXPECT_EQ(main.Label24.Caption(), "Default.jpg");
    EXPECT_EQ(main.LCD8.rowText(4), "Default");
    EXPECT_EQ(main.Label23.Caption(), "");
    Forms f = run.f();
    EXPECT_EQ(f.frmremote2().Dir1.Path(), run.t.folder() + "/visual/slideshow")
        << "main.tmp names no set and main2.tmp did not exist at start";
    EXPECT_FALSE(f.Form1().isVisible());
    EXPECT_FALSE(f.isLoaded(QStringLiteral("form999")));
    EXPECT_EQ(run.v().RemoteShowing, 0);
}

// "Previous" with the remote's folder gone since the last run: a recall error, the remote keeps the folder
// it had and no video is recalled, whether the disk says so at once or late (a machine too busy to run the
// look-up in the moment the window waits); no error reaches an event handler.
TEST(ExitAndPreviousRun, PreviousWithTheRemotesFolderGoneIsARecallErrorWhetherTheDiskAnswersAtOnceOrLate) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "at once");
        test::MainWindowFixture run;
        frmmain& main = run.main();
        frmremote2& remote = run.f().frmremote2();
        run.t.dialogs().answerEveryMsgBox(vbOK); // the first run's panels have no files to read
        main.PreviousRemoteFolder = run.t.folder() + QStringLiteral("/visual/slideshow/gone");
        main.PreviousRemoteVideo = QStringLiteral("clip.avi");
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.contains(QStringLiteral("stopped on an error")))
                    warnings << text;
            });
        std::optional<ovalis::testing::BusyPool> busy;
        if (late) {
            busy.emplace();
            ASSERT_TRUE(busy->busy());
            setAnswerPatience(kAnswerPatience);
        }

        main.chameleonButton2_Click();
        busy.reset();
        setAnswerPatience(std::chrono::seconds(30));
        EXPECT_TRUE(ovalis::testing::eventually([&] {
            QCoreApplication::processEvents();
            return main.LCD1.rowText(4) == "Recall error";
        })) << main.LCD1.rowText(4).toStdString();
        qInstallMessageHandler(previous);

        // Where the recalled panels left it: main.tmp names no set.
        EXPECT_EQ(remote.Dir1.Path(), run.t.folder() + "/visual/slideshow");
        EXPECT_NE(remote.File1Selected, "clip.avi");
        EXPECT_EQ(warnings, QStringList());
    }
}

TEST(ExitAndPreviousRun, AStateFileThatCannotBeWrittenKeepsTheOldOneAndTheExitGoesOn) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    // main.tmp cannot be replaced: a folder stands in its place.
    run.t.writeFile(QStringLiteral("main.tmp/old"), "kept");
    run.t.writeFile(QStringLiteral("STATES.tmp"), "old states\r\n");
    run.writeTone(4);
    run.f().frmback().Check[4].setValue(1);
    run.t.dialogs().answerMsgBox(vbOK);

    main.xpbs25_Click();

    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    EXPECT_TRUE(run.t.dialogs().calls()[0].prompt.contains("main.tmp"));
    EXPECT_EQ(run.t.readFile(QStringLiteral("main.tmp/old")), "kept");
    EXPECT_EQ(run.t.readFile(QStringLiteral("STATES.tmp")), ",0,0,0\r\n");
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("main2.tmp"))));
    // The panels still unload after it and write their files.
    EXPECT_TRUE(run.t.program().registry().loadedForms().isEmpty());
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("back.ini"))));
    EXPECT_EQ(run.t.sound().GetChannelsPlaying(), 0);
}

namespace {

// A window whose unload refuses, as a window with unsaved work may.
class Stubborn : public Form {
public:
    using Form::Form;
    void Form_Unload(int& Cancel) override { Cancel = 1; }
};

} // namespace

namespace {

// A window that notes its unload, and whether the main window was still
// loaded then.
struct UnloadLog {
    QStringList names;
};
class Noting : public Form {
public:
    using Form::Form;
    void Form_Unload(int&) override {
        program().shared<UnloadLog>().names
            << formName() + (program().registry().isLoaded("frmmain") ? "+main" : "");
    }
};

} // namespace

TEST(ExitAndPreviousRun, WindowsUnloadTheLastLoadedFirstAfterTheStateFiles) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    FormRegistry& registry = run.t.program().registry();
    registry.touch<Noting>(QStringLiteral("First"));
    registry.touch<Noting>(QStringLiteral("Second"));

    main.xpbs25_Click();

    EXPECT_EQ(run.t.program().shared<UnloadLog>().names, (QStringList{"Second+main", "First+main"}))
        << "the main window, loaded before them, unloads after them";
    EXPECT_TRUE(registry.loadedForms().isEmpty());
}

TEST(ExitAndPreviousRun, TheRunEndsEvenWhenAWindowRefusesToUnload) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    run.writeTone(4);
    run.f().frmback().Check[4].setValue(1);
    run.t.program().registry().touch<Stubborn>(QStringLiteral("Stubborn"));

    // The exit from inside the event loop, as the button runs it; the loop
    // must end with it. (The second timer only stops a broken exit.)
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&main] { main.xpbs25_Click(); });
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 0);

    // The refusing window was the last loaded; the others unloaded all the
    // same and stored their files, and nothing loaded again.
    const QList<Form*> left = run.t.program().registry().loadedForms();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->formName(), "Stubborn");
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("back.ini"))));
    // A late tick of an unloaded window's timer cannot start it all again.
    EXPECT_THROW(run.f().frmmain(), Error);
    EXPECT_EQ(run.t.program().registry().loadedForms().size(), 1);
}
