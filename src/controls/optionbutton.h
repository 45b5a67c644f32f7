#pragma once
// Option buttons and the frames that group them. Option buttons with the same parent form one group: setting
// one's Value to true, by the user or by code, clears the others and raises its Click inside the setting;
// nothing is raised for a button cleared that way, for setting false, or for the Value already there.
#include "controls/controls.h"

#include <QGroupBox>
#include <QRadioButton>

namespace ovalis {

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(QWidget* parent = nullptr);
    OptionButton(const QString& caption, QWidget* parent = nullptr);

    bool Value() const { return isChecked(); }
    void setValue(bool value);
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
    std::int64_t m_backColor = 0x8000000F;
    std::int64_t m_foreColor = 0x80000012;
};

// A captioned container. BorderStyle 0 draws no frame line.
class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);

    QString Caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

private:
    std::int64_t m_backColor = 0x8000000F;
    std::int64_t m_foreColor = 0x80000012;
    int m_borderStyle = 1;
};

} // namespace ovalis
