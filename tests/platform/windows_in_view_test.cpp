// Every window keeps within the screen's free area by itself, whatever program it belongs to: at its first
// showing and at a showing after it was put elsewhere while hidden, it comes wholly into view, moved no
// further than needed; a window already in view, or shown again as it was last seen, stays where it is.
// The companions, run for real on a small screen, open within it, a place stored on a larger one included.
#include "platform/form.h"
#include "platform/screenarea.h"
#include "platform/testing/testprogram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ovalis;

namespace {

// A 1024 x 600 screen with a 32-pixel panel along its top.
const QRect kFreeArea(0, 32, 1024, 568);

TEST(WindowsInView, AWindowShowingAtAPlaceOfItsOwnComesWhollyIntoView) {
    struct Case {
        const char* name;
        std::function<void(Form&)> before; // what the window went through before the showing looked at
        QPoint expected;
    };
    const Case cases[] = {
        {"first showing at a fixed place made for a larger screen", [](Form& w) { w.Move(4635, 3930); },
         QPoint(309, 600 - 389)},
        {"first showing at a place stored on a larger screen", [](Form& w) { w.Move(12885, 10500); },
         QPoint(1024 - 320, 600 - 389)},
        {"first showing above the panel", [](Form& w) { w.move(200, 0); }, QPoint(200, 32)},
        {"first showing in view", [](Form& w) { w.move(100, 150); }, QPoint(100, 150)},
        {"moved past the edge while hidden",
         [](Form& w) {
             w.move(100, 150);
             w.Show();
             w.Hide();
             w.Move(12885, 3000);
         },
         QPoint(1024 - 320, 200)},
        {"grown past the edge while hidden",
         [](Form& w) {
             w.move(600, 150);
             w.Show();
             w.Hide();
             w.resize(500, 389);
         },
         QPoint(1024 - 500, 150)},
        // Docked by the program to a corner of the whole screen, under the panel, while shown.
        {"shown again where it was last seen",
         [](Form& w) {
             w.move(100, 150);
             w.Show();
             w.move(1024 - 320, 0);
             w.Hide();
         },
         QPoint(1024 - 320, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgram t;
        t.program().shared<ScreenArea>().at = [](QPoint) { return kFreeArea; };
        Form window(t.program());
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        window.resize(320, 389);
        c.before(window);
        window.Show();
        EXPECT_EQ(window.pos(), c.expected) << "at " << window.x() << ", " << window.y();
        EXPECT_EQ(frameOf(window), window.geometry()) << "a frameless window";
    }
}

// A companion program run for real (its own process on a temporary program folder, Qt's offscreen
// platform with one 1024 x 600 screen, no sound device), reporting where its windows stand.
struct Companion {
    QTemporaryDir dir;
    QProcess process;
    QByteArray out;

    // Starts `executable` with `settings` as its settings file (none when empty).
    bool start(const QString& executable, const QByteArray& settings) {
        const QString folder = dir.path() + QStringLiteral("/program");
        const QString config = dir.path() + QStringLiteral("/config/ovalis6");
        QDir().mkpath(folder);
        QDir().mkpath(config);
        const QString exe = folder + u'/' + QFileInfo(executable).fileName();
        if (!QFile::copy(executable, exe)) return false;
        if (!settings.isEmpty()) {
            QFile ini(config + u'/' + QFileInfo(executable).fileName() + QStringLiteral(".ini"));
            if (!ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size()) return false;
        }
        QFile screen(dir.path() + QStringLiteral("/screen.json"));
        if (!screen.open(QIODevice::WriteOnly)) return false;
        screen.write(
            "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": 1024, \"height\": 600, "
            "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
        screen.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OVALIS_STARTUP_PROBE"), QStringLiteral("stay"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + screen.fileName());
        // The recorder listens from its start: SDL's stand-in device, and no sound server to ask first.
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/ovalis-test/native"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(exe, {});
        return process.waitForStarted(30000);
    }

    // Where the window `name` stands, frame included, once it has shown.
    std::optional<QRect> placeOf(const QString& name) {
        const QRegularExpression line(QStringLiteral("window %1 (\\d+)x(\\d+)([+-]\\d+)([+-]\\d+)\n")
                                          .arg(QRegularExpression::escape(name)));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(out));
            if (m.hasMatch())
                return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                             m.captured(2).toInt());
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        return std::nullopt;
    }

    ~Companion() {
        process.kill();
        process.waitForFinished(10000);
    }
};

TEST(WindowsInView, TheCompanionsOpenWithinASmallScreen) {
    struct Case {
        const char* name;
        const char* executable;
        const char* window;
        QByteArray settings;
        std::optional<QPoint> expected; // none: anywhere within the screen
    };
    const QRect screen(0, 0, 1024, 600);
    const Case cases[] = {
        // Its fixed first place, made for a larger screen, goes up as far as needed.
        {"recorder, first start", OVALIS_RECORDER, "FRMMAIN", {}, QPoint(309, 600 - 389)},
        // X=12885 is 859 pixels across, Y=10500 700 down: from a larger screen.
        {"recorder, a place stored on a larger screen", OVALIS_RECORDER, "FRMMAIN",
         "[Settings]\r\nX=12885\r\nY=10500\r\n", QPoint(1024 - 320, 600 - 389)},
        {"updater, first start", OVALIS_UPDATER, "Form3", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Companion run;
        ASSERT_TRUE(run.start(QString::fromUtf8(c.executable), c.settings));
        const std::optional<QRect> place = run.placeOf(QString::fromLatin1(c.window));
        ASSERT_TRUE(place) << "no window shown; output: " << run.out.toStdString()
                           << run.process.readAllStandardError().toStdString();
        EXPECT_TRUE(screen.contains(*place))
            << place->x() << ", " << place->y() << ", " << place->width() << " x " << place->height();
        if (c.expected)
            EXPECT_EQ(place->topLeft(), *c.expected)
                << "moved no further than needed: at " << place->x() << ", " << place->y();
    }
}

} // namespace
