#pragma once
// The standard check box: Value 0 unticked, 1 ticked, 2 greyed. Click is raised inside every change of Value,
// by the user or by code, and not for the value already there. A click by the user ticks an unticked box and
// unticks a ticked or greyed one. Any Value other than 0, 1, 2 throws ControlError and changes nothing.
#include "controls/controls.h"

#include <QCheckBox>

namespace ovalis {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    CheckBox(const QString& caption, QWidget* parent = nullptr);

    int Value() const { return m_value; }
    void setValue(int value);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    Event onClick;

protected:
    void nextCheckState() override;

private:
    int m_value = 0;
    std::int64_t m_backColor = 0x8000000F;
    std::int64_t m_foreColor = 0x80000012;
};

} // namespace ovalis
