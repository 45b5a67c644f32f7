#pragma once
// The free area of a screen: the screen less the desktop's panels and task
// bar, where a window stands wholly in view. The windows that place
// themselves keep within it. A stand-in that tests replace:
//
//   program.shared<ScreenArea>().at = [](QPoint) { return QRect(0, 0, 1600, 960); };
#include <QPoint>
#include <QRect>

#include <functional>

namespace ovalis {

// The free area of the screen that holds `point`; the primary screen's when
// no screen does (a place left from another monitor set-up).
QRect desktopAreaAt(QPoint point);

struct ScreenArea {
    std::function<QRect(QPoint)> at = [](QPoint point) { return desktopAreaAt(point); };
};

// `frame` moved by as little as needed to lie wholly within `area`; a frame
// larger than the area keeps its top left corner in it, so the title strip
// stays within reach.
QRect fittedInto(QRect frame, const QRect& area);

} // namespace ovalis
