#pragma once
// Requests from outside to end the program: SIGTERM (a kill, the system
// shutting down), SIGINT (Ctrl+C in a terminal), SIGHUP (the terminal
// closing) and the desktop session's end. Each is handed to `onRequest` on
// the UI thread, from the event loop, so the program can end in its own
// orderly way (the exit routine stores the run) rather than dying where it
// stands. A second signal while the first is still being handled ends the
// process at once, the signal's usual way: a hung exit can still be stopped.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ovalis {

class EndRequests : public QObject {
    Q_OBJECT

public:
    // One per process, made after the application object.
    explicit EndRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~EndRequests() override;

private:
    void handle();

    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
    bool m_handling = false;
};

} // namespace ovalis
