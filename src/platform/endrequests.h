#pragma once
// Requests from outside to end the program: SIGTERM (a kill, the system
// shutting down), SIGINT (Ctrl+C in a terminal), SIGHUP (the terminal
// closing) and the desktop session's end. Every program of the suite gets
// them the same way (runProgram makes the one object): each is taken on the
// UI thread, from the event loop, and the program ends in its own orderly way
// (Program::EndRequestPath: the main program's exit routine stores the run,
// the recorder finishes a recording under way) rather than dying where it
// stands.
//
// One request, however many signals bring it: those that come while the
// boxes that were up are still closing, or within half a second of the
// first, join the first. After that, once the program's close path has
// begun, a further request ends it at once: a box still up
// then (the exit's own message) closes as by its close box, and the run ends
// with it; with none up (a close path that hangs) the signal takes its usual
// effect, so a hung exit can still be stopped.
#include <QElapsedTimer>
#include <QObject>

class QSocketNotifier;

namespace ovalis {

class Program;

class EndRequests : public QObject {
    Q_OBJECT

public:
    // One per process, made after the application object.
    explicit EndRequests(Program& program, QObject* parent = nullptr);
    ~EndRequests() override;

    // Takes one request, as a signal or the session's end brings it.
    void request();

    // The close path of a program that names none: every window unloaded,
    // the last loaded first (each stores what it keeps), and the run ends
    // with status 0 whatever an unload kept.
    static void closeEveryWindow(Program& program);

private:
    void endAtOnce();

    Program& m_program;
    QSocketNotifier* m_notifier = nullptr;
    enum class Stage { None, WaitingForBoxes, Closing };
    Stage m_stage = Stage::None;
    // Since the first request. What comes within kSameRequestMs of it is
    // the same request, whenever it is taken.
    QElapsedTimer m_since;
    static constexpr qint64 kSameRequestMs = 500;
};

} // namespace ovalis
