#include "controls/lcd.h"

#include "controls/lcdfont.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {

// Ten colour sets of our own: five lit grounds with dark segments, then dark glass with glowing segments, in
// the order of the preset list ("No backlight" is the bare grey glass of an unlit module).
constexpr LCD::Palette kPresets[LCD::kPresetCount] = {
    {RGB(0xBE, 0xC3, 0xB4), RGB(0x26, 0x2A, 0x24), RGB(0x9C, 0xA1, 0x93),
     RGB(0xB1, 0xB6, 0xA7)}, // No backlight
    {RGB(0x9E, 0xCB, 0x3A), RGB(0x14, 0x30, 0x06), RGB(0x74, 0x9C, 0x24),
     RGB(0x8F, 0xBB, 0x33)}, // Green Backlight
    {RGB(0x2F, 0x6E, 0xD8), RGB(0xF2, 0xF7, 0xFF), RGB(0x1B, 0x43, 0x8C),
     RGB(0x29, 0x63, 0xC6)}, // Blue Backlight
    {RGB(0xE9, 0xD9, 0x4C), RGB(0x2B, 0x25, 0x06), RGB(0xB6, 0xA5, 0x2C),
     RGB(0xD9, 0xC8, 0x42)}, // Yellow Backlight
    {RGB(0xF0, 0x98, 0x32), RGB(0x36, 0x18, 0x02), RGB(0xB8, 0x6A, 0x1A),
     RGB(0xDE, 0x8A, 0x2B)}, // Orange Backlight
    {RGB(0x06, 0x0E, 0x24), RGB(0x5A, 0xBC, 0xFF), RGB(0x17, 0x3E, 0x70), RGB(0x0D, 0x1B, 0x38)}, // Blue
    {RGB(0x04, 0x14, 0x0A), RGB(0x45, 0xFF, 0x78), RGB(0x12, 0x6A, 0x30), RGB(0x0A, 0x24, 0x13)}, // Green
    {RGB(0x16, 0x0B, 0x02), RGB(0xFF, 0x9C, 0x2E), RGB(0x6E, 0x40, 0x12), RGB(0x2A, 0x17, 0x07)}, // Orange
    {RGB(0x13, 0x11, 0x02), RGB(0xFF, 0xE6, 0x4E), RGB(0x6E, 0x62, 0x1A), RGB(0x26, 0x22, 0x08)}, // Yellow
    {RGB(0x17, 0x04, 0x04), RGB(0xFF, 0x40, 0x33), RGB(0x70, 0x16, 0x12), RGB(0x2D, 0x0A, 0x08)}, // Red
};

// Cell geometry in dots: five by eight, with one blank column and row between cells.
constexpr int kCellDotsWide = 6;
constexpr int kCellDotsHigh = 9;

const std::array<std::uint8_t, 5>& glyphFor(QChar ch) {
    static const std::array<std::uint8_t, 5> blank{};
    char32_t code = ch.unicode();
    if (code < lcdfont::kFirst) return blank; // tabs and other control characters show as spaces
    if (code > lcdfont::kLast) {
        // Accented letters show as their base letter, as the module's own character set would.
        const QString decomposed = QString(ch).normalized(QString::NormalizationForm_D);
        code = decomposed.isEmpty() ? code : decomposed.at(0).unicode();
        if (code == 0xA0) code = ' ';
        if (code < lcdfont::kFirst || code > lcdfont::kLast) return lcdfont::kUnknown;
    }
    return lcdfont::kGlyphs[code - lcdfont::kFirst];
}

} // namespace

LCD::Palette LCD::presetPalette(int index) {
    return kPresets[std::clamp(index, 0, kPresetCount - 1)];
}

LCD::LCD(QWidget* parent) : QWidget(parent), m_colors(kPresets[0]) {
    m_texts.resize(2);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LCD::sizeHint() const {
    return QSize(m_cols * kCellDotsWide * 2 + 8, std::max(1, int(m_texts.size())) * kCellDotsHigh * 2 + 8);
}

void LCD::write(const QString& text, int row) {
    if (row < 1 || row > m_texts.size()) return;
    m_texts[row - 1] = text.left(m_cols);
    update();
}

QString LCD::rowText(int row) const {
    if (row < 1 || row > m_texts.size()) return QString();
    return m_texts[row - 1];
}

void LCD::setLcdrow(int rows) {
    m_texts.resize(std::max(1, rows));
    update();
}

void LCD::setLcdcol(int cols) {
    m_cols = std::max(1, cols);
    for (QString& text : m_texts)
        text.truncate(m_cols);
    update();
}

void LCD::setShownRows(int first, int last) {
    m_firstShown = std::max(1, first);
    m_lastShown = std::max(m_firstShown, last);
    update();
}

void LCD::setColorbacklight(std::int64_t color) {
    m_colors.backlight = color;
    update();
}

void LCD::setColorlcdon(std::int64_t color) {
    m_colors.lcdon = color;
    update();
}

void LCD::setColorblend(std::int64_t color) {
    m_colors.blend = color;
    update();
}

void LCD::setColorlcdoff(std::int64_t color) {
    m_colors.lcdoff = color;
    update();
}

void LCD::setColorpresetpalette(int index) {
    if (index < 0 || index >= kPresetCount) return;
    m_preset = index;
    m_colors = kPresets[index];
    update();
}

void LCD::setBorderstyle(int style) {
    m_borderstyle = style;
    update();
}

void LCD::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = controlColor(m_colors.backlight);
    p.fillRect(rect(), back);
    QRect area = rect();
    if (m_borderstyle != 0) {
        p.setPen(back.darker(170));
        p.drawLine(area.topLeft(), area.topRight());
        p.drawLine(area.topLeft(), area.bottomLeft());
        p.setPen(back.lighter(130));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.topRight(), area.bottomRight());
        area.adjust(1, 1, -1, -1);
    }

    const int first = std::min<int>(m_firstShown, m_texts.size());
    const int last = m_lastShown == 0 ? m_texts.size() : std::min<int>(m_lastShown, m_texts.size());
    const int shown = last - first + 1;
    if (shown <= 0 || area.width() <= 0 || area.height() <= 0) return;

    // Dot pitch: fill the display, with a margin of one and a half dots, and keep the dots roughly square.
    const double dotsWide = m_cols * kCellDotsWide - 1 + 3;
    const double dotsHigh = shown * kCellDotsHigh - 1 + 3;
    double px = area.width() / dotsWide;
    double py = area.height() / dotsHigh;
    px = std::min(px, py * 1.3);
    py = std::min(py, px * 1.6);
    const double ox = area.left() + (area.width() - (dotsWide - 3) * px) / 2;
    const double oy = area.top() + (area.height() - (dotsHigh - 3) * py) / 2;
    // Dots large enough to be seen apart get a one-pixel gap, like the glass of a real module.
    const int gapX = px >= 2.6 ? 1 : 0;
    const int gapY = py >= 2.6 ? 1 : 0;
    const auto dotRect = [&](int dx, int dy) {
        const int x0 = int(std::lround(ox + dx * px));
        const int y0 = int(std::lround(oy + dy * py));
        const int x1 = int(std::lround(ox + (dx + 1) * px)) - gapX;
        const int y1 = int(std::lround(oy + (dy + 1) * py)) - gapY;
        return QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
    };

    const QColor on = controlColor(m_colors.lcdon);
    const QColor off = controlColor(m_colors.lcdoff);
    const QColor blend = controlColor(m_colors.blend);
    const int shadow = std::max(1, int(std::lround(std::min(px, py) * 0.3)));
    // Three passes so that every shadow lies under every lit dot: unlit dots, shadows, lit dots.
    for (int pass = 0; pass < 3; ++pass) {
        for (int r = 0; r < shown; ++r) {
            const QString& text = m_texts[first - 1 + r];
            for (int c = 0; c < m_cols; ++c) {
                const auto& glyph = c < text.size() ? glyphFor(text.at(c)) : glyphFor(QChar(' '));
                for (int i = 0; i < 5; ++i) {
                    for (int j = 0; j < 8; ++j) {
                        const bool lit = (glyph[i] >> j) & 1;
                        const QRect dot = dotRect(c * kCellDotsWide + i, r * kCellDotsHigh + j);
                        if (pass == 0 && !lit)
                            p.fillRect(dot, off);
                        else if (pass == 1 && lit)
                            p.fillRect(dot.translated(shadow, shadow), blend);
                        else if (pass == 2 && lit)
                            p.fillRect(dot, on);
                    }
                }
            }
        }
    }
}

} // namespace ovalis
