// The colour picker: its palette file, the shades strip, the sliders and
// where "Select" writes the colour.
#include "app/forms.h"
#include "appearance/schemefixture.h"
#include "media/Form1.h"
#include "panels/background/frmback.h"

#include <gtest/gtest.h>

#include <QDir>

namespace ovalis::test {
namespace {

// Checks the colour picker from its palette file to the place where "Select" writes. A colour can
// come from a palette square, the shades strip, the sliders or the invert and random buttons, and
// the tests read the result from the preview. The palette is read as the window loads, so a test
// that changes XP.pal unloads the picker first and lets picker() load it again. The role in
// PickedColourRole, set before "Select", decides which swatch or scheme entry receives the colour.
// The restart test runs without the shared fixture because it needs two programs, each with its
// own folder.
struct Picker : ::testing::Test, SchemeWindows {
    QRgb pixel(PictureBox& box, int x, int y) { return box.Picture().toImage().pixel(x, y); }
    std::int64_t preview() { return picker().PicView.BackColor(); }
    void setSliders(Frmcolorpicker& p, int r, int g, int b) {
        p.hsbred.setValue(r);
        p.hsbgreen.setValue(g);
        p.hsbblue.setValue(b);
    }
};

TEST_F(Picker, ThePaletteFileAndItsFailures) {
    // The palette is drawn in 32-pixel squares; the first colour is taken.
    Frmcolorpicker& p = picker();
    EXPECT_EQ(pixel(p.PicPallet, 0, 0), qRgb(0, 255, 100));
    // The palette entries checked here follow (5n, 255 - 5n, 100). With nine squares to a row,
    // column 7 of row 3 is entry 3 * 9 + 7 = 34, which gives (170, 85, 100). The extra 5 and 2
    // pixels only move the point inside the square.
    EXPECT_EQ(pixel(p.PicPallet, 32 * 7 + 5, 32 * 3 + 2), qRgb(5 * 34, 255 - 5 * 34, 100))
        << "column 7, row 3";
    // Whole rows only: no sliver of the fifth row below the fourth.
    EXPECT_EQ(p.PicPallet.height() % 32, 0);
    EXPECT_EQ(pixel(p.PicPallet, 5, p.PicPallet.height() - 1), pixel(p.PicPallet, 5, 32 * 3))
        << "the last line of the box is the fourth row's";
    EXPECT_EQ(preview(), RGB(0, 255, 100));
    // The sliders follow the colour that was taken, not just the preview.
    EXPECT_EQ(p.hsbgreen.value(), 255);
    ASSERT_TRUE(p.Unload());

    // "Pal" alone: a black palette.
    t.writeFile(QStringLiteral("XP.pal"), "Pal");
    EXPECT_EQ(pixel(picker().PicPallet, 100, 100), qRgb(0, 0, 0));
    EXPECT_EQ(preview(), 0) << "black survives the sliders";
    ASSERT_TRUE(picker().Unload());

    // A wrong magic or no file: the message, and the rest still works.
    for (const char* content : std::initializer_list<const char*>{"Pbl and more", nullptr}) {
        SCOPED_TRACE(content ? content : "no file");
        // The file is removed in both passes, so the null entry really means that there is no
        // file.
        QFile::remove(t.folder() + QStringLiteral("/XP.pal"));
        if (content) t.writeFile(QStringLiteral("XP.pal"), content);
        t.dialogs().clearCalls();
        // The answer is queued before picker() because loading the window is what raises the
        // message.
        t.dialogs().answerMsgBox(vbOK);
        Frmcolorpicker& q = picker();
        ASSERT_EQ(t.dialogs().calls().size(), 1u);
        EXPECT_EQ(t.dialogs().calls().at(0).prompt, "The Pallet can not be loaded.");
        EXPECT_EQ(t.dialogs().calls().at(0).style, vbExclamation);
        EXPECT_EQ(t.dialogs().calls().at(0).title, f().Form1().Caption());
        EXPECT_EQ(preview(), RGB(255, 255, 255)) << "the empty box's white";
        // White inverted to black shows that the controls still work without a palette.
        q.cmdinvert_Click();
        EXPECT_EQ(preview(), 0);
        ASSERT_TRUE(q.Unload());
    }
}

TEST_F(Picker, TheShadesDarkenByFourPerBand) {
    Frmcolorpicker& p = picker();
    setSliders(p, 200, 10, 6);
    // Bands of 4 pixels, the first of 1.
    const struct {
        // Row y lies in band (y + 3) / 4, rounded down, and each band takes 4 from every channel,
        // stopping at 0. For y = 5 that is band 2: 200 - 8 = 192, 10 - 8 = 2, and 6 - 8 stops at
        // 0. For y = 131 it is band 33, so red is 200 - 132 = 68.
        int y;
        QRgb colour;
    } rows[] = {{0, qRgb(200, 10, 6)}, {1, qRgb(196, 6, 2)}, {4, qRgb(196, 6, 2)},
                {5, qRgb(192, 2, 0)},  {9, qRgb(188, 0, 0)}, {131, qRgb(200 - 4 * 33, 0, 0)}};
    for (const auto& row : rows)
        EXPECT_EQ(pixel(p.PicGrad, 50, row.y), row.colour) << row.y;

    // Dragging over the strip takes its shade without redrawing it; past its
    // edge gives black; the strip is redrawn after the button is let go.
    MouseArgs held;
    held.Button = 1;
    // Mouse positions are given in units of 15 to a pixel. This is pixel 50, 6, and row 6 lies in
    // band 2, hence the shade 192, 2, 0.
    held.X = 15 * 50;
    held.Y = 15 * 6;
    p.PicGrad_MouseMove(held);
    EXPECT_EQ(preview(), RGB(192, 2, 0));
    EXPECT_EQ(pixel(p.PicGrad, 50, 0), qRgb(200, 10, 6)) << "not redrawn while picking";
    held.Y = -30;
    p.PicGrad_MouseMove(held);
    EXPECT_EQ(preview(), 0);
    p.PicGrad_MouseUp(held);
    // The strip's top row shows the full slider colour. Green and blue are 0 here because the
    // black picked past the edge has moved the sliders as well.
    p.hsbred.setValue(40);
    EXPECT_EQ(pixel(p.PicGrad, 50, 0), qRgb(40, 0, 0));
}

TEST_F(Picker, InvertAndRandom) {
    Frmcolorpicker& p = picker();
    setSliders(p, 255, 255, 255);
    p.cmdinvert_Click();
    EXPECT_EQ(preview(), 0);
    EXPECT_EQ(p.hsbred.value(), 0);
    p.cmdinvert_Click();
    EXPECT_EQ(preview(), RGB(255, 255, 255));
    // The scripted numbers are used in order, one for each click, and test both ends of the scale:
    // 0.0 gives 1 and not 0, and 0.999 gives 255.
    t.random().script({0.0f, 0.999f});
    p.rndred_Click();
    p.rndblue_Click();
    EXPECT_EQ(p.hsbred.value(), 1);
    EXPECT_EQ(p.hsbblue.value(), 255);
}

TEST_F(Picker, SelectWritesWhereTheRoleSays) {
    frmDemo& d = demo();
    d.scombobox1.setListIndex(10); // the sample display shows the swatches
    Frmcolorpicker& p = picker();
    setSliders(p, 12, 34, 56);
    const std::int64_t colour = RGB(12, 34, 56);
    struct Case {
        const char* role;
        // The target is read through a function because its value is needed after "Select" has
        // run, not when the table is built.
        std::function<std::int64_t()> written;
    };
    // Roles 3 and 4 go to buttons 8 and 7, in that order. Role 9 has no LCD swatch and goes to the
    // scheme colours as decimal text.
    const Case cases[] = {
        {"1", [&] { return d.chameleonButton5.BackColor(); }},
        {"2", [&] { return d.chameleonButton6.BackColor(); }},
        {"3", [&] { return d.chameleonButton8.BackColor(); }},
        {"4", [&] { return d.chameleonButton7.BackColor(); }},
        {"9", [&] { return v().SchemeColours[9].toLongLong(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        v().PickedColourRole = QString::fromLatin1(c.role);
        // "Select" hides the picker, so each pass has to show it again for the visibility check to
        // mean anything.
        p.Show();
        p.chameleonButton4_Click();
        EXPECT_EQ(c.written(), colour);
        EXPECT_FALSE(p.isVisible());
    }
    EXPECT_EQ(d.LCD1.colorblend(), colour);
    EXPECT_EQ(d.LCD1.colorlcdoff(), colour);
    EXPECT_EQ(v().SchemeColours[9], QString::number(colour));

    // Any other role writes nothing, but the editor is still repainted.
    const SchemeRecord before = d.currentScheme();
    // Role 5 is changed directly, without a repaint. Finding 4321 on r1 afterwards shows that
    // "Select" repainted the editor even though it wrote no colour.
    v().SchemeColours[5] = QStringLiteral("4321");
    // The role is matched as text: 05 is refused although it reads as the number 5, and 0 and 16
    // lie just outside the roles 1 to 15.
    for (const char* role : {"x", "0", "16", "05", ""}) {
        v().PickedColourRole = QString::fromLatin1(role);
        p.Show();
        p.chameleonButton4_Click();
        EXPECT_FALSE(p.isVisible());
    }
    EXPECT_EQ(d.r1.BackColor(), 4321);
    // The change made for the repaint check is taken back, so that the comparison shows only what
    // "Select" did.
    v().SchemeColours[5] = before.roles[5];
    EXPECT_EQ(d.currentScheme(), before);

    // Sliders moved and "Cancel": nothing written, the colour kept for next time.
    v().PickedColourRole = QStringLiteral("6");
    const QString role6 = v().SchemeColours[6];
    p.Show();
    setSliders(p, 1, 1, 1);
    p.chameleonButton5_Click();
    EXPECT_EQ(v().SchemeColours[6], role6);
    d.roleSwatch_Click(6);
    EXPECT_EQ(preview(), RGB(1, 1, 1));
}

TEST(PickerAsAUser, AColourChosenAppliedSavedAndChosenAgainAfterARestart) {
    MainWindowFixture run1;
    run1.t.writeFile(QStringLiteral("XP.pal"), paletteBytes());
    Forms f = run1.f();
    frmmain& m = run1.main();
    fire(m.chameleonButton6.onClick); // "Colors"
    frmDemo& d = f.frmDemo();
    EXPECT_TRUE(d.isVisible());
    fire(d.chameleonButton10.onClick); // "Advanced >>"
    fire(d.r5.onClick);                // "Back Color"
    Frmcolorpicker& p = f.Frmcolorpicker();
    EXPECT_TRUE(p.isVisible());
    MouseArgs click;
    click.Button = 1;
    // Pixel 32 * 2 + 3 = 67 falls into square 2, counted from 0, whose colour is (5 * 2, 255 - 5 *
    // 2, 100) = (10, 245, 100).
    click.X = 15 * (32 * 2 + 3); // the third colour of the first row
    click.Y = 15 * 3;
    p.PicPallet_MouseDown(click);
    fire(p.chameleonButton4.onClick); // "Select"
    const std::int64_t chosen = RGB(10, 245, 100);
    EXPECT_EQ(run1.v().SchemeColours[8], QString::number(chosen));
    fire(d.chameleonButton4.onClick); // "Apply"
    EXPECT_EQ(m.Picture1.palette().color(QPalette::Window), controlColor(chosen));
    EXPECT_EQ(f.frmback().Picture1.palette().color(QPalette::Window), controlColor(chosen));
    EXPECT_EQ(f.frmback2().ucSlider[3].backcolor(), chosen);

    run1.t.dialogs().answerInputBox(QStringLiteral("Mine"));
    fire(d.xpbs1.onClick); // "Save As"
    EXPECT_EQ(d.Combo1.Text(), "Mine");
    // The first run is ended before its folder is copied, since the colour window writes its state
    // file only as it unloads.
    m.xpbs25_Click();

    MainWindowFixture run2;
    // The files have to be in place before main() starts the second run, because the start reads
    // them.
    copyProgramFiles(run1.t.folder(), run2.t.folder());
    run2.main();
    // Role 8 is not part of the state file. Setting it to 0 makes sure that the value found below
    // comes from the scheme file "Mine".
    run2.v().SchemeColours[8] = QStringLiteral("0");
    frmDemo& d2 = run2.f().frmDemo();
    ASSERT_EQ(d2.Combo1.findText(QStringLiteral("Mine")), 0);
    d2.Combo1.setListIndex(0);
    EXPECT_EQ(run2.v().SchemeColours[8], QString::number(chosen));
    fire(d2.chameleonButton4.onClick);
    EXPECT_EQ(run2.main().Picture1.palette().color(QPalette::Window), controlColor(chosen));
}

TEST_F(Picker, Screenshot) {
    Frmcolorpicker& p = picker();
    main();
    p.docolors();
    setSliders(p, 200, 120, 40);
    QDir().mkpath(QStringLiteral(OVALIS_SCREENSHOT_DIR));
    EXPECT_TRUE(p.grab().save(QStringLiteral(OVALIS_SCREENSHOT_DIR "/Frmcolorpicker-picking.png")));
}

} // namespace
} // namespace ovalis::test
