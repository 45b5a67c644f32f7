/*
 * Sends synthetic mouse and key events to a chameleonButton and checks which handlers run and what
 * state they find. The events are delivered synchronously, so each expectation can follow its
 * event without running an event loop. Tests that use the mouse size the button to 60 by 20, which
 * puts {10, 10} inside it and {100, 10} outside.
 */
#include "controls/chameleonbutton.h"

#include "events.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ovalis;
using namespace ovalis::test;

TEST(chameleonButton, ValueFromCodeRaisesNoClick) {
    chameleonButton button("Auto");
    button.setCheckBoxBehaviour(true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.setValue(true);
    button.setValue(false);
    EXPECT_EQ(clicks, 0);
}

TEST(chameleonButton, TwoStateClickFlipsValueBeforeClick) {
    chameleonButton button("Auto");
    button.resize(60, 20);
    button.setCheckBoxBehaviour(true);
    std::vector<bool> seen;
    // Reads Value inside the handler: true on the first click from false shows the flip comes
    // before onClick.
    button.onClick = [&] { seen.push_back(button.Value()); };
    click(&button, {10, 10});
    click(&button, {10, 10});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // A plain button keeps its Value; a press let go outside is no click.
    chameleonButton plain("Play");
    plain.resize(60, 20);
    int clicks = 0;
    plain.onClick = [&] { ++clicks; };
    click(&plain, {10, 10});
    press(&plain, {10, 10});
    move(&plain, {100, 10});
    release(&plain, {100, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(plain.Value());
}

TEST(chameleonButton, DisabledButtonRaisesNoClick) {
    chameleonButton button("Stop");
    button.resize(60, 20);
    button.setEnabled(false);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    click(&button, {10, 10});
    key(&button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
}

TEST(chameleonButton, HoverShowsBackOverAndLeavingRaisesMouseOutOnce) {
    chameleonButton button; // no caption over the face we sample
    button.resize(60, 20);
    button.setBackColor(RGB(255, 255, 255));
    button.setBackOver(RGB(0, 128, 255));
    int outs = 0;
    button.onMouseOut = [&] { ++outs; };
    const auto centre = [&] { return button.grab().toImage().pixelColor(30, 10); };
    EXPECT_GT(centre().lightness(), 200);

    enter(&button);
    EXPECT_TRUE(button.isHovered());
    const QColor over = centre();
    // White has equal red and blue, so the margin of 100 fails unless the hover colour, 255 blue
    // against 0 red, is painted.
    EXPECT_GT(over.blue(), over.red() + 100);

    leave(&button);
    // No enter comes between the two, so the second leave finds the button no longer hovered and
    // must stay silent.
    leave(&button);
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(button.isHovered());
}

TEST(chameleonButton, AnErrorEscapingAHandlerEndsOnlyThatHandler) {
    chameleonButton button("Load");
    button.resize(60, 20);
    int clicks = 0;
    button.onClick = [&] {
        // Counted before the throw, so 2 proves the second click still reached the handler.
        ++clicks;
        throw ControlError();
    };
    EXPECT_NO_THROW(click(&button, {10, 10}));
    EXPECT_NO_THROW(click(&button, {10, 10}));
    EXPECT_EQ(clicks, 2);
}
