/*
 * Translates the 1-based positions callers use into the base list's rows, and keeps the scroll
 * bar's two stored colours and its palette in step.
 */
#include "app/klistbox.h"

#include <QPalette>
#include <QScrollBar>

namespace ovalis {

KListBox::KListBox(QWidget* parent) : ListBox(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The setters repaint only on a change, so the default colours are applied here.
    paintBar();
}

void KListBox::setListIndex(int index) {
    if (ListCount() == 0 || index > ListCount()) return;
    // Position 3 becomes row 2; 0 and negative positions become -1, which clears the selection.
    ListBox::setListIndex(index <= 0 ? -1 : index - 1);
}

// Text that is not a plain decimal integer gives 0.
std::int64_t KListBox::colourNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void KListBox::setBarBackColor(std::int64_t color) {
    m_barBack = color;
    paintBar();
}

void KListBox::setBarButtonColor(std::int64_t color) {
    m_barButton = color;
    paintBar();
}

void KListBox::paintBar() {
    QScrollBar* bar = verticalScrollBar();
    // This is a copy, so nothing changes until setPalette hands it back.
    QPalette palette = bar->palette();
    const QColor track = controlColor(m_barBack);
    const QColor buttons = controlColor(m_barButton);
    palette.setColor(QPalette::Window, track);
    palette.setColor(QPalette::Base, track);
    palette.setColor(QPalette::Button, buttons);
    bar->setPalette(palette);
    bar->update();
}

} // namespace ovalis
