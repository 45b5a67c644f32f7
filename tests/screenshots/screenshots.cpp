// Screenshot tool: loads every window of the three programs on a test program
// folder, renders each to a PNG in build/screenshots/ and lists what it wrote.
// A new window appears here by itself once it is in its program's Forms::all().
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/opticaldrives.h"
#include "app/programinfo.h"
#include "appearance/FRMOPTIONS.h"
#include "appearance/frmDemo.h"
#include "controls/gallery.h"
#include "controls/odmenus.h"
#include "hangingmount.h"
#include "media/form999.h"
#include "media/frmcd.h"
#include "media/frmremote2.h"
#include "panels/random/frmrandommain.h"
#include "platform/disk/answerpatience.h"
#include "platform/cd/cdaudio.h"
#include "platform/dialogs.h"
#include "platform/filebox.h"
#include "platform/form.h"
#include "platform/testing/testprogram.h"
#include "recorder/FRMMAIN.h"
#include "recorder/forms.h"
#include "scheduler/Timers.h"
#include "updater/forms.h"

#include "media/frmremote2.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

bool savePicture(QWidget& widget, const QString& file) {
    widget.ensurePolished();
    const QPixmap picture = widget.grab();
    if (picture.isNull() || !picture.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The slideshow and panorama pictures the build made for the installation, so the visual mode shows what a
// user sees; without them the two windows show black.
void copyVisualContent(const QString& programFolder) {
    const QString built = QStringLiteral(OVALIS_PROGRAM_DIR);
    for (const char* folder : {"visual/slideshow/default", "visual/panoramics"}) {
        const QDir from(built + u'/' + QString::fromLatin1(folder));
        const QString to = programFolder + u'/' + QString::fromLatin1(folder);
        QDir().mkpath(to);
        for (const QString& name : from.entryList(QDir::Files)) {
            QFile::remove(to + u'/' + name);
            QFile::copy(from.filePath(name), to + u'/' + name);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = QStringLiteral(OVALIS_SCREENSHOT_DIR);
    if (!QDir().mkpath(out)) return 1;

    struct ProgramForms {
        QString prefix, title, exeName;
        const ovalis::FormList& list;
    };
    const ProgramForms programs[] = {
        {"ovalis6", ovalis::mainProgramTitle(), ovalis::mainProgramExeName(), ovalis::Forms::all()},
        {"recorder", ovalis::recorder::programTitle(), ovalis::recorder::programExeName(),
         ovalis::recorder::Forms::all()},
        {"updater", ovalis::updater::programTitle(), ovalis::updater::programExeName(),
         ovalis::updater::Forms::all()},
    };
    int failures = 0;
    for (const ProgramForms& p : programs) {
        ovalis::test::TestProgram t(p.title, p.exeName);
        // The recorder listens to the stand-in device, so no sound card is needed.
        t.program().shared<ovalis::recorder::CaptureMaker>().make = [] {
            return std::make_unique<ovalis::recorder::StandInCapture>(true);
        };
        t.writeFile(QStringLiteral("XP.pal"), ovalis::test::paletteFile()); // the colour picker's
        copyVisualContent(t.folder());
        for (const ovalis::FormListEntry& entry : p.list) {
            ovalis::Form& form = entry.touch(t.program());
            if (!savePicture(form, out + u'/' + p.prefix + u'-' + entry.name + QStringLiteral(".png")))
                ++failures;
        }
    }

    // The scheduler's two other panels: the time-of-day rows and the interval playlist.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        ovalis::Timers& timers = ovalis::forms(t.program()).Timers();
        timers.rowCheck(1).setValue(1);
        timers.nameBox(1).setText(QStringLiteral("Morning Birds"));
        timers.timeBox(1).setText(QStringLiteral("07:30:00"));
        timers.Optionex2.setValue(true);
        if (!savePicture(timers, out + QStringLiteral("/ovalis6-Timers-timeofday.png"))) ++failures;
        timers.list1.AddItem(QStringLiteral("Rain.snl"));
        timers.list1.AddItem(QStringLiteral("Forest.snl"));
        timers.Optionex3.setValue(true);
        if (!savePicture(timers, out + QStringLiteral("/ovalis6-Timers-interval.png"))) ++failures;
    }

    // The panorama on its way across, with the control strip under the pointer.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        copyVisualContent(t.folder());
        ovalis::Forms f(t.program());
        f.frmmain().Label24.setCaption(QStringLiteral("Evening lake.jpg"));
        ovalis::form999& viewer = f.form999();
        for (int tick = 0; tick < 300; ++tick)
            viewer.Timer1_Timer();
        viewer.showControlsFor(viewer.mapToGlobal(viewer.hscroll.geometry().center()));
        if (!savePicture(viewer, out + QStringLiteral("/ovalis6-form999-panning.png"))) ++failures;
    }

    // The CD player with two drives, the tone disc in the first, stopped in the middle of track 3.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        t.program().shared<ovalis::OpticalDrives>().find = [] {
            return QStringList{QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1")};
        };
        auto disc = std::make_shared<ovalis::cd::ToneDisc>();
        disc->trackSeconds = {150, 200, 180};
        t.program().shared<ovalis::CdAudio>().openDevice = [&](const QString&) {
            return ovalis::cd::openToneDevice(disc, t.sound());
        };
        ovalis::forms(t.program()).frmmain(); // starts the sound, which the CD line needs
        ovalis::frmcd& player = ovalis::forms(t.program()).frmcd();
        player.hscroll1.setValue(60);
        player.mciSendString(QStringLiteral("seek cd to 3:02:41:00"));
        player.Timer1_Timer();
        if (!savePicture(player, out + QStringLiteral("/ovalis6-frmcd-disc.png"))) ++failures;
    }

    // The main window with more scenarios than its list shows, scrolled to the last: the bar's down button
    // and thumb stay in sight.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        for (int n = 1; n <= 24; ++n)
            t.writeFile(QStringLiteral("config/scenarios/Scenario %1.snl").arg(n, 2, 10, QLatin1Char('0')),
                        QByteArray());
        ovalis::frmmain& m = ovalis::forms(t.program()).frmmain();
        m.show();
        QApplication::processEvents();
        m.combobox1.setFirstRow(m.combobox1.ListCount() - m.combobox1.mRows());
        if (!savePicture(m, out + QStringLiteral("/ovalis6-frmmain-scenarios-scrolled.png"))) ++failures;
    }

    // The recorder's status rows for what it cannot record as usual (nothing comes in, the disk takes
    // nothing or too little, the file is full, sound was lost): each must fit its LCD row.
    {
        ovalis::test::TestProgram t(ovalis::recorder::programTitle(), ovalis::recorder::programExeName());
        t.program().shared<ovalis::recorder::CaptureMaker>().make = [] {
            return std::make_unique<ovalis::recorder::StandInCapture>(true);
        };
        ovalis::recorder::FRMMAIN& rec = ovalis::recorder::Forms(t.program()).FRMMAIN();
        for (const char* row : {" Status: No capture", " Status: Disk stalled", " Status: Disk slow",
                                " Status: File full", " Recording, lost 999s"}) {
            const QString text = QLatin1String(row);
            rec.LCD1.write(text, 2);
            QString name = text.trimmed();
            name.remove(QStringLiteral("Status: ")).remove(u',').replace(u' ', u'-');
            if (!savePicture(rec, out + QStringLiteral("/recorder-FRMMAIN-") + name + QStringLiteral(".png")))
                ++failures;
        }
    }

    // The remote narrowed to its main strip.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        ovalis::frmremote2& remote = ovalis::forms(t.program()).frmremote2();
        remote.chameleonButton4_Click();
        if (!savePicture(remote, out + QStringLiteral("/ovalis6-frmremote2-narrow.png"))) ++failures;
    }

    // Every kind of control in a few states, as the windows use them.
    {
        std::unique_ptr<QWidget> gallery(ovalis::createControlsGallery());
        gallery->show();
        QApplication::processEvents();
        if (!savePicture(*gallery, out + QStringLiteral("/controls-gallery.png"))) ++failures;
    }

    // The file box as the recorder's Record opens it, on a folder of takes with a sub-folder, the last take
    // proposed; the open box with the files of every type; and the folder box.
    {
        QTemporaryDir takes;
        QDir(takes.path()).mkpath(QStringLiteral("saved recordings/Old takes"));
        int bytes = 1;
        for (const char* name : {"Rain at night.wav", "birds.WAV", "notes.txt", "Thunder.wav"}) {
            QFile file(takes.path() + QStringLiteral("/saved recordings/") + QString::fromLatin1(name));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(bytes *= 37, '\0'));
        }
        const QString folder = takes.path() + QStringLiteral("/saved recordings");
        const QStringList filters =
            ovalis::QtDialogs::qtNameFilters(QStringLiteral("Wave Files|*.wav|All Files|*.*"));
        const struct {
            const char* name;
            ovalis::FileBox::Request request;
        } boxes[] = {
            {"filebox-save",
             {ovalis::FileBox::Mode::Save,
              QStringLiteral("Save Sampled Audio"),
              filters,
              1,
              folder,
              QStringLiteral("Thunder.wav"),
              takes.path(),
              {}}},
            {"filebox-open",
             {ovalis::FileBox::Mode::Open, QStringLiteral("Open"), filters, 2, folder, {}, takes.path(), {}}},
            {"filebox-folder",
             {ovalis::FileBox::Mode::Folder,
              QStringLiteral("Select Folder"),
              {},
              1,
              takes.path(),
              {},
              takes.path(),
              {}}},
        };
        for (const auto& b : boxes) {
            ovalis::FileBox box(b.request);
            box.show();
            for (int i = 0; i < 200 && box.reading(); ++i) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
            QApplication::processEvents();
            if (!savePicture(box, out + u'/' + QString::fromLatin1(b.name) + QStringLiteral(".png")))
                ++failures;
        }
        // The save box after Return on a folder typed into a share that does not answer: it stays up and
        // says what it waits for.
        ovalis::testing::HangingMount share;
        if (share.unavailable().empty()) {
            std::filesystem::create_directory(share.source("songs"));
            share.releaseAfter(std::chrono::seconds(60));
            share.freezeLookups();
            ovalis::FileBox box(boxes[0].request);
            box.show();
            for (int i = 0; i < 200 && box.reading(); ++i) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
            auto* name = box.findChild<QLineEdit*>(QStringLiteral("name"));
            name->setText(QString::fromStdString(share.path("songs/").string()));
            // The patience a user's box has: the test programs' own (long, for a loaded machine's healthy
            // disk) would keep the Return waiting that long for the frozen share before the box says so.
            ovalis::setAnswerPatience(ovalis::kAnswerPatience);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(name, &press);
            QApplication::processEvents();
            if (!savePicture(box, out + QStringLiteral("/filebox-waiting.png"))) ++failures;
        }
    }

    // A first start as the installation ships it: the scenario list and the presets filled, in the start-up
    // colours, then in some of the shipped schemes.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        for (const char* folder : {"config/colors", "config/scenarios", "config/presets",
                                   "config/fx/EQ Presets", "config/fx/reverb presets"}) {
            const QDir from(QStringLiteral(OVALIS_PROGRAM_DIR "/") + QLatin1String(folder));
            for (const QString& name : from.entryList(QDir::Files)) {
                QFile file(from.filePath(name));
                if (file.open(QIODevice::ReadOnly))
                    t.writeFile(QLatin1String(folder) + u'/' + name, file.readAll());
            }
        }
        ovalis::Forms f(t.program());
        ovalis::frmmain& m = f.frmmain();
        m.combobox1.setListIndex(1);
        if (!savePicture(m, out + QStringLiteral("/ovalis6-frmmain-shipped.png"))) ++failures;
        ovalis::frmDemo& editor = f.frmDemo();
        // The scheduler on its interval panel, where the option buttons, "Use Random Order" and its line
        // stand on the window's colour.
        ovalis::Timers& timers = f.Timers();
        timers.list1.AddItem(QStringLiteral("Rainy Night.snl"));
        timers.Optionex3.setValue(true);
        for (const char* scheme : {"Midnight", "Autumn", "Daylight", "High Contrast", "Forest", "Ocean"}) {
            editor.Combo1.setText(QLatin1String(scheme));
            editor.Combo1_Click();
            editor.chameleonButton4_Click();
            const QString name = QLatin1String(scheme);
            if (!savePicture(m, out + QStringLiteral("/ovalis6-frmmain-scheme-%1.png").arg(name))) ++failures;
            // The windows whose text stands on the most faces: the remote's presets, the scheduler's
            // panel, the options window's selected section, a random bank's white column headings.
            const std::pair<QWidget*, const char*> windows[] = {{&f.frmremote2(), "frmremote2"},
                                                                {&timers, "Timers"},
                                                                {&f.FRMOPTIONS(), "FRMOPTIONS"},
                                                                {&f.frmrandommain(), "frmrandommain"}};
            for (const auto& [window, file] : windows)
                if (!savePicture(
                        *window,
                        out + QStringLiteral("/ovalis6-%1-scheme-%2.png").arg(QLatin1String(file), name)))
                    ++failures;
        }
    }

    // The scenario list alone, more names than it shows and the first selected, in the schemes whose bar
    // is darkest: the step buttons' arrows and the selection as a user sees them.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        const QDir colors(QStringLiteral(OVALIS_PROGRAM_DIR "/config/colors"));
        for (const QString& name : colors.entryList(QDir::Files)) {
            QFile file(colors.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                t.writeFile(QStringLiteral("config/colors/") + name, file.readAll());
        }
        for (int n = 1; n <= 24; ++n)
            t.writeFile(QStringLiteral("config/scenarios/Scenario %1.snl").arg(n, 2, 10, QLatin1Char('0')),
                        QByteArray());
        ovalis::Forms f(t.program());
        ovalis::frmmain& m = f.frmmain();
        m.show();
        QApplication::processEvents();
        m.combobox1.setListIndex(1);
        ovalis::frmDemo& editor = f.frmDemo();
        for (const char* scheme : {"High Contrast", "Midnight"}) {
            editor.Combo1.setText(QLatin1String(scheme));
            editor.Combo1_Click();
            editor.chameleonButton4_Click();
            const QString file =
                out + QStringLiteral("/ovalis6-scenario-list-%1.png").arg(QLatin1String(scheme));
            // Four times the size, so a pixel of the bar can be told from its neighbour.
            const QPixmap list = m.combobox1.grab();
            if (!list.scaled(list.size() * 4).save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
    }

    // The tray menu as the right button opens it, on the built picture, "Mute" checked and the scenario
    // submenu open.
    {
        ovalis::test::TestProgram t(ovalis::mainProgramTitle(), ovalis::mainProgramExeName());
        QFile picture(QStringLiteral(OVALIS_PROGRAM_DIR "/visual/menu.png"));
        if (picture.open(QIODevice::ReadOnly))
            t.writeFile(QStringLiteral("visual/menu.png"), picture.readAll());
        for (const char* name : {"Autumn Forest", "Night Rain", "Seaside Morning"})
            t.writeFile(QStringLiteral("config/scenarios/%1.snl").arg(QLatin1String(name)), QByteArray());
        ovalis::frmmain& m = ovalis::forms(t.program()).frmmain();
        m.mute_Click();
        m.TrayIcon_Activated(QSystemTrayIcon::Context);
        auto* menu = qobject_cast<ovalis::ODMenuPopup*>(QApplication::activePopupWidget());
        if (menu) {
            for (std::size_t i = 0; i < menu->items().size(); ++i)
                if (menu->items()[i].action == m.scen->menuAction()) menu->select(int(i));
            menu->openSubmenu(true);
        }
        if (!menu || !menu->submenu()) {
            std::fprintf(stderr, "the tray menu did not open\n");
            ++failures;
        } else {
            const ovalis::ODMenuPopup* sub = menu->submenu();
            const QRect area = menu->geometry().united(sub->geometry());
            QImage shot(area.size(), QImage::Format_ARGB32);
            shot.fill(Qt::transparent);
            QPainter painter(&shot);
            painter.drawPixmap(menu->pos() - area.topLeft(), menu->grab());
            painter.drawPixmap(sub->pos() - area.topLeft(), const_cast<ovalis::ODMenuPopup*>(sub)->grab());
            painter.end();
            const QString file = out + QStringLiteral("/ovalis6-tray-menu.png");
            if (shot.save(file))
                std::printf("%s\n", qPrintable(file));
            else
                ++failures;
            menu->close();
        }
    }

    return failures == 0 ? 0 : 1;
}
