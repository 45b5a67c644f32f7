#include "platform/program.h"

#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"
#include "platform/endrequests.h"
#include "platform/endsignals.h"
#include "platform/paths.h"
#include "platform/residentcode.h"
#include "platform/startupprobe.h"
#include "platform/textcodec.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace ovalis {

namespace {

// Program::fromStoredPath on a given folder: also called on the pool's threads, where the program may be
// gone.
QString storedPathIn(const QString& folder, const QString& stored) {
    const QString inside = resolveIn(folder, stored);
    if (stored.isEmpty() || FileExists(inside)) return inside;
    const bool absolute = stored.startsWith(u'/') || stored.startsWith(u'\\');
    if (absolute && FileExists(stored)) return resolvePath(stored);
    return inside;
}

} // namespace

ProgramServices ProgramServices::production() {
    ProgramServices s;
    s.settings = std::make_unique<IniSettingsStore>(IniSettingsStore::defaultFolder());
    s.dialogs = std::make_unique<QtDialogs>();
    s.shell = std::make_unique<DesktopShell>();
    s.clock = std::make_unique<SystemClock>();
    s.random = std::make_unique<LcgRandom>();
    s.autostart = std::make_unique<Autostart>(Autostart::defaultFolder());
    s.sound = std::make_unique<SoundLibrary>();
    s.mixer = SystemMixer::create();
    return s;
}

Program::Program(QString folder, QString title, QString exeName, ProgramServices services)
    : m_folder(std::move(folder)), m_title(std::move(title)), m_exeName(std::move(exeName)),
      m_services(std::move(services)), m_lookups(std::make_unique<FileLookups>(postToEventLoop)),
      m_forms(std::make_unique<FormRegistry>(*this)) {
    while (m_folder.size() > 1 && (m_folder.endsWith(u'/') || m_folder.endsWith(u'\\')))
        m_folder.chop(1);
    if (!m_services.mixer) m_services.mixer = std::make_unique<NullSystemMixer>();
    if (m_services.dialogs && m_services.settings)
        m_services.dialogs->serveProgram(m_folder, *m_services.settings, m_title);
    // A sound file read in the background (a disk that is slow to answer) hands its result to the window's
    // thread through the event loop; its look-up waits on the disk its path leads to, as every question the
    // windows ask a disk does.
    if (m_services.sound) {
        m_services.sound->setPoster(postToEventLoop);
        m_services.sound->setDiskReads(
            [](WatchedPool::Client& client, const std::string& file, SoundLibrary::DiskRead read) {
                // The library opens the file where the walk reached, under the file's own key: a link
                // re-pointed after the walk leads it nowhere else, and a slow file holds up its own reads
                // alone, never a disk's questions.
                readOnDisk(
                    client, fileNameText(QByteArray::fromStdString(file)), file,
                    [read = std::move(read)](const ReachedPath& reached) mutable {
                        return read(reached.bytes().toStdString(), reached.looked());
                    },
                    true);
            });
    }
    // A settings file that cannot be read keeps the program from nothing:
    // the store runs on in memory, and the user hears once which file and why.
    if (m_services.settings) {
        m_services.settings->setRefusalHandler([this](const QString& reason) {
            MsgBox(QStringLiteral("Your settings could not be read.\n\n%1\n\nThe program runs on its default "
                                  "settings. What you change is kept until the program ends, and the file is "
                                  "left as it is.")
                       .arg(reason),
                   vbExclamation);
        });
        // Nor does one that cannot be written: said once a run, or, at the
        // run's end, in the exit's message (the reason names the file).
        m_services.settings->setSaveFailureHandler([this](const QString& reason) {
            if (gatherMessage(reason)) return;
            // Asked from outside to end, the program closes on: what it could
            // not store goes where a session keeps what its programs say, and
            // no box holds the close for someone who may not be there.
            if (m_boxLimit > std::chrono::milliseconds::zero()) {
                std::fprintf(stderr, "%s: Your settings could not be saved. %s\n", qPrintable(m_exeName),
                             qPrintable(reason));
                std::fflush(stderr);
                return;
            }
            MsgBox(QStringLiteral("Your settings cannot be saved.\n\n%1\n\nThe program runs on. What you "
                                  "change is kept until the program ends.")
                       .arg(reason),
                   vbExclamation);
        });
    }
}

Program::~Program() {
    // Whatever the end of the run left unwritten, while the dialogs that may
    // have to say so are still there.
    flushSettings();
}

void Program::flushSettings() {
    if (m_services.settings) m_services.settings->flush();
}

QString Program::executableFolder() {
    return QCoreApplication::applicationDirPath();
}

QString Program::path(const QString& relative) const {
    return resolveIn(m_folder, relative);
}

QString Program::TrimProgramPath(const QString& path) const {
    return ovalis::TrimProgramPath(path, m_folder);
}

QString Program::fromStoredPath(const QString& stored) const {
    return storedPathIn(m_folder, stored);
}

std::shared_ptr<FileLookups::Pending>
Program::lookUpStoredPath(const QString& stored, std::function<bool(const ReachedPath&)> exists) {
    // The disk the look-up waits on is the one the file's path leads to: a relative path's is walked from
    // the program folder, an absolute one's on its own. The file is looked at where the walk reached, its
    // names matched there without regard to case, as they were stored.
    const QString written = QString(stored).replace(u'\\', u'/');
    const bool absolute = written.startsWith(u'/');
    const QString inside = m_folder + u'/' + written;
    const auto walked = [](const QString& path) { return PathWalk(path, PathWalk::Names::AnyCase); };
    if (!absolute || stored.isEmpty())
        return m_lookups->start(walked(inside), [exists](const ReachedPath& reached) {
            return FoundFile{reached.spelled(), exists(reached)};
        });
    // An absolute name may still be meant inside the program folder, where it is looked for first; that
    // look and the one at the name itself each wait on their own disk.
    return m_lookups->startOr(
        walked(inside),
        [exists](const ReachedPath& reached) -> std::optional<FoundFile> {
            const struct stat* there = reached.looked();
            if (!there || !S_ISREG(there->st_mode)) return std::nullopt;
            return FoundFile{reached.spelled(), exists(reached)};
        },
        walked(written),
        [inside, exists](const ReachedPath& reached) {
            const struct stat* there = reached.looked();
            if (!there || !S_ISREG(there->st_mode)) return FoundFile{inside, false};
            return FoundFile{reached.spelled(), exists(reached)};
        });
}

QString Program::storedSoundPath(const QString& path) const {
    QString stored = TrimProgramPath(path);
    if (stored == path) return path;
    return stored.replace(u'/', u'\\');
}

int Program::MsgBox(const QString& prompt, int style, const QString& title, QWidget* owner) {
    if ((style & 0x7) != vbOKOnly) return showMsgBox(prompt, style, title, owner);
    // Its one answer, at once when the box waits for the loop or joins one up already.
    const auto answer = std::make_shared<int>(vbOK);
    MsgBoxThen(prompt, style, title, owner, [answer](int given) { *answer = given; });
    return *answer;
}

void Program::MsgBoxThen(const QString& prompt, int style, const QString& title, QWidget* owner,
                         std::function<void(int answer)> then) {
    LaterBoxes::Box box;
    // A box that only tells is the same box as one of the same text, style and title, whoever raised it.
    if ((style & 0x7) == vbOKOnly) box.sameAs = QString::number(style) + u'\n' + title + u'\n' + prompt;
    box.answers.push_back(std::move(then));
    if (!boxesWaitForTheLoop()) {
        if (m_gathered) {
            // The exit's message takes the box's text, whatever else is up.
            const int answer = showMsgBox(prompt, style, title, owner);
            if (box.answers.front()) box.answers.front()(answer);
            return;
        }
        box.show = [&] { return showMsgBox(prompt, style, title, owner); };
        m_laterBoxes.showNow(std::move(box));
        return;
    }
    // The owner may go before the box's turn comes: the box then stands on its own.
    box.show = [this, prompt, style, title, owner = QPointer<QWidget>(owner)] {
        return showMsgBox(prompt, style, title, owner.data());
    };
    m_laterBoxes.add(std::move(box));
}

// Inside a timer's slot; not once the exit gathers its message, which takes what a box would say at once.
bool Program::boxesWaitForTheLoop() const {
    return TimerSlot::running() && !m_gathered;
}

int Program::showMsgBox(const QString& prompt, int style, const QString& title, QWidget* owner) {
    if (m_gathered) {
        // The exit is under way: a box that only tells waits for no one and
        // joins the exit's message; a question still waits for its answer,
        // but no longer than the exit's own message would.
        if ((style & 0x7) == vbOKOnly && gatherMessage(prompt.simplified())) return vbOK;
        return dialogs().timedMsgBox(owner, prompt, style, title.isEmpty() ? m_title : title,
                                     m_questionTimeout);
    }
    if (m_boxLimit > std::chrono::milliseconds::zero())
        return dialogs().timedMsgBox(owner, prompt, style, title.isEmpty() ? m_title : title, m_boxLimit);
    return dialogs().msgBox(owner, prompt, style, title.isEmpty() ? m_title : title);
}

void Program::beginGatheringMessages(std::chrono::milliseconds questionTimeout) {
    m_gathered.emplace();
    m_questionTimeout = questionTimeout;
    // A box a timer's slot asked for before the exit began, still waiting for its turn of the event loop,
    // would come after the exit's message, or never: it is said in the message with the rest.
    m_laterBoxes.showWaiting();
}

QStringList Program::endGatheringMessages() {
    if (!m_gathered) return {};
    const std::vector<GatheredLine> gathered = std::move(*m_gathered);
    m_gathered.reset();
    // Each folder once, at the place of its first line: a full or read-only
    // disk fails every file of a folder, and a line per file that named the
    // folder again would run past the screen.
    QStringList lines;
    QStringList foldersDone;
    bool afterFolder = false;
    for (const GatheredLine& g : gathered) {
        if (g.folder.isEmpty()) {
            if (afterFolder) lines << QString();
            lines << g.line;
            afterFolder = false;
            continue;
        }
        if (foldersDone.contains(g.folder)) continue;
        foldersDone << g.folder;
        if (!lines.isEmpty()) lines << QString();
        lines << QStringLiteral("In %1:").arg(g.folder);
        for (const GatheredLine& same : gathered)
            if (same.folder == g.folder) lines << same.line;
        afterFolder = true;
    }
    return lines;
}

bool Program::gatherMessage(const QString& line, const QString& folder) {
    if (!m_gathered) return false;
    const GatheredLine g{folder, line};
    if (std::find(m_gathered->begin(), m_gathered->end(), g) == m_gathered->end()) m_gathered->push_back(g);
    return true;
}

void Program::whenNoBoxIsUp(std::function<void()> step) {
    // A box's loop is one more level above the top-level loop (or above none,
    // where no event loop runs).
    if (QThread::currentThread()->loopLevel() <= 1) {
        dialogs().showBoxesAgain();
        step();
        return;
    }
    dialogs().closeEveryBox();
    // Looked at again once the loops have had a turn to end. Not at once: a
    // loop that is not a box's (nothing here can close it) is waited for
    // without spinning.
    constexpr std::chrono::milliseconds kLookAgain{10};
    QTimer::singleShot(kLookAgain, QCoreApplication::instance(),
                       [this, step = std::move(step)]() mutable { whenNoBoxIsUp(std::move(step)); });
}

QString Program::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                          QWidget* owner) {
    return dialogs().inputBox(owner, prompt, title.isEmpty() ? m_title : title, defaultText);
}

void chooseDisplayPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

int runProgram(int argc, char** argv, const QString& title, const QString& exeName,
               const std::function<void(Program&)>& start) {
    // Before anything else, the application and every thread it starts:
    // from here on a request to end is seen whenever it comes.
    EndSignals& endSignals = EndSignals::process();
    // While the folder it was run from still answers.
    keepOwnCodeResident();
    sayRunning();
    chooseDisplayPlatform();
    // Qt's X backing store takes each window's shared memory from the X server as a descriptor handed over
    // the connection. Should the program have none free at that moment (a box raised as its files use up
    // its limit), the kernel drops the descriptor and Qt waits for it on the connection for good: the
    // window's thread hangs there, acts on no end request, and the session is not stored. The windows'
    // pixels go over the connection itself instead, which needs no descriptor (the windows are small and
    // the X server is the desktop's own). Qt reads the choice as it connects; it is taken out again then,
    // so a program started from here does not inherit it. A choice of the user's own is kept.
    const bool shmChosenHere = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (shmChosenHere) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (shmChosenHere) qunsetenv("QT_XCB_NO_MITSHM");
    // Qt looks for the plugins it loads later on (the TLS backend at the first
    // https request, an image format) in the program's folder too, and on the
    // window's thread. The programs bring no plugins of their own, and a
    // program folder on a share gone quiet would hold the window there.
    QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
    // The program ends when its last window is unloaded, not when the last
    // visible one closes: most windows stay loaded, hidden, for the whole run.
    QApplication::setQuitOnLastWindowClosed(false);
    Program program(Program::executableFolder(), title, exeName, ProgramServices::production());
    program.registry().onLastUnloaded = [] { QCoreApplication::quit(); };
    // Every program ends on a request from outside, in its own orderly way.
    auto* requests = new EndRequests(program, endSignals, &app);
    // From the event loop: a box the first window opens as it loads (the
    // recorder's capture device that cannot be opened) then stands above the
    // top-level loop, where an end request can close it, and a window that
    // ends the run at once (quit() before the loop runs is lost) ends it.
    QMetaObject::invokeMethod(
        &app, [&program, &start] { start(program); }, Qt::QueuedConnection);
    // Requests are taken once the start has begun (posted events run in
    // order, in a box's loop too): one that came before has the program's
    // own close path to run, and nothing the start opens is left up.
    QMetaObject::invokeMethod(requests, &EndRequests::takeRequests, Qt::QueuedConnection);
    const int result = app.exec();
    // The run is over: a further request that came during the close no
    // longer ends the process when the close's time is up (one past it still
    // does), and a request with no close of its own behind it ends the
    // process at once, as no loop is left to take it.
    endSignals.eventLoopEnded();
    program.registry().onLastUnloaded = nullptr;
    program.registry().unloadAll();
    return result;
}

} // namespace ovalis
