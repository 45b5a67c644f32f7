#pragma once
// The LCD-style status display: lcdrow rows of lcdcol character cells, each a 5 x 7 dot matrix whose lit dots
// show in colorlcdon (with a shadow in colorblend) and unlit dots in colorlcdoff, on a colorbacklight ground.
// write(text, row) replaces what a row (counted from 1) shows; an empty text clears it and a text longer than
// the row is cut. colorpresetpalette selects one of ten built-in colour sets (in the order of the program's
// preset list) and sets all four colours from it; a colour written afterwards replaces that one colour.
// A display may show only some of its rows (setShownRows), the others being kept but not drawn.
#include "controls/controls.h"

#include <QStringList>
#include <QWidget>

namespace ovalis {

class LCD : public QWidget {
    Q_OBJECT
public:
    explicit LCD(QWidget* parent = nullptr);

    static constexpr int kPresetCount = 10;
    struct Palette {
        std::int64_t backlight, lcdon, blend, lcdoff;
    };
    static Palette presetPalette(int index); // index 0..9

    void write(const QString& text, int row); // a row outside 1..lcdrow is ignored
    QString rowText(int row) const;           // what the row shows (empty for a row outside the display)

    int lcdrow() const { return m_texts.size(); }
    void setLcdrow(int rows); // 1 or more; texts of rows kept stay
    int lcdcol() const { return m_cols; }
    void setLcdcol(int cols); // 1 or more; longer texts are cut
    void setShownRows(int first, int last);
    int firstShownRow() const { return m_firstShown; }
    int lastShownRow() const { return m_lastShown; }

    std::int64_t colorbacklight() const { return m_colors.backlight; }
    void setColorbacklight(std::int64_t color);
    std::int64_t colorlcdon() const { return m_colors.lcdon; }
    void setColorlcdon(std::int64_t color);
    std::int64_t colorblend() const { return m_colors.blend; }
    void setColorblend(std::int64_t color);
    std::int64_t colorlcdoff() const { return m_colors.lcdoff; }
    void setColorlcdoff(std::int64_t color);
    int colorpresetpalette() const { return m_preset; }
    void setColorpresetpalette(int index); // outside 0..9 changes nothing

    // Stored with the designs; 0 draws no frame, anything else a sunken one.
    int borderstyle() const { return m_borderstyle; }
    void setBorderstyle(int style);
    int displaytype() const { return m_displaytype; }
    void setDisplaytype(int type) { m_displaytype = type; }
    int palettemode() const { return m_palettemode; }
    void setPalettemode(int mode) { m_palettemode = mode; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_texts;
    int m_cols = 16;
    int m_firstShown = 1;
    int m_lastShown = 0; // 0: to the last row
    Palette m_colors;
    int m_preset = 0;
    int m_borderstyle = 0;
    int m_displaytype = 0;
    int m_palettemode = 0;
};

} // namespace ovalis
