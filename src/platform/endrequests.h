#pragma once
// Requests from outside to end the program: SIGTERM (a kill, the system
// shutting down), SIGINT (Ctrl+C in a terminal), SIGHUP (the terminal
// closing) and the desktop session's end. Every program of the suite gets
// them the same way (runProgram makes the one object): the signals are taken
// and stamped on a thread of their own (endsignals.h), which hands each
// request to this object on the window's thread; the program then ends in
// its own orderly way (Program::EndRequestPath: the main program's exit
// routine stores the run, the recorder finishes a recording under way)
// rather than dying where it stands.
//
// One request, however many signals bring it: those that come within half a
// second of the first, by when they came, join it. Each request taken, the
// first and every further one, makes the program give up what it waits on
// without a box (Program::EndRequestPath's stopWaiting: the updater's
// download), since the wait may have begun after the first. A further
// request closes a box of the close path that is up (the exit's own
// message) as by its close box, so the run ends with it. Once the close
// path has had the time it declares, a further request ends the process at
// once with the signal that came, from the signals' thread, so even a close
// path stuck in the kernel can still be stopped; and one that came earlier
// does, should the run still be going at the end of that time. After the
// run, a request of no close of its own ends the process at once (see
// endsignals.h).
#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace ovalis {

class EndSignals;
class Program;

class EndRequests : public QObject {
    Q_OBJECT

public:
    // One per process, made after the application object, on the
    // process's signals. Requests are taken from the event loop once
    // takeRequests() has run.
    EndRequests(Program& program, EndSignals& endSignals, QObject* parent = nullptr);
    // On signals of its own, which take none: requests come through
    // request() alone.
    explicit EndRequests(Program& program, QObject* parent = nullptr);
    ~EndRequests() override;

    // From now on, what the signals' thread hands over is taken (and what it
    // handed before, at once).
    void takeRequests();

    // Takes one request now, as the session's end brings it.
    void request();

    // A box the close path raises closes by itself after this, as the main
    // program's exit message does: nobody may be there to answer it.
    static constexpr std::chrono::seconds kCloseBoxLimit{30};

    // The close path of a program that names none: every window unloaded,
    // the last loaded first (each stores what it keeps), and the run ends
    // with status 0 whatever an unload kept.
    static void closeEveryWindow(Program& program);

private:
    void take(bool again);
    void takeHanded();

    Program& m_program;
    std::unique_ptr<EndSignals> m_own;
    EndSignals& m_signals;
    QSocketNotifier* m_notifier = nullptr;
    bool m_closing = false; // the close path has begun (the boxes up at the request are closed)
};

} // namespace ovalis
