#pragma once
// The program context. One Program owns the program folder, the platform
// services and the window registry; every window reaches them through it.
// There is no other global state: the values the program keeps program-wide
// live here or in objects Program owns.
//
// Adding a service: give it an interface (or a class with a test mode), add a
// member to ProgramServices, fill it in ProgramServices::production() and in
// the test program (src/platform/testing/testprogram.h), and add an accessor.
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/directx.h"
#include "platform/disk/filelookups.h"
#include "platform/formregistry.h"
#include "platform/laterboxes.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/sound/soundlibrary.h"
#include "platform/systemmixer.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ovalis {

struct ProgramServices {
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    DirectXVersion directX;
    // The sound library every window plays through. The main window sets it
    // up at start; the companions leave it unused.
    std::unique_ptr<SoundLibrary> sound;
    std::unique_ptr<Autostart> autostart;
    // The desktop's master volume; a mixer that is never there when none is given.
    std::unique_ptr<SystemMixer> mixer;

    // The real services: settings under IniSettingsStore::defaultFolder(),
    // autostart entries under Autostart::defaultFolder(), Qt
    // dialogs, the desktop shell, the system clock, the generator at its
    // start state.
    static ProgramServices production();
};

class Program {
public:
    // `folder`: the program folder, without a trailing separator.
    // `title`: the program's title (message box captions, window positions in
    // the settings store), e.g. "Sonmiraovalis6.0".
    // `exeName`: the program's file name ("ovalis6"), the settings store's
    // other application name.
    Program(QString folder, QString title, QString exeName, ProgramServices services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The folder of the running executable.
    static QString executableFolder();

    const QString& folder() const { return m_folder; }
    const QString& title() const { return m_title; }
    const QString& exeName() const { return m_exeName; }
    // A path in the program folder (either separator), resolved on disk
    // without regard to case: path("config\\scenarios\\Night1.scs").
    QString path(const QString& relative) const;
    // A chosen file's path in the form the custom pages store it: relative
    // to the program folder when inside it, whole otherwise.
    QString TrimProgramPath(const QString& path) const;
    // The file a stored path names: the program folder joined with it; or,
    // for a file outside the program folder (stored whole), the path itself.
    // (Joining it to the folder would lose such a file once stored.)
    // It looks at the disk: see lookUpStoredPath for the window's thread.
    QString fromStoredPath(const QString& stored) const;
    // fromStoredPath, and `exists` of the file it gives, looked up on the
    // watched pool (FileLookups): `exists` runs there.
    std::shared_ptr<FileLookups::Pending> lookUpStoredPath(const QString& stored,
                                                           std::function<bool(const ReachedPath&)> exists);
    // The form a custom page's record keeps for a sound the user chose: a
    // file inside the program folder in the records' layout, from the
    // separator after the folder on, with backslashes
    // (\soundbanks\background sounds\rain.wav), so the records already on
    // users' disks and the new ones read alike; any other file whole, as chosen.
    // fromStoredPath turns either back into the file.
    QString storedSoundPath(const QString& path) const;

    SettingsStore& settings() { return *m_services.settings; }
    // Writes the settings changed and not yet on the disk: when the last
    // window has gone, and as the program ends.
    void flushSettings();
    Dialogs& dialogs() { return *m_services.dialogs; }
    Shell& shell() { return *m_services.shell; }
    Clock& clock() { return *m_services.clock; }
    Random& random() { return *m_services.random; }
    DirectXVersion& directX() { return m_services.directX; }
    SoundLibrary& sound() { return *m_services.sound; }
    Autostart& autostart() { return *m_services.autostart; }
    SystemMixer& systemMixer() { return *m_services.mixer; }
    FormRegistry& registry() { return *m_forms; }
    // Look-ups of the user's files, their late answers taken from the event loop.
    FileLookups& lookups() { return *m_lookups; }

    // Every window that forwards its key-downs hands them here; the hotkey
    // dispatcher installs itself as the handler. Without one they are dropped.
    using KeyDownHandler = std::function<void(int KeyCode, int Shift)>;
    void setKeyDownHandler(KeyDownHandler handler) { m_keyDownHandler = std::move(handler); }
    void forwardKeyDown(int keyCode, int shift) {
        if (m_keyDownHandler) m_keyDownHandler(keyCode, shift);
    }

    // The statements the windows call for settings and boxes; a box shows the program's title unless
    // given one.
    QString GetSetting(const QString& appName, const QString& section, const QString& key,
                       const QString& defaultValue = QString()) {
        return settings().GetSetting(appName, section, key, defaultValue);
    }
    void SaveSetting(const QString& appName, const QString& section, const QString& key,
                     const QString& value) {
        settings().SaveSetting(appName, section, key, value);
    }
    void DeleteSetting(const QString& appName, const QString& section, const QString& key = QString()) {
        settings().DeleteSetting(appName, section, key);
    }
    // An empty title shows the program's title. Returns the button pressed.
    // While the exit's message is being gathered, a box that only tells
    // (an OK button alone) is not shown: its text joins the message.
    // A box that only tells, asked for while a timer's slot runs, is shown
    // from the event loop once the slot has returned (laterboxes.h): the
    // slot goes on at once with the box's one answer, vbOK. Nor is one
    // raised while the same box (text, style, title) is up or waits its
    // turn: the caller goes on at once, with vbOK, and the user answers the
    // one box.
    int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString(),
               QWidget* owner = nullptr);
    // The same box, with `then` run on its answer once it is answered: for a
    // timer's slot whose next steps must wait for the box. Outside a timer's
    // slot the box is shown at once and `then` runs before this returns;
    // inside one, both come from the event loop after the slot has returned,
    // whatever the box asks. A box that only tells and joins the same box
    // (above) runs `then` on that box's answer.
    void MsgBoxThen(const QString& prompt, int style, const QString& title, QWidget* owner,
                    std::function<void(int answer)> then);
    // From now on every box MsgBox shows closes by itself, as by its close
    // box, after `limit`: the program is ending on a request from outside,
    // and nobody may be there to answer. (The exit's gathering, above, comes
    // first.)
    void limitBoxes(std::chrono::milliseconds limit) { m_boxLimit = limit; }
    // Returns the text typed, "" on cancel.
    QString InputBox(const QString& prompt, const QString& title = QString(),
                     const QString& defaultText = QString(), QWidget* owner = nullptr);
    // The values kept program-wide, one object per type, made
    // on first use and kept as long as the program: shared<ProgramValues>().
    // The programs define their own types; the platform only keeps them.
    template <class T> T& shared() {
        std::shared_ptr<void>& slot = m_shared[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // The exit's one message. From beginGatheringMessages on, what the
    // program would tell the user in a box of its own (a file it could not
    // save; the settings it could not write, unless that was said earlier in
    // the run) is gathered instead, each line once: an exit, above all one
    // asked for from outside, is never held by a box nobody answers, and the
    // user reads it all in one message at the end. A box that asks a
    // question is still shown, and closes as by its close box after
    // `questionTimeout` when that is not zero. The boxes a timer's slot left
    // waiting for the event loop are taken in at the beginning, as they
    // would come only after the message. endGatheringMessages returns the
    // lines in order and stops gathering; the lines of one folder's files
    // come together under one line naming the folder ("In /f:"), set apart
    // by an empty line from what is around them.
    void beginGatheringMessages(std::chrono::milliseconds questionTimeout);
    QStringList endGatheringMessages();
    // Takes `line` into the exit's message when one is being gathered, as
    // one of `folder`'s lines when a folder is given; false otherwise, and
    // the caller tells the user itself.
    bool gatherMessage(const QString& line, const QString& folder = QString());

    // Runs `step` from the top-level event loop, with no box up and no
    // handler waiting under one: at once when that is so, otherwise once
    // every box up has closed as by its close box (and any box asked for
    // meanwhile answered the same, unseen) and their handlers have
    // returned. The end of the run goes this way: a window it unloads is
    // never deleted inside a box's loop, under its own handler.
    void whenNoBoxIsUp(std::function<void()> step);

    // What the program does when it is asked from outside to end (a
    // signal, the desktop session's end; see endrequests.h). `stopWaiting`,
    // when set, runs at every request taken, the first and each further
    // one, for a program that waits on something no box shows (a download)
    // and must give that up first.
    // `close` is the program's own close path, run once from the top-level
    // loop with no box up; unset, every window is unloaded and the run ends
    // (EndRequests::closeEveryWindow). `closeTime` is how long it normally
    // runs (a wind-down, a message's own limit): a further request is not
    // taken for a hung close before then.
    struct EndRequestPath {
        std::function<void()> stopWaiting;
        std::function<void()> close;
        std::chrono::milliseconds closeTime{0};
    };
    void setEndRequestPath(EndRequestPath path) { m_endRequestPath = std::move(path); }
    const EndRequestPath& endRequestPath() const { return m_endRequestPath; }

    float Rnd() { return random().Rnd(); }
    void Randomize() { random().Randomize(clock().timer()); }

private:
    bool boxesWaitForTheLoop() const;
    int showMsgBox(const QString& prompt, int style, const QString& title, QWidget* owner);

    QString m_folder;
    QString m_title;
    QString m_exeName;
    ProgramServices m_services;
    KeyDownHandler m_keyDownHandler;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_shared;
    struct GatheredLine {
        QString folder; // "" for a line of its own
        QString line;
        bool operator==(const GatheredLine&) const = default;
    };
    std::optional<std::vector<GatheredLine>> m_gathered;
    std::chrono::milliseconds m_questionTimeout{0};
    std::chrono::milliseconds m_boxLimit{0};
    EndRequestPath m_endRequestPath;
    LaterBoxes m_laterBoxes;
    std::unique_ptr<FileLookups> m_lookups;
    // Last, so the windows go before the services they use.
    std::unique_ptr<FormRegistry> m_forms;
};

// Before the QApplication is made: the windows place themselves, which
// Wayland does not allow, so with QT_QPA_PLATFORM unset and an X display
// present (XWayland included) ask Qt for xcb.
void chooseDisplayPlatform();

// The whole of a program's main(): the end signals taken on their own
// thread before anything else (endsignals.h), the display platform, the
// application, a Program on the executable's folder with the real services,
// the end requests (endrequests.h), `start` (which shows the first window)
// from the event loop, so that a box it opens runs above the top-level loop
// like any other, the event loop, and at its end every window still loaded
// unloaded, the last loaded first.
int runProgram(int argc, char** argv, const QString& title, const QString& exeName,
               const std::function<void(Program&)>& start);

} // namespace ovalis
