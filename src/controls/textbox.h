#pragma once
// The standard text box: Text, with Change raised inside every change of it, typed or set from code, and not
// for the text already there; Locked makes it read-only (the user cannot type, code still sets it); MultiLine
// is chosen by the design and turns the single line into a wrapping box.
#include "controls/controls.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace ovalis {

class TextBox : public QWidget {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return m_text; }
    void setText(const QString& text);
    bool Locked() const { return m_locked; }
    void setLocked(bool locked);
    bool MultiLine() const { return m_multiLine; }
    void setMultiLine(bool multiLine);
    // 0 left, 1 right, 2 centre.
    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    std::int64_t BackColor() const { return m_backColor; }
    void setBackColor(std::int64_t color);
    std::int64_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int64_t color);

    // The editor inside, for focus and fonts.
    QWidget* editor() const;

    Event onChange;

private:
    void edited(const QString& text);
    void applyLook();

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QString m_text;
    bool m_locked = false;
    bool m_multiLine = false;
    int m_alignment = 0;
    std::int64_t m_backColor = 0x80000005;
    std::int64_t m_foreColor = 0x80000008;
};

} // namespace ovalis
