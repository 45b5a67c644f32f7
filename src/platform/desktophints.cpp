#include "platform/desktophints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace ovalis
