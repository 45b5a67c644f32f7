#include "media/visualpointer.h"

#include "platform/paths.h"
#include "platform/disk/poollookups.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

namespace ovalis {

namespace {

// The cursor file's picture (the pool's side); a null one where it cannot be read.
QImage cursorImage(const QString& cursorFile) {
    const QString path = resolvePath(cursorFile);
    QImageReader reader(path, "cur");
    QImage image = reader.read();
    if (image.isNull()) {
        // Not a cursor file after all: let the reader go by the content.
        QImageReader any(path);
        image = any.read();
    }
    return image;
}

QCursor blankCursor(const QImage& image) {
    if (image.isNull()) return QCursor(Qt::BlankCursor);
    return QCursor(QPixmap::fromImage(image), 0, 0);
}

void setOverride(const QCursor& cursor) {
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

} // namespace

void hidePointer(const QString& cursorFile) {
    // For the program's whole run, as the pointer is.
    static PoolLookups<QImage> reads;
    const auto read = reads.startAt(cursorFile, [](const QString& reached) { return cursorImage(reached); });
    if (reads.waitAMoment({read})) return setOverride(blankCursor(read->found()));
    setOverride(QCursor(Qt::BlankCursor));
    reads.whenAnswered(read, [](const QImage& image) {
        // Drawn as the file has it, if the pointer is still hidden.
        if (QGuiApplication::overrideCursor()) setOverride(blankCursor(image));
    });
}

void showArrowPointer() {
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ovalis
