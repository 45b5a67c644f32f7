#pragma once
// Positions and sizes in the windows' designs are given in twips; at 96 dpi a
// pixel is 15 twips. Every control is placed through these helpers.
#include <QRect>

namespace ovalis {

constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(double twips) {
    // Truncating would keep controls a pixel short
    // at odd positions; rounding keeps edges that touch in twips touching.
    return static_cast<int>(twips >= 0 ? (twips / kTwipsPerPixel + 0.5) : (twips / kTwipsPerPixel - 0.5));
}

constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace ovalis
