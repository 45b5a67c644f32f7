#pragma once
// Starting other programs and opening addresses. Programs are started with an
// argument list, never through a command interpreter, so a file or folder
// name can never become part of a command.
#include <QString>
#include <QStringList>

#include <functional>

namespace ovalis {

// The window a started program asks for (the window styles the callers pass).
enum WindowStyle : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

class Shell {
public:
    virtual ~Shell() = default;
    // Starts `program` (a path) with `arguments` and does not wait. Returns
    // false when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {},
                              int windowStyle = vbNormalFocus) = 0;
    // Starts `program` like startProgram, without waiting, and once it has
    // ended calls `onExit` on the UI thread with its exit status (-1 when it
    // crashed). Returns false, without calling `onExit`, when it could not be
    // started.
    virtual bool startProgramWatched(const QString& program, const QStringList& arguments,
                                     std::function<void(int exitCode)> onExit, int windowStyle = vbHide) = 0;
    // Opens a web address, a "mailto:" address or a local folder or file with
    // the desktop's handler. Returns false when nothing could open it.
    virtual bool openAddress(const QString& address) = 0;
};

class DesktopShell : public Shell {
public:
    bool startProgram(const QString& program, const QStringList& arguments = {},
                      int windowStyle = vbNormalFocus) override;
    bool startProgramWatched(const QString& program, const QStringList& arguments,
                             std::function<void(int exitCode)> onExit, int windowStyle = vbHide) override;
    bool openAddress(const QString& address) override;

    // The file to run for a program name the windows give: the path resolved
    // without regard to case, and a name ending in ".exe" that is not there
    // is tried without it ("recorder.exe" -> "recorder").
    static QString executableFor(const QString& program);
};

} // namespace ovalis
