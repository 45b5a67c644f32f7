#pragma once
// The colour picker's working colour, its palette file and the routines that
// draw and convert for it.
//
// XP.pal (binary): the three characters "Pal", then 45 colours of 4 bytes
// each, little-endian, red in the low byte; colour k sits in column k mod 9,
// row k div 9 of the palette. A shorter file leaves the missing colours
// black; bytes past the 183rd are not read.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

namespace ovalis {

struct PickerRGB {
    qint16 red = 0, green = 0, blue = 0;
    // A colour value; with bit 31 set, a system colour whose index is in the
    // low 24 bits.
    qint32 colour = 0;
};

struct PaletteFile {
    static constexpr int kColumns = 9;
    static constexpr int kRows = 5;
    static constexpr int kBytes = 3 + 4 * kColumns * kRows;

    QByteArray magic; // "Pal" in a palette file
    std::array<qint32, kColumns * kRows> colours{};

    qint32 at(int column, int row) const { return colours[std::size_t(row * kColumns + column)]; }
    bool valid() const { return magic == "Pal"; }
};

// The first 183 bytes of `bytes` as a palette record (missing bytes are 0).
PaletteFile parsePalette(const QByteArray& bytes);

// Red, green and blue of the colour; a system colour is first replaced by the
// desktop's colour for its index (black for an index the program does not know).
void SplitColour(PickerRGB& rgb);

// Each channel becomes 255 minus itself.
qint32 InvertColour(qint32 colour);

// Paints the darkening strip onto `image`: bands `band` pixels high (the
// first a quarter of that), the first in the colour, each next one 4 darker
// per channel, none below 0.
void DrawGradient(QImage& image, int band, int red, int green, int blue);

} // namespace ovalis
