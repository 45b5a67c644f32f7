// The two ends of a run as the main window sees them: the exit routine,
// which stores the main window's state, closes the sound library and unloads
// every window so that each stores its own; and the previous-run load
// ("Previous"), which reads back what the panels stored.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/frmselectcard.h"
#include "app/programvalues.h"
#include "app/savereport.h"
#include "app/soundpage.h"
#include "app/statefiles.h"
#include "appearance/frmDemo.h"
#include "media/Form1.h"
#include "media/folderselect.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/Form33.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/Form3.h"
#include "panels/random/frmrandommain.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <optional>

namespace ovalis {

namespace {

// A value read from a window at exit; a window that cannot be reached
// leaves the field empty and the file is written all the same.
template <class T, class Get> void take(std::optional<T>& into, Get get) {
    resumeNext([&] { into = get(); });
}

// Writes one state file; a failure keeps the old file and joins the one
// message the exit shows. True when written.
template <class Write> bool saveState(Program& program, const QString& path, Write write) {
    try {
        write(path);
        return true;
    } catch (const Error& error) {
        reportSaveFailure(program, path, error);
    } catch (...) {
        reportSaveFailure(program, path, QStringLiteral("Unknown error"));
    }
    return false;
}

// The exit's one message of the files it could not save. It goes to
// standard error at once, where it stays when nobody is at the screen; the
// box follows, and closes by itself after `timeout` when one is given.
QString printWhatWasNotSaved(Program& p, const QStringList& failed) {
    if (failed.isEmpty()) return {};
    const QString text = QStringLiteral("Some files of this session could not be saved; each keeps what it "
                                        "held before.\n\n") +
                         failed.join(u'\n');
    std::fprintf(stderr, "%s: %s\n", qPrintable(p.exeName()), qPrintable(text));
    std::fflush(stderr);
    return text;
}

void showWhatWasNotSaved(Program& p, const QString& text, std::chrono::milliseconds timeout) {
    if (text.isEmpty()) return;
    resumeNext([&] { p.dialogs().timedMsgBox(nullptr, text, vbExclamation, p.title(), timeout); });
}

// While it lives, no timer of the program ticks.
class HeldTimers : public QObject {
public:
    explicit HeldTimers(QObject* parent) : QObject(parent) { parent->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
};

} // namespace

// ---- Exit -------------------------------------------------------------------

void frmmain::xpbs25_Click() {
    exitRoutine(std::chrono::milliseconds::zero());
}

void frmmain::endOnRequest() {
    exitRoutine(kUnsavedMessageTimeout);
}

void frmmain::exitRoutine(std::chrono::milliseconds messageTimeout) {
    if (m_exiting) return;
    if (m_exitAsked) {
        if (*m_exitAsked == std::chrono::milliseconds::zero()) m_exitAsked = messageTimeout;
        return;
    }
    m_exitAsked = messageTimeout;
    // A load still waiting for its files is dropped, and one asked for
    // behind a load with it: a late answer or a give-up would apply pages,
    // or raise a box, inside the exit. The scenario in use is the one stored.
    m_queuedLoad.reset();
    if (m_scenarioReads.waiting()) {
        m_scenarioReads.drop();
        m_loading = false;
    }
    // A window the desktop closes from now on leaves for good: the main window is not brought back.
    program().registry().exitBegins();
    // Asked for while a box is up (a signal, the tray's Quit App, under a
    // question of any window): the box closes with its close answer, its
    // handler returns, and the exit runs from the top-level loop, so that no
    // window is unloaded under a handler still running on it.
    QPointer<frmmain> self(this);
    program().whenNoBoxIsUp([self] {
        if (self) self->exitNow(*self->m_exitAsked);
    });
}

void frmmain::exitNow(std::chrono::milliseconds messageTimeout) {
    // An unload handler that reaches the exit button again must not start a
    // second exit inside the first.
    if (m_exiting) return;
    m_exiting = true;
    Program& p = program();
    // Every save of the exit that fails (the state files here, each window's
    // own files as it unloads, the settings at the last write) is gathered
    // and shown in one message at the end, each file once; so is any other
    // box the unloads would open, which nobody may be there to close.
    p.beginGatheringMessages(messageTimeout);
    storeStateAndCloseSound();
    // The run's end is this routine's from here on: the last window's unload
    // would end the event loop (the program ends when its last window goes),
    // and a message box opened after that closes the moment it opens. The
    // loop ends below, once the message has been read.
    p.registry().onLastUnloaded = nullptr;
    unloadEveryWindow();
    // What the windows stored in the settings as they unloaded goes to the
    // disk now, inside the message (the last unload does it too, unless a
    // window stayed loaded).
    p.flushSettings();
    // Nothing is loaded again while the message is up: a late tick of an
    // unloaded window would start it afresh.
    endRun(p);
    const QString notSaved = printWhatWasNotSaved(p, p.endGatheringMessages());
    // Without an event loop (a test driving the windows) the message is all
    // that is left.
    if (QThread::currentThread()->loopLevel() == 0) {
        showWhatWasNotSaved(p, notSaved, messageTimeout);
        return;
    }
    // The unloaded windows, this one among them, are deleted once this
    // handler has returned to the event loop, and the message waits for
    // that, so that nothing of theirs runs while it is up; until then their
    // timers are held (a tick may come before the deletion). Then the run
    // ends, whatever the unloads did: a window whose unload kept it loaded,
    // or loaded another, would otherwise keep the process alive with nothing
    // on the screen. exit() rather than quit(): quit() gives way to a window
    // that refuses to close.
    auto* held = new HeldTimers(qApp);
    QMetaObject::invokeMethod(
        qApp,
        [&p, notSaved, messageTimeout, held] {
            // Back in the top-level loop (the exit began there), the
            // unloaded windows go before the message opens.
            if (QThread::currentThread()->loopLevel() == 1)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete held;
            showWhatWasNotSaved(p, notSaved, messageTimeout);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void frmmain::storeStateAndCloseSound() {
    Program& p = program();
    ProgramValues& v = values(p);
    Forms f(p);

    // 1. The visual-mode marks.
    StatesFile states;
    states.PanoramicShowing = v.PanoramicShowing;
    states.SlideshowShowing = v.SlideshowShowing;
    states.RemoteShowing = v.RemoteShowing;
    states.MainPageShowing = qint16(v.MainPageShowing);
    saveState(p, p.path(QStringLiteral("STATES.tmp")), [&](const QString& path) { states.write(path); });

    // 2. A visual mode may have hidden the pointer.
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    // 3, 4. The clock stops and every sound with the library; the output the
    // driver number stands for is taken from it first, to keep beside it.
    Timer2.setEnabled(false);
    QString outputName;
    resumeNext([&] { outputName = knownOutputName(p); });
    p.sound().Close();

    // 5. main2.tmp, then main.tmp.
    Main2StateFile main2;
    main2.ucSlider3 = ucSlider3.value();
    main2.ucSlider2 = ucSlider2.value();
    main2.ucSlider1 = ucSlider1.value();
    main2.hscroll2 = hscroll2.value();
    main2.ucSlider4 = qint16(ucSlider4.value());
    for (std::size_t i = 0; i < Label300.size(); ++i)
        main2.presets[i] = Label300[i].Caption();
    for (std::size_t i = 0; i < Main2StateFile::kSchemeRoles.size(); ++i)
        main2.schemeColours[i] = v.SchemeColours[std::size_t(Main2StateFile::kSchemeRoles[i])];
    main2.Text1 = Text1.Text();
    main2.Text3 = Text3.Text();
    main2.Text4 = Text4.Text();
    take(main2.remoteFolder, [&] { return f.frmremote2().Dir1.Path(); });
    take(main2.remoteVideo, [&] { return f.frmremote2().File1Selected; });
    main2.Label24 = Label24.Caption();
    take(main2.customAuto, [&] { return f.frmcustom().chameleonButton60.Value(); });
    take(main2.randomAuto, [&] { return f.frmrandommain().chameleonButton31.Value(); });
    saveState(p, p.path(QStringLiteral("main2.tmp")), [&](const QString& path) { main2.write(path); });

    MainStateFile main;
    main.AlarmEnabled = v.AlarmEnabled;
    main.LastScenarioName = v.LastScenarioName;
    take(main.Form3Threshold, [&] { return qint32(f.Form3().ucSlider1.value()); });
    take(main.Form33Threshold, [&] { return qint16(f.Form33().ucSlider1.value()); });
    main.Label23 = Label23.Caption();
    main.Label24 = Label24.Caption();
    take(main.SchemeName, [&] { return f.frmDemo().Combo1.Text(); });
    main.SoundDriverIndex = v.SoundDriverIndex;
    // The name only with its number: beside the number of an older main.tmp
    // it would be read as that one's.
    if (saveState(p, p.path(QStringLiteral("main.tmp")), [&](const QString& path) { main.write(path); })) {
        try {
            storeOutputName(p.settings(), p.exeName(), v.SoundDriverIndex, outputName);
        } catch (const Error& error) {
            reportFailure(p, error.message());
        }
    }
}

void frmmain::unloadEveryWindow() {
    // Every window loaded now, the last loaded first, the main window among
    // them; each window's unload stores what it keeps (the panels their
    // previous-run files). A window whose unload is refused, fails or loads
    // another window is passed over and the others still unload: stopping
    // there would leave every window loaded before it without its files.
    // Windows loaded by an unload handler are not chased, so this ends.
    FormRegistry& registry = program().registry();
    const QList<Form*> loaded = registry.loadedForms();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
        Form* form = *it;
        if (!registry.loadedForms().contains(form)) continue; // an earlier unload took it
        try {
            registry.unload(*form);
        } catch (const Error& error) {
            // An unload that could not store what it keeps (its place in
            // the settings, say) says so with the rest.
            reportFailure(program(), error.message());
        } catch (...) {
        }
    }
}

void frmmain::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The window's timers end with it.
    for (Timer* timer :
         {&Timer2, &Timer1001, &Timer4, &Timerflash, &timerautorandomlcdupdate, &Timercustomlcdupdate})
        timer->setEnabled(false);
}

void frmmain::closeEvent(QCloseEvent* event) {
    // The desktop's close (the window has no close box, but the window
    // manager can still close it) ends the program as the exit button does,
    // rather than leaving every other window loaded and hidden.
    event->ignore();
    xpbs25_Click();
}

void frmmain::quitapp_Click() {
    xpbs25_Click();
}

// ---- Previous run ---------------------------------------------------------------

void frmmain::chameleonButton2_Click() {
    LCD1.write(QStringLiteral("Loading previous"), 4);
    try {
        loadpreviouspanels();
        frmremote2& remote = forms(program()).frmremote2();
        // Nothing kept (no main2.tmp at start) leaves the remote's folder as it is.
        if (PreviousRemoteFolder.isEmpty()) {
            remote.File1Selected = PreviousRemoteVideo;
            return;
        }
        // The video is recalled once the folder is, and a folder that has gone is a recall error, whether
        // its disk says so at once or later (the remote's list holds this; the main window may have gone).
        setPathThen(remote.Dir1, PreviousRemoteFolder,
                    [self = QPointer<frmmain>(this), &remote, video = PreviousRemoteVideo](bool taken) {
                        if (taken)
                            remote.File1Selected = video;
                        else if (self)
                            self->LCD1.write(QStringLiteral("Recall error"), 4);
                    });
    } catch (...) {
        LCD1.write(QStringLiteral("Recall error"), 4);
    }
}

void frmmain::loadpreviouspanels() {
    Forms f(program());
    // Each panel reads the file its own unload wrote, and reports a file it
    // cannot read in its own way.
    const std::pair<SoundPage*, const char*> panels[] = {
        {&f.frmbackbw(), "bw.ini"},         {&f.frmback(), "back.ini"},
        {&f.frmrandommain(), "rand.ini"},   {&f.frmrandommain2(), "rand2.ini"},
        {&f.frmrandommain3(), "rand3.ini"}, {&f.frmrandommain4(), "rand4.ini"},
        {&f.frmback2(), "back2.ini"},       {&f.frmbackcustom(), "backc.ini"},
        {&f.frmcustom(), "randc.ini"},
    };
    for (const auto& [panel, file] : panels)
        panel->doload(program().path(QString::fromLatin1(file)));
    recallprevious();
}

void frmmain::recallprevious() {
    Program& p = program();
    ProgramValues& v = values(p);
    Forms f(p);

    StatesFile states;
    resumeNext([&] {
        const QString path = p.path(QStringLiteral("STATES.tmp"));
        if (FileExists(path)) states = StatesFile::read(path);
    });
    // A missing main.tmp reads as empty fields.
    const MainStateFile last = MainStateFile::read(p.path(QStringLiteral("main.tmp")));

    resumeNext([&] { Label24.setCaption(last.Label24.value_or(QString())); });
    const QString slideshows = p.folder() + QStringLiteral("/visual/slideshow/");
    QString set = last.Label23.value_or(QString());
    set.remove(slideshows);
    resumeNext([&] { Label23.setCaption(set); });
    // The set's folder is built from the name as shown: a stored full path
    // would otherwise name a folder inside itself.
    const QString folder = slideshows + set;
    resumeNext([&] { f.frmremote2().Dir1.setPath(folder); });
    resumeNext([&] {
        folderselect& chooser = f.folderselect();
        chooser.Dir1.setPath(folder);
    });
    resumeNext([&] { f.Form1().dochange(); });

    v.LastScenarioName = last.LastScenarioName.value_or(QString());
    LCD1.write(v.LastScenarioName, 3);

    if (states.SlideshowShowing == 2) resumeNext([&] { XpBs15_Click(); });
    if (states.PanoramicShowing == 2) resumeNext([&] { XpBs23_Click(); });
    if (states.MainPageShowing == 2) Show();
    v.RemoteShowing = qint16(states.RemoteShowing.value_or(0));
}

} // namespace ovalis
