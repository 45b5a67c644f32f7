#include "media/picturereads.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QImageReader>

#include <utility>

namespace ovalis {

namespace {

// The folder of a path, from its text alone.
QString folderOf(const QString& path) {
    return QFileInfo(path).path();
}

// The picture, its names matched without regard to case, decoded by its content (the pool's side: a QImage,
// unlike a pixmap, may be made off the window's thread).
QImage decodedPicture(const QString& path) {
    QImageReader reader(resolvePath(path));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

void PictureReads::read(const QString& path, Then then) {
    if (m_out && folderOf(path) == m_outFolder) {
        m_next = Asked{path, std::move(then)};
        return;
    }
    m_next.reset();
    start({path, std::move(then)});
}

void PictureReads::start(Asked asked) {
    // The path walked under the key of the disk it leads to, the file then read under its own name: a
    // picture whose reads hang on a share that still answers holds up only that file, not the disk's lists.
    const auto pending = m_lookups.startReadAt(
        asked.path, asked.path.toStdString(),
        [](const QString& reached) -> std::optional<QImage> { return decodedPicture(reached); });
    if (m_lookups.waitAMoment({pending})) {
        m_out = nullptr; // one of another folder still out is no longer wanted
        asked.then(pending->found());
        return;
    }
    m_out = pending;
    m_outFolder = folderOf(asked.path);
    // By its address: the answer's own callback keeps no hold on it.
    m_lookups.whenAnswered(pending,
                           [this, late = pending.get(), then = std::move(asked.then)](const QImage& picture) {
                               if (late != m_out.get()) return;
                               m_out = nullptr;
                               if (m_next) return start(*std::exchange(m_next, std::nullopt));
                               then(picture);
                           });
}

} // namespace ovalis
