// The recorder window's tools: Edit, Open Mixer, MP3 and Dir, and the path
// helpers they use.
#include "recorder/FRMMAIN.h"

#include "platform/disk/answerpatience.h"
#include "platform/program.h"
#include "platform/textcodec.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace ovalis::recorder {

namespace {

const QString kSettingsApp = QStringLiteral("recorder");
const QString kSettingsSection = QStringLiteral("Settings");
// The desktop's recording-level tool when no other is set: PulseAudio's
// volume control on its input-devices tab.
const QString kDefaultMixer = QStringLiteral("pavucontrol --tab=4");
const QString kDefaultSupportPage = QStringLiteral("https://www.sonmira.com/support/");

} // namespace

// The slash stays in the result: "/a/b.wav" has its last one at index 2, so left(3) gives "/a/".
// command2_Click relies on the empty result to tell that there is no folder to open.
QString FRMMAIN::GetPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool FRMMAIN::Has_Space(const QString& text) {
    return text.contains(u' ');
}

void FRMMAIN::chameleonButton3_Click() {
    // A command kept as a setting runs in place of the program folder's editor.
    const QString editor =
        program().GetSetting(kSettingsApp, kSettingsSection, QStringLiteral("Editor")).trimmed();
    bool started = false;
    // The setting was trimmed above, so one holding only spaces counts as none.
    if (editor.isEmpty()) {
        started = program().shell().startProgram(program().folder() + QStringLiteral("/SOUNDEDIT.exe"), {},
                                                 vbNormalFocus);
    } else {
        // Splits at spaces outside double quotes, so "/opt/my editor/ed" in quotes followed by -n
        // gives that path as the command and leaves -n in words.
        QStringList words = QProcess::splitCommand(editor);
        // A setting that isn't empty can still split into no words, a bare pair of quotes for one,
        // and takeFirst must not be called on an empty list.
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
        program()
            .GetSetting(kSettingsApp, kSettingsSection, QStringLiteral("Mixer"), kDefaultMixer)
            .trimmed();
    // Split into the program and its arguments; nothing goes through a shell.
    QStringList words = QProcess::splitCommand(mixer);
    // The default splits into pavucontrol as the command, with --tab=4 left in words as its one
    // argument.
    const QString command = words.isEmpty() ? QString() : words.takeFirst();
    // An empty command and a failed start both fall through to the question below.
    if (!command.isEmpty() && program().shell().startProgram(command, words, vbNormalFocus)) return;
    const QString support = program()
                                .GetSetting(kSettingsApp, kSettingsSection, QStringLiteral("Support Address"),
                                            kDefaultSupportPage)
                                .trimmed();
    // The arg call binds to the first literal alone and the address is joined on afterwards, so a
    // percent sign in the address is never taken for a place marker.
    const int answer = program().MsgBox(
        QStringLiteral(
            "The application could not start the desktop's volume control (%1). Please install it, or "
            "find help on our support page - ")
                .arg(mixer) +
            support + QStringLiteral(" - Would you like to be taken to the support page now?"),
        vbYesNo, QString(), this);
    if (answer == vbYes) program().shell().openAddress(support);
}

void FRMMAIN::lookAtFile(const QString& name, std::function<void(const FileLook&)> then) {
    // By the disk the name leads to: names tried one after another on a dead share hold one thread between
    // them.
    m_fileLookups.askAt(
        name,
        [](const QString& reached) {
            // By the name's bytes: a file named in Latin-1 is there too.
            struct stat info {};
            // stat follows symbolic links: a link to a wav file counts as that file, and a link
            // whose target is gone counts as not there.
            const bool exists = ::stat(fileNameBytes(reached).constData(), &info) == 0;
            // A folder gives exists without isFile, so it is refused as a wave to convert but
            // still brings up the overwrite question as an MP3 name.
            return FileLook{exists && S_ISREG(info.st_mode), exists};
        },
        [this, then = std::move(then)](const FileLook& look) {
            if (stillLoaded(*this)) then(look);
        },
        answerPatience());
}

void FRMMAIN::lookAtChosenFile(const QString& name, std::function<void(const FileLook&)> then) {
    // The press number is copied when the look is asked for and compared when it answers. If press
    // 1 is still waiting when the button is clicked again, m_mp3Press is 2 by then and the old
    // answer is dropped.
    lookAtFile(name, [this, press = m_mp3Press, then = std::move(then)](const FileLook& look) {
        if (press == m_mp3Press) then(look);
    });
}

void FRMMAIN::command3_Click() {
    // Counted here and not in chooseWaveToConvert, which also calls itself again after a wrong
    // choice; those rounds belong to the same press.
    ++m_mp3Press;
    chooseWaveToConvert();
}

void FRMMAIN::chooseWaveToConvert() {
    const QString folder = program().folder() + QStringLiteral("/saved recordings");
    CommonDialog2.InitDir = folder;
    CommonDialog2.Filter = QStringLiteral("Wav Files (*.wav)|*.wav|Wav Files (*.*)|*.*");
    CommonDialog2.DialogTitle = QStringLiteral("Please choose a wav file to convert.");
    CommonDialog2.ShowOpen();
    const QString wave = CommonDialog2.FileName;
    if (wave.isEmpty()) return;
    // The name is captured by value because the answer comes after this method has returned.
    lookAtChosenFile(wave, [this, wave](const FileLook& look) {
        if (look.isFile) {
            chooseMp3Name(wave);
            return;
        }
        program().MsgBox(QStringLiteral("Please choose an existing wav file."), vbInformation, QString(),
                         this);
        chooseWaveToConvert();
    });
}

void FRMMAIN::chooseMp3Name(const QString& wave) {
    CommonDialog4.InitDir = program().folder() + QStringLiteral("/saved recordings");
    CommonDialog4.DialogTitle = QStringLiteral("Please choose a filename for your Mp3.");
    CommonDialog4.Filter = QStringLiteral("Mp3 Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*");
    // The dialog object lives as long as the window, so a name from an earlier round, such as one
    // whose overwriting was declined, would otherwise still stand here when it opens.
    CommonDialog4.FileName.clear();
    CommonDialog4.ShowSave();
    const QString mp3 = CommonDialog4.FileName;
    if (mp3.isEmpty()) return;
    lookAtChosenFile(mp3, [this, wave, mp3](const FileLook& look) {
        // The box comes up only when something already has that name. Any answer but yes goes back
        // to choosing a name, with the same wave kept.
        if (!look.exists || program().MsgBox(QStringLiteral("This will overwrite an existing Mp3. Would you "
                                                            "like to continue?"),
                                             vbInformation + vbYesNo, QString(), this) == vbYes)
            convertToMp3(wave, mp3);
        else
            chooseMp3Name(wave);
    });
}

void FRMMAIN::convertToMp3(const QString& wave, const QString& mp3) {
    // The two paths go to the encoder as they are, each one argument, and the
    // question waits for its answer so it never reports a file not made.
    QPointer<FRMMAIN> self(this);
    const bool started = program().shell().startProgramWatched(
        program().folder() + QStringLiteral("/conver"), {wave, mp3},
        [self, mp3](int exitCode) {
            // The encoder can outlast the window; the pointer is null by then and the result goes
            // unreported.
            if (self) self->mp3Finished(mp3, exitCode);
        },
        vbHide);
    // No exit code comes from a program that never started, so -1 stands in: being nonzero, it
    // leads straight to the failure message.
    if (!started) mp3Finished(mp3, -1);
}

// Uses lookAtFile and not lookAtChosenFile, so a conversion already running still reports its end
// after the MP3 button has been pressed again.
void FRMMAIN::mp3Finished(const QString& mp3, int exitCode) {
    const auto made = [this, mp3](const FileLook& look) {
        if (!look.isFile) {
            program().MsgBox(QStringLiteral("The Mp3 could not be created."), vbInformation, QString(), this);
            return;
        }
        if (program().MsgBox(QStringLiteral("Your Mp3 has been created:  ") + mp3 +
                                 QStringLiteral(". Would you like to view the file?"),
                             vbInformation + vbYesNo, QString(), this) == vbYes)
            program().shell().openAddress(GetPath(mp3));
    };
    // A failed run needs no look at the disk: a default FileLook has isFile false, which makes the
    // lambda show the failure box. After exit code 0 the file must still be found before success
    // is announced.
    if (exitCode != 0)
        made(FileLook{});
    else
        lookAtFile(mp3, made);
}

void FRMMAIN::command2_Click() {
    const QString folder = GetPath(LastRecording);
    // Empty while LastRecording is empty, since GetPath then finds no slash.
    if (folder.isEmpty()) {
        program().MsgBox(QStringLiteral("No file has yet been recorded during this session."), vbInformation,
                         QString(), this);
        return;
    }
    if (!program().shell().openAddress(folder))
        program().MsgBox(QStringLiteral("The directory could not be opened."), vbExclamation, QString(),
                         this);
}

} // namespace ovalis::recorder
