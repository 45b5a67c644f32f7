#pragma once
// A real desktop for the tests of what a window manager does with the
// program's windows: an X server of its own (Xvfb, 1600 x 1000, on a free
// display) with openbox managing it, started by the test program's main()
// before its QApplication, which then runs on xcb; both are ended when the
// program ends, and die with it if it crashes. A test reads what the window
// manager did from the X server through a connection of its own, and waits
// for it with generous time-outs (the window manager works on its own time).
//
//   TEST(..., ...) {
//       RealDesktop& desktop = RealDesktop::current();
//       if (!desktop.ready()) GTEST_SKIP() << desktop.whyNot();
//       ...
//       EXPECT_TRUE(waitUntil([&] { return desktop.wmState(main) == RealDesktop::Normal; }));
//   }
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace ovalis::test {

class RealDesktop {
public:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 1000;

    // Starts the X server and the window manager; on success the process's DISPLAY names the server and
    // QT_QPA_PLATFORM asks for xcb.
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

    static RealDesktop& current();

    bool ready() const { return m_connection != nullptr; }
    const QString& whyNot() const { return m_whyNot; }

    // ICCCM's WM_STATE of a client window, as the window manager sets it.
    enum WmState : std::uint32_t { Withdrawn = 0, Normal = 1, Iconic = 3 };
    std::optional<std::uint32_t> wmState(const QWidget& window);
    // Mapped on the screen (the window and the frame round it).
    bool viewable(const QWidget& window);
    // The window the window manager holds active (_NET_ACTIVE_WINDOW).
    bool active(const QWidget& window);
    // Position in the window manager's stacking order, bottom first (_NET_CLIENT_LIST_STACKING); -1 when
    // it manages no such window.
    int stackingIndex(const QWidget& window);
    // Above every other window the window manager manages.
    bool onTop(const QWidget& window);
    // Where the window and its frame (title bar, borders) stand on the screen.
    QRect frame(const QWidget& window);
    // The free area the window manager works out (_NET_WORKAREA of the first desktop).
    QRect workArea();

    // A task bar's restore: asks the window manager to activate the window (_NET_ACTIVE_WINDOW from a
    // pager), which brings a minimised window back.
    void restoreFromTaskBar(const QWidget& window);
    // The window manager's close (a title bar's close, Alt+F4, a task bar's Close): _NET_CLOSE_WINDOW to
    // the root window, as `wmctrl -c` sends it.
    void closeFromWindowManager(const QWidget& window);
    // A panel along the bottom edge, `height` pixels high, that the window manager keeps free of windows
    // (a dock window with a strut). Ended with removePanel.
    void addPanel(int height);
    void removePanel();

    // The whole screen as the user sees it.
    QImage screenshot();

private:
    xcb_atom_t atom(const char* name);
    // A client message about `window` to the window manager (through the root window), with its first two
    // values.
    void askWindowManager(const QWidget& window, const char* request, std::uint32_t first,
                          std::uint32_t second);
    std::vector<std::uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type,
                                        std::uint32_t length = 1024);
    xcb_window_t frameWindow(xcb_window_t client);
    static xcb_window_t idOf(const QWidget& window);
    bool startServer();
    bool startWindowManager();
    void stop();

    QTemporaryDir m_home; // the window manager's own settings and caches
    int m_serverPid = -1;
    int m_managerPid = -1;
    QString m_display;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_panel = 0;
    QString m_whyNot;
};

// Runs the program's events until `condition` holds or `timeout` has passed; whether it held. Time-outs
// are generous: a loaded machine makes the window manager slow, never wrong.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace ovalis::test
