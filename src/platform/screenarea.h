#pragma once
// The free area of a screen: the screen less the desktop's panels and task
// bar, where a window stands wholly in view. The windows that place
// themselves keep within it. A stand-in that tests replace:
//
//   program.shared<ScreenArea>().at = [](QPoint) { return QRect(0, 0, 1600, 960); };
#include <QPoint>
#include <QRect>

#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

namespace ovalis {

class Program;

// The free area of the screen that holds `point`; the primary screen's when
// no screen does (a place left from another monitor set-up).
QRect desktopAreaAt(QPoint point);

struct ScreenArea {
    std::function<QRect(QPoint)> at = [](QPoint point) { return desktopAreaAt(point); };
};

// What `window` takes up on the screen: its frame once the desktop has framed
// it (title bar and borders included), else as far as it is known, the frame
// it had when last shown, or the window alone.
QRect frameOf(const QWidget& window);

// The one rule by which the program keeps the windows it places in view:
// moves `windows`, every one by the same step so that windows docked to each
// other keep their places, by as little as needed to bring their frames
// together wholly within the free area of the screen that holds the first
// one's centre (the primary screen's when none does). Frames larger than the
// area keep their top left corner in it, so that a title strip stays within
// reach.
void keepInView(Program& program, const std::vector<QWidget*>& windows);
inline void keepInView(Program& program, std::initializer_list<QWidget*> windows) {
    keepInView(program, std::vector<QWidget*>(windows));
}

} // namespace ovalis
