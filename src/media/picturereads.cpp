#include "media/picturereads.h"

#include "platform/disk/pathwalk.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ovalis {

namespace {

// The picture in `bytes`, decoded from memory: Qt's image reader asks each of its format plug-ins whether it
// can read a file while it holds one lock of the whole process, so a read that hangs in there would hold
// every other picture's decode, whatever disk that one is on.
QImage decoded(QByteArray& bytes, const char* format) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader named(&buffer, format);
    QImage image = named.read();
    if (image.isNull() && format) {
        // Not of that format after all: by the content.
        buffer.seek(0);
        QImageReader any(&buffer);
        image = any.read();
    }
    return image;
}

// The picture in the file open at `fd`, as pictureFromFile reads it. Its bytes are read to the end without
// asking the file's length first: on a share that caches nothing, that would be one more question of it.
std::optional<QImage> pictureFromDescriptor(int fd) {
    QByteArray bytes;
    constexpr qsizetype kChunk = 256 * 1024;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + kChunk);
        const ssize_t got = ::read(fd, bytes.data() + had, std::size_t(kChunk));
        if (got < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        bytes.resize(had + std::max<qsizetype>(got, 0));
        if (got < 0) return errno == EISDIR ? std::nullopt : std::optional(QImage());
        if (got == 0) break;
    }
    return decoded(bytes, nullptr);
}

} // namespace

std::optional<QImage> pictureFromFile(const QString& path, const char* format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return QImage();
    return decoded(bytes, format);
}

namespace {

// The picture where the walk got to (no link left in its folders, its names matched without regard to case
// by the walk itself; the pool's side: a QImage, unlike a pixmap, may be made off the window's thread): the
// file the walk looked at last, opened without looking its name up again, so a picture costs its disk no more
// look-ups than the walk's and its open.
QImage decodedPicture(const PathWalk& walk) {
    std::optional<QImage> picture;
    const int fd = walk.openReached(O_RDONLY);
    if (fd >= 0) {
        picture = pictureFromDescriptor(fd);
        ::close(fd);
    }
    return picture.value_or(QImage());
}

} // namespace

// What the asker and its jobs on the pool share: which picture is still wanted, and how many pictures are out
// on each disk.
struct PictureReads::Shared {
    struct Disk {
        int out = 0;
        std::vector<std::shared_ptr<Job>> waiting; // for a place on this disk, oldest first
    };

    std::mutex mutex;
    QString wanted;                              // the newest picture asked for
    std::unordered_map<std::string, Disk> disks; // by the pool's key of the disk; only those with pictures

    bool isWanted(const QString& path) {
        std::lock_guard lock(mutex);
        return wanted == path;
    }
};

// One picture's way through the pool: its walk from disk to disk, then its read.
struct PictureReads::Job {
    explicit Job(QString path) : path(std::move(path)), walk(this->path, PathWalk::Names::AnyCase) {}
    QString path;
    PathWalk walk;
    bool walked = false;
    std::string disk;      // the disk it holds a place on, while it holds one
    WatchedPool::Job read; // reads the picture and hands it over; once
};

// How a picture's job goes through the pool, and the places it takes on the disks it reaches.
struct PictureReads::Flow {
    // Takes a place for `job` on `disk`, or leaves it waiting there, dropping the waiting ones no longer
    // wanted. True when it may go on now.
    static bool enter(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job,
                      const std::string& disk) {
        std::vector<std::shared_ptr<Job>> dropped;
        bool go = false;
        {
            std::lock_guard lock(shared->mutex);
            auto& place = shared->disks[disk];
            if (place.out < kOutPerDisk) {
                ++place.out;
                job->disk = disk;
                go = true;
            } else {
                std::erase_if(place.waiting, [&](const std::shared_ptr<Job>& waiting) {
                    if (waiting->path == shared->wanted) return false;
                    dropped.push_back(waiting);
                    return true;
                });
                if (job->path == shared->wanted)
                    place.waiting.push_back(job);
                else
                    dropped.push_back(job);
            }
        }
        for (const auto& gone : dropped)
            finish(gone);
        return go;
    }

    // Gives up `job`'s place on its disk, to the oldest picture waiting there that is still wanted.
    static void leave(const std::shared_ptr<Shared>& shared, WatchedPool::Client& client,
                      const std::shared_ptr<Job>& job) {
        if (job->disk.empty()) return;
        std::vector<std::shared_ptr<Job>> dropped;
        std::shared_ptr<Job> next;
        {
            std::lock_guard lock(shared->mutex);
            const auto found = shared->disks.find(job->disk);
            auto& place = found->second;
            --place.out;
            while (!place.waiting.empty() && !next) {
                auto waiting = std::move(place.waiting.front());
                place.waiting.erase(place.waiting.begin());
                if (waiting->path == shared->wanted) {
                    ++place.out;
                    waiting->disk = job->disk;
                    next = std::move(waiting);
                } else {
                    dropped.push_back(std::move(waiting));
                }
            }
            if (place.out == 0 && place.waiting.empty()) shared->disks.erase(found);
            job->disk.clear();
        }
        for (const auto& gone : dropped)
            finish(gone);
        if (next) post(shared, client, next);
    }

    // Runs the job's read, once: it reads the picture if it is still wanted, and otherwise answers that it
    // was dropped, asking its disk nothing.
    static void finish(const std::shared_ptr<Job>& job) {
        if (const auto read = std::exchange(job->read, nullptr)) read();
    }

    static void post(const std::shared_ptr<Shared>& shared, WatchedPool::Client& client,
                     const std::shared_ptr<Job>& job) {
        client.post(job->walk.key(), WatchedPool::MovingJob([shared, &client, job](std::string& key) {
                        return run(shared, client, job, key);
                    }));
    }

    static bool run(const std::shared_ptr<Shared>& shared, WatchedPool::Client& client,
                    const std::shared_ptr<Job>& job, std::string& key) {
        if (!job->walked) {
            if (!shared->isWanted(job->path)) {
                finish(job);
                leave(shared, client, job);
                return false;
            }
            if (job->walk.step()) {
                // The rest is the other disk's to answer, once a place there is free.
                leave(shared, client, job);
                if (!enter(shared, job, job->walk.key())) return false;
                key = job->walk.key();
                return true;
            }
            job->walked = true;
            key = job->path.toStdString(); // behind the file's other reads
            return true;
        }
        finish(job);
        leave(shared, client, job);
        return false;
    }
};

PictureReads::PictureReads()
    : m_shared(std::make_shared<Shared>()), m_client(lookupClient()), m_lookups(m_client) {}

void PictureReads::read(const QString& path, Then then) {
    m_newest = Asked{path, std::move(then)};
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wanted = path;
    }
    const auto out = m_out.constFind(path);
    if (out == m_out.constEnd()) return start(path);
    // Its read is out: this takes its answer.
    const auto pending = *out;
    if (m_lookups.waitAMoment({pending})) answered(path, pending->found());
}

void PictureReads::start(const QString& path) {
    auto job = std::make_shared<Job>(path);
    const auto pending = m_lookups.startRead(
        [&](WatchedPool::Job read) {
            job->read = std::move(read);
            if (Flow::enter(m_shared, job, job->walk.key())) Flow::post(m_shared, m_client, job);
        },
        // The job holds this read, and the asker's shared part may hold the job: the read holds the shared
        // part only weakly.
        [weak = std::weak_ptr<Shared>(m_shared), job = job.get()]() -> std::optional<Read> {
            // A picture no longer wanted is dropped unread: a dead share's queue, once it answers, costs
            // nothing but the picture wanted.
            const auto shared = weak.lock();
            if (!shared || !shared->isWanted(job->path)) return Read{{}, false};
            Read read{decodedPicture(job->walk), true};
            job->walk.letGo(); // now, not when the last of the pool's hands on the job lets it go
            return read;
        });
    if (m_lookups.waitAMoment({pending})) return answered(path, pending->found());
    m_out.insert(path, pending);
    m_lookups.whenAnswered(pending, [this, path](const Read& read) { answered(path, read); });
}

void PictureReads::answered(const QString& path, const Read& read) {
    m_out.remove(path);
    // One asked for before the newest, or handed over already: dropped.
    if (!m_newest || m_newest->path != path) return;
    // Dropped unread while another was wanted, and asked for again since.
    if (!read.done) return start(path);
    const Then then = std::move(m_newest->then);
    m_newest.reset();
    then(read.picture);
}

} // namespace ovalis
