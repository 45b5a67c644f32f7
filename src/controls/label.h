#pragma once
// The standard label: Caption, ForeColor, BackColor (drawn when BackStyle is 1, opaque, the default), and the
// mouse events the windows handle.
#include "controls/mouseevents.h"

#include <QLabel>

#include <initializer_list>
#include <span>

namespace ovalis {

class Label : public MouseEvents<QLabel> {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    int BackStyle() const { return autoFillBackground() ? 1 : 0; } // 0 transparent, 1 opaque
    void setBackStyle(int style) { setAutoFillBackground(style != 0); }

private:
    std::int64_t m_foreColor = 0x80000012;
    std::int64_t m_backColor = 0x8000000F;
};

// Labels drawn on their window's face, on one line: transparent, no wrapping.
void setPlainLabels(std::initializer_list<Label*> labels);
// The same for a numbered array of labels; a number at which the window
// placed no label is kept, hidden, on `spare`.
void setPlainLabels(std::span<Label> labels, QWidget& spare);

} // namespace ovalis
