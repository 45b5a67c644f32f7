// The window utility that keeps a window above the others.
#include "media/maketopmost.h"

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace ovalis;

TEST(MakeTopmost, RaisesAndActivatesAVisibleWindowAndLeavesAHiddenOneHidden) {
    QWidget player, playlist, hidden;
    for (QWidget* w : {&player, &playlist}) {
        w->setGeometry(100, 100, 200, 80);
        w->show();
    }
    playlist.move(100, 180);
    QApplication::processEvents();

    MakeTopmost(player);
    QApplication::processEvents();
    EXPECT_TRUE(player.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(player.isVisible());
    EXPECT_EQ(player.geometry(), QRect(100, 100, 200, 80)) << "in its place and size";
    EXPECT_EQ(QApplication::activeWindow(), &player);

    // The second one made topmost ends above the first, and active.
    MakeTopmost(playlist);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &playlist);

    // Again on a window already on top: the same native window, still shown, active again.
    const QWindow* native = player.windowHandle();
    MakeTopmost(player);
    QApplication::processEvents();
    EXPECT_EQ(player.windowHandle(), native);
    EXPECT_TRUE(player.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &player);

    MakeTopmost(hidden);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(hidden.isVisible());
}
