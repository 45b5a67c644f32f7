#pragma once
// The standard label: Caption, ForeColor, BackColor (drawn when BackStyle is 1, opaque, the default), and the
// mouse events the windows handle.
#include "controls/mouseevents.h"

#include <QLabel>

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

} // namespace ovalis
