// The program's windows under a real window manager (openbox on an X server
// of the test's own): the main window comes back normal after ▼ and a restore
// from the task bar, whichever way the user returns to it; "Background" keeps
// the main window in front of the full-screen slideshow while "Slideshow" and
// "Panoramic" come in front; a remote stored far off the screen comes back
// with its whole frame, title bar included, in the screen's free area, and
// the recorder opens within it, a place stored on a larger screen included;
// a sound page closed by the window manager brings the main window back, at
// once or when the last window it left showing goes.
#include "app/mainwindow_fixture.h"
#include "desktop/realdesktop.h"
#include "media/Form1.h"
#include "media/form999.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/Form2.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "platform/twips.h"
#include "recorder/FRMMAIN.h"
#include "recorder/capture.h"
#include "recorder/forms.h"
#include "scheduler/Timers.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace ovalis::test {
namespace {

#define REQUIRE_DESKTOP(desktop)                                                                              \
    RealDesktop& desktop = RealDesktop::current();                                                            \
    if (!desktop.ready()) GTEST_SKIP() << "no real desktop: " << desktop.whyNot().toStdString()

// The window manager has taken `window` in and shows it: mapped, in the normal state.
bool shownNormal(RealDesktop& desktop, const QWidget& window) {
    return desktop.wmState(window) == RealDesktop::Normal && desktop.viewable(window);
}

// Shown normal and active, as the window manager and the program both see it. The program's own view
// matters: Qt asks for a window's activation only once it has seen the window mapped, and an activation
// that came after a ▼ would restore the window again.
bool shownActive(RealDesktop& desktop, const QWidget& window) {
    return shownNormal(desktop, window) && desktop.active(window) && window.isActiveWindow();
}

// Nothing more to wait for, only time for the window manager to do what it would do: long enough for it
// to act on a quiet machine; a slow one can only make a test pass that should fail, never the reverse.
void settle() {
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
}

void saveScreenshot(RealDesktop& desktop, const char* name) {
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(desktop.screenshot().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/") + QLatin1String(name)));
}

// The ways from the main window to another and back, each as the user takes it.
struct WayBack {
    const char* name;
    std::function<void(MainWindowFixture&)> away, back;
};

const WayBack kWaysBack[] = {
    {"a page's \"Main\"", [](MainWindowFixture& run) { run.main().xpbs6_Click(); },
     [](MainWindowFixture& run) { run.f().frmback().chameleonButton17_Click(); }},
    {"the remote's \"Main\"", [](MainWindowFixture& run) { run.main().chameleonButton23_Click(); },
     [](MainWindowFixture& run) { run.f().frmremote2().chameleonButton6_Click(); }},
    {"the tray menu's \"Show Main\"", [](MainWindowFixture& run) { run.main().chameleonButton23_Click(); },
     [](MainWindowFixture& run) { run.main().mkkkk_Click(); }},
    {"leaving the slideshow", [](MainWindowFixture& run) { run.main().XpBs15_Click(); },
     [](MainWindowFixture& run) { run.f().Form1().exyr_Click(); }},
    {"Escape on the slideshow", [](MainWindowFixture& run) { run.main().XpBs15_Click(); },
     [](MainWindowFixture& run) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
         QApplication::sendEvent(&run.f().Form1(), &escape);
     }},
};

// ▼ with no notification area minimises the main window; the task bar restores it; then the user goes
// to another window and back. The main window comes back normal, on top and active, each time.
TEST(WindowManager, TheMainWindowComesBackNormalAfterTheHideButtonAndATaskBarRestore) {
    REQUIRE_DESKTOP(desktop);
    for (const WayBack& way : kWaysBack) {
        SCOPED_TRACE(way.name);
        MainWindowFixture run;
        frmmain& main = run.main();
        // The first start's tips come up two seconds in, above everything, at a moment of their own.
        main.Timer4.setEnabled(false);
        main.Show();
        ASSERT_TRUE(waitUntil([&] { return shownActive(desktop, main); }));
        ASSERT_FALSE(main.hasTrayIcon()) << "the test's desktop has no notification area";
        for (int trip = 1; trip <= 2; ++trip) {
            SCOPED_TRACE("round trip " + std::to_string(trip));
            main.chameleonButton8_Click();
            ASSERT_TRUE(waitUntil([&] {
                return desktop.wmState(main) == RealDesktop::Iconic && !desktop.viewable(main);
            })) << "▼ minimises";
            // The user reaches for the task bar once the program has seen its window put away. Qt takes the
            // window manager's word on the state only when it differs from the last word it took, so a
            // restore that came before it took "iconic" would go unseen (its window shown, but minimised
            // as far as it knows); that is Qt's, and no user clicks that fast. The server's answer is
            // awaited, then half a second of events taken, so a loaded machine's late event is taken too.
            QGuiApplication::sync();
            settle();
            desktop.restoreFromTaskBar(main);
            ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, main) && !main.isMinimized(); }))
                << "the task bar restores: WM_STATE " << desktop.wmState(main).value_or(99) << ", viewable "
                << desktop.viewable(main) << ", minimised " << main.isMinimized();
            way.away(run);
            settle();
            way.back(run);
            ASSERT_TRUE(waitUntil([&] { return shownActive(desktop, main); }))
                << "WM_STATE " << desktop.wmState(main).value_or(99) << ", viewable " << desktop.viewable(main)
                << ", active " << desktop.active(main);
            EXPECT_TRUE(desktop.onTop(main));
        }
    }
}

// A program with pictures to show: three slideshow pictures and the default panorama.
struct PicturesRun : MainWindowFixture {
    PicturesRun() {
        for (int i = 0; i < 3; ++i) {
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 110, 160, 200));
            picture.save(t.folder() + QStringLiteral("/visual/slideshow/default/%1.jpg").arg(i), "JPG");
        }
        QImage panorama(2400, 1000, QImage::Format_RGB32);
        panorama.fill(QColor(40, 90, 140));
        panorama.save(t.folder() + QStringLiteral("/visual/panoramics/default.jpg"), "JPG");
    }
};

TEST(WindowManager, BackgroundKeepsTheMainWindowInFrontOfTheSlideshowAndSlideshowBringsItForward) {
    REQUIRE_DESKTOP(desktop);
    PicturesRun run;
    frmmain& main = run.main();
    // The first start's tips come up two seconds in, above everything: on a slow machine, amid the checks.
    main.Timer4.setEnabled(false);
    main.Show();
    ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, main); }));
    Form1& slideshow = run.f().Form1();
    const auto mainInFront = [&] {
        return shownNormal(desktop, slideshow) && shownNormal(desktop, main) &&
               desktop.stackingIndex(main) > desktop.stackingIndex(slideshow);
    };

    main.chameleonButton16_Click(); // "Background"
    ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, slideshow); }));
    settle();
    EXPECT_TRUE(mainInFront()) << "at once";
    EXPECT_TRUE(waitUntil([&] { return desktop.active(main); })) << "the main window keeps the keyboard";
    EXPECT_EQ(desktop.frame(slideshow), QRect(0, 0, RealDesktop::kWidth, RealDesktop::kHeight))
        << "over the whole screen";
    for (int change = 1; change <= 3; ++change) {
        main.chameleonButton18_Click(); // ">>"
        settle();
        EXPECT_TRUE(mainInFront()) << "after picture change " << change;
    }
    run.f().frmremote2().Text1.setText(QStringLiteral("0")); // a change at every tick of the timer
    slideshow.Timer20_Timer();
    settle();
    EXPECT_TRUE(mainInFront()) << "after the timer's picture change";
    // A window the user opens from the main window stands in front of the slideshow too.
    main.xpbs10.onClick(); // "Schedule"
    Timers& scheduler = run.f().Timers();
    ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, scheduler); }));
    main.chameleonButton18_Click();
    settle();
    EXPECT_GT(desktop.stackingIndex(scheduler), desktop.stackingIndex(slideshow));
    EXPECT_TRUE(mainInFront());
    saveScreenshot(desktop, "desktop-main-over-background-slideshow.png");
    scheduler.Hide();

    // "Slideshow" puts the running slideshow in front of the main window.
    main.XpBs15_Click();
    EXPECT_TRUE(waitUntil([&] {
        return shownNormal(desktop, slideshow) && desktop.stackingIndex(slideshow) > desktop.stackingIndex(main);
    })) << "\"Slideshow\" in front";
    EXPECT_EQ(desktop.frame(slideshow), QRect(0, 0, RealDesktop::kWidth, RealDesktop::kHeight));

    // Back to the main window, "Background" again, then "Panoramic": the viewer in front of everything.
    slideshow.exyr_Click();
    main.chameleonButton16_Click();
    ASSERT_TRUE(waitUntil(mainInFront)) << "\"Background\" after \"Slideshow\"";
    main.XpBs23_Click();
    form999& viewer = run.f().form999();
    EXPECT_TRUE(waitUntil([&] {
        return shownNormal(desktop, viewer) && desktop.stackingIndex(viewer) > desktop.stackingIndex(main);
    })) << "\"Panoramic\" in front";
}

// A remote whose stored place lies far beyond the screen (a larger or a second monitor) comes back with its
// whole frame, title bar and borders included, in the free area: on the bare screen and beside a panel.
// The corner buttons still go by the whole screen.
TEST(WindowManager, ARemoteStoredFarOffComesBackWithItsWholeFrameInTheFreeArea) {
    REQUIRE_DESKTOP(desktop);
    struct Case {
        const char* name;
        int panel; // pixels along the bottom edge
    };
    for (const Case& c : {Case{"the whole screen", 0}, Case{"a 40-pixel panel", 40}}) {
        SCOPED_TRACE(c.name);
        const QRect area(0, 0, RealDesktop::kWidth, RealDesktop::kHeight - c.panel);
        if (c.panel) {
            desktop.addPanel(c.panel);
            ASSERT_TRUE(waitUntil([&] {
                return desktop.workArea() == area && QGuiApplication::primaryScreen()->availableGeometry() == area;
            })) << "the window manager keeps the panel free";
        }
        MainWindowFixture run;
        const QString title = run.t.program().title();
        run.t.settings().SaveSetting(title, QStringLiteral("Settings24"), QStringLiteral("Mainleft"),
                                     QStringLiteral("300000"));
        run.t.settings().SaveSetting(title, QStringLiteral("Settings24"), QStringLiteral("Maintop"),
                                     QStringLiteral("200000"));
        frmmain& main = run.main();
        main.Show();
        main.chameleonButton23_Click(); // "Switch To Controller"
        frmremote2& remote = run.f().frmremote2();
        ASSERT_TRUE(waitUntil([&] {
            return shownNormal(desktop, remote) && desktop.frame(remote).height() > remote.height();
        })) << "framed";
        EXPECT_TRUE(waitUntil([&] { return area.contains(desktop.frame(remote)); }))
            << "frame " << desktop.frame(remote).x() << ", " << desktop.frame(remote).y() << ", "
            << desktop.frame(remote).width() << " x " << desktop.frame(remote).height();
        settle();
        EXPECT_TRUE(area.contains(desktop.frame(remote))) << "and stays there";
        EXPECT_EQ(remote.frameGeometry(), desktop.frame(remote)) << "as the program knows it";
        if (c.panel) saveScreenshot(desktop, "desktop-remote-from-far-off.png");

        // Docked to the bottom right corner: the frame's corner at the screen's, under the panel.
        remote.chameleonButton28_Click();
        EXPECT_TRUE(waitUntil([&] {
            return desktop.frame(remote).bottomRight() == QPoint(RealDesktop::kWidth - 1, RealDesktop::kHeight - 1);
        })) << "frame ends at " << desktop.frame(remote).right() << ", " << desktop.frame(remote).bottom();
        desktop.removePanel();
    }
}

// The recorder, a program of its own, opens with its whole frame in the free area: at its first start where a
// panel leaves the screen 600 pixels high (its fixed first place reaches 651 down), and at a place stored on
// a larger screen, with a panel and without.
TEST(WindowManager, TheRecorderOpensWithItsWholeFrameInTheFreeArea) {
    REQUIRE_DESKTOP(desktop);
    struct Case {
        const char* name;
        int panel;         // pixels along the bottom edge
        const char *x, *y; // the place stored, in twips; none at a first start
    };
    // The bare screen first: the window manager takes a panel in once it has settled.
    const Case cases[] = {{"a place stored on a larger screen", 0, "30000", "20000"},
                          {"first start", RealDesktop::kHeight - 600, nullptr, nullptr},
                          {"a place stored on a larger screen, beside a panel", 40, "30000", "20000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect area(0, 0, RealDesktop::kWidth, RealDesktop::kHeight - c.panel);
        if (c.panel) {
            desktop.addPanel(c.panel);
            ASSERT_TRUE(waitUntil([&] {
                return desktop.workArea() == area &&
                       QGuiApplication::primaryScreen()->availableGeometry() == area;
            })) << "the window manager keeps the panel free";
        }
        TestProgram t(recorder::programTitle(), recorder::programExeName());
        t.program().shared<recorder::CaptureMaker>().make = [] {
            return std::make_unique<recorder::StandInCapture>();
        };
        for (const auto& [key, value] : {std::pair{"X", c.x}, std::pair{"Y", c.y}})
            if (value)
                t.settings().SaveSetting(QStringLiteral("recorder"), QStringLiteral("Settings"),
                                         QString::fromLatin1(key), QString::fromLatin1(value));
        recorder::FRMMAIN& window = recorder::forms(t.program()).FRMMAIN();
        window.Show();
        ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, window); }));
        settle();
        EXPECT_TRUE(area.contains(desktop.frame(window)))
            << "frame " << desktop.frame(window).x() << ", " << desktop.frame(window).y() << ", "
            << desktop.frame(window).width() << " x " << desktop.frame(window).height();
        if (!c.x) saveScreenshot(desktop, "desktop-recorder-first-start-600.png");
        window.Hide();
        desktop.removePanel();
    }
}

// The recorder closed by the window manager (Alt+F4, a task bar's Close) while one of its boxes is up: Qt
// drops a close of a window a modal box blocks, and the recorder takes it once the box is answered, never
// under it.
TEST(WindowManager, TheRecorderTakesACloseAskedUnderItsBoxOnceTheBoxIsAnswered) {
    REQUIRE_DESKTOP(desktop);
    TestProgram t(recorder::programTitle(), recorder::programExeName());
    t.program().shared<recorder::CaptureMaker>().make = [] {
        return std::make_unique<recorder::StandInCapture>();
    };
    recorder::FRMMAIN& window = recorder::forms(t.program()).FRMMAIN();
    window.Show();
    ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, window); }));
    bool ended = false;
    t.program().registry().onLastUnloaded = [&ended] { ended = true; };
    // The close's wind-down goes by the program's clock, which moves 100 ms each time events run.
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] { t.clock().advance(100); });
    step.start(1);
    // The window's box is a real one here, so the window manager's close meets a window it blocks.
    bool upUnderTheBox = false;
    t.dialogs().whileMsgBoxOpen([&](const DialogCall&) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Recorder"), QStringLiteral("box"),
                        QMessageBox::Ok, &window);
        QTimer::singleShot(500, &box, [&] { desktop.closeFromWindowManager(window); });
        QTimer::singleShot(3000, &box, [&] {
            upUnderTheBox = !ended && window.isEnabled();
            box.accept();
        });
        box.exec();
    });
    t.dialogs().answerMsgBox(vbOK);
    window.dxVU1_Error(7, QStringLiteral("The recording stopped."));
    t.dialogs().whileMsgBoxOpen({});
    EXPECT_TRUE(upUnderTheBox) << "the close ran under the box";
    EXPECT_TRUE(waitUntil([&] { return ended; })) << "the close asked under the box was dropped";
    step.stop();
    t.program().registry().onLastUnloaded = nullptr;
}

// Each of the six pages, opened from the main window and closed by the window manager (Alt+F4, a task bar's
// Close), brings the main window back on the screen, as the page's own "Main" does: the program is never
// left playing with no window to reach it by. The page is put away, not unloaded (its triggers and
// drifts run on), the sound plays on, and the exit afterwards writes every file from what the pages held.
TEST(WindowManager, ASoundPageClosedByTheWindowManagerBringsTheMainWindowBack) {
    REQUIRE_DESKTOP(desktop);
    struct Page {
        const char* caption;
        std::function<void(frmmain&)> open;
        const char* form;
        const char* file; // its previous-run file
    };
    const Page pages[] = {
        {"Background 1", [](frmmain& m) { m.xpbs6.onClick(); }, "frmback", "back.ini"},
        {"Background 2", [](frmmain& m) { m.chameleonButton19.onClick(); }, "frmback2", "back2.ini"},
        {"Custom Background", [](frmmain& m) { m.xpbs200.onClick(); }, "frmbackcustom", "backc.ini"},
        {"Random Sounds", [](frmmain& m) { m.xpbs37.onClick(); }, "frmrandommain", "rand.ini"},
        {"Custom Random", [](frmmain& m) { m.chameleonButton11.onClick(); }, "frmcustom", "randc.ini"},
        {"Brainwaves", [](frmmain& m) { m.xpbs22.onClick(); }, "frmbackbw", "bw.ini"},
    };
    MainWindowFixture run;
    frmmain& main = run.main();
    FormRegistry& registry = run.t.program().registry();
    // The first start's tips come up two seconds in, above everything, at a moment of their own.
    main.Timer4.setEnabled(false);
    run.writeTone(4);
    frmback& background = run.f().frmback();
    background.Check[4].setValue(1);
    const int playing = background.slotChannel(4);
    ASSERT_TRUE(run.t.sound().IsPlaying(playing));
    main.Show();
    ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, main); }));

    for (const Page& page : pages) {
        SCOPED_TRACE(page.caption);
        page.open(main);
        QPointer<Form> shown = registry.find(QString::fromLatin1(page.form));
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, *shown) && !desktop.viewable(main); }))
            << "the page in the main window's place";
        desktop.closeFromWindowManager(*shown);
        EXPECT_TRUE(waitUntil([&] { return shownNormal(desktop, main); }, std::chrono::seconds(2)))
            << "WM_STATE " << desktop.wmState(main).value_or(99) << ", viewable " << desktop.viewable(main);
        ASSERT_TRUE(shown) << "the page stays loaded";
        EXPECT_EQ(registry.find(QString::fromLatin1(page.form)), shown.data());
        EXPECT_TRUE(waitUntil([&] { return !desktop.viewable(*shown); })) << "the page is put away";
        EXPECT_TRUE(run.t.sound().IsPlaying(playing)) << "the sound plays on";
    }

    // What each page holds now is what its file must hold after the exit.
    std::map<QString, QByteArray> held;
    for (const Page& page : pages) {
        auto* soundPage = static_cast<SoundPage*>(registry.find(QString::fromLatin1(page.form)));
        ASSERT_TRUE(soundPage) << page.caption;
        const QString file = QString::fromLatin1(page.file);
        soundPage->dosave(run.t.folder() + QStringLiteral("/held-") + file);
        held[file] = run.t.readFile(QStringLiteral("held-") + file);
    }
    main.xpbs25_Click();
    EXPECT_TRUE(registry.loadedForms().isEmpty());
    EXPECT_TRUE(run.t.dialogs().calls().empty());
    for (const auto& [file, record] : held)
        EXPECT_EQ(run.t.readFile(file), record) << file.toStdString();
    for (const char* file : {"main.tmp", "main2.tmp", "STATES.tmp"})
        EXPECT_FALSE(run.t.readFile(QString::fromLatin1(file)).isEmpty()) << file;
}

// The Custom Backgrounds page closed by the window manager while its "Files to be loaded" window is up, which
// the user then leaves, by its Cancel or by the window manager: once no window of the program shows, the
// main window comes back, and the exit saves the session.
TEST(WindowManager, ThePageClosedWhileItsFilesWindowIsUpBringsTheMainWindowBackWhenThatGoes) {
    REQUIRE_DESKTOP(desktop);
    const struct {
        const char* name;
        std::function<void(RealDesktop&, Form2&)> leave;
    } ways[] = {
        {"Cancel", [](RealDesktop&, Form2& files) { files.chameleonButton7_Click(); }},
        {"the window manager's close", [](RealDesktop& d, Form2& files) { d.closeFromWindowManager(files); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        MainWindowFixture run;
        frmmain& main = run.main();
        main.Timer4.setEnabled(false); // the first start's tips come up at a moment of their own
        main.Show();
        ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, main); }));
        main.xpbs200.onClick();
        frmbackcustom& page = run.f().frmbackcustom();
        ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, page) && !desktop.viewable(main); }));
        page.chameleonButton39_Click();
        QPointer<Form2> files = &run.f().Form2();
        ASSERT_TRUE(waitUntil([&] { return shownNormal(desktop, *files); }));

        desktop.closeFromWindowManager(page);
        ASSERT_TRUE(waitUntil([&] { return !desktop.viewable(page); }));
        settle();
        EXPECT_FALSE(desktop.viewable(main)) << "the files window still shows";
        way.leave(desktop, *files);
        EXPECT_TRUE(waitUntil([&] { return shownNormal(desktop, main); }, std::chrono::seconds(2)))
            << "WM_STATE " << desktop.wmState(main).value_or(99) << ", viewable " << desktop.viewable(main);

        main.xpbs25_Click();
        EXPECT_TRUE(run.t.program().registry().loadedForms().isEmpty());
        EXPECT_FALSE(run.t.readFile(QStringLiteral("backc.ini")).isEmpty()) << "the session is saved";
    }
}

} // namespace
} // namespace ovalis::test
