/*
 * Runs a private X server with openbox on it, and lets tests see Qt windows as the window manager
 * treats them. The constructor starts the server, opens its own xcb connection, starts the manager
 * and only then points Qt at the display, so it must run before the QApplication is made. Queries
 * go over that separate connection and read what the server holds, not what Qt believes. Requests
 * to the manager take effect later, so their results have to be polled for, which waitUntil does
 * while Qt's events keep running.
 */
#include "desktop/realdesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovalis::test {

namespace {

// Not owned: it points at the object between its constructor and destructor.
RealDesktop* g_current = nullptr;

// xcb hands out replies from malloc that the caller must free; a failed request gives null, which
// this holds as an empty pointer.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// Starts `argv` with `environment` added to this process's; its output goes to `log` (or stays ours when
// empty) and it gets SIGTERM when this process ends. `keepFd` stays open in it. -1 when fork fails.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& log = {}, int keepFd = -1) {
    // These pointers refer into the caller's strings. The lists are built before fork because a
    // child of a multithreaded process should not allocate memory before exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // Later entries win: the added ones replace what this process has.
    for (auto it = env.rbegin(); it != env.rend(); ++it) {
        // The '=' is part of the compared name, so "HOME=" does not match "HOMEDIR=x". With
        // DISPLAY=:0 inherited and DISPLAY=:5 added, the backward walk meets :5 first and then
        // drops :0.
        const std::string name = it->substr(0, it->find('=') + 1);
        bool shadowed = false;
        for (char* seen : envp)
            shadowed = shadowed || std::strncmp(seen, name.c_str(), name.size()) == 0;
        if (!shadowed) envp.push_back(const_cast<char*>(it->c_str()));
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // This setting survives the exec below.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Clears close-on-exec in the child's copy only; otherwise exec would close the pipe end the
    // server is to write to.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    if (!log.empty()) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
    }
    // Returns only on failure.
    execvpe(args[0], args.data(), envp.data());
    // 127 is what the start methods read as "not installed". _exit skips the exit handlers and
    // buffered output copied from the parent.
    _exit(127);
}

// Ends a process this one started: asked first, then told.
void end(int& pid) {
    // Also guards the kill below: a pid of 0 or -1 would signal a whole group of processes instead
    // of one.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    // 0 means still running. Once the child is reaped, or was already, the loop ends; after 10 s
    // it is killed outright.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (waited.elapsed() > 10000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second call do nothing, and keeps a reused pid from being signalled.
    pid = -1;
}

// True also reaps the process, so its pid is no longer valid and callers set theirs to -1. The
// status is written only in that case.
bool exited(int pid, int* status) {
    return waitpid(pid, status, WNOHANG) == pid;
}

} // namespace

// The object registers itself before anything can fail, so current() works even when the desktop
// did not come up. On failure the environment stays as it was and m_whyNot holds the reason.
RealDesktop::RealDesktop() {
    g_current = this;
    if (!m_home.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder for the window manager's settings");
        return;
    }
    // If only the manager fails, the server is already running and stop() has to end it.
    if (!startServer() || !startWindowManager()) {
        stop();
        return;
    }
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

RealDesktop::~RealDesktop() {
    stop();
    g_current = nullptr;
}

// Valid only while a RealDesktop exists; there is no null check.
RealDesktop& RealDesktop::current() {
    return *g_current;
}

bool RealDesktop::startServer() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_whyNot = QStringLiteral("no pipe for the X server's display number");
        return false;
    }
    // -displayfd: the server takes a free display and writes its number once it accepts connections.
    m_serverPid = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                         std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten", "tcp",
                         "-noreset"},
                        {}, (m_home.path() + QStringLiteral("/xvfb.log")).toStdString(), pipeFds[1]);
    // With our copy of the write end closed, read reports end of file as soon as the server dies,
    // instead of the loop waiting out its 60 s.
    close(pipeFds[1]);
    std::string number;
    QElapsedTimer waited;
    waited.start();
    // The number may arrive in pieces, such as "1" and then "2\n"; only the newline shows it is
    // complete.
    while (number.find('\n') == std::string::npos && waited.elapsed() < 60000) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // Waits in slices of 200 ms so that the time limit is checked again.
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break; // the server is gone
        number.append(buffer, std::size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // When fork failed, status is still 0, which reads as a normal exit with code 0, so no "not
    // installed" is added.
    if (m_serverPid < 0 || exited(m_serverPid, &status)) {
        m_serverPid = -1;
        m_whyNot = QStringLiteral("the X server (Xvfb) could not be started%1")
                       .arg(WIFEXITED(status) && WEXITSTATUS(status) == 127 ? QStringLiteral(": not installed")
                                                                            : QString());
        return false;
    }
    if (number.find('\n') == std::string::npos) {
        m_whyNot = QStringLiteral("the X server (Xvfb) gave no display within 60 s");
        return false;
    }
    // "5\n" becomes ":5".
    m_display = QStringLiteral(":%1").arg(QString::fromStdString(number).trimmed());
    int screen = 0;
    m_connection = xcb_connect(m_display.toLocal8Bit().constData(), &screen);
    // xcb_connect returns an object even on failure, and that object must still be disconnected.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_whyNot = QStringLiteral("no connection to the X server on %1").arg(m_display);
        return false;
    }
    // Steps to the screen number xcb_connect chose; for screen 0 the loop does not run.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    return true;
}

bool RealDesktop::startWindowManager() {
    const std::string home = m_home.path().toStdString();
    for (const char* folder : {"/config", "/cache", "/data"})
        QDir().mkpath(m_home.path() + QString::fromLatin1(folder));
    // Its own settings folders: openbox's defaults, whatever the machine's user has set up.
    m_managerPid =
        spawn({"openbox", "--sm-disable"},
              {"DISPLAY=" + m_display.toStdString(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
               "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"},
              home + "/openbox.log");
    // Polls for two outcomes: the process has ended, or the root window shows that it has taken
    // over. The exit is checked first, so a missing openbox is reported at once.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        int status = 0;
        if (m_managerPid < 0 || exited(m_managerPid, &status)) {
            m_managerPid = -1;
            QFile log(m_home.path() + QStringLiteral("/openbox.log"));
            log.open(QIODevice::ReadOnly);
            m_whyNot = WIFEXITED(status) && WEXITSTATUS(status) == 127
                           ? QStringLiteral("the window manager (openbox) is not installed")
                           : QStringLiteral("the window manager (openbox) ended at its start: %1")
                                 .arg(QString::fromLocal8Bit(log.readAll()).trimmed());
            return false;
        }
        // A window manager that has taken over the screen names its check window on the root.
        if (!property(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_whyNot = QStringLiteral("the window manager (openbox) did not take over the screen within 60 s");
    return false;
}

// Safe to repeat, as each step resets its member: a failed constructor calls it and the destructor
// calls it again. The panel needs the connection, and the manager is ended while its display still
// exists.
void RealDesktop::stop() {
    if (m_connection) {
        removePanel();
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    end(m_managerPid);
    end(m_serverPid);
}

// The 0 asks the server to create an unknown name, so XCB_ATOM_NONE means the request itself
// failed.
xcb_atom_t RealDesktop::atom(const char* name) {
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_ATOM_NONE;
}

// Empty when the property is absent, has another type or is not made of 32-bit values. `length`
// counts 32-bit units but the reply's length is in bytes: four values come back as 16 bytes, and
// 16 / 4 = 4. The values are copied before the reply is freed.
std::vector<std::uint32_t> RealDesktop::property(xcb_window_t window, const char* name, xcb_atom_t type,
                                                 std::uint32_t length) {
    auto r = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, length), nullptr));
    if (!r || r->format != 32 || r->type != type) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(r.get()) / 4);
}

xcb_window_t RealDesktop::idOf(const QWidget& window) {
    // The native window's own: Qt makes a new X window for a window whose stacking hint changed, and the
    // widget's winId() keeps naming the old one.
    const QWindow* native = window.windowHandle();
    // Without a native window yet, winId() creates one.
    return static_cast<xcb_window_t>(native ? native->winId() : window.winId());
}

// Climbs the parents until the next one is the root. A client the manager has framed yields the
// outermost frame, an unframed one yields itself, and a failed query yields the last window
// reached.
xcb_window_t RealDesktop::frameWindow(xcb_window_t client) {
    xcb_window_t window = client;
    for (;;) {
        auto tree =
            reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// No value means the property is not set, as for a window the manager has not taken on. The
// property's type has the same name as the property.
std::optional<std::uint32_t> RealDesktop::wmState(const QWidget& window) {
    const std::vector<std::uint32_t> state = property(idOf(window), "WM_STATE", atom("WM_STATE"), 2);
    if (state.empty()) return std::nullopt;
    return state.front();
}

// Viewable needs every ancestor mapped too, so a mapped client inside an unmapped frame gives
// false. A window covered by others still counts.
bool RealDesktop::viewable(const QWidget& window) {
    auto attributes = reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, idOf(window)), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool RealDesktop::active(const QWidget& window) {
    const std::vector<std::uint32_t> active = property(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 1);
    return !active.empty() && active.front() == idOf(window);
}

// The list runs from bottom to top, so a larger index is higher; -1 means the window is not
// listed.
int RealDesktop::stackingIndex(const QWidget& window) {
    const std::vector<std::uint32_t> order = property(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == idOf(window)) return int(i);
    return -1;
}

bool RealDesktop::onTop(const QWidget& window) {
    const std::vector<std::uint32_t> order = property(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    return !order.empty() && order.back() == idOf(window);
}

// The frame's parent is the root, so its position is in screen coordinates. X keeps the border
// outside the width: 100 wide with a border of 1 gives 102.
QRect RealDesktop::frame(const QWidget& window) {
    auto geometry = reply(xcb_get_geometry_reply(
        m_connection, xcb_get_geometry(m_connection, frameWindow(idOf(window))), nullptr));
    if (!geometry) return {};
    return QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                 geometry->height + 2 * geometry->border_width);
}

// The property holds four numbers per desktop; these are the first desktop's.
QRect RealDesktop::workArea() {
    const std::vector<std::uint32_t> area = property(m_root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4);
    if (area.size() < 4) return {};
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

void RealDesktop::askWindowManager(const QWidget& window, const char* request, std::uint32_t first,
                                   std::uint32_t second) {
    // Zeroed, so the data slots not set below are sent as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = idOf(window);
    message.type = atom(request);
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    // Sent to the root with these masks because that is where a window manager listens; the window
    // concerned is named inside the message.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

// Both from a pager or task bar (source 2): the user's own request.
void RealDesktop::restoreFromTaskBar(const QWidget& window) {
    askWindowManager(window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
}

void RealDesktop::closeFromWindowManager(const QWidget& window) {
    // Here the time comes first and the source second, the reverse of _NET_ACTIVE_WINDOW.
    askWindowManager(window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
}

// Puts a dock across the bottom edge, replacing an earlier one. The manager reads its properties
// when it is mapped, so they are all set before that.
void RealDesktop::addPanel(int height) {
    removePanel();
    m_panel = xcb_generate_id(m_connection);
    const std::uint32_t grey = 0x303030;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_panel, m_root, 0, std::int16_t(kHeight - height),
                      kWidth, std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL, &grey);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    // left, right, top, bottom, then the start and end of each edge's stretch.
    const std::uint32_t strut[12] = {0, 0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, 0, 0, kWidth - 1};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    // The older property is just the first four values of the same array.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut);
    // Where it was put (USPosition, USSize): the window manager would otherwise place it as it likes.
    const std::uint32_t hints[18] = {1 | 2, 0, std::uint32_t(kHeight - height), kWidth, std::uint32_t(height)};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_panel, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(m_connection, m_panel);
    xcb_flush(m_connection);
}

// 0 stands for no panel, which lets addPanel and stop call this freely.
void RealDesktop::removePanel() {
    if (!m_panel) return;
    xcb_destroy_window(m_connection, m_panel);
    xcb_flush(m_connection);
    m_panel = 0;
}

// Window 0 means the whole screen, with frames and panel; the image is null when there is no
// primary screen.
QImage RealDesktop::screenshot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// Events run before each check, and the check comes before the time limit, so the condition is
// tested at least once even with a timeout of 0. It may be called many times and should not have
// side effects.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) return true;
        if (waited.elapsed() > timeout.count()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace ovalis::test
