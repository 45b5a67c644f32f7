/*
 * Drives a WindowDrag by hand through press, move and release for each follow mode, and checks
 * where the window stands after each step and whether onMoved was told.
 */
#include "platform/windowdrag.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace ovalis;

TEST(WindowDragTest, MovesByTheMouseTravelSinceThePress) {
    struct Case {
        WindowDrag::Follow follow;
        bool option;
        QPoint afterMove;
        QPoint afterRelease;
    };
    const QPoint start(100, 100);
    // The travel is measured from the press at 500, 500: the move adds 30, -20 to 100, 100 and
    // gives 130, 80; the release adds 40, -10 and gives 140, 90. Only WhileOptionThenRelease takes
    // the release point, even with the option off.
    const Case cases[] = {
        {WindowDrag::Follow::Always, false, {130, 80}, {130, 80}},
        {WindowDrag::Follow::WhileOption, true, {130, 80}, {130, 80}},
        {WindowDrag::Follow::WhileOption, false, start, start},
        {WindowDrag::Follow::WhileOptionThenRelease, true, {130, 80}, {140, 90}},
        {WindowDrag::Follow::WhileOptionThenRelease, false, start, {140, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.follow) * 10 + int(c.option));
        QWidget window;
        window.move(start);
        bool option = c.option;
        WindowDrag drag(&window, c.follow, [&] { return option; });
        QList<QPoint> moved;
        drag.onMoved = [&](const QPoint& p) { moved.append(p); };
        drag.press({500, 500});
        drag.move({530, 480});
        EXPECT_EQ(window.pos(), c.afterMove);
        drag.release({540, 490});
        EXPECT_EQ(window.pos(), c.afterRelease);
        EXPECT_EQ(moved.isEmpty(), c.afterRelease == start);
        drag.move({600, 600}); // no button down: nothing
        EXPECT_EQ(window.pos(), c.afterRelease);
    }
}
