#include "platform/testing/testprogram.h"

#include "platform/disk/answerpatience.h"
#include "platform/programfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace ovalis::test {

namespace {

// Words a call for failure messages. File dialogs carry their texts in call.file, the other kinds
// in prompt and title.
QString describe(const DialogCall& call) {
    switch (call.kind) {
    case DialogCall::Kind::MsgBox:
        return QStringLiteral("message box \"%1\" (%2)").arg(call.prompt, call.title);
    case DialogCall::Kind::InputBox:
        return QStringLiteral("input box \"%1\" (%2)").arg(call.prompt, call.title);
    case DialogCall::Kind::OpenFile:
        return QStringLiteral("open dialog \"%1\" in %2").arg(call.file.dialogTitle, call.file.initDir);
    case DialogCall::Kind::SaveFile:
        return QStringLiteral("save dialog \"%1\" in %2").arg(call.file.dialogTitle, call.file.initDir);
    case DialogCall::Kind::Folder:
        return QStringLiteral("folder browser \"%1\"").arg(call.prompt);
    }
    return {};
}

} // namespace

// A leftover answer means a dialog the test expected did not open, so it fails the test even when
// its other checks passed.
ScriptedDialogs::~ScriptedDialogs() {
    if (!m_answers.empty())
        ADD_FAILURE() << m_answers.size() << " queued dialog answer(s) were never asked for";
}

void ScriptedDialogs::answerMsgBox(int button) {
    m_answers.push_back({AnswerKind::MsgBox, button, {}});
}
void ScriptedDialogs::answerInputBox(const QString& text) {
    m_answers.push_back({AnswerKind::Input, 0, text});
}
// The filter index travels in the field that holds the button for message boxes; fileDialog()
// reads it back from there.
void ScriptedDialogs::answerFileDialog(const QString& path, int filterIndex) {
    m_answers.push_back({AnswerKind::File, filterIndex, path});
}
void ScriptedDialogs::answerFolder(const QString& folder) {
    m_answers.push_back({AnswerKind::Folder, 0, folder});
}

// The call is recorded before the queue is looked at, so an unexpected dialog still shows up in
// m_calls. On false, `out` is left untouched and the caller returns its own fallback, which lets
// the program carry on after the failure.
bool ScriptedDialogs::take(AnswerKind kind, const DialogCall& call, Answer& out) {
    m_calls.push_back(call);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected " << describe(call).toStdString();
        return false;
    }
    if (m_answers.front().kind != kind) {
        m_answers.pop_front(); // the script is off; do not report the same answer twice
        ADD_FAILURE() << "the next queued answer is for another kind of dialog than "
                      << describe(call).toStdString();
        return false;
    }
    out = m_answers.front();
    m_answers.pop_front();
    return true;
}

int ScriptedDialogs::msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) {
    return timedMsgBox(owner, prompt, style, title, std::chrono::milliseconds::zero());
}

int ScriptedDialogs::timedMsgBox(QWidget*, const QString& prompt, int style, const QString& title,
                                 std::chrono::milliseconds timeout) {
    DialogCall call;
    call.kind = DialogCall::Kind::MsgBox;
    call.prompt = prompt;
    call.title = title;
    call.style = style;
    call.timeout = timeout;
    // Runs before the queue is examined, so the hook may itself queue the answer to this very box.
    if (m_whileOpen) m_whileOpen(call);
    // The standing answer applies only while nothing is queued; a queued answer goes first, and
    // one of another kind still fails in take(). This path bypasses take(), so it records the call
    // itself.
    if (m_everyMsgBox && m_answers.empty()) {
        m_calls.push_back(call);
        return *m_everyMsgBox;
    }
    Answer answer;
    return take(AnswerKind::MsgBox, call, answer) ? answer.button : msgBoxCloseResult(style);
}

QString ScriptedDialogs::inputBox(QWidget*, const QString& prompt, const QString& title,
                                  const QString& defaultText) {
    DialogCall call;
    call.kind = DialogCall::Kind::InputBox;
    call.prompt = prompt;
    call.title = title;
    call.defaultText = defaultText;
    Answer answer;
    return take(AnswerKind::Input, call, answer) ? answer.text : QString();
}

FileDialogResult ScriptedDialogs::fileDialog(QWidget*, const FileDialogRequest& request) {
    DialogCall call;
    call.kind = request.kind == FileDialogRequest::Kind::Open ? DialogCall::Kind::OpenFile
                                                              : DialogCall::Kind::SaveFile;
    call.file = request;
    Answer answer;
    if (!take(AnswerKind::File, call, answer)) return {QString(), request.filterIndex};
    // An index of 0 or less keeps the requested filter: with a request for filter 2, a queued 0
    // returns 2 and a queued 3 returns 3.
    return {answer.text, answer.button > 0 ? answer.button : request.filterIndex};
}

QString ScriptedDialogs::browseForFolder(QWidget*, const QString& title, const QString& rootFolder) {
    DialogCall call;
    call.kind = DialogCall::Kind::Folder;
    call.prompt = title;
    call.rootFolder = rootFolder;
    Answer answer;
    return take(AnswerKind::Folder, call, answer) ? answer.text : QString();
}

// The attempt is recorded even when startSucceeds is false. The empty callback makes finish()
// ignore this entry.
bool RecordingShell::startProgram(const QString& program, const QStringList& arguments, int windowStyle) {
    started.push_back({program, arguments, windowStyle, {}});
    return startSucceeds;
}

bool RecordingShell::startProgramWatched(const QString& program, const QStringList& arguments,
                                         std::function<void(int exitCode)> onExit, int windowStyle) {
    started.push_back({program, arguments, windowStyle, std::move(onExit)});
    return startSucceeds;
}

// Plays the exit of a watched program, `index` counting starts of both sorts from 0. An index out
// of range, or an entry without a callback, does nothing.
void RecordingShell::finish(std::size_t index, int exitCode) {
    if (index >= started.size() || !started[index].onExit) return;
    // The callback is moved out and its slot cleared before it runs: a second finish() then does
    // nothing, and a callback that starts another program can grow `started` without disturbing
    // the function being run.
    auto onExit = std::move(started[index].onExit);
    started[index].onExit = nullptr;
    onExit(exitCode);
}

bool RecordingShell::openAddress(const QString& address) {
    opened.append(address);
    return openSucceeds;
}

// Scripted values go first. They do not advance the generator, so its own sequence begins where it
// stood once the script runs out.
float ScriptedRandom::Rnd() {
    if (m_script.empty()) return LcgRandom::Rnd();
    const float value = m_script.front();
    m_script.pop_front();
    return value;
}

void ScriptedRandom::Randomize(double secondsSinceMidnight) {
    ++m_randomizeCalls;
    LcgRandom::Randomize(secondsSinceMidnight);
}

// Three letters and 45 colours of four bytes, 183 bytes in all.
QByteArray paletteFile() {
    QByteArray bytes = "Pal";
    for (int k = 0; k < 45; ++k) {
        // Red rises as green falls, so neighbouring entries differ: k = 1 gives 5, 250, 100 and k
        // = 44 gives 220, 35, 100. Written lowest byte first, k = 1 becomes 05 FA 64 00.
        const quint32 colour = quint32(5 * k) | (quint32(255 - 5 * k) << 8) | (100u << 16);
        for (int byte = 0; byte < 4; ++byte)
            bytes.append(char((colour >> (8 * byte)) & 0xFF));
    }
    return bytes;
}

// Built on the first call and kept, so the returned reference stays valid.
const QStringList& programFolders() {
    static const QStringList folders = [] {
        QStringList list;
        for (const char* f : kProgramFolders)
            list << QString::fromUtf8(f);
        return list;
    }();
    return folders;
}

TestProgram::TestProgram(const QString& title, const QString& exeName) : m_dir(std::in_place) {
    m_root = m_dir->path();
    const QString root = m_root + QStringLiteral("/program");
    // The folders must exist before the panorama is saved, since QImage::save() creates none.
    for (const QString& folder : programFolders())
        QDir().mkpath(root + u'/' + folder);
    QDir().mkpath(settingsFolder());
    // The installation's default panorama, which the panoramic viewer opens as it loads: a small
    // gradient stands in for it.
    QImage panorama(48, 24, QImage::Format_RGB32);
    // The factors keep the channels within a byte: x up to 47 gives 235, y up to 23 gives 230.
    for (int x = 0; x < panorama.width(); ++x)
        for (int y = 0; y < panorama.height(); ++y)
            panorama.setPixel(x, y, qRgb(5 * x, 10 * y, 128));
    panorama.save(root + QStringLiteral("/visual/panoramics/default.jpg"), "JPG");
    start(title, exeName);
}

// Works over a root the caller supplies, creating no folders and no panorama; m_dir stays empty.
TestProgram::TestProgram(const QString& root, const QString& title, const QString& exeName) : m_root(root) {
    start(title, exeName);
}

void TestProgram::start(const QString& title, const QString& exeName) {
    const QString root = m_root + QStringLiteral("/program");
    ProgramServices services;
    services.settings = std::make_unique<IniSettingsStore>(settingsFolder());
    services.autostart = std::make_unique<Autostart>(m_root + QStringLiteral("/autostart"));
    auto mixer = std::make_unique<FakeSystemMixer>();
    // Taken before the move, which empties the local pointer. Like the pointers below, it does not
    // own its object and is good only while the services live.
    m_mixer = mixer.get();
    services.mixer = std::move(mixer);
    auto dialogs = std::make_unique<ScriptedDialogs>();
    auto shell = std::make_unique<RecordingShell>();
    auto clock = std::make_unique<SettableClock>();
    auto random = std::make_unique<ScriptedRandom>();
    m_dialogs = dialogs.get();
    m_shell = shell.get();
    m_clock = clock.get();
    m_random = random.get();
    services.dialogs = std::move(dialogs);
    services.shell = std::move(shell);
    services.clock = std::move(clock);
    services.random = std::move(random);
    // No device in tests: the mix is rendered on request (renderOffline), so
    // what a window sends to the library can be measured.
    services.sound = std::make_unique<SoundLibrary>();
    services.sound->SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    m_program = std::make_unique<Program>(root, title, exeName, std::move(services));
    // Files and folders on the test's own disk always come back before a load, an open or a list goes on: a
    // loaded machine must not turn a healthy file into one read in the background.
    setAnswerPatience(std::chrono::seconds(30));
}

TestProgram::~TestProgram() = default;

QString TestProgram::settingsFolder() const {
    return m_root + QStringLiteral("/settings");
}

// Accepts either slash and creates missing parent folders. The path is returned even after a
// failure. The file is closed on return, so the program can read it at once.
QString TestProgram::writeFile(const QString& relative, const QByteArray& contents) {
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const QString path = folder() + u'/' + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, as does the -1 that write() gives on error.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

// Finds the file through the Program's own path(). An unreadable file gives the same empty array
// as an empty one; only the recorded failure tells them apart.
QByteArray TestProgram::readFile(const QString& relative) const {
    QFile file(m_program->path(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "could not read " << relative.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace ovalis::test
