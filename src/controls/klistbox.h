#pragma once
// The scenario list: a single-selection list whose scroll bar is drawn by the control itself, so it takes
// the colour scheme. Positions count from 1, 0 meaning no item. The bar is a track as high as the list, with
// a 265-twip step button at each end and a 135-twip thumb that follows the list's first visible row. (The
// buttons follow the control's height: kept a fixed 2950 twips apart, the down button and a scrolled thumb
// of the main window's shorter list would lie out of sight.)
#include "controls/listbox.h"
#include "controls/timer.h"

#include <QPoint>
#include <QWidget>

namespace ovalis {

class KListBox : public QWidget {
    Q_OBJECT
public:
    explicit KListBox(QWidget* parent = nullptr);

    void AddItem(const QString& item);
    void Clear();
    // Removes the item at `position`; the bar keeps its state until the next refresh.
    void RemoveItem(int position);
    int ListCount() const { return lstMain.ListCount(); }
    int ListIndex() const { return lstMain.ListIndex() + 1; }
    // Selects the item at `position`, 0 clears; nothing while the list is empty; past the end ControlError.
    void setListIndex(int position);
    int NewIndex() const { return lstMain.NewIndex() + 1; }
    QString List(int position) const;
    void setList(int position, const QString& text);
    int ItemData(int position) const;
    void setItemData(int position, int value);
    QString Text() const { return lstMain.Text(); }
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool enabled);

    // Colours take a colour value or its decimal text, as the colour scheme keeps them.
    std::int64_t BackColor() const { return lstMain.BackColor(); }
    void setBackColor(std::int64_t color) { lstMain.setBackColor(color); }
    void setBackColor(const QString& color) { setBackColor(colourNumber(color)); }
    std::int64_t ForeColor() const { return lstMain.ForeColor(); }
    void setForeColor(std::int64_t color) { lstMain.setForeColor(color); }
    void setForeColor(const QString& color) { setForeColor(colourNumber(color)); }
    std::int64_t BarBackColor() const { return m_barBack; }
    void setBarBackColor(std::int64_t color);
    void setBarBackColor(const QString& color) { setBarBackColor(colourNumber(color)); }
    std::int64_t BarButtonColor() const { return m_barButton; }
    void setBarButtonColor(std::int64_t color);
    void setBarButtonColor(const QString& color) { setBarButtonColor(colourNumber(color)); }

    Event onItemClick;
    Event onDblClick;

    // The parts, named as the design names them. Twips inside the bar.
    ListBox lstMain;
    QWidget picSide;
    QWidget* picSBar[2];
    QWidget* picMove;
    Timer tmrMove;
    Timer tmrTool;

    int mRows() const { return m_rows; }
    int mTrackLength() const { return m_trackLength; }
    int firstRow() const;
    void setFirstRow(int row);
    double thumbTop() const { return m_thumbTop; } // twips
    bool upEnabled() const { return picSBar[0]->isEnabled(); }
    bool downEnabled() const { return picSBar[1]->isEnabled(); }
    // Face, highlight and shadow of a part: the bevel's two colours for raised or pressed.
    static std::int64_t highlightOf(std::int64_t face);
    static std::int64_t shadowOf(std::int64_t face);

    // Mouse input on the bar's parts (button 1 left, 2 right); y in twips from the track's top.
    void buttonDown(int part, int button);
    void buttonUp(int part);
    void thumbDown(int button);
    void thumbUp();
    void trackClick(double y);
    void tmrTool_Timer();
    void tmrMove_Timer();
    // Where the pointer is on the screen (pixels); tests give their own.
    std::function<QPoint()> pointerPosition;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static std::int64_t colourNumber(const QString& text);
    void layOut();
    void refreshBar();
    void drawBar(int pressed); // -1: nothing pressed
    void placeThumbFromList();
    void setThumbTop(double twips);
    bool step(int button);
    void returnFocus();
    void jumpTo(double y);
    double upHeight() const { return kButtonTwips; }
    double downTop() const { return m_downTop; }

    static constexpr double kButtonTwips = 265;
    static constexpr double kThumbTwips = 135;

    std::int64_t m_barBack = 0x80000000;
    std::int64_t m_barButton = 0x8000000F;
    int m_rows = 0;
    int m_trackLength = 0;
    int m_heldButton = 0;
    bool m_dragging = false;
    int m_dragTop = 0;
    int m_dragY = 0;
    double m_thumbTop = kButtonTwips;
    // Top of the down button: the track's foot, but never so high that the thumb has no room.
    double m_downTop = kButtonTwips + kThumbTwips;
    int m_pressed = -1;
    bool m_laying = false;
};

} // namespace ovalis
