// Where the tool windows open: the place they stored, where they read one back, and otherwise centred on
// the main window (an add-folder dialog on the window that opened it), never on the screen's corner.
#include "app/mainwindow_fixture.h"
#include "appearance/frmDemo.h"
#include "media/frmList.h"
#include "media/frmmainmp3.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "scheduler/Timers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <functional>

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

struct WindowPlaces : ::testing::Test, MainWindowFixture {
    void SetUp() override {
        t.writeFile(QStringLiteral("XP.pal"), paletteFile()); // the colour picker's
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
        const QRect placed = shown.frameGeometry();
        QRect centred(QPoint(0, 0), placed.size());
        centred.moveCenter(window(o.over).frameGeometry().center());
        ASSERT_TRUE(screen.contains(centred)) << "a case the screen does not hold";
        EXPECT_EQ(placed.topLeft(), centred.topLeft());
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
            QCoreApplication::processEvents();
            // What the unload stored gives way to the case.
            const QString section = QString::fromLatin1(o.section ? o.section : "Settings99");
            t.settings().DeleteSetting(title, section);
            if (s.left) t.settings().SaveSetting(title, section, QStringLiteral("Mainleft"), s.left);
            if (s.top) t.settings().SaveSetting(title, section, QStringLiteral("Maintop"), s.top);
            Form& shown = open(o);
            const bool atStored = shown.Left() == 1500 && shown.Top() == 2100;
            EXPECT_EQ(atStored, s.place && o.section != nullptr);
            QRect centred(QPoint(0, 0), shown.frameGeometry().size());
            centred.moveCenter(window(o.over).frameGeometry().center());
            if (!atStored) EXPECT_EQ(shown.frameGeometry().topLeft(), centred.topLeft());
            shown.Hide();
        }
    }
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
