/*
 * Wraps one of two Qt editors and keeps the text in m_text, outside both, so it survives a change
 * of editor. Typing and setText() both change the editor, whose signal leads to edited(), the one
 * place that stores the text and raises onChange. Colours, locking and alignment are kept as
 * members too, and applyLook() puts them all on the current editor.
 */
#include "controls/textbox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ovalis {

TextBox::TextBox(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMultiLine(false);
}

QWidget* TextBox::editor() const {
    return m_multiLine ? static_cast<QWidget*>(m_lines) : static_cast<QWidget*>(m_line);
}

void TextBox::setMultiLine(bool multiLine) {
    // The constructor asks for the mode already set, but with no editor yet the call goes on and
    // creates one.
    if (editor() && multiLine == m_multiLine) return;
    delete m_line;
    delete m_lines;
    m_line = nullptr;
    m_lines = nullptr;
    m_multiLine = multiLine;
    if (multiLine) {
        m_lines = new QPlainTextEdit(this);
        // The text goes in before the signal is connected, so switching editors raises no Change.
        m_lines->setPlainText(m_text);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { edited(m_lines->toPlainText()); });
    } else {
        m_line = new QLineEdit(this);
        m_line->setText(m_text);
        connect(m_line, &QLineEdit::textChanged, this, &TextBox::edited);
    }
    layout()->addWidget(editor());
    // Focus given to the text box goes on to the editor, which takes the typing.
    setFocusProxy(editor());
    applyLook();
}

void TextBox::edited(const QString& text) {
    if (text == m_text) return;
    // Stored before the event, so a handler reading Text() gets the new text.
    m_text = text;
    fire(onChange);
}

void TextBox::setText(const QString& text) {
    if (text == m_text) return;
    // The editor reports the new text back through edited(), which raises Change while we are still here.
    if (m_line)
        m_line->setText(text);
    else
        m_lines->setPlainText(text);
}

void TextBox::setLocked(bool locked) {
    m_locked = locked;
    applyLook();
}

void TextBox::setAlignment(int alignment) {
    m_alignment = alignment;
    applyLook();
}

void TextBox::setBackColor(std::int64_t color) {
    m_backColor = color;
    applyLook();
}

void TextBox::setForeColor(std::int64_t color) {
    m_foreColor = color;
    applyLook();
}

void TextBox::applyLook() {
    QWidget* e = editor();
    setPaletteColor(e, QPalette::Base, m_backColor);
    setPaletteColor(e, QPalette::Text, m_foreColor);
    const Qt::Alignment horizontal = m_alignment == 1   ? Qt::AlignRight
                                     : m_alignment == 2 ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    if (m_line) {
        m_line->setReadOnly(m_locked);
        m_line->setAlignment(horizontal | Qt::AlignVCenter);
    } else {
        m_lines->setReadOnly(m_locked);
        // The existing option is read, changed and put back, so its other settings, such as
        // wrapping, stay as they were.
        QTextOption option = m_lines->document()->defaultTextOption();
        option.setAlignment(horizontal);
        m_lines->document()->setDefaultTextOption(option);
    }
}

} // namespace ovalis
