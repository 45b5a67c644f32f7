/*
 * Turns palette bytes into colour values, splits or inverts a single colour, and paints a strip of
 * ever darker bands. The routines keep no state between calls and do not call one another. Colours
 * pass through them as 32-bit values with red in the low byte.
 */
#include "appearance/Modulecolorpicker.h"

#include "controls/controls.h"
#include "platform/colorvalue.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>

namespace ovalis {

namespace {

// The system colours the program draws (the indexes controlColor knows).
constexpr std::uint32_t kLastSystemColour = 24;

} // namespace

PaletteFile parsePalette(const QByteArray& bytes) {
    // Padding to the full record length first keeps the fixed-offset reads below inside the
    // buffer, even for an empty file.
    QByteArray record = bytes.left(PaletteFile::kBytes);
    record.append(QByteArray(PaletteFile::kBytes - record.size(), '\0'));
    PaletteFile palette;
    palette.magic = record.left(3);
    for (std::size_t k = 0; k < palette.colours.size(); ++k)
        palette.colours[k] = qFromLittleEndian<qint32>(record.constData() + 3 + 4 * k);
    return palette;
}

void SplitColour(PickerRGB& rgb) {
    const auto bits = static_cast<std::uint32_t>(rgb.colour);
    if (bits & 0x80000000u) {
        const std::uint32_t index = bits & 0xFFFFFFu;
        // 0x80000019 has index 25, one past the last known, and gives black without asking
        // controlColor.
        rgb.colour = index <= kLastSystemColour ? qint32(fromQColor(controlColor(std::int64_t(bits)))) : 0;
    }
    rgb.red = qint16(rgb.colour & 0xFF);
    rgb.green = qint16((rgb.colour >> 8) & 0xFF);
    rgb.blue = qint16((rgb.colour >> 16) & 0xFF);
}

qint32 InvertColour(qint32 colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return qint32(RGB(255 - int(c & 0xFF), 255 - int((c >> 8) & 0xFF), 255 - int((c >> 16) & 0xFF)));
}

void DrawGradient(QImage& image, int band, int red, int green, int blue) {
    QPainter painter(&image);
    int top = 0;
    // With band 8 the first band covers rows 0 and 1, the next rows 2 to 9.
    int bottom = wholeNumber(band / 4.0);
    for (int k = 0; k < 64; ++k) {
        painter.fillRect(QRect(0, top, image.width(), bottom - top), toQColor(RGB(red, green, blue)));
        // A channel that starts at 10 runs 10, 6, 2, 0 and then stays at 0.
        red = std::max(0, red - 4);
        green = std::max(0, green - 4);
        blue = std::max(0, blue - 4);
        top = bottom;
        bottom += band;
    }
}

} // namespace ovalis
