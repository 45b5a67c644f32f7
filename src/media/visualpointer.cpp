#include "media/visualpointer.h"

#include "media/picturereads.h"
#include "platform/disk/poollookups.h"
#include "platform/paths.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

namespace ovalis {

namespace {

// The cursor file's picture (the pool's side); a null one where it cannot be read.
QImage cursorImage(const QString& cursorFile) {
    return pictureFromFile(resolvePath(cursorFile), "cur").value_or(QImage());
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
