#pragma once
// Test doubles of the platform services and a Program built from them on a
// temporary program folder laid out like the installed one. Tests link
// `ovalis_platform_testing` (and `ovalis_test_main` for a main() that makes
// the QApplication, headless).
//
//   TestProgram t;                       // program folder, settings, doubles
//   t.dialogs().answerMsgBox(vbYes);     // the next dialog must be a message box
//   window.chameleonButton7_Click();
//   EXPECT_EQ(t.dialogs().calls().at(0).prompt, "This will clear all presets. Continue?");
//
// A dialog that no answer was queued for fails the test, and so does an
// answer left unused when the TestProgram goes.
#include "platform/program.h"
#include "platform/testing/fakesystemmixer.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ovalis::test {

struct DialogCall {
    enum class Kind { MsgBox, InputBox, OpenFile, SaveFile, Folder };
    Kind kind = Kind::MsgBox;
    QString prompt; // message box and input box text; folder browser title
    QString title;  // caption (message box, input box)
    int style = 0;  // message box buttons + icon + default button
    QString defaultText;
    FileDialogRequest file; // open and save dialogs: the members as set
    QString rootFolder;     // folder browser
    // A message box that closes by itself: after how long (zero: it waits for an answer).
    std::chrono::milliseconds timeout{0};
};

class ScriptedDialogs : public Dialogs {
public:
    ~ScriptedDialogs() override;

    void answerMsgBox(int button);
    void answerInputBox(const QString& text); // "" answers as a cancel
    // Open or save; "" is a cancel. `filterIndex` is the filter the user chose (0: the one the dialog
    // opened with).
    void answerFileDialog(const QString& path, int filterIndex = 0);
    void answerFolder(const QString& folder); // "" is a cancel
    // Message boxes with no queued answer take `button` instead of failing
    // the test (for the fuzz targets, which feed files nobody can predict
    // the messages of); recorded in calls() all the same.
    void answerEveryMsgBox(int button) { m_everyMsgBox = button; }
    // Runs while each message box is open, before its answer is taken: what
    // the program does meanwhile (events, a nested event loop) can be looked at.
    void whileMsgBoxOpen(std::function<void(const DialogCall&)> step) { m_whileOpen = std::move(step); }

    const std::vector<DialogCall>& calls() const { return m_calls; }
    std::size_t pendingAnswers() const { return m_answers.size(); }
    void clearCalls() { m_calls.clear(); }

    int msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) override;
    int timedMsgBox(QWidget* owner, const QString& prompt, int style, const QString& title,
                    std::chrono::milliseconds timeout) override;
    QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    FileDialogResult fileDialog(QWidget* owner, const FileDialogRequest& request) override;
    QString browseForFolder(QWidget* owner, const QString& title, const QString& rootFolder) override;

private:
    enum class AnswerKind { MsgBox, Input, File, Folder };
    struct Answer {
        AnswerKind kind;
        int button = 0;
        QString text;
    };
    bool take(AnswerKind kind, const DialogCall& call, Answer& out);

    std::deque<Answer> m_answers;
    std::vector<DialogCall> m_calls;
    std::optional<int> m_everyMsgBox;
    std::function<void(const DialogCall&)> m_whileOpen;
};

// Records what would have been started or opened; starts nothing.
class RecordingShell : public Shell {
public:
    struct Started {
        QString program;
        QStringList arguments;
        int windowStyle;
        std::function<void(int exitCode)> onExit; // for a watched start
    };
    bool startProgram(const QString& program, const QStringList& arguments = {},
                      int windowStyle = vbNormalFocus) override;
    bool startProgramWatched(const QString& program, const QStringList& arguments,
                             std::function<void(int exitCode)> onExit, int windowStyle = vbHide) override;
    // Ends the watched program `started[index]` with `exitCode`.
    void finish(std::size_t index, int exitCode);
    bool openAddress(const QString& address) override;

    std::vector<Started> started;
    QStringList opened;
    bool startSucceeds = true; // set false to make every start fail
    bool openSucceeds = true;
};

class SettableClock : public Clock {
public:
    QDateTime now() const override { return m_now; }
    quint32 tickCount() const override { return m_ticks; }

    void setNow(const QDateTime& now) { m_now = now; }
    void setTickCount(quint32 ticks) { m_ticks = ticks; }
    // Moves both the time of day and the tick count on.
    void advance(qint64 ms) {
        m_now = m_now.addMSecs(ms);
        m_ticks += static_cast<quint32>(ms);
    }

private:
    QDateTime m_now{QDate(2024, 1, 1), QTime(12, 0)};
    quint32 m_ticks = 1000;
};

// The real generator, with a queue of scripted numbers served first.
class ScriptedRandom : public LcgRandom {
public:
    float Rnd() override;
    void Randomize(double secondsSinceMidnight) override;

    void script(std::initializer_list<float> values) { m_script.insert(m_script.end(), values); }
    std::size_t scriptedLeft() const { return m_script.size(); }
    int randomizeCalls() const { return m_randomizeCalls; }

private:
    std::deque<float> m_script;
    int m_randomizeCalls = 0;
};

class TestProgram {
public:
    explicit TestProgram(const QString& title = QStringLiteral("Sonmiraovalis6.0"),
                         const QString& exeName = QStringLiteral("ovalis6"));
    // Another start on the program and settings folders of a TestProgram
    // whose root() this is (in this process or another), which keeps them.
    TestProgram(const QString& root, const QString& title, const QString& exeName);
    ~TestProgram();

    Program& program() { return *m_program; }
    operator Program&() { return *m_program; }
    const QString& folder() const { return m_program->folder(); }
    QString settingsFolder() const;
    // The folder that holds the program and settings folders.
    const QString& root() const { return m_root; }

    ScriptedDialogs& dialogs() { return *m_dialogs; }
    RecordingShell& shell() { return *m_shell; }
    SettableClock& clock() { return *m_clock; }
    ScriptedRandom& random() { return *m_random; }
    SettingsStore& settings() { return m_program->settings(); }
    Autostart& autostart() { return m_program->autostart(); }
    FakeSystemMixer& mixer() { return *m_mixer; }
    SoundLibrary& sound() { return m_program->sound(); }

    // Files in the program folder (either separator); writeFile makes the
    // folders it needs and returns the full path.
    QString writeFile(const QString& relative, const QByteArray& contents);
    QByteArray readFile(const QString& relative) const;

private:
    void start(const QString& title, const QString& exeName);

    std::optional<QTemporaryDir> m_dir;
    QString m_root;
    ScriptedDialogs* m_dialogs = nullptr;
    RecordingShell* m_shell = nullptr;
    SettableClock* m_clock = nullptr;
    ScriptedRandom* m_random = nullptr;
    FakeSystemMixer* m_mixer = nullptr;
    std::unique_ptr<Program> m_program;
};

// A colour-picker palette as the installation's XP.pal holds it: "Pal" and
// 45 colours, colour k = RGB(5k, 255 - 5k, 100).
QByteArray paletteFile();

// The folders the installation provides, relative to the program folder.
const QStringList& programFolders();

} // namespace ovalis::test
