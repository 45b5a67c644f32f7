#pragma once
// The standard dialogs: message box, input box, the open and save dialogs of
// the common dialog control, and the folder browser. Windows reach them
// through Program, so tests answer them from a script.
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

#include <chrono>
#include <vector>

class QWidget;

namespace ovalis {

class SettingsStore;

// Message box buttons, icons and default button, added together
// (vbYesNo + vbQuestion).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// What a message box returns: the button pressed.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// The answer of a message box that is closed without a button: Cancel where
// there is one, else No, Abort or OK.
int msgBoxCloseResult(int style);

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString fileName;    // proposed name (a bare name or a full path)
    QString dialogTitle; // empty: the system's own title
    QString filter;      // "Description|*.ext|Other|*.a;*.b"
    QString initDir;
    int filterIndex = 1; // the filter in force as the dialog opens, from 1
};

// What an open or save dialog hands back.
struct FileDialogResult {
    QString path;        // the full path chosen; "" on a cancel
    int filterIndex = 1; // the filter in force as it closed, from 1
};

// A name chosen in a save dialog, with the extension of the filter in force added unless the name already
// ends with one of the filter's extensions: a file saved as "my rain" under "*.bcf" is written as
// "my rain.bcf", which that filter finds again; "Rain.Night" becomes "Rain.Night.bcf". A filter that
// takes any name ("*.*") adds nothing.
QString withFilterExtension(const QString& path, const QString& filter, int filterIndex);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns the button pressed (MsgBoxResult). Closing the box counts as
    // Cancel where there is one, else as the only or first button.
    virtual int msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) = 0;
    // The same box, closed as if by its close box (msgBoxCloseResult) once `timeout` has passed with no
    // answer. Only a box that must not hold the program past an outside deadline (the session ending)
    // uses it; every other box waits for the user.
    virtual int timedMsgBox(QWidget* owner, const QString& prompt, int style, const QString& title,
                            std::chrono::milliseconds timeout) {
        (void)timeout;
        return msgBox(owner, prompt, style, title);
    }
    // Returns the text typed; a cancel gives "".
    virtual QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
    virtual FileDialogResult fileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
    // Returns the folder chosen inside `rootFolder` (or the root itself); a
    // cancel gives "".
    virtual QString browseForFolder(QWidget* owner, const QString& title, const QString& rootFolder) = 0;

    // The run is to end while boxes may be up: every box that is up closes
    // as by its close box (a message box answers msgBoxCloseResult, the
    // others as cancelled), and every box asked for from now on answers the
    // same at once, unseen, so the handlers waiting under them return.
    // showBoxesAgain ends that. Dialogs that run no loop of their own have
    // nothing to close.
    virtual void closeEveryBox() {}
    virtual void showBoxesAgain() {}

    // The program the file boxes serve: its folder is one of their places, and the size the user leaves a
    // box at is kept in its settings store, under `appName`, for the next box.
    virtual void serveProgram(const QString& programFolder, SettingsStore& settings, const QString& appName) {
        (void)programFolder, (void)settings, (void)appName;
    }
};

// The real dialogs, shown modally with Qt.
class QtDialogs : public Dialogs {
public:
    int msgBox(QWidget* owner, const QString& prompt, int style, const QString& title) override;
    int timedMsgBox(QWidget* owner, const QString& prompt, int style, const QString& title,
                    std::chrono::milliseconds timeout) override;
    QString inputBox(QWidget* owner, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    FileDialogResult fileDialog(QWidget* owner, const FileDialogRequest& request) override;
    QString browseForFolder(QWidget* owner, const QString& title, const QString& rootFolder) override;
    void closeEveryBox() override;
    void showBoxesAgain() override;
    void serveProgram(const QString& programFolder, SettingsStore& settings, const QString& appName) override;

    // "Text files (*.txt)|*.txt|All|*.*" -> Qt's name filters, the patterns
    // made case-insensitive ("*.[tT][xX][tT]") since names are compared
    // without regard to case.
    static QStringList qtNameFilters(const QString& filter);

private:
    // Runs `dialog` modally, as one of the boxes up, and gives its result;
    // Rejected when closeEveryBox closed it, or when it went with its owner
    // while it was up.
    int run(QDialog* dialog);
    // The size the user left the last file box at (kept in the settings store); empty when none is kept.
    // A box the user did not resize keeps nothing.
    QSize keptBoxSize() const;
    void keepBoxSize(QSize size);

    std::vector<QPointer<QDialog>> m_up; // the boxes up, the innermost last
    bool m_closing = false;
    QString m_programFolder;
    SettingsStore* m_settings = nullptr;
    QString m_appName;
};

class Program;

// The common dialog control as a window keeps it: its members stay set from
// one use to the next. A cancelled dialog leaves an empty FileName; a save
// gives the name with the chosen filter's extension (withFilterExtension).
class CommonDialog {
public:
    explicit CommonDialog(Program& program, QWidget* owner = nullptr) : m_program(program), m_owner(owner) {}

    QString FileName;
    QString DialogTitle;
    QString Filter;
    QString InitDir;
    int FilterIndex = 1; // the filter shown first; after a dialog, the one chosen

    void ShowOpen() { show(FileDialogRequest::Kind::Open); }
    void ShowSave() { show(FileDialogRequest::Kind::Save); }

    // For a window about to read or write FileName on its own thread: whether its disk answers a look-up
    // (made on the pool) within a moment. A box closes with a path into a share that has stopped answering
    // as it would with any other, and a read or a write there would hold the window for as long as the
    // share stays dead: when the disk does not answer, this says so in a box and gives false.
    bool FileReachable();

private:
    void show(FileDialogRequest::Kind kind);

    Program& m_program;
    QWidget* m_owner;
};

} // namespace ovalis
