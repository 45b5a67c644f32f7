#pragma once
// Colour values are whole numbers in the stored layout: red in the lowest
// byte, then green, then blue (0x00BBGGRR). Every conversion goes through here.
#include <QColor>
#include <cstdint>

namespace ovalis {

inline QColor toQColor(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value) & 0xFFFFFFu;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline std::int64_t fromQColor(const QColor& c) {
    return std::int64_t(c.red()) | (std::int64_t(c.green()) << 8) | (std::int64_t(c.blue()) << 16);
}

// RGB(r, g, b) as a colour value.
constexpr std::int64_t RGB(int r, int g, int b) {
    return std::int64_t(r & 0xFF) | (std::int64_t(g & 0xFF) << 8) | (std::int64_t(b & 0xFF) << 16);
}

} // namespace ovalis
