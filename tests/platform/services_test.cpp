// Dialogs, the shell, keys, the Form helpers and the program folder fixture.
#include "platform/dialogs.h"
#include "platform/endrequests.h"
#include "platform/files.h"
#include "platform/form.h"
#include "platform/keys.h"
#include "platform/laterboxes.h"
#include "platform/shell.h"
#include "platform/testing/testprogram.h"
#include "support/polling.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

using namespace ovalis;

TEST(TestProgramFixture, ProgramFolderIsLaidOutLikeTheInstalledOne) {
    test::TestProgram t;
    ASSERT_FALSE(test::programFolders().isEmpty());
    for (const QString& folder : test::programFolders())
        EXPECT_TRUE(QDir(t.folder() + "/" + folder).exists()) << folder.toStdString();
    EXPECT_TRUE(QDir(t.folder() + "/config/fx/EQ Presets").exists());
    EXPECT_EQ(t.program().title(), "Sonmiraovalis6.0");
    EXPECT_EQ(t.program().exeName(), "ovalis6");
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryCall) {
    test::TestProgram t;
    Program& p = t.program();
    t.dialogs().answerMsgBox(vbNo);
    t.dialogs().answerInputBox("Night");
    t.dialogs().answerInputBox(""); // a cancel
    EXPECT_EQ(p.MsgBox("This will clear all presets. Continue?", vbYesNo), vbNo);
    EXPECT_EQ(p.InputBox("Please type a name to identify this scenario"), "Night");
    EXPECT_EQ(p.InputBox("again", "Other title"), "");
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, test::DialogCall::Kind::MsgBox);
    EXPECT_EQ(calls[0].prompt, "This will clear all presets. Continue?");
    EXPECT_EQ(calls[0].title, "Sonmiraovalis6.0"); // the program's title by default
    EXPECT_EQ(calls[0].style, vbYesNo);
    EXPECT_EQ(calls[2].title, "Other title");
}

TEST(ScriptedDialogs, UnexpectedDialogFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            test::TestProgram t;
            t.program().MsgBox("The preset file could not be opened.", vbInformation);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            test::TestProgram t;
            t.dialogs().answerFileDialog("/x");
            t.program().MsgBox("wrong kind");
        },
        "another kind of dialog");
    EXPECT_NONFATAL_FAILURE(
        {
            test::TestProgram t;
            t.dialogs().answerMsgBox(vbOK);
        },
        "never asked for");
}

// While the exit gathers its one message, a box that only tells is not
// shown but joins the message, each text once, the settings store's failure
// at its last write among them; a question is still asked, bounded by the
// exit's time. Afterwards boxes show again.
TEST(ExitMessage, ABoxThatOnlyTellsJoinsTheExitsMessageAndAQuestionIsBounded) {
    test::TestProgram t;
    Program& p = t.program();
    p.beginGatheringMessages(std::chrono::seconds(30));
    EXPECT_EQ(p.MsgBox("The list\n\ncould not be saved.", vbExclamation), vbOK);
    EXPECT_EQ(p.MsgBox("The list\n\ncould not be saved.", vbExclamation), vbOK);
    setSaveFailureForTesting([](const QString&) { return EROFS; });
    p.SaveSetting("ovalis6", "Options", "k", "1");
    p.flushSettings();
    setSaveFailureForTesting({});
    t.dialogs().answerMsgBox(vbNo);
    EXPECT_EQ(p.MsgBox("Go on?", vbYesNo + vbQuestion), vbNo);
    ASSERT_EQ(t.dialogs().calls().size(), 1u);
    EXPECT_EQ(t.dialogs().calls()[0].timeout, std::chrono::seconds(30));
    EXPECT_EQ(p.endGatheringMessages(),
              (QStringList{"The list could not be saved.",
                           "Could not write " + t.settingsFolder() + "/ovalis6.ini: Read-only file system"}));

    t.dialogs().answerMsgBox(vbOK);
    p.MsgBox("The preset file could not be opened.", vbInformation);
    EXPECT_EQ(t.dialogs().calls().size(), 2u);
}

// A folder's files come together under one line naming the folder, at the
// place of its first file, each line once; a line of its own stays where it
// came, set apart from a folder's lines.
TEST(ExitMessage, EachFolderIsNamedOnceAboveItsFilesLines) {
    test::TestProgram t;
    Program& p = t.program();
    p.beginGatheringMessages(std::chrono::milliseconds::zero());
    EXPECT_TRUE(p.gatherMessage("main.tmp: Read-only file system", "/p"));
    p.gatherMessage("Could not write /s/ovalis6.ini: Read-only file system");
    p.gatherMessage("back.ini: Read-only file system", "/p");
    p.gatherMessage("Night1.scs: No space left on device", "/p/config/scenarios");
    p.gatherMessage("main.tmp: Read-only file system", "/p");
    p.gatherMessage("The list could not be saved.");
    EXPECT_EQ(p.endGatheringMessages(),
              (QStringList{"In /p:", "main.tmp: Read-only file system", "back.ini: Read-only file system", "",
                           "Could not write /s/ovalis6.ini: Read-only file system", "",
                           "In /p/config/scenarios:", "Night1.scs: No space left on device", "",
                           "The list could not be saved."}));
    EXPECT_FALSE(p.gatherMessage("main.tmp: Read-only file system", "/p")) << "gathering has ended";
}

// A box that only tells, reported again while the same box is up, is not raised over it however either
// report came (at once, or from a timer's slot through the event loop): the second report goes on at once,
// and what follows it runs once the box the user saw is answered, with its answer. A question, or a box of
// another style, still comes where it was asked for.
TEST(Boxes, ABoxUpIsNotRaisedAgainOverItself) {
    enum class From { Here, Tick };
    const struct Case {
        const char* what;
        From first, second;
        int firstStyle, secondStyle;
        bool joined;
    } cases[] = {
        {"both at once", From::Here, From::Here, vbInformation, vbInformation, true},
        {"the second from a tick", From::Here, From::Tick, vbInformation, vbInformation, true},
        {"the first from a tick", From::Tick, From::Here, vbInformation, vbInformation, true},
        {"both from ticks", From::Tick, From::Tick, vbInformation, vbInformation, true},
        {"another style", From::Here, From::Here, vbInformation, vbExclamation, false},
        {"a question", From::Here, From::Here, vbYesNo, vbYesNo, false},
    };
    const QString text = QStringLiteral("There was a problem opening the image file.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestProgram t;
        Program& p = t.program();
        const auto ask = [&](From from, int style, std::function<void(int)> then) {
            std::optional<TimerSlot> tick;
            if (from == From::Tick) tick.emplace();
            p.MsgBoxThen(text, style, QString(), nullptr, std::move(then));
        };
        const auto turns = [](int n) {
            for (int i = 0; i < n; ++i)
                QCoreApplication::processEvents();
        };
        int up = 0, mostUp = 0, shown = 0;
        std::optional<int> firstAnswer, secondAnswer;
        bool secondAfterFirst = false;
        t.dialogs().answerEveryMsgBox(vbOK);
        t.dialogs().whileMsgBoxOpen([&](const test::DialogCall&) {
            mostUp = std::max(mostUp, ++up);
            if (++shown == 1) {
                ask(c.second, c.secondStyle, [&](int answer) {
                    secondAnswer = answer;
                    secondAfterFirst = firstAnswer.has_value();
                });
                turns(3); // a box asked for from a tick comes on the event loop's next turn
            }
            --up;
        });
        ask(c.first, c.firstStyle, [&](int answer) { firstAnswer = answer; });
        EXPECT_TRUE(ovalis::testing::eventually([&] {
            turns(1);
            return firstAnswer && secondAnswer;
        }));
        turns(3); // a second box waiting behind the first would come now
        t.dialogs().whileMsgBoxOpen({});

        EXPECT_EQ(t.dialogs().calls().size(), c.joined ? 1u : 2u);
        EXPECT_EQ(mostUp, c.joined ? 1 : 2) << "a box came up over the first";
        EXPECT_EQ(secondAfterFirst, c.joined)
            << "the second report's next steps ran before the box was answered";
        EXPECT_EQ(secondAnswer, vbOK);
    }
}

TEST(CommonDialogTest, KeepsItsMembersAndACancelEmptiesTheFileName) {
    test::TestProgram t;
    CommonDialog dlg(t.program());
    dlg.DialogTitle = "Save Preset List";
    dlg.Filter = "Sonmira Ovalis Preset Files (*.pst)| *.pst";
    dlg.InitDir = t.folder() + "/config/presets";
    t.dialogs().answerFileDialog(t.folder() + "/config/presets/mine.pst");
    dlg.ShowSave();
    EXPECT_EQ(dlg.FileName, t.folder() + "/config/presets/mine.pst");
    t.dialogs().answerFileDialog("");
    dlg.ShowOpen(); // offers the last file; cancelled
    EXPECT_EQ(dlg.FileName, "");
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, test::DialogCall::Kind::SaveFile);
    EXPECT_EQ(calls[0].file.dialogTitle, "Save Preset List");
    EXPECT_EQ(calls[1].kind, test::DialogCall::Kind::OpenFile);
    EXPECT_EQ(calls[1].file.fileName, t.folder() + "/config/presets/mine.pst");
    EXPECT_EQ(calls[1].file.filter, "Sonmira Ovalis Preset Files (*.pst)| *.pst");
}

TEST(CommonDialogTest, ASaveAddsTheChosenFiltersExtensionWhereTheNameLacksIt) {
    struct Case {
        const char* filter;
        int chosen; // 0: the one the dialog opened with
        const char* typed;
        const char* saved;
    };
    const char* bank = "Background Config Files (*.bcf)|*.bcf";
    const char* mp3 = "Mp3 Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*";
    const Case cases[] = {
        {bank, 0, "/c/my rain", "/c/my rain.bcf"},
        {bank, 0, "/c/Rain.Night", "/c/Rain.Night.bcf"},
        {bank, 0, "/c/rain.BCF", "/c/rain.BCF"},
        {bank, 0, "/c/rain.", "/c/rain.bcf"},
        {bank, 0, "/c.bcf/rain", "/c.bcf/rain.bcf"},
        {mp3, 0, "/r/take1", "/r/take1.mp3"},
        {mp3, 2, "/r/take1", "/r/take1"}, // *.* takes any name
        {"Schedule Files (*.sch)| *.sch", 0, "/s/week", "/s/week.sch"},
        {"Audio|*.wav;*.mp3", 0, "/a/x.mp3", "/a/x.mp3"},
        {"Audio|*.wav;*.mp3", 0, "/a/x", "/a/x.wav"},
        {"", 0, "/a/x", "/a/x"},
        {bank, 0, "", ""}, // a cancel
    };
    test::TestProgram t;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.typed);
        CommonDialog dlg(t.program());
        dlg.Filter = QString::fromLatin1(c.filter);
        t.dialogs().answerFileDialog(QString::fromLatin1(c.typed), c.chosen);
        dlg.ShowSave();
        EXPECT_EQ(dlg.FileName, c.saved);
        EXPECT_EQ(dlg.FilterIndex, c.chosen ? c.chosen : 1);
    }
    // An open dialog hands back the name as it is.
    CommonDialog dlg(t.program());
    dlg.Filter = QString::fromLatin1(bank);
    t.dialogs().answerFileDialog(QStringLiteral("/c/calm"));
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "/c/calm");
}

TEST(QtDialogsFilters, DialogFiltersBecomeCaseInsensitiveQtFilters) {
    EXPECT_EQ(QtDialogs::qtNameFilters("Sonmira Ovalis 6.0 Scenario Files (*.snl)| *.snl"),
              QStringList{"Sonmira Ovalis 6.0 Scenario Files (*.[sS][nN][lL])"});
    EXPECT_EQ(QtDialogs::qtNameFilters("Audio|*.wav;*.mp3|All Files|*.*"),
              QStringList({"Audio (*.[wW][aA][vV] *.[mM][pP]3)", "All Files (*)"}));
    EXPECT_TRUE(QtDialogs::qtNameFilters("").isEmpty());
}

TEST(ShellTest, RecordingShellStartsNothing) {
    test::TestProgram t;
    EXPECT_TRUE(t.program().shell().startProgram(t.folder() + "/recorder.exe"));
    t.shell().startSucceeds = false;
    EXPECT_FALSE(t.program().shell().startProgram("/x", {"-a", "b c"}, vbHide));
    EXPECT_TRUE(t.program().shell().openAddress("mailto:someone@example.com"));
    ASSERT_EQ(t.shell().started.size(), 2u);
    EXPECT_EQ(t.shell().started[1].arguments, QStringList({"-a", "b c"}));
    EXPECT_EQ(t.shell().started[1].windowStyle, vbHide);
    EXPECT_EQ(t.shell().opened, QStringList{"mailto:someone@example.com"});
}

TEST(ShellTest, StoredProgramNamesFindTheLinuxExecutable) {
    test::TestProgram t;
    const QString path = t.writeFile("recorder", "#!/bin/sh\n");
    EXPECT_EQ(DesktopShell::executableFor(t.folder() + "\\RECORDER.exe"), path);
    EXPECT_EQ(DesktopShell::executableFor(t.folder() + "/recorder"), path);
    DesktopShell shell;
    EXPECT_FALSE(shell.startProgram(t.folder() + "/no such program.exe"));
    EXPECT_FALSE(shell.openAddress(t.folder() + "/no such folder"));
}

TEST(Keys, QtKeysBecomeTheStoredKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65},      {Qt::Key_Z, Qt::ShiftModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48},      {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_F1, Qt::NoModifier, 112},    {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Left, Qt::NoModifier, 37},   {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Space, Qt::NoModifier, 32},  {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Return, Qt::NoModifier, 13}, {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vbKeyCode(c.key, c.mods), c.code) << c.key;
    EXPECT_EQ(vbShift(Qt::ShiftModifier | Qt::AltModifier), vbShiftMask | vbAltMask);
    EXPECT_EQ(vbShift(Qt::ControlModifier), vbCtrlMask);
}

namespace {

class KeyForm : public Form {
public:
    using Form::Form;
    void Form_KeyDown(int& KeyCode, int& Shift) override { seen.append({KeyCode, Shift}); }
    QList<QPair<int, int>> seen;
};

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, QString());
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST(FormKeys, KeyPreviewSeesControlKeysOnceAndForwardsToTheDispatcher) {
    test::TestProgram t;
    QList<QPair<int, int>> dispatched;
    t.program().setKeyDownHandler([&](int code, int shift) { dispatched.append({code, shift}); });

    KeyForm form(t.program());
    auto* edit = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    pressKey(edit, Qt::Key_Left); // the line edit takes its arrows
    EXPECT_TRUE(form.seen.isEmpty());

    form.setKeyPreview(true);
    form.setForwardKeyDowns(true);
    pressKey(edit, Qt::Key_Left);
    pressKey(edit, Qt::Key_F5, Qt::ShiftModifier); // ignored by the edit: travels on to the form
    const QList<QPair<int, int>> expected{{37, 0}, {116, vbShiftMask}};
    EXPECT_EQ(form.seen, expected);
    EXPECT_EQ(dispatched, expected);
}

TEST(FormGeometry, TwipsAndStoredPositions) {
    test::TestProgram t;
    Form form(t.program());
    form.Move(1500, 3000, 4500, 600);
    EXPECT_EQ(form.Left(), 1500);
    EXPECT_EQ(form.Top(), 3000);
    EXPECT_EQ(form.Width(), 4500);
    EXPECT_EQ(form.Height(), 600);
    form.storePosition("Settings1");
    // Stored as "Mainleft", read back as "MainLeft".
    EXPECT_EQ(t.settings().GetSetting("Sonmiraovalis6.0", "Settings1", "Mainleft"), "1500");
    Form other(t.program());
    EXPECT_TRUE(other.restorePosition("Settings1", 500));
    EXPECT_EQ(other.Left(), 1500);
    EXPECT_EQ(other.Top(), 3495); // 3500 twips: 233 whole pixels
    // Nothing stored, half a place, or the 0, 0 of a window never shown: no place, and no move.
    t.settings().SaveSetting("Sonmiraovalis6.0", "Settings2", "Mainleft", "0");
    t.settings().SaveSetting("Sonmiraovalis6.0", "Settings2", "Maintop", "0");
    t.settings().SaveSetting("Sonmiraovalis6.0", "Settings3", "Mainleft", "900");
    for (const char* section : {"Settings99", "Settings2", "Settings3"}) {
        Form fresh(t.program());
        fresh.move(20, 30);
        EXPECT_FALSE(fresh.restorePosition(section, 500)) << section;
        EXPECT_EQ(fresh.pos(), QPoint(20, 30)) << section;
    }
}

TEST(DirectX, ReportsAPassingVersionUnlessSet) {
    test::TestProgram t;
    qint32 version = 0, revision = 0;
    t.program().directX().DirectXSetupGetVersion(version, revision);
    EXPECT_GE(version - (version & 0x40000), 7);
    t.program().directX().version = 0x00040005;
    t.program().directX().DirectXSetupGetVersion(version, revision);
    EXPECT_EQ(version - (version & 0x40000), 5);
}

namespace {

// Acts on the modal dialog once it is open.
template <class Dialog, class Act> void whenOpen(Act act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

} // namespace

TEST(QtDialogsBoxes, MessageBoxReportsTheButtonAndItsDefault) {
    QtDialogs dialogs;
    whenOpen<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Sonmiraovalis6.0");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(
        dialogs.msgBox(nullptr, "Continue?", vbYesNo + vbQuestion + vbDefaultButton2, "Sonmiraovalis6.0"),
        vbYes);
    whenOpen<QMessageBox>([](QMessageBox& box) { box.reject(); }); // closed without a button
    EXPECT_EQ(dialogs.msgBox(nullptr, "Save?", vbYesNoCancel, "t"), vbCancel);
    whenOpen<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(dialogs.msgBox(nullptr, "Done", vbInformation, "t"), vbOK);
}

TEST(QtDialogsBoxes, ATimedMessageBoxAnswersAsClosedOnceItsTimeIsUp) {
    QtDialogs dialogs;
    // Unanswered: it closes by itself with the answer of its close box.
    for (const auto& [style, closed] :
         {std::pair{int(vbOKOnly), int(vbOK)}, std::pair{int(vbYesNo), int(vbNo)}})
        EXPECT_EQ(dialogs.timedMsgBox(nullptr, "Not saved", style, "t", std::chrono::milliseconds(50)),
                  closed);
    // Answered in time: the button pressed.
    whenOpen<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(dialogs.timedMsgBox(nullptr, "Continue?", vbYesNo, "t", std::chrono::minutes(10)), vbYes);
}

// The end of the run while boxes are up: the box up answers as by its close
// box, and every box asked for then answers the same at once, unseen, until
// boxes are shown again.
TEST(QtDialogsBoxes, ClosingEveryBoxAnswersAsClosedAndSoDoesEachBoxAskedThen) {
    QtDialogs dialogs;
    // Whatever opens unseen-to-be and is still up after a while fails the test rather than hanging it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a box was left up";
            qobject_cast<QDialog*>(box)->reject();
        }
    });
    guard.start(2000);
    whenOpen<QMessageBox>([&](QMessageBox&) { dialogs.closeEveryBox(); });
    EXPECT_EQ(dialogs.msgBox(nullptr, "Save?", vbYesNoCancel, "t"), vbCancel);
    EXPECT_EQ(dialogs.msgBox(nullptr, "Overwrite?", vbYesNo, "t"), vbNo);
    EXPECT_EQ(dialogs.timedMsgBox(nullptr, "Done", vbOKOnly, "t", std::chrono::minutes(10)), vbOK);
    EXPECT_EQ(dialogs.inputBox(nullptr, "Name?", "t", "Night"), "");
    EXPECT_EQ(dialogs.fileDialog(nullptr, {}).path, "");
    EXPECT_EQ(dialogs.browseForFolder(nullptr, "t", QDir::tempPath()), "");

    dialogs.showBoxesAgain();
    whenOpen<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(dialogs.msgBox(nullptr, "Overwrite?", vbYesNo, "t"), vbYes);
}

// A request to end the program while a box is up: the box closes with its
// close answer, and the program's close path runs once, from the top-level
// loop. A second request that comes while the box is still closing is the
// same request: the close path does not run again, and the box the close
// path opens (the exit's message of what it could not save) is shown and
// stays until its time; so does one sent with the first that is taken only
// once the close path has begun. A request later than that closes the close
// path's box at once.
TEST(EndRequestsBoxes, ARequestSaidAgainBeforeTheCloseBeginsIsOneAndAFurtherOneClosesTheCloseBox) {
    using namespace std::chrono_literals;
    const struct {
        bool boxUp;            // a box of the user's up at the request
        int againAfterMs;      // the request said again this long after the first; none when negative
        bool furtherOnMessage; // a further request while the close path's message is up
    } cases[] = {
        {true, 3, false},
        {true, 0, false},
        // Taken once the close path has begun, but sent with the first.
        {false, 200, false},
        {false, -1, true},
        {true, 3, true},
    };
    // As in the programs: the run ends when the program says so, not when its last box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "box " << c.boxUp << " again " << c.againAfterMs << " further "
                                          << c.furtherOnMessage);
        ProgramServices services;
        services.dialogs = std::make_unique<QtDialogs>();
        Program program(QDir::tempPath(), QStringLiteral("t"), QStringLiteral("t"), std::move(services));
        EndRequests requests(program);
        int closes = 0;
        qint64 messageUp = -1;
        int userAnswer = -1;
        program.setEndRequestPath({{}, [&] {
                                       ++closes;
                                       QTimer::singleShot(0, qApp, [&] {
                                           if (c.furtherOnMessage)
                                               QTimer::singleShot(700, qApp, [&] { requests.request(); });
                                           QElapsedTimer up;
                                           up.start();
                                           program.dialogs().timedMsgBox(nullptr, QStringLiteral("Not saved"),
                                                                         vbExclamation, QStringLiteral("t"),
                                                                         1500ms);
                                           messageUp = up.elapsed();
                                           QCoreApplication::exit(0);
                                       });
                                   }});
        const auto ask = [&] {
            requests.request();
            if (c.againAfterMs == 0) requests.request();
            if (c.againAfterMs > 0) QTimer::singleShot(c.againAfterMs, qApp, [&] { requests.request(); });
        };
        if (c.boxUp)
            QTimer::singleShot(0, qApp, [&] {
                whenOpen<QMessageBox>([&](QMessageBox&) { ask(); });
                userAnswer =
                    program.dialogs().msgBox(nullptr, QStringLiteral("Clear?"), vbYesNo, QStringLiteral("t"));
            });
        else
            QTimer::singleShot(0, qApp, ask);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        if (c.boxUp) EXPECT_EQ(userAnswer, vbNo);
        EXPECT_EQ(closes, 1);
        if (c.furtherOnMessage) {
            EXPECT_GE(messageUp, 650);
            EXPECT_LT(messageUp, 1400) << "a further request left the message up";
        } else {
            EXPECT_GE(messageUp, 1400) << "the close path's message was closed before its time";
        }
    }
    QApplication::setQuitOnLastWindowClosed(true);
}

// The desktop session's end (its request to save the program's data) is a
// request like a signal: the close path runs once, from the event loop,
// however often the session asks.
TEST(EndRequestsSession, TheSessionsEndRunsTheClosePathOnce) {
    ProgramServices services;
    services.dialogs = std::make_unique<QtDialogs>();
    Program program(QDir::tempPath(), QStringLiteral("t"), QStringLiteral("t"), std::move(services));
    EndRequests requests(program);
    int closes = 0;
    program.setEndRequestPath({{}, [&] {
                                   ++closes;
                                   QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
                               }});
    QTimer::singleShot(0, qApp, [] {
        // The manager itself is Qt's own to make; the request takes nothing from it.
        alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
        for (int i = 0; i < 2; ++i)
            emit qGuiApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the session's end was not taken";
    EXPECT_EQ(closes, 1);
}

// A box the close path raises under a request from outside (the recorder's
// "the recording could not be completed") closes by itself after a while,
// as the exit's own message does: nobody may be there to answer it. The
// same box at another time waits for its answer.
TEST(EndRequestsBoxes, ABoxTheClosePathRaisesClosesByItself) {
    test::TestProgram t;
    Program& p = t.program();
    EndRequests requests(p);
    p.setEndRequestPath(
        {{}, [&] { p.MsgBox(QStringLiteral("(4) The recording could not be completed"), vbOKOnly); }});
    t.dialogs().answerMsgBox(vbOK);
    p.MsgBox(QStringLiteral("before"), vbOKOnly);
    t.dialogs().answerMsgBox(vbOK);
    requests.request();
    const auto& calls = t.dialogs().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].timeout, std::chrono::milliseconds::zero());
    EXPECT_EQ(calls[1].prompt, "(4) The recording could not be completed");
    EXPECT_GT(calls[1].timeout, std::chrono::milliseconds::zero());
    EXPECT_LE(calls[1].timeout, std::chrono::seconds(30));
}

// A text taller than the screen (a long list of files) scrolls inside the
// box, which stays within the screen's free area with its buttons.
TEST(QtDialogsBoxes, ABoxTallerThanItsScreenKeepsWithinIt) {
    QtDialogs dialogs;
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("file%1.tmp: Read-only file system").arg(i);
    const QString prompt = lines.join(u'\n');
    QRect free, frame, ok;
    QString scrolled;
    whenOpen<QMessageBox>([&](QMessageBox& box) {
        QApplication::processEvents();
        free = box.screen()->availableGeometry();
        frame = box.frameGeometry();
        QAbstractButton* button = box.button(QMessageBox::Ok);
        ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (auto* scroll = box.findChild<QScrollArea*>())
            if (auto* text = qobject_cast<QLabel*>(scroll->widget())) scrolled = text->text();
        button->click();
    });
    EXPECT_EQ(dialogs.msgBox(nullptr, prompt, vbExclamation, "t"), vbOK);
    EXPECT_TRUE(free.contains(frame))
        << frame.height() << " high at " << frame.y() << " on a screen " << free.height() << " high";
    EXPECT_TRUE(free.contains(ok));
    EXPECT_EQ(scrolled, prompt) << "the whole text, in a scrolling area";
    // A short text stays as it is.
    whenOpen<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.findChild<QScrollArea*>(), nullptr);
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(dialogs.msgBox(nullptr, lines.mid(0, 5).join(u'\n'), vbExclamation, "t"), vbOK);
}

TEST(QtDialogsBoxes, InputBoxGivesTheTextOrEmptyOnCancel) {
    QtDialogs dialogs;
    whenOpen<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.labelText(), "Please type a name to identify this scenario");
        box.setTextValue(" Night ");
        box.accept();
    });
    EXPECT_EQ(dialogs.inputBox(nullptr, "Please type a name to identify this scenario", "t", ""), " Night ");
    whenOpen<QInputDialog>([](QInputDialog& box) {
        box.setTextValue("typed");
        box.reject();
    });
    EXPECT_EQ(dialogs.inputBox(nullptr, "p", "t", "default"), "");
}
