#include "platform/desktophints.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace ovalis {

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// WM_HINTS as ICCCM lays it out: nine 32-bit fields, flags first.
constexpr std::uint32_t kStateHint = 1u << 1; // flags: initial_state is set
constexpr int kFlags = 0;
constexpr int kInitialState = 2;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr int kHintFields = 9;

} // namespace

void startNormal(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    const QWindow* native = window.windowHandle();
    if (!connection || !native || !native->handle()) return;
    // The native window's own id: Qt makes a new X window when a window's stacking hint changes, and the
    // widget's winId() keeps naming the first.
    const auto id = static_cast<xcb_window_t>(native->winId());
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintFields);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WM_HINTS) return;
    std::uint32_t hints[kHintFields] = {};
    const int fields = std::min(xcb_get_property_value_length(reply.get()) / 4, kHintFields);
    std::memcpy(hints, xcb_get_property_value(reply.get()), std::size_t(fields) * 4);
    if (!(hints[kFlags] & kStateHint) || hints[kInitialState] != kIconicState) return;
    hints[kInitialState] = kNormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        kHintFields, hints);
    xcb_flush(connection);
}

// The window manager asks a window to close by a client message (ICCCM's
// WM_DELETE_WINDOW protocol), which Qt turns into a close event unless a
// modal box blocks the window.
struct ClosesUnderBoxes::Watch : QObject, QAbstractNativeEventFilter {
    QPointer<QWidget> window;
    std::function<void()> asked;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!window || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        const QWindow* native = window->windowHandle();
        if (client->format != 32 || client->type != protocols || client->data.data32[0] != deleteWindow ||
            !native || !native->handle() || client->window != static_cast<xcb_window_t>(native->winId()))
            return false;
        // A window no modal box blocks gets its close event from Qt.
        const QWindow* modal = QGuiApplication::modalWindow();
        if (!modal || modal == native) return false;
        QMetaObject::invokeMethod(this, asked, Qt::QueuedConnection);
        return false;
    }
};

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

ClosesUnderBoxes::ClosesUnderBoxes(QWidget& window, std::function<void()> asked) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    m_watch = std::make_unique<Watch>();
    m_watch->window = &window;
    m_watch->asked = std::move(asked);
    m_watch->protocols = atomNamed(connection, "WM_PROTOCOLS");
    m_watch->deleteWindow = atomNamed(connection, "WM_DELETE_WINDOW");
    qGuiApp->installNativeEventFilter(m_watch.get());
}

ClosesUnderBoxes::~ClosesUnderBoxes() {
    if (m_watch && qGuiApp) qGuiApp->removeNativeEventFilter(m_watch.get());
}

} // namespace ovalis
