/*
 * Joins the frames of a group of windows into one rectangle, works out the single step that brings
 * it into the screen's free area, and moves each window by it.
 */
#include "platform/screenarea.h"

#include "platform/program.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ovalis {

QRect desktopAreaAt(QPoint point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, a fixed area keeps callers from getting an empty rectangle.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect frameOf(const QWidget& window) {
    // Asked of the window itself, the margins are read afresh: the widget's own record of them is taken
    // once and kept, and until then says none.
    if (const QWindow* native = window.windowHandle(); native && window.isVisible()) {
        const QMargins margins = native->frameMargins();
        if (!margins.isNull()) return window.geometry().marginsAdded(margins);
    }
    return window.frameGeometry();
}

void keepInView(Program& program, const std::vector<QWidget*>& windows) {
    if (windows.empty()) return;
    QRect whole;
    // A null QRect united with a frame gives that frame, so the empty start adds nothing.
    for (const QWidget* window : windows)
        whole |= frameOf(*window);
    const QRect area = program.shared<ScreenArea>().at(frameOf(*windows.front()).center());
    const auto within = [](int start, int length, int from, int to) {
        // QRect's right and bottom are inclusive, hence the + 1: in 0 to 1599, a length of 400
        // starts at 1200 at most. A length of 2000 gives -399, which max raises to 0, as clamp
        // needs its upper bound not below its lower.
        return std::clamp(start, from, std::max(from, to - length + 1));
    };
    const QPoint step(within(whole.left(), whole.width(), area.left(), area.right()) - whole.left(),
                      within(whole.top(), whole.height(), area.top(), area.bottom()) - whole.top());
    if (step.isNull()) return;
    for (QWidget* window : windows)
        window->move(window->pos() + step);
}

} // namespace ovalis
