#include "media/visualpointer.h"

#include "platform/paths.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

namespace ovalis {

namespace {

QCursor blankCursor(const QString& cursorFile) {
    const QString path = resolvePath(cursorFile);
    QImageReader reader(path, "cur");
    QImage image = reader.read();
    if (image.isNull()) {
        // Not a cursor file after all: let the reader go by the content.
        QImageReader any(path);
        image = any.read();
    }
    if (image.isNull()) return QCursor(Qt::BlankCursor);
    return QCursor(QPixmap::fromImage(image), 0, 0);
}

} // namespace

void hidePointer(const QString& cursorFile) {
    const QCursor cursor = blankCursor(cursorFile);
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

void showArrowPointer() {
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ovalis
