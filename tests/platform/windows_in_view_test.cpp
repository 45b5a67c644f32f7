// Every window keeps within the screen's free area by itself, whatever program it belongs to: at its first
// showing and at a showing after it was put elsewhere while hidden, it comes wholly into view, moved no
// further than needed; a window already in view, or shown again as it was last seen, stays where it is.
#include "platform/form.h"
#include "platform/screenarea.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ovalis;

namespace {

// A 1024 x 600 screen with a 32-pixel panel along its top.
const QRect kFreeArea(0, 32, 1024, 568);

TEST(WindowsInView, AWindowShowingAtAPlaceOfItsOwnComesWhollyIntoView) {
    struct Case {
        const char* name;
        std::function<void(Form&)> before; // what the window went through before the showing looked at
        QPoint expected;
    };
    const Case cases[] = {
        {"first showing at a fixed place made for a larger screen", [](Form& w) { w.Move(4635, 3930); },
         QPoint(309, 600 - 389)},
        {"first showing at a place stored on a larger screen", [](Form& w) { w.Move(12885, 10500); },
         QPoint(1024 - 320, 600 - 389)},
        {"first showing above the panel", [](Form& w) { w.move(200, 0); }, QPoint(200, 32)},
        {"first showing in view", [](Form& w) { w.move(100, 150); }, QPoint(100, 150)},
        {"moved past the edge while hidden",
         [](Form& w) {
             w.move(100, 150);
             w.Show();
             w.Hide();
             w.Move(12885, 3000);
         },
         QPoint(1024 - 320, 200)},
        {"grown past the edge while hidden",
         [](Form& w) {
             w.move(600, 150);
             w.Show();
             w.Hide();
             w.resize(500, 389);
         },
         QPoint(1024 - 500, 150)},
        // Docked by the program to a corner of the whole screen, under the panel, while shown.
        {"shown again where it was last seen",
         [](Form& w) {
             w.move(100, 150);
             w.Show();
             w.move(1024 - 320, 0);
             w.Hide();
         },
         QPoint(1024 - 320, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestProgram t;
        t.program().shared<ScreenArea>().at = [](QPoint) { return kFreeArea; };
        Form window(t.program());
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        window.resize(320, 389);
        c.before(window);
        window.Show();
        EXPECT_EQ(window.pos(), c.expected) << "at " << window.x() << ", " << window.y();
        EXPECT_EQ(frameOf(window), window.geometry()) << "a frameless window";
    }
}

} // namespace
