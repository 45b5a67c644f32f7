// The main window stays within reach: ▼ without a notification area puts it
// on the task bar, a window put away stays away when the desktop reports
// the press's activation late, every way back shows it in view and not
// minimised, "Switch To Controller" leaves a remote that leads back, a
// window closed from the desktop while it alone shows brings the main window
// back,
// dragging follows the pointer exactly, and the notes box shows three whole
// lines.
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "effects/frmeffects.h"
#include "mainwindow_fixture.h"
#include "media/Form1.h"
#include "media/form999.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "scheduler/Alarm.h"
#include "scheduler/Timers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

using namespace ovalis;

namespace {

// The desktop reporting that the window became active.
void activate(QWidget& window) {
    QEvent event(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &event);
}

// A mouse event as the desktop delivers it: the position within `widget`
// and on the screen, which need not agree with where the window is now.
void mouse(QWidget& widget, QEvent::Type type, QPoint local, QPoint global) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(MainWindowReach, WithoutATrayTheHideButtonMinimisesAndTheTaskBarBringsItBack) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    main.Show();
    ASSERT_FALSE(main.hasTrayIcon()) << "the test desktop has no notification area";
    run.f().FRMOPTIONS().Show(); // another window of the program was active

    main.chameleonButton8_Click();
    activate(main); // the press's own activation, reported late
    EXPECT_TRUE(main.isMinimized());

    main.showNormal(); // the task bar entry
    activate(main);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_EQ(run.v().MainPageShowing, 2);
}

// After ▼ on a desktop without a notification area and a restore from the
// task bar, every way away from the main window and back shows it again in
// view, each time. Desktops report the restore differently: with the
// window's new state, or only by activating it while it still counts as
// minimised.
TEST(MainWindowReach, EveryWayBackAfterTheTaskBarShowsTheMainWindowNotMinimised) {
    struct WayBack {
        const char* name;
        std::function<void(test::MainWindowFixture&)> awayAndBack;
    };
    const WayBack ways[] = {
        {"a page's \"Main\"",
         [](test::MainWindowFixture& run) {
             run.main().xpbs6_Click();
             run.f().frmback().chameleonButton17_Click();
         }},
        {"the remote's \"Main\"",
         [](test::MainWindowFixture& run) {
             run.main().chameleonButton23_Click();
             run.f().frmremote2().chameleonButton6_Click();
         }},
        {"the tray menu's \"Show Main\"",
         [](test::MainWindowFixture& run) {
             run.main().chameleonButton23_Click();
             run.main().mkkkk_Click();
         }},
        {"leaving the slideshow",
         [](test::MainWindowFixture& run) {
             run.main().XpBs15_Click();
             run.f().Form1().exyr_Click();
         }},
    };
    struct Restore {
        const char* name;
        std::function<void(frmmain&)> restore;
    };
    const Restore restores[] = {
        {"with its new state",
         [](frmmain& main) {
             main.showNormal();
             activate(main);
         }},
        {"by activating it only", [](frmmain& main) { activate(main); }},
    };
    for (const WayBack& way : ways) {
        test::MainWindowFixture run;
        frmmain& main = run.main();
        main.Show();
        ASSERT_FALSE(main.hasTrayIcon()) << "the test desktop has no notification area";
        for (const Restore& r : restores) {
            SCOPED_TRACE(std::string(way.name) + ", the task bar's restore reported " + r.name);
            main.chameleonButton8_Click();
            activate(main);
            ASSERT_TRUE(main.isMinimized());
            r.restore(main);
            for (int trip = 1; trip <= 2; ++trip) {
                way.awayAndBack(run);
                EXPECT_TRUE(main.isVisible()) << "trip " << trip;
                EXPECT_FALSE(main.isMinimized()) << "trip " << trip;
            }
        }
    }
}

TEST(MainWindowReach, SwitchToControllerStaysHiddenAndTheRemoteLeadsBack) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    main.Show();
    run.f().FRMOPTIONS().Show();

    main.chameleonButton23_Click();
    activate(main);
    EXPECT_FALSE(main.isVisible());

    frmremote2& remote = run.f().frmremote2();
    ASSERT_TRUE(remote.isVisible());
    EXPECT_TRUE(remote.chameleonButton6.isVisible());
    EXPECT_EQ(remote.chameleonButton6.Caption(), "Main");
    EXPECT_TRUE(remote.rect().contains(remote.chameleonButton6.geometry()));
    remote.chameleonButton6.onClick();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(remote.isVisible());

    // Closing the remote from the desktop brings the main window back too.
    run.f().FRMOPTIONS().Hide();
    main.chameleonButton23_Click();
    ASSERT_FALSE(main.isVisible());
    run.f().frmremote2().close();
    EXPECT_TRUE(main.isVisible());
}

// Any window the desktop closes while it alone shows brings the main window
// back: the controllers, the viewers, the players, the effects, the
// scheduler, the options. The sound pages have their own test under a real
// window manager.
TEST(MainWindowReach, AnyWindowClosedFromTheDesktopWhileItAloneShowsBringsTheMainWindowBack) {
    struct Alone {
        const char* name;
        std::function<Form&(Forms)> window;
    };
    const Alone windows[] = {
        {"the remote", [](Forms f) -> Form& { return f.frmremote2(); }},
        {"the slideshow", [](Forms f) -> Form& { return f.Form1(); }},
        {"the panoramic viewer", [](Forms f) -> Form& { return f.form999(); }},
        {"the MP3 player", [](Forms f) -> Form& { return f.frmmainmp3(); }},
        {"the playlist", [](Forms f) -> Form& { return f.frmList(); }},
        {"the CD player", [](Forms f) -> Form& { return f.frmcd(); }},
        {"the effects", [](Forms f) -> Form& { return f.frmeffects(); }},
        {"the scheduler", [](Forms f) -> Form& { return f.Timers(); }},
        {"the alarm", [](Forms f) -> Form& { return f.Alarm(); }},
        {"the options", [](Forms f) -> Form& { return f.FRMOPTIONS(); }},
        {"the colour schemes", [](Forms f) -> Form& { return f.frmDemo(); }},
    };
    test::MainWindowFixture run;
    frmmain& main = run.main();
    for (const Alone& alone : windows) {
        SCOPED_TRACE(alone.name);
        Form& window = alone.window(run.f());
        window.Show();
        for (Form* other : run.t.program().registry().loadedForms())
            if (other != &window) other->Hide();
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(main.isVisible());
    }
    EXPECT_TRUE(run.t.dialogs().calls().empty());
}

TEST(MainWindowReach, DraggingFollowsThePointersTravelOnTheScreen) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    main.Show();
    main.move(400, 300);
    QWidget& panel = main.Picture1;
    const QPoint local(100, 100);
    const QPoint global = panel.mapToGlobal(local);

    // An even drag: the press reaches the panel and then the window.
    mouse(panel, QEvent::MouseButtonPress, local, global);
    mouse(panel, QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20));
    EXPECT_EQ(main.pos(), QPoint(430, 320));
    mouse(panel, QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20));
    EXPECT_EQ(main.pos(), QPoint(430, 320));

    // A quick drag: the second move was measured before the first had moved
    // the window.
    main.move(400, 300);
    const QPoint start = panel.mapToGlobal(local);
    mouse(panel, QEvent::MouseButtonPress, local, start);
    mouse(panel, QEvent::MouseMove, local - QPoint(36, 41), start - QPoint(36, 41));
    mouse(panel, QEvent::MouseMove, local - QPoint(72, 83), start - QPoint(72, 83));
    mouse(panel, QEvent::MouseButtonRelease, local - QPoint(72, 83), start - QPoint(72, 83));
    EXPECT_EQ(main.pos(), QPoint(400 - 72, 300 - 83));
}

TEST(MainWindowReach, APageDragFollowsThePointersTravelToo) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    main.Move(6000, 4500);
    main.xpbs6_Click();
    frmback& page = run.f().frmback();
    const QPoint at = page.pos();
    QWidget& panel = page.Picture1;
    const QPoint local(50, 60);
    const QPoint start = panel.mapToGlobal(local);
    mouse(panel, QEvent::MouseButtonPress, local, start);
    mouse(panel, QEvent::MouseMove, local + QPoint(10, 10), start + QPoint(10, 10));
    mouse(panel, QEvent::MouseMove, local + QPoint(20, 20), start + QPoint(25, 30));
    EXPECT_EQ(page.pos(), at + QPoint(25, 30));
    EXPECT_EQ(main.pos(), page.pos());
}

TEST(MainWindowReach, TheNotesBoxShowsThreeWholeLines) {
    test::MainWindowFixture run;
    frmmain& main = run.main();
    main.Show();
    main.Picture13.show();
    main.Text7.setText(QStringLiteral("one\ntwo\nthree"));
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QPlainTextEdit*>(main.Text7.editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << "the third line is cut";
    EXPECT_TRUE(main.Picture13.geometry().bottom() < main.xpbs28.geometry().top());
}
