#pragma once
// The pictures the visual modes show, read off the window's thread. A picture may sit on a network share (a
// slideshow set that is a link into one, or the program folder on one), and a share whose server died
// answers no read for minutes: read on the window's thread, it would hold every window, and the end request,
// for as long. The read and the decode run on the watched pool, after a walk of the path under the keys of
// the disks it leads to; the window waits a moment for the picture and otherwise takes it when it comes.
#include "platform/disk/poollookups.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ovalis {

// The picture in the file at `path`, decoded by its content, or by `format` first where one is named; a null
// picture where the file holds none that can be decoded, nothing where it cannot be opened. Call it on the
// pool: it may hang on a share.
std::optional<QImage> pictureFromFile(const QString& path, const char* format = nullptr);

class PictureReads {
public:
    // What is done with a picture once read, on the window's thread; a null picture could not be read.
    using Then = std::function<void(const QImage& picture)>;

    // How many pictures of one asker are out on one disk at once (walked or read there, or waiting in the
    // pool's queue for it): a slideshow whose timer asks again and again of a dead share holds no more
    // threads there, and queues no more on the pool, however often it asks, while a picture asked for on
    // another disk is read at once beside them.
    static constexpr int kOutPerDisk = 2;

    PictureReads();

    // Reads the picture at `path` (its names matched without regard to case) and hands it to `then`: inside
    // this call when its disk answers within the moment, else from the event loop when it answers. Only the
    // newest picture asked for is handed over: an older one that comes later is dropped, so a picture of a
    // set left behind never shows over the newer set. Each file has one read out at a time: a picture asked
    // for again while its read is out takes that read's answer. A picture whose disk has kOutPerDisk
    // pictures out waits for one of them to come back, in the place of any that waited there before it
    // (those are dropped without asking the disk anything).
    void read(const QString& path, Then then);

private:
    // A picture read on the pool, or dropped there unread as no longer wanted.
    struct Read {
        QImage picture;
        bool done = true;
    };
    struct Shared;
    struct Job;
    struct Flow;

    void start(const QString& path);
    void answered(const QString& path, const Read& read);

    std::shared_ptr<Shared> m_shared; // what the pool's jobs share with this asker
    QHash<QString, std::shared_ptr<PoolLookups<Read>::Pending>> m_out; // by file, not back yet
    struct Asked {
        QString path;
        Then then;
    };
    std::optional<Asked> m_newest; // the picture to hand over, until it is
    WatchedPool::Client& m_client;
    // Declared last: destroyed first, so no late answer reaches a member already gone.
    PoolLookups<Read> m_lookups;
};

} // namespace ovalis
