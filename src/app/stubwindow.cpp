/*
 * Places a window on the screen, dresses a window with nothing but its title, and holds the bytes
 * of a record file without interpreting its fields.
 */
#include "app/stubwindow.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/records.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace ovalis {

// Uses the window's present size, so set that first. In an area of 1920 by 1040 at the origin, a
// window of 400 by 300 moves to 759, 369.
void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

void showTitleOnly(Form& form, const QString& title, int widthTwips, int heightTwips) {
    form.setCaption(title);
    form.resize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    auto* label = new Label(title, &form);
    label->setObjectName(QStringLiteral("stubTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(0, 0, form.width(), form.height());
}

bool KeptRecord::load(const QString& path) {
    try {
        const QByteArray bytes = readFile(path);
        RecordReader::fromBytes(bytes).read(m_fields);
        // Assigned after the field check has passed, so a failed load leaves the record of an
        // earlier one in place.
        m_text = bytes;
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool KeptRecord::save(const QString& path) const {
    if (m_text.isEmpty()) return false;
    try {
        saveFile(path, m_text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace ovalis
