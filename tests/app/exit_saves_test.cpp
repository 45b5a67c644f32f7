// The saves of the exit: a file that cannot be written keeps what it held,
// and the exit names every such file, once, in one message; a window that
// never read its file leaves it alone.
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "mainwindow_fixture.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "platform/files.h"
#include "platform/laterboxes.h"
#include "platform/nodekinds.h"
#include "platform/paths.h"
#include "platform/smalldisk.h"
#include "scheduler/Alarm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/mount.h>

using namespace ovalis;

namespace {

// Saves of the named files (or of every file in a folder named with its
// final "/") fail as on a full disk, or with `error`, while this lives.
struct FailingSaves {
    explicit FailingSaves(QStringList names, int error = ENOSPC) {
        setSaveFailureForTesting([names, error](const QString& path) {
            for (const QString& name : names)
                if (name.endsWith(u'/') ? path.startsWith(name) : path.endsWith(u'/' + name)) return error;
            return 0;
        });
    }
    ~FailingSaves() { setSaveFailureForTesting({}); }
};

} // namespace

TEST(ExitSaves, EveryFailedSaveIsNamedOnceInOneMessage) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    Forms f = run.f();
    // Each custom page is given a record of its own first.
    const struct {
        const char* file;
        int fields;
        SoundPage& page;
    } pages[] = {{"backc.ini", 162, f.frmbackcustom()}, {"randc.ini", 118, f.frmcustom()}};
    for (const auto& p : pages) {
        run.writeRecord(QString::fromLatin1(p.file), p.fields);
        p.page.doload(run.t.program().path(QString::fromLatin1(p.file)));
    }
    f.frmDemo();
    f.frmremote2();
    f.frmeffects();
    run.t.writeFile(QStringLiteral("colors.tmp"), "old colours\r\n");
    run.t.writeFile(QStringLiteral("back.ini"), "old bank\r\n");
    run.t.writeFile(QStringLiteral("STATES.tmp"), "old states\r\n");
    const QStringList failing = {"backc.ini",  "randc.ini",  "colors.tmp", "back.ini",
                                 "STATES.tmp", "remote.tmp", "effects.tmp"};
    run.t.dialogs().answerMsgBox(vbOK);
    {
        FailingSaves full(failing);
        main.xpbs25_Click();
    }

    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    const QString prompt = run.t.dialogs().calls()[0].prompt;
    for (const QString& name : failing) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(prompt.count(QStringLiteral("\n") + name + QStringLiteral(": ")), 1)
            << prompt.toStdString();
        EXPECT_EQ(prompt.count(name), 1) << "named more than once: " << prompt.toStdString();
    }
    EXPECT_EQ(prompt.count(run.t.folder()), 1) << "the folder named more than once: " << prompt.toStdString();
    EXPECT_EQ(prompt.count(QStringLiteral("No space left on device")), failing.size());
    EXPECT_EQ(run.t.readFile(QStringLiteral("colors.tmp")), "old colours\r\n");
    EXPECT_EQ(run.t.readFile(QStringLiteral("back.ini")), "old bank\r\n");
    EXPECT_EQ(run.t.readFile(QStringLiteral("STATES.tmp")), "old states\r\n");
    // The files that could be written were.
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("main2.tmp"))));
}

// State files that link to one device (or pipe, where no device can be
// made): the exit writes over neither, and its one message names each, with
// why; the other state files are written.
TEST(ExitSaves, StateFilesThatLinkToADeviceAreNamedAndTheDeviceStays) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    QTemporaryDir devices;
    QString node = devices.path() + QStringLiteral("/null");
    QString kind = QStringLiteral("a character device");
    if (!test::makeNode(test::NodeKind::CharDevice, node)) {
        node = devices.path() + QStringLiteral("/pipe");
        kind = QStringLiteral("a named pipe");
        ASSERT_TRUE(test::makeNode(test::NodeKind::Fifo, node));
    }
    const auto made = test::identityOf(node);
    const QStringList linked = {"main2.tmp", "colors.tmp"};
    for (const QString& name : linked) {
        QFile::remove(run.t.program().path(name));
        ASSERT_TRUE(QFile::link(node, run.t.program().path(name)));
    }
    QFile::remove(run.t.program().path(QStringLiteral("main.tmp")));
    run.t.dialogs().answerMsgBox(vbOK);
    main.xpbs25_Click();

    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    const QString prompt = run.t.dialogs().calls()[0].prompt;
    for (const QString& name : linked)
        EXPECT_EQ(prompt.count(u'\n' + name + QStringLiteral(": it is a link to ") + node +
                               QStringLiteral(", which is ") + kind + QStringLiteral(", not a regular file")),
                  1)
            << prompt.toStdString();
    EXPECT_EQ(test::identityOf(node), made);
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("main.tmp"))));
}

// A settings folder that cannot be written (read-only) costs no state file:
// the effects window still closes the sound library and writes effects.tmp,
// the remote writes remote.tmp, and the settings' one message of the run
// names the settings file.
TEST(ExitSaves, AReadOnlySettingsFolderCostsNoStateFile) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    Forms f = run.f();
    f.frmremote2();
    const QString settings = run.t.settingsFolder() + u'/';
    FailingSaves readOnly({settings}, EROFS);
    const auto saysSettingsFailed = [&](const QString& prompt) {
        EXPECT_TRUE(prompt.contains(settings) &&
                    prompt.contains(QStringLiteral(".ini: Read-only file system")))
            << prompt.toStdString();
    };

    f.frmeffects().Unload();
    EXPECT_GT(run.t.sound().mixRate(), 0) << "the sound plays on: the library is the exit's to close";
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("effects.tmp"))));

    run.t.dialogs().answerMsgBox(vbOK);
    main.xpbs25_Click();
    EXPECT_EQ(run.t.sound().mixRate(), 0) << "the sound library is closed";
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("remote.tmp"))));
    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    saysSettingsFailed(run.t.dialogs().calls()[0].prompt);
}

TEST(ExitSaves, AStubPagesSaveThatFailsNamesItsFile) {
    test::MainWindowFixture run;
    Forms f = run.f();
    SoundPage* const pages[] = {&f.frmcustom(), &f.frmbackcustom()};
    FailingSaves full({"part.scs"});
    for (SoundPage* page : pages) {
        run.t.dialogs().answerMsgBox(vbOK);
        page->dosave(run.t.program().path(QStringLiteral("config/scenarios/part.scs")));
        ASSERT_FALSE(run.t.dialogs().calls().empty()) << page->Caption().toStdString();
        const QString prompt = run.t.dialogs().calls().back().prompt;
        EXPECT_TRUE(prompt.contains(QStringLiteral("part.scs"))) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QStringLiteral("No space left on device"))) << prompt.toStdString();
    }
    EXPECT_EQ(run.t.dialogs().calls().size(), 2u);
}

// Outside the exit (a scenario's save, a window unloaded on its own) each
// window still says its own failure, at once, in its own words.
TEST(ExitSaves, OutsideTheExitAWindowSaysItsOwnFailedSave) {
    test::MainWindowFixture run;
    Forms f = run.f();
    run.main();
    const struct {
        const char* file;
        std::function<void()> save;
        const char* says;
    } saves[] = {
        {"opt.tmp", [&] { f.FRMOPTIONS().Unload(); }, "The program options could not be saved."},
        {"Night5.scs",
         [&] { f.frmbackbw().dosave(run.t.program().path(QStringLiteral("config/scenarios/Night5.scs"))); },
         "There was a problem saving the Bwaves settings to \"Night5.scs\"."},
        {"alarm.tmp", [&] { f.Alarm().Unload(); },
         "The alarm could not save alarm.tmp; the copy saved before stays as it was."},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        FailingSaves full({QString::fromLatin1(save.file)});
        run.t.dialogs().answerMsgBox(vbOK);
        const std::size_t before = run.t.dialogs().calls().size();
        save.save();
        ASSERT_EQ(run.t.dialogs().calls().size(), before + 1);
        const QString prompt = run.t.dialogs().calls().back().prompt;
        EXPECT_TRUE(prompt.startsWith(QString::fromUtf8(save.says) + QStringLiteral("\n\n")))
            << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith(QStringLiteral("No space left on device"))) << prompt.toStdString();
    }
}

TEST(ExitSaves, TheCustomPagesWriteTheirPreviousRunFilesWhetherOrNotTheyReadThem) {
    test::MainWindowFixture run;
    const struct {
        const char* file;
        int fields;
    } files[] = {{"backc.ini", 162}, {"randc.ini", 118}};
    for (const auto& file : files)
        run.t.writeFile(QString::fromLatin1(file.file), "stored by an earlier run\r\n");
    Forms f = run.f();
    run.main();
    f.frmbackcustom();
    f.frmcustom();

    run.main().xpbs25_Click();

    EXPECT_TRUE(run.t.dialogs().calls().empty());
    for (const auto& file : files) {
        const QByteArray saved = run.t.readFile(QString::fromLatin1(file.file));
        EXPECT_TRUE(saved.endsWith("\r\n")) << file.file;
        EXPECT_EQ(saved.count(',') + 1, file.fields) << file.file;
    }
}

namespace {

// The exit as the program runs it: in the event loop, which the last
// window's unload ends. Returns the loop's result and what was printed on
// standard error meanwhile. While the box is open, a modal loop (the box's
// own) runs; `modalLoop` is 7 when it ran, -1 when it returned at once (a
// loop started once the program is quitting).
struct ExitInTheLoop {
    int ended = -1;
    std::string printed;
    int modalLoop = 0;
};

ExitInTheLoop exitInTheLoop(test::MainWindowFixture& run, const std::function<void(frmmain&)>& exit) {
    ExitInTheLoop result;
    frmmain& main = run.main();
    run.t.program().registry().onLastUnloaded = [] { QCoreApplication::quit(); };
    run.t.dialogs().whileMsgBoxOpen([&](const test::DialogCall&) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
        result.modalLoop = loop.exec();
    });
    run.t.dialogs().answerMsgBox(vbOK);
    QTimer::singleShot(0, qApp, [&] { exit(main); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(60000);
    ::testing::internal::CaptureStderr();
    result.ended = QCoreApplication::exec();
    result.printed = ::testing::internal::GetCapturedStderr();
    run.t.dialogs().whileMsgBoxOpen({});
    return result;
}

// The two ways into the exit: the exit button, whose message waits for the user, and a request from outside
// (a signal, the session ending), whose message closes by itself after a while.
struct ExitWay {
    const char* how;
    std::function<void(frmmain&)> exit;
    std::chrono::milliseconds timeout;
};

std::vector<ExitWay> exitWays() {
    return {{"exit button", [](frmmain& main) { main.xpbs25_Click(); }, std::chrono::milliseconds::zero()},
            {"end request", [](frmmain& main) { main.endOnRequest(); }, frmmain::kUnsavedMessageTimeout}};
}

} // namespace

// In the program the last window's unload ends the event loop; the message
// of what the exit could not save must still be shown, not closed as it
// opens, and the same lines go to standard error. Left by the exit button it
// waits for the user; asked to end from outside (a signal, the session
// ending) it closes by itself after a while.
TEST(ExitSaves, WhatCouldNotBeSavedIsShownBeforeTheProgramEndsAndPrinted) {
    for (const ExitWay& e : exitWays()) {
        SCOPED_TRACE(e.how);
        test::MainWindowFixture run;
        run.main();
        ASSERT_TRUE(QDir().mkpath(run.t.folder() + QStringLiteral("/main.tmp")));
        const ExitInTheLoop exit = exitInTheLoop(run, e.exit);
        EXPECT_EQ(exit.ended, 0);

        ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
        const test::DialogCall& shown = run.t.dialogs().calls()[0];
        EXPECT_EQ(exit.modalLoop, 7) << "the message box closed as it opened";
        EXPECT_EQ(shown.timeout, e.timeout);
        EXPECT_TRUE(shown.prompt.contains(QStringLiteral("\nmain.tmp: "))) << shown.prompt.toStdString();
        EXPECT_NE(exit.printed.find(shown.prompt.toStdString()), std::string::npos) << exit.printed;
        // Every other state file was written.
        EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("main2.tmp"))));
    }
}

// A box a timer's tick asked for just before the exit, still waiting for its turn of the event loop, is said
// in the exit's one message and on standard error: not in a box of its own after the windows have gone, nor,
// asked to end from outside, nowhere but in a box that closes by itself.
TEST(ExitSaves, ABoxATickLeftWaitingIsSaidInTheExitsMessage) {
    const QString said = QStringLiteral("There was a problem opening the image file.");
    for (const ExitWay& e : exitWays()) {
        SCOPED_TRACE(e.how);
        test::MainWindowFixture run;
        run.main();
        const ExitInTheLoop exit = exitInTheLoop(run, [&](frmmain& main) {
            {
                const TimerSlot tick;
                run.t.program().MsgBox(said, vbInformation);
            }
            e.exit(main);
        });
        EXPECT_EQ(exit.ended, 0);

        ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
        const test::DialogCall& shown = run.t.dialogs().calls()[0];
        EXPECT_TRUE(shown.prompt.endsWith(u'\n' + said)) << shown.prompt.toStdString();
        EXPECT_EQ(shown.timeout, e.timeout);
        EXPECT_NE(exit.printed.find(said.toStdString()), std::string::npos) << exit.printed;
    }
}

// The exit button on a read-only disk (the program and settings folders
// bound over themselves read-only, in a private mount namespace of a child
// process): the user meets one box, which waits to be read, naming every
// file the exit could not save, the windows' own and the settings among
// them, and standard error has the same lines. Where the machine allows no
// such namespace, skipped.
TEST(ExitSaves, OnAReadOnlyDiskTheExitButtonShowsOneBoxNamingEveryFile) {
    const test::SmallDiskRun run = test::runOnSmallDisk(QStringLiteral("ExitSaves.ReadOnlyDiskChild"), "1m");
    if (!run.ran) GTEST_SKIP() << "no private file system here: " << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST(ExitSaves, ReadOnlyDiskChild) {
    if (test::smallDiskFolder().isEmpty())
        GTEST_SKIP() << "runs inside OnAReadOnlyDiskTheExitButtonShowsOneBoxNamingEveryFile";
    test::MainWindowFixture run;
    run.main();
    const QByteArray root = QFile::encodeName(run.t.root());
    ASSERT_EQ(::mount(root.constData(), root.constData(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, root.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    const ExitInTheLoop exit = exitInTheLoop(run, [](frmmain& main) { main.xpbs25_Click(); });
    EXPECT_EQ(exit.ended, 0);

    ASSERT_EQ(run.t.dialogs().calls().size(), 1u);
    const test::DialogCall& shown = run.t.dialogs().calls()[0];
    EXPECT_EQ(shown.timeout, std::chrono::milliseconds::zero()) << "it waits for the user";
    const QStringList names = {"opt.tmp",   "bw.ini",    "alarm.tmp",   "STATES.tmp",        "main2.tmp",
                               "main.tmp",  "back.ini",  "back2.ini",   "rand.ini",          "rand4.ini",
                               "backc.ini", "randc.ini", "effects.tmp", "Timersettings.tmp", "colors.tmp",
                               "remote.tmp"};
    for (const QString& name : names)
        EXPECT_EQ(shown.prompt.count(u'\n' + name + QStringLiteral(": ")), 1) << name.toStdString() << "\n"
                                                                              << shown.prompt.toStdString();
    EXPECT_EQ(shown.prompt.count(run.t.folder()), 1) << shown.prompt.toStdString();
    EXPECT_EQ(shown.prompt.count(run.t.settingsFolder() + QStringLiteral("/Sonmiraovalis6.0.ini: Read-only")),
              1)
        << shown.prompt.toStdString();
    EXPECT_NE(exit.printed.find(shown.prompt.toStdString()), std::string::npos) << exit.printed;
}

// The tray's Quit App under a box of a window's handler (here the presets'
// Clear question): nothing is unloaded while the box is up; once it has
// closed and its handler has returned, the exit runs from the top-level loop.
TEST(ExitSaves, AnExitAskedForUnderABoxRunsOnceTheBoxAndItsHandlerAreDone) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    FormRegistry& registry = run.t.program().registry();
    registry.onLastUnloaded = [] { QCoreApplication::quit(); };
    bool loadedUnderTheBox = false;
    bool handlerReturned = false;
    run.t.dialogs().whileMsgBoxOpen([&](const test::DialogCall& call) {
        if (!call.prompt.contains(QStringLiteral("clear all presets"))) return;
        QEventLoop box; // the box's own loop, up for a while
        QTimer::singleShot(0, &box, [&main] { main.quitapp_Click(); });
        QTimer::singleShot(100, &box, [&box] { box.quit(); });
        box.exec();
        loadedUnderTheBox = registry.isLoaded(QStringLiteral("frmmain"));
    });
    run.t.dialogs().answerMsgBox(vbNo);
    QTimer::singleShot(0, qApp, [&] {
        main.chameleonButton7_Click();
        handlerReturned = true;
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    run.t.dialogs().whileMsgBoxOpen({});

    EXPECT_TRUE(loadedUnderTheBox) << "the windows were unloaded while the box was up";
    EXPECT_TRUE(handlerReturned);
    EXPECT_FALSE(registry.isLoaded(QStringLiteral("frmmain")));
    EXPECT_TRUE(FileExists(run.t.program().path(QStringLiteral("main2.tmp"))));
}
