#include "platform/endrequests.h"

#include "platform/program.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovalis {

namespace {

// A signal handler may do almost nothing: it writes the signal's number to
// a socket whose other end the event loop watches.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

void restoreDefaults() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

EndRequests::EndRequests(Program& program, QObject* parent) : QObject(parent), m_program(program) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) == 0) {
        // Neither end may block: not the handler's write, nor the loop's read.
        for (int fd : g_pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char byte = 0;
            bool any = false;
            while (::read(g_pipe[1], &byte, 1) == 1)
                any = true;
            if (any) request();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : kSignals)
            ::sigaction(signal, &action, nullptr);
    }
    // The desktop session ending asks the program to save its data.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { request(); });
}

EndRequests::~EndRequests() {
    restoreDefaults();
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void EndRequests::request() {
    switch (m_stage) {
    case Stage::None: {
        m_stage = Stage::WaitingForBoxes;
        m_since.start();
        const Program::EndRequestPath& path = m_program.endRequestPath();
        if (path.stopWaiting) path.stopWaiting();
        const QPointer<EndRequests> self(this);
        m_program.whenNoBoxIsUp([self] {
            if (!self) return;
            self->m_stage = Stage::Closing;
            if (const auto& close = self->m_program.endRequestPath().close)
                close();
            else
                closeEveryWindow(self->m_program);
        });
        return;
    }
    case Stage::WaitingForBoxes:
        // The same request said again: its boxes are still closing, and a
        // second wait for them would close what the close path opens next.
        return;
    case Stage::Closing:
        // Signals sent together (a terminal's Ctrl+C pressed twice, a
        // session that sends TERM to every process more than once) may come
        // in after the close path has begun, held up by it: they are still
        // the first request.
        if (m_since.elapsed() < kSameRequestMs) return;
        if (QThread::currentThread()->loopLevel() > 1) {
            // A box of the close path is up (the exit's message): it closes
            // as by its close box, and the run ends as it would after it.
            m_program.dialogs().closeEveryBox();
            return;
        }
        endAtOnce();
        return;
    }
}

void EndRequests::endAtOnce() {
    // The signals go back to their own effect, and this one takes it.
    restoreDefaults();
    ::raise(SIGTERM);
}

void EndRequests::closeEveryWindow(Program& program) {
    program.registry().unloadAll();
    QCoreApplication::exit(0);
}

} // namespace ovalis
