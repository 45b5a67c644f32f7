// The recorder window's tools: Edit, Open Mixer, MP3 and Dir, and the path
// helpers they use.
#include "recorder/FRMMAIN.h"

#include "platform/filelookups.h"
#include "platform/program.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <functional>
#include <optional>

namespace ovalis::recorder {

namespace {

const QString kApp = QStringLiteral("recorder");
const QString kSection = QStringLiteral("Settings");
// The desktop's recording-level tool when no other is set: PulseAudio's
// volume control on its input-devices tab.
const QString kDefaultMixer = QStringLiteral("pavucontrol --tab=4");
const QString kDefaultSupportPage = QStringLiteral("https://www.sonmira.com/support/");

// Whether a plain file stands at `path`, asked on the pool: a chosen file may sit on a share that has
// stopped answering, which must not hold the window. The window waits a moment for the answer.
std::shared_ptr<FileLookups::Pending> lookAtFile(FileLookups& lookups, const QString& path) {
    const auto found = lookups.start(path, [path] { return FoundFile{path, FRMMAIN::FileExists(path)}; });
    lookups.wait({found});
    return found;
}

// For a question the window must answer now: whether the file is there, or nothing when its disk does not
// answer in a moment.
std::optional<bool> fileThere(FileLookups& lookups, const QString& path) {
    const auto found = lookAtFile(lookups, path);
    if (!found->answered()) return std::nullopt;
    return found->found().exists;
}

// For one that can wait: `then(there)` runs at once when the answer comes in a moment, else from the event
// loop when it comes, while `window` is there.
void whenFileKnown(FRMMAIN* window, FileLookups& lookups, const QString& path,
                   std::function<void(bool there)> then) {
    const auto found = lookAtFile(lookups, path);
    if (found->answered()) return then(found->found().exists);
    lookups.whenAnswered(found, [shown = QPointer<FRMMAIN>(window), then](const FoundFile& file) {
        if (shown) then(file.exists);
    });
}

} // namespace

QString FRMMAIN::GetPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool FRMMAIN::Has_Space(const QString& text) {
    return text.contains(u' ');
}

bool FRMMAIN::FileExists(const QString& name) {
    return !name.isEmpty() && QFileInfo(name).isFile();
}

void FRMMAIN::chameleonButton3_Click() {
    // A command kept as a setting runs in place of the program folder's editor.
    const QString editor = program().GetSetting(kApp, kSection, QStringLiteral("Editor")).trimmed();
    bool started = false;
    if (editor.isEmpty()) {
        started = program().shell().startProgram(program().folder() + QStringLiteral("/SOUNDEDIT.exe"), {},
                                                 vbNormalFocus);
    } else {
        QStringList words = QProcess::splitCommand(editor);
        const QString command = words.isEmpty() ? QString() : words.takeFirst();
        started = !command.isEmpty() && program().shell().startProgram(command, words, vbNormalFocus);
    }
    if (!started)
        program().MsgBox(
            QStringLiteral("There was a problem loading the editor. The file could not be found."),
            vbInformation, QString(), this);
}

void FRMMAIN::command1_Click() {
    const QString mixer =
        program().GetSetting(kApp, kSection, QStringLiteral("Mixer"), kDefaultMixer).trimmed();
    // Split into the program and its arguments; nothing goes through a shell.
    QStringList words = QProcess::splitCommand(mixer);
    const QString command = words.isEmpty() ? QString() : words.takeFirst();
    if (!command.isEmpty() && program().shell().startProgram(command, words, vbNormalFocus)) return;
    const QString support =
        program()
            .GetSetting(kApp, kSection, QStringLiteral("Support Address"), kDefaultSupportPage)
            .trimmed();
    const int answer = program().MsgBox(
        QStringLiteral(
            "The application could not start the desktop's volume control (%1). Please install it, or "
            "find help on our support page - ")
                .arg(mixer) +
            support + QStringLiteral(" - Would you like to be taken to the support page now?"),
        vbYesNo, QString(), this);
    if (answer == vbYes) program().shell().openAddress(support);
}

void FRMMAIN::command3_Click() {
    const QString folder = program().folder() + QStringLiteral("/saved recordings");
    CommonDialog2.InitDir = folder;
    CommonDialog2.Filter = QStringLiteral("Wav Files (*.wav)|*.wav|Wav Files (*.*)|*.*");
    CommonDialog2.DialogTitle = QStringLiteral("Please choose a wav file to convert.");
    QString wave;
    for (;;) {
        CommonDialog2.ShowOpen();
        wave = CommonDialog2.FileName;
        if (wave.isEmpty()) return;
        // A wave on a share that does not answer is taken as chosen: the encoder, a program of its own,
        // waits for the share, never the window.
        if (fileThere(program().lookups(), wave).value_or(true)) break;
        program().MsgBox(QStringLiteral("Please choose an existing wav file."), vbInformation, QString(),
                         this);
    }

    CommonDialog4.InitDir = folder;
    CommonDialog4.DialogTitle = QStringLiteral("Please choose a filename for your Mp3.");
    CommonDialog4.Filter = QStringLiteral("Mp3 Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*");
    CommonDialog4.FileName.clear();
    QString mp3;
    for (;;) {
        CommonDialog4.ShowSave();
        mp3 = CommonDialog4.FileName;
        if (mp3.isEmpty()) return;
        // Not known in a moment (a share gone quiet): nothing to ask about, as the save box did not ask.
        if (!fileThere(program().lookups(), mp3).value_or(false)) break;
        if (program().MsgBox(
                QStringLiteral("This will overwrite an existing Mp3. Would you like to continue?"),
                vbInformation + vbYesNo, QString(), this) == vbYes)
            break;
    }

    // The two paths go to the encoder as they are, each one argument, and the
    // question waits for its answer so it never reports a file not made.
    QPointer<FRMMAIN> self(this);
    const bool started = program().shell().startProgramWatched(
        program().folder() + QStringLiteral("/conver"), {wave, mp3},
        [self, mp3](int exitCode) {
            if (self) self->mp3Finished(mp3, exitCode);
        },
        vbHide);
    if (!started) mp3Finished(mp3, -1);
}

void FRMMAIN::mp3Finished(const QString& mp3, int exitCode) {
    const auto said = [this, mp3](bool made) {
        if (!made) {
            program().MsgBox(QStringLiteral("The Mp3 could not be created."), vbInformation, QString(), this);
            return;
        }
        if (program().MsgBox(QStringLiteral("Your Mp3 has been created:  ") + mp3 +
                                 QStringLiteral(". Would you like to view the file?"),
                             vbInformation + vbYesNo, QString(), this) == vbYes)
            program().shell().openAddress(GetPath(mp3));
    };
    if (exitCode != 0) return said(false);
    whenFileKnown(this, program().lookups(), mp3, said);
}

void FRMMAIN::command2_Click() {
    const QString folder = GetPath(LastRecording);
    if (folder.isEmpty()) {
        program().MsgBox(QStringLiteral("No file has yet been recorded during this session."), vbInformation,
                         QString(), this);
        return;
    }
    if (!program().shell().openAddress(folder))
        program().MsgBox(QStringLiteral("The directory could not be opened."), vbInformation, QString(),
                         this);
}

} // namespace ovalis::recorder
