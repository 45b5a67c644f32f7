/*
 * Checks a text display from two sides: the characters each row holds, read back with rowText, and
 * the dots it paints, counted by litPixels from a grabbed image. Rows count from 1. Colours come
 * from a numbered preset and can then be replaced one at a time.
 */
#include "controls/lcd.h"

#include "events.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ovalis;

namespace {

// Pixels drawn in the lit-segment colour.
int litPixels(LCD& lcd) {
    const QImage image = lcd.grab().toImage();
    // The match is exact, so a pixel blended even slightly towards another colour is not counted.
    const QColor on = toQColor(lcd.colorlcdon());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == on;
    return count;
}

} // namespace

TEST(LCD, RowsAreReplacedClearedAndCut) {
    LCD lcd;
    lcd.setLcdrow(3);
    lcd.setLcdcol(8);
    lcd.write("Loading.", 2);
    lcd.write("Rain", 2);
    EXPECT_EQ(lcd.rowText(2), "Rain");
    lcd.write("A very long scenario name", 1);
    EXPECT_EQ(lcd.rowText(1), "A very l");
    lcd.write("", 1);
    EXPECT_EQ(lcd.rowText(1), "");
    EXPECT_EQ(lcd.rowText(2), "Rain");
    lcd.write("nowhere", 4); // outside the display: ignored
    lcd.write("nowhere", 0);
    EXPECT_EQ(lcd.rowText(3), "");
    // Narrowing the display cuts text already written: with 3 columns "Rain" reads back as "Rai".
    lcd.setLcdcol(3);
    EXPECT_EQ(lcd.rowText(2), "Rai");
}

TEST(LCD, DrawsLitDotsOnlyForShownRows) {
    LCD lcd;
    lcd.setLcdrow(4);
    lcd.setLcdcol(21);
    lcd.resize(240, 40);
    // Both ends are included: rows 3 and 4 each add lit pixels below, while row 1 adds none.
    lcd.setShownRows(3, 4);
    EXPECT_EQ(litPixels(lcd), 0);
    lcd.write("Not Specified", 1); // kept, not shown
    EXPECT_EQ(litPixels(lcd), 0);
    lcd.write("Not Specified", 3);
    const int oneRow = litPixels(lcd);
    EXPECT_GT(oneRow, 0);
    lcd.write("Not Specified", 4);
    EXPECT_GT(litPixels(lcd), oneRow);
    lcd.write("", 3);
    lcd.write("", 4);
    EXPECT_EQ(litPixels(lcd), 0);
}

TEST(LCD, PresetSetsAllFourColoursAndALaterColourReplacesOne) {
    LCD lcd;
    lcd.setColorpresetpalette(6);
    EXPECT_EQ(lcd.colorpresetpalette(), 6);
    const LCD::Palette green = LCD::presetPalette(6);
    EXPECT_EQ(lcd.colorbacklight(), green.backlight);
    EXPECT_EQ(lcd.colorlcdon(), green.lcdon);
    EXPECT_EQ(lcd.colorlcdoff(), green.lcdoff);
    EXPECT_EQ(lcd.colorblend(), green.blend);
    lcd.setColorlcdon(RGB(1, 2, 3));
    EXPECT_EQ(lcd.colorlcdon(), RGB(1, 2, 3));
    EXPECT_EQ(lcd.colorbacklight(), green.backlight);
    EXPECT_EQ(lcd.colorpresetpalette(), 6);
    // A refused number changes nothing, so the preset stays 6 and the colour set by hand above
    // survives.
    lcd.setColorpresetpalette(10); // not a built-in set
    EXPECT_EQ(lcd.colorpresetpalette(), 6);
    EXPECT_EQ(lcd.colorlcdon(), RGB(1, 2, 3));
}

TEST(LCD, TheTenPresetsAreDistinctAndReadable) {
    for (int i = 0; i < LCD::kPresetCount; ++i) {
        const LCD::Palette p = LCD::presetPalette(i);
        // Lightness runs from 0 to 255, so a gap above 100 is roughly two fifths of the range.
        const int contrast = std::abs(toQColor(p.lcdon).lightness() - toQColor(p.backlight).lightness());
        EXPECT_GT(contrast, 100) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(p.backlight == LCD::presetPalette(j).backlight &&
                         p.lcdon == LCD::presetPalette(j).lcdon);
    }
}
