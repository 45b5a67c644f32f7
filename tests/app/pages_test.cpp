// Pages share one position: a page switch shows the page where the main
// window stands and hides the others; dragging a page carries the main window
// along, following the pointer only while "Show window contents while
// dragging" is on.
#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programinfo.h"
#include "app/soundpage.h"
#include "appearance/FRMOPTIONS.h"
#include "media/frmremote2.h"
#include "panels/background/frmback.h"
#include "panels/bwaves/frmbackbw.h"
#include "panels/custombackground/frmbackcustom.h"
#include "panels/customrandom/frmcustom.h"
#include "panels/random/frmrandommain.h"
#include "platform/testing/testprogram.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ovalis;

namespace {

// Only the button and the position are set; the other fields keep the defaults of MouseArgs. The
// button is a sum of bits, so 1 is the left button alone and 3 is the left with a second one.
MouseArgs at(int button, double x, double y) {
    MouseArgs a;
    a.Button = button;
    a.X = x;
    a.Y = y;
    return a;
}

// The order of the members matters: each is initialised from the one before it, so the program
// must exist before its forms, and the forms before the reference to the main window.
struct Pages : ::testing::Test {
    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f{t.program()};
    frmmain& main = f.frmmain();

    // The result holds the addresses of the forms in registry order, so comparing it with a
    // one-element list checks both which form is up and that no other loaded form is.
    std::vector<Form*> visible() {
        std::vector<Form*> out;
        for (Form* form : t.program().registry().loadedForms())
            if (form->isVisible()) out.push_back(form);
        return out;
    }
};

TEST_F(Pages, EachSwitchShowsItsPageAloneWhereTheMainWindowStands) {
    struct Case {
        const char* name;
        std::function<void()> operation;
        Form* page;
    };
    // Each operation is a lambda so that it runs inside the loop, after the main window has been
    // placed, and not while the table is being built.
    const Case cases[] = {
        {"xpbs6", [this] { main.xpbs6_Click(); }, &f.frmback()},
        {"chameleonButton19", [this] { main.chameleonButton19_Click(); }, &f.frmback2()},
        {"xpbs200", [this] { main.xpbs200_Click(); }, &f.frmbackcustom()},
        {"xpbs37", [this] { main.xpbs37_Click(); }, &f.frmrandommain()},
        {"chameleonButton11", [this] { main.chameleonButton11_Click(); }, &f.frmcustom()},
        {"xpbs22", [this] { main.xpbs22_Click(); }, &f.frmbackbw()},
        {"randombank1", [this] { main.randombank1(); }, &f.frmrandommain()},
        {"randombank2", [this] { main.randombank2(); }, &f.frmrandommain2()},
        {"randombank3", [this] { main.randombank3(); }, &f.frmrandommain3()},
        {"randombank4", [this] { main.randombank4(); }, &f.frmrandommain4()},
    };
    main.Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The main window is put back at a known place on each pass, so the expected 900 and 600
        // don't depend on what the previous switch did.
        main.Move(900, 600);
        c.operation();
        EXPECT_EQ(visible(), std::vector<Form*>{c.page});
        EXPECT_EQ(c.page->Left(), 900);
        EXPECT_EQ(c.page->Top(), 600);
        // The switch has just hidden the main window. Showing it again gives the next case a
        // visible window to hide.
        main.Show();
    }
}

TEST_F(Pages, SwitchToControllerLeavesOnlyTheRemote) {
    // A page is brought up first, so that the switch to the remote has something to hide.
    main.xpbs22_Click();
    main.chameleonButton23_Click();
    EXPECT_EQ(visible(), std::vector<Form*>{&f.frmremote2()});
}

TEST_F(Pages, DraggingTheMainWindowThenAPageKeepsOnePosition) {
    main.Move(300, 300);
    main.Picture1_MouseDown(at(1, 300, 300));
    // The distance from the press point is added to the window's place: 300 + (600 - 300) = 600
    // across, 300 + (450 - 300) = 450 down.
    main.Picture1_MouseMove(at(1, 600, 450)); // 300 right, 150 down
    main.Picture1_MouseUp(at(1, 300, 300));   // the pointer is back at the press point
    EXPECT_EQ(main.Left(), 600);
    EXPECT_EQ(main.Top(), 450);

    main.xpbs6_Click();
    frmback& page = f.frmback();
    EXPECT_EQ(page.Left(), 600);
    page.Form_MouseDown(at(1, 150, 150));
    // Only X changes, by 450 - 150 = 300, so the page goes from 600 to 900 and the main window
    // must follow while it is hidden.
    page.Form_MouseMove(at(1, 450, 150));
    EXPECT_EQ(page.Left(), 900);
    EXPECT_EQ(main.Left(), 900);
    page.chameleonButton17_Click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(main.Left(), 900);
}

TEST_F(Pages, APageFollowsOnlyALeftDragWithTheOptionOn) {
    struct Case {
        const char* name;
        int option, button, expectedLeft;
    };
    // Button 3 includes the left button's bit and still must not drag, so the left button has to
    // be down alone. Where the page does follow, it goes from 1500 to 1500 + (400 - 100) = 1800.
    const Case cases[] = {
        {"option on, left button", 1, 1, 1800},
        {"option off, left button", 0, 1, 1500},
        {"option on, two buttons", 1, 3, 1500},
        {"option on, no button", 1, 0, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.FRMOPTIONS().Check3.setValue(c.option);
        frmrandommain& page = f.frmrandommain2();
        page.Move(1500, 600);
        // The main window starts away from the page, so finding it at 1500 or 1800 afterwards
        // proves that it took the page's position.
        main.Move(0, 0);
        page.Form_MouseDown(at(c.button, 100, 100));
        page.Form_MouseMove(at(c.button, 400, 100));
        EXPECT_EQ(page.Left(), c.expectedLeft);
        // The main window takes the page's position whether it moved or not.
        EXPECT_EQ(main.Left(), c.expectedLeft);
        EXPECT_EQ(main.Top(), 600);
    }
}

TEST_F(Pages, MainWindowDragHidesFiveOfThePages) {
    main.xpbs6_Click();
    // Showing this page directly, without a switch, leaves the first page up, so two pages are
    // visible when the drag starts.
    f.frmback2().Show();
    main.Show();
    main.Picture1_MouseDown(at(1, 0, 0));
    main.Picture1_MouseMove(at(1, 15, 15));
    EXPECT_FALSE(f.frmback().isVisible());
    EXPECT_TRUE(f.frmback2().isVisible()); // not among the five
}

} // namespace
