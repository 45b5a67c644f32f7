#pragma once
// The ready-made push button of nearly every window: a face in BackColor (BackOver while the pointer is over
// it), a caption in ForeColor (ForeOver while the pointer is over it), a tool tip (QWidget's). With
// CheckBoxBehaviour on it is a two-state button: a click flips Value before Click is raised, and it is drawn
// pressed while Value is true; Value set from code raises no Click. A disabled button raises no Click.
// MouseOut is raised once the pointer has left.
#include "controls/controls.h"

#include <QWidget>

#include <optional>

namespace ovalis {

class chameleonButton : public QWidget {
    Q_OBJECT
public:
    explicit chameleonButton(QWidget* parent = nullptr);
    chameleonButton(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);
    std::int64_t BackOver() const { return m_backOver; }
    void setBackOver(std::int64_t color);
    // Until set, the caption keeps ForeColor under the pointer.
    std::int64_t ForeOver() const { return m_foreOver.value_or(m_foreColor); }
    void setForeOver(std::int64_t color);
    bool CheckBoxBehaviour() const { return m_checkBoxBehaviour; }
    void setCheckBoxBehaviour(bool on) { m_checkBoxBehaviour = on; }
    bool Value() const { return m_value; }
    void setValue(bool value);

    // Whether the pointer is over the button (its face shows BackOver).
    bool isHovered() const { return m_hovered; }

    Event onClick;
    MouseEvent onMouseDown;
    MouseEvent onMouseMove;
    MouseEvent onMouseUp;
    Event onMouseOut;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void click();

    QString m_caption;
    std::int64_t m_backColor = 0x8000000F;
    std::int64_t m_foreColor = 0x80000012;
    std::int64_t m_backOver = 0x8000000F;
    std::optional<std::int64_t> m_foreOver;
    bool m_checkBoxBehaviour = false;
    bool m_value = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace ovalis
