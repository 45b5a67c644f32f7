#pragma once
// The pictures the visual modes show, read off the window's thread. A picture may sit on a network share (a
// slideshow set that is a link into one, or the program folder on one), and a share whose server died
// answers no read for minutes: read on the window's thread, it would hold every window, and the end request,
// for as long. The read and the decode run on the watched pool, after a walk of the path under the keys of
// the disks it leads to; the window waits a moment for the picture and otherwise takes it when it comes.
#include "platform/disk/poollookups.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ovalis {

class PictureReads {
public:
    // What is done with a picture once read, on the window's thread; a null picture could not be read.
    using Then = std::function<void(const QImage& picture)>;

    // Reads the picture at `path` (its names matched without regard to case) and hands it to `then`: inside
    // this call when its disk answers within the moment, else from the event loop when it answers. One read
    // is out at a time per folder, so a timer that asks again and again of a dead share piles nothing up on
    // it: a picture asked for while one of the same folder is out waits for that one, in the place of any
    // that waited before it (those are skipped), and is read once that one is back, which is then dropped as
    // no longer wanted. A picture of another folder is read at once, and the one out is dropped whenever it
    // comes.
    void read(const QString& path, Then then);

private:
    struct Asked {
        QString path;
        Then then;
    };
    void start(Asked asked);

    std::shared_ptr<PoolLookups<QImage>::Pending> m_out; // the read not back yet, if any
    QString m_outFolder;
    std::optional<Asked> m_next; // the newest picture waiting for it
    // Declared last: destroyed first, so no late answer reaches a member already gone.
    PoolLookups<QImage> m_lookups;
};

} // namespace ovalis
