#include "platform/endrequests.h"

#include "platform/endsignals.h"
#include "platform/program.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>

namespace ovalis {

EndRequests::EndRequests(Program& program, EndSignals& endSignals, QObject* parent)
    : QObject(parent), m_program(program), m_signals(endSignals) {
    // The desktop session ending asks the program to save its data.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { request(); });
}

EndRequests::EndRequests(Program& program, QObject* parent) : EndRequests(program, *new EndSignals, parent) {
    m_own.reset(&m_signals);
}

EndRequests::~EndRequests() = default;

void EndRequests::takeRequests() {
    if (m_notifier || m_signals.handedFd() < 0) return;
    m_notifier = new QSocketNotifier(m_signals.handedFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequests::takeHanded);
    takeHanded();
}

void EndRequests::takeHanded() {
    for (const EndSignals::Handed& handed : m_signals.takeHanded()) {
        // A close path that ended the run inside take() leaves the rest to
        // the signals' thread.
        const QPointer<EndRequests> self(this);
        take(handed.again);
        if (!self) return;
    }
}

void EndRequests::request() {
    // The session's end past the close's time: as a TERM, which is what the
    // session sends next.
    switch (m_signals.request(SIGTERM)) {
    case EndRequestRule::Taken::First:
        take(false);
        return;
    case EndRequestRule::Taken::Again:
        take(true);
        return;
    default:
        return;
    }
}

void EndRequests::take(bool again) {
    // Any request gives up a wait that no box shows (a download): the first
    // may have come before the wait began.
    if (const auto& stopWaiting = m_program.endRequestPath().stopWaiting) stopWaiting();
    if (again) {
        // A box of the close path is up (the exit's message): it closes as
        // by its close box, and the run ends as it would after it. Boxes
        // that were up at the first request are closing already, and the
        // close path waits for them: what it opens next is left to it.
        if (m_closing && QThread::currentThread()->loopLevel() > 1) m_program.dialogs().closeEveryBox();
        return;
    }
    // The first request (the rule hands out one): the close path runs once.
    const QPointer<EndRequests> self(this);
    m_program.whenNoBoxIsUp([self] {
        if (!self) return;
        self->m_closing = true;
        Program& program = self->m_program;
        const Program::EndRequestPath& path = program.endRequestPath();
        // Stamped before it runs: a close path that never returns (a write
        // stuck in the kernel) is given its time from here.
        self->m_signals.closeBegins(path.closeTime);
        program.limitBoxes(kCloseBoxLimit);
        if (path.close)
            path.close();
        else
            closeEveryWindow(program);
    });
}

void EndRequests::closeEveryWindow(Program& program) {
    program.registry().unloadAll();
    QCoreApplication::exit(0);
}

} // namespace ovalis
