// Where the tool windows open: the place they stored, where they read one back, and otherwise centred on
// the main window (an add-folder dialog on the window that opened it), never on the screen's corner. The
// players, docked one under the other, stay wholly within the screen's free area wherever the main
// window stands.
#include "app/mainwindow_fixture.h"
#include "app/opticaldrives.h"
#include "appearance/frmDemo.h"
#include "media/frmList.h"
#include "media/frmcd.h"
#include "media/frmmainmp3.h"
#include "media/frmremote2.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "platform/screenarea.h"
#include "platform/settings.h"
#include "scheduler/Timers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <functional>
#include <tuple>

namespace ovalis::test {
namespace {

struct Opening {
    const char* name;                 // what the user opens
    const char* window;               // the window that opens
    const char* section;              // where it stores its place; nullptr: it reads none back
    std::function<void(Forms&)> open; // the user's way to it
    const char* over = "frmmain";     // the window it opens on
};

const Opening kOpenings[] = {
    // The MP3 player on its own, before anything gives the CD player a place to dock it under.
    {"MP3 player", "frmmainmp3", "Settings21", [](Forms& f) { f.frmmain().XpBs8_Click(); }},
    {"CD player", "frmcd", "Settings12", [](Forms& f) { f.frmmain().XpBs2_Click(); }},
    {"remote", "frmremote2", "Settings24", [](Forms& f) { f.frmmain().chameleonButton23_Click(); }},
    {"scheduler", "Timers", "Settings26", [](Forms& f) { f.frmmain().xpbs10.onClick(); }},
    {"alarm", "Alarm", "Settings1", [](Forms& f) { f.frmmain().chameleonButton5.onClick(); }},
    {"colour editor", "frmDemo", "Settings15", [](Forms& f) { f.frmmain().chameleonButton6.onClick(); }},
    {"colour picker", "Frmcolorpicker", "Settings13", [](Forms& f) { f.frmDemo().roleSwatch_Click(8); }},
    {"sound list", "Frmsoundindent", nullptr, [](Forms& f) { f.frmmain().chameleonButton12.onClick(); }},
    {"effects", "frmeffects", nullptr, [](Forms& f) { f.frmmain().xpbs13.onClick(); }},
    {"options", "FRMOPTIONS", nullptr, [](Forms& f) { f.frmmain().chameleonbutton1.onClick(); }},
    {"random banks' auto-randomize", "Form3", "Settings4",
     [](Forms& f) { f.frmrandommain().chameleonButton32_Click(); }},
    {"custom random's auto-randomize", "Form33", "Settings5",
     [](Forms& f) { f.frmcustom().chameleonButton61_Click(); }},
    {"file picker", "Form2", nullptr, [](Forms& f) { f.frmcustom().chameleonButton28_Click(); }},
    {"scenario folder", "frmaddscenariodirectory", "Settings7",
     [](Forms& f) {
         f.Timers().Move(600, 900);
         f.Timers().Show();
         f.Timers().xpbs4_Click();
     },
     "Timers"},
    {"MP3 folder", "Formmp3adddir", "Settings6",
     [](Forms& f) {
         f.frmmainmp3().Move(6000, 300);
         f.frmList().Move(6000, 2400);
         f.frmList().Show();
         f.frmList().adddirsub_Click();
     },
     "frmList"},
};

// Centred on `over`: to the pixel, or for a window the desktop frames to within that frame, which the
// desktop adds only once the window shows.
void expectCentredOn(const Form& shown, const Form& over) {
    const QRect placed = shown.frameGeometry();
    QRect centred(QPoint(0, 0), placed.size());
    centred.moveCenter(over.frameGeometry().center());
    const QPoint off = placed.topLeft() - centred.topLeft();
    const int frame =
        std::max(shown.geometry().left() - placed.left(), shown.geometry().top() - placed.top());
    EXPECT_LE(std::abs(off.x()), frame) << "centred across";
    EXPECT_LE(std::abs(off.y()), frame) << "centred down";
}

struct WindowPlaces : ::testing::Test, MainWindowFixture {
    void SetUp() override {
        t.writeFile(QStringLiteral("XP.pal"), paletteFile()); // the colour picker's
        t.program().shared<OpticalDrives>().find = [] { return QStringList{QStringLiteral("/dev/sr0")}; };
        // The main window away from the screen's middle, where a window centred on the screen would not
        // be centred on it.
        main().Move(900, 600);
    }
    Form& window(const char* name) { return *t.program().registry().find(QString::fromLatin1(name)); }
    Form& open(const Opening& o) {
        Forms g = f();
        o.open(g);
        return window(o.window);
    }
};

TEST_F(WindowPlaces, AFreshStartOpensEachToolWindowOverItsOpener) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.name);
        Form& shown = open(o);
        ASSERT_TRUE(shown.isVisible());
        QRect centred(QPoint(0, 0), shown.frameGeometry().size());
        centred.moveCenter(window(o.over).frameGeometry().center());
        ASSERT_TRUE(screen.contains(centred)) << "a case the screen does not hold";
        expectCentredOn(shown, window(o.over));
        shown.Hide();
    }
}

// A place stored where the window reads it back is where it opens; a missing key, or the 0,0 that the
// unload of a window never shown writes, is no place.
TEST_F(WindowPlaces, AStoredPlaceIsTakenOnlyWhereItIsReadBack) {
    struct Stored {
        const char* what;
        const char* left;
        const char* top;
        bool place;
    };
    // (Half a place and one that is no number are none either: the platform's own test has those.)
    const Stored stored[] = {{"a place", "1500", "2100", true},
                             {"0,0 of a window never shown", "0", "0", false}};
    const QString title = t.program().title();
    for (const Opening& o : kOpenings) {
        for (const Stored& s : stored) {
            SCOPED_TRACE(std::string(o.name) + ": " + s.what);
            Form& before = open(o);
            before.Hide();
            ASSERT_TRUE(before.Unload());
            // What the unload stored gives way to the case, before any event runs: a timer of a window
            // still open (the MP3 player's mirrors its time on the remote) may load the window again.
            const QString section = QString::fromLatin1(o.section ? o.section : "Settings99");
            t.settings().DeleteSetting(title, section);
            if (s.left) t.settings().SaveSetting(title, section, QStringLiteral("Mainleft"), s.left);
            if (s.top) t.settings().SaveSetting(title, section, QStringLiteral("Maintop"), s.top);
            QCoreApplication::processEvents();
            Form& shown = open(o);
            const bool atStored = shown.Left() == 1500 && shown.Top() == 2100;
            EXPECT_EQ(atStored, s.place && o.section != nullptr);
            if (!atStored) expectCentredOn(shown, window(o.over));
            shown.Hide();
        }
    }
}

// Two copies of the program on one settings folder: each stores at its exit only the places it changed, so
// neither undoes the other's, whichever ends first. The first moves its MP3 player; the second moves its
// scheduler and shows its MP3 player where it was stored. The CD player neither shows has no place stored.
TEST(WindowPlacesOfTwoPrograms, EachKeepsThePlacesTheOtherChanged) {
    for (const bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst ? "the first ends first" : "the second ends first");
        MainWindowFixture first;
        const QString title = first.t.program().title();
        // Where an earlier run left them.
        IniSettingsStore before(first.t.settingsFolder());
        for (const auto& [section, left, top] :
             {std::tuple{"Settings21", "1500", "1200"}, std::tuple{"Settings26", "600", "450"}}) {
            before.SaveSetting(title, section, QStringLiteral("Mainleft"), left);
            before.SaveSetting(title, section, QStringLiteral("Maintop"), top);
        }
        before.flush();
        TestProgram second(first.t.root(), mainProgramTitle(), mainProgramExeName());
        Forms f1 = first.f();
        Forms f2(second.program());
        f1.frmmain();
        f2.frmmain();

        f1.frmmain().XpBs8_Click();
        f1.frmmainmp3().Move(3000, 2250);
        f2.frmmain().xpbs10.onClick();
        f2.Timers().Move(900, 300);
        f2.frmmain().XpBs8_Click();
        ASSERT_TRUE(f2.frmmainmp3().isVisible());
        ASSERT_EQ(f2.frmmainmp3().Left(), 1500) << "a case the screen does not hold";
        ASSERT_EQ(f2.frmmainmp3().Top(), 1200) << "a case the screen does not hold";

        if (firstEndsFirst) {
            f1.frmmain().xpbs25_Click();
            f2.frmmain().xpbs25_Click();
        } else {
            f2.frmmain().xpbs25_Click();
            f1.frmmain().xpbs25_Click();
        }
        IniSettingsStore after(first.t.settingsFolder());
        const auto place = [&](const char* section) {
            return (after.GetSetting(title, section, QStringLiteral("MainLeft"), QStringLiteral("none")) +
                    u'/' +
                    after.GetSetting(title, section, QStringLiteral("Maintop"), QStringLiteral("none")))
                .toStdString();
        };
        EXPECT_EQ(place("Settings21"), "3000/2250");
        EXPECT_EQ(place("Settings26"), "900/300");
        EXPECT_EQ(place("Settings12"), "none/none");
    }
}

// A 1600 x 1000 screen whose bottom 40 pixels a panel takes.
const QRect kFreeArea(0, 0, 1600, 960);

// A place stored on a larger or a second screen, far beyond this one, brings the window back wholly within
// the free area of the screen, wherever it reads a place back.
TEST_F(WindowPlaces, AStoredPlaceFarOffComesBackWhollyInTheFreeArea) {
    t.program().shared<ScreenArea>().at = [](QPoint) { return kFreeArea; };
    const QString title = t.program().title();
    for (const Opening& o : kOpenings) {
        if (!o.section) continue;
        SCOPED_TRACE(o.name);
        Form& before = open(o);
        before.Hide();
        ASSERT_TRUE(before.Unload());
        const QString section = QString::fromLatin1(o.section);
        t.settings().SaveSetting(title, section, QStringLiteral("Mainleft"), QStringLiteral("300000"));
        t.settings().SaveSetting(title, section, QStringLiteral("Maintop"), QStringLiteral("200000"));
        QCoreApplication::processEvents();
        Form& shown = open(o);
        ASSERT_TRUE(shown.isVisible());
        EXPECT_TRUE(kFreeArea.contains(frameOf(shown)))
            << frameOf(shown).right() << ", " << frameOf(shown).bottom();
        shown.Hide();
    }
}

// The main window's places on that screen: its corners, the middles of its edges and its centre.
struct MainPlace {
    const char* name;
    double x, y; // 0 left or top, 1 right or bottom of the free area
};
const MainPlace kMainPlaces[] = {
    {"top left", 0, 0},    {"top", 0.5, 0},      {"top right", 1, 0},
    {"left", 0, 0.5},      {"middle", 0.5, 0.5}, {"right", 1, 0.5},
    {"bottom left", 0, 1}, {"bottom", 0.5, 1},   {"bottom right", 1, 1},
};

// A program on a screen with the free area `area` (by default that one), its main window shown.
struct PlayersRun : MainWindowFixture {
    explicit PlayersRun(QRect area = kFreeArea) : m_area(area) {
        t.program().shared<ScreenArea>().at = [area](QPoint) { return area; };
        t.program().shared<OpticalDrives>().find = [] { return QStringList{QStringLiteral("/dev/sr0")}; };
        main().Show();
    }
    void placeMain(const MainPlace& place) {
        frmmain& m = main();
        m.Show();
        QCoreApplication::processEvents(); // the desktop's own report of the showing comes first
        const QSize size = m.frameGeometry().size();
        m.move(m_area.left() + qRound(place.x * (m_area.width() - size.width())),
               m_area.top() + qRound(place.y * (m_area.height() - size.height())));
    }
    // As at a first start: the players and the remote closed with no place stored, the main window shown
    // at `place`.
    void firstStart(const MainPlace& place) {
        // The remote last: the players' unloads write to it.
        const char* const windows[][2] = {{"frmList", nullptr},
                                          {"frmmainmp3", "Settings21"},
                                          {"frmcd", "Settings12"},
                                          {"frmremote2", "Settings24"}};
        for (const auto& [name, section] : windows) {
            t.program().registry().unload(QString::fromLatin1(name));
            QCoreApplication::processEvents();
            if (section) t.settings().DeleteSetting(t.program().title(), QString::fromLatin1(section));
        }
        placeMain(place);
    }
    double fromMainCentre(const Form& w) {
        return QLineF(w.frameGeometry().center(), main().frameGeometry().center()).length();
    }
    QRect m_area;
};

// Each player that shows lies wholly in the free area.
void expectStackInView(Forms f) {
    for (Form* w : std::initializer_list<Form*>{&f.frmcd(), &f.frmmainmp3(), &f.frmList()})
        if (w->isVisible())
            EXPECT_TRUE(kFreeArea.contains(w->frameGeometry())) << w->formName().toStdString();
}

// The stacks the user opens: from the main window's buttons (the CD player, then the MP3 player under it,
// then its playlist), the MP3 player on its own, or the remote's MP3 button; each opening the first.
// (Each first opening is made by unloading the players and the remote and forgetting their places.)
TEST(PlayerPlaces, FirstOpeningsAreOverTheMainWindowAndWhollyInTheFreeArea) {
    PlayersRun run;
    Forms f = run.f();
    for (const MainPlace& place : kMainPlaces) {
        SCOPED_TRACE(std::string("main window at the ") + place.name);
        {
            run.firstStart(place);
            frmcd& cd = f.frmcd();
            frmmainmp3& mp3 = f.frmmainmp3();
            frmList& list = f.frmList();
            run.main().XpBs2_Click();
            ASSERT_TRUE(cd.isVisible());
            EXPECT_LE(run.fromMainCentre(cd), 150);
            expectStackInView(f);
            run.main().XpBs8_Click();
            ASSERT_TRUE(mp3.isVisible());
            EXPECT_EQ(mp3.pos(), cd.pos() + QPoint(0, cd.height())) << "flush under the CD player";
            expectStackInView(f);
            mp3.Check1.setValue(true);
            mp3.Check1_Click();
            ASSERT_TRUE(list.isVisible());
            EXPECT_EQ(list.pos(), mp3.pos() + QPoint(0, mp3.height())) << "under the MP3 player";
            EXPECT_EQ(cd.x(), mp3.x());
            EXPECT_NEAR(cd.y() + cd.height(), mp3.y(), 1) << "ten twips over the MP3 player";
            expectStackInView(f);
            // The remote opens over the main window.
            run.main().chameleonButton23_Click();
            frmremote2& remote = f.frmremote2();
            ASSERT_TRUE(remote.isVisible());
            EXPECT_TRUE(run.main().frameGeometry().contains(remote.frameGeometry()));
        }
        // The MP3 player alone: with the main window in a bottom corner, where its stack is most likely to
        // reach past an edge.
        if (place.y != 1 || place.x == 0.5) continue;
        {
            SCOPED_TRACE("the MP3 player on its own");
            run.firstStart(place);
            run.main().XpBs8_Click();
            ASSERT_TRUE(f.frmmainmp3().isVisible());
            EXPECT_LE(run.fromMainCentre(f.frmmainmp3()), 150);
            f.frmmainmp3().Check1.setValue(true);
            f.frmmainmp3().Check1_Click();
            ASSERT_TRUE(f.frmList().isVisible());
            expectStackInView(f);
        }
        {
            SCOPED_TRACE("the remote's MP3 button");
            run.firstStart(place);
            run.main().chameleonButton23_Click();
            f.frmremote2().chameleonButton19_Click();
            ASSERT_TRUE(f.frmList().isVisible());
            EXPECT_LE(run.fromMainCentre(f.frmmainmp3()), 150);
            EXPECT_EQ(f.frmList().pos(), f.frmmainmp3().pos() + QPoint(0, f.frmmainmp3().height()));
            expectStackInView(f);
        }
    }
}

// The CD player near the bottom of the screen: hovering over its background brings the MP3 player and the
// playlist beneath it, and the three come up together rather than hang off the edge.
TEST(PlayerPlaces, CarryingThePlayersAlongKeepsThemInTheFreeArea) {
    PlayersRun run;
    run.placeMain(kMainPlaces[4]);
    Forms f = run.f();
    run.main().XpBs2_Click();
    run.main().XpBs8_Click();
    f.frmmainmp3().Check1.setValue(true);
    f.frmmainmp3().Check1_Click();
    frmcd& cd = f.frmcd();
    cd.move(cd.x(), kFreeArea.bottom() - 200);
    QMouseEvent hover(QEvent::MouseMove, QPointF(5, 60), cd.mapToGlobal(QPointF(5, 60)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&cd, &hover);
    expectStackInView(f);
    EXPECT_EQ(f.frmList().frameGeometry().bottom(), kFreeArea.bottom()) << "up no further than needed";
    EXPECT_EQ(f.frmmainmp3().pos(), cd.pos() + QPoint(0, cd.height()));
}

// A player shown again at a place of its own from which the stack would hang off the screen (moved while
// hidden, as a place read back from a larger screen is): the players shown come up with it, all by one
// step, and stay docked, rather than the one alone coming up over the others.
TEST(PlayerPlaces, APlayerShownAtAPlaceOfItsOwnBringsTheStackUpWithIt) {
    for (const char* shownAgain : {"frmcd", "frmmainmp3", "frmList"}) {
        SCOPED_TRACE(shownAgain);
        PlayersRun run;
        run.placeMain(kMainPlaces[4]);
        Forms f = run.f();
        frmcd& cd = f.frmcd();
        frmmainmp3& mp3 = f.frmmainmp3();
        frmList& list = f.frmList();
        run.main().XpBs2_Click();
        run.main().XpBs8_Click();
        mp3.Check1.setValue(true);
        mp3.Check1_Click();
        const QPoint mp3UnderCd = mp3.pos() - cd.pos();
        const QPoint listUnderMp3 = list.pos() - mp3.pos();
        Form& again = *run.t.program().registry().find(QString::fromLatin1(shownAgain));
        again.Hide();
        const QPoint lower(0, kFreeArea.bottom() - list.frameGeometry().bottom() + 300);
        for (Form* w : std::initializer_list<Form*>{&cd, &mp3, &list})
            w->move(w->pos() + lower);
        again.Show();
        ASSERT_TRUE(cd.isVisible() && mp3.isVisible() && list.isVisible());
        expectStackInView(f);
        EXPECT_EQ(mp3.pos() - cd.pos(), mp3UnderCd) << "the MP3 player left the CD player";
        EXPECT_EQ(list.pos() - mp3.pos(), listUnderMp3) << "the playlist left the MP3 player";
    }
}

// The players stacked on a small screen (1024 x 600, a 24-pixel panel at the bottom), opened over a main
// window in the bottom right corner, as the user sees them.
TEST(PlayerPlaces, Screenshot) {
    const QRect screen(0, 0, 1024, 600);
    const QRect area(0, 0, 1024, 576);
    PlayersRun run(area);
    run.placeMain(kMainPlaces[8]);
    Forms f = run.f();
    run.main().XpBs2_Click();
    run.main().XpBs8_Click();
    f.frmmainmp3().Check1.setValue(true);
    f.frmmainmp3().Check1_Click();
    QPixmap desktop(screen.size());
    desktop.fill(Qt::darkGray);
    QPainter painter(&desktop);
    painter.fillRect(QRect(0, area.bottom() + 1, screen.width(), screen.height() - area.height()), Qt::black);
    for (QWidget* w : std::initializer_list<QWidget*>{&run.main(), &f.frmcd(), &f.frmmainmp3(), &f.frmList()})
        painter.drawPixmap(w->frameGeometry().topLeft(), w->grab());
    painter.end();
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(desktop.save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/places-players-small-screen.png")));
}

TEST_F(WindowPlaces, Screenshot) {
    Forms g = f();
    main().Show();
    g.Timers().Show();
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    // The desktop as the user sees it: the main window and the scheduler over it.
    const QRect both = main().frameGeometry().united(g.Timers().frameGeometry());
    QPixmap desktop(both.size());
    desktop.fill(Qt::darkGray);
    QPainter painter(&desktop);
    painter.drawPixmap(main().frameGeometry().topLeft() - both.topLeft(), main().grab());
    painter.drawPixmap(g.Timers().frameGeometry().topLeft() - both.topLeft(), g.Timers().grab());
    painter.end();
    EXPECT_TRUE(desktop.save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/places-scheduler-over-main.png")));
}

} // namespace
} // namespace ovalis::test
