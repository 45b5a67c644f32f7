#include "recorder/recordingwriter.h"

#include "platform/watchedpool.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace ovalis::recorder {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The recordings of the process not finished yet, by the file each goes
// into (a link and the file it leads to are one). Never destroyed: a writing
// job may finish while the process ends.
struct Unfinished {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<QString> files;

    // The file `path` names: it exists while a recording goes into it.
    static QString fileOf(const QString& path) {
        const QFileInfo info(path);
        const QString file = info.canonicalFilePath();
        return file.isEmpty() ? info.absoluteFilePath() : file;
    }

    static Unfinished& get() {
        static Unfinished* const unfinished = new Unfinished;
        return *unfinished;
    }
};

// The writing jobs' share of the watched pool. It lives as long as the
// process, so a job queued when the window goes is still run.
WatchedPool::Client& writers() {
    static WatchedPool::Client* const client = new WatchedPool::Client(RecordingWriter::kStalledAfter);
    return *client;
}

std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const QString&)>& writeHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

struct RecordingWriter::Shared {
    struct Piece {
        std::vector<float> frames;
        float gain;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;
    qint64 queuedFrames = 0;
    bool jobOut = false;    // a job is queued or running
    bool finishing = false; // nothing more comes: finish once the queue is written
    bool finished = false;
    QString writeError, closeError;
    std::atomic<SteadyClock::rep> writeSince{0}; // when the write now out began; 0: none
    QString path;
    QString key; // the file it goes into, as Unfinished knows it
    // The job's alone.
    WaveWriter file;
    qint64 framesSinceSizes = 0;

    // Runs on the pool until the queue is empty (and the file finished, when asked).
    void drain() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (pieces.empty()) {
                if (finishing && !finished) {
                    lock.unlock();
                    const bool closed = file.close();
                    const QString why = closed ? QString() : file.errorString();
                    lock.lock();
                    closeError = why;
                    finished = true;
                    Unfinished& all = Unfinished::get();
                    {
                        std::lock_guard allLock(all.mutex);
                        all.files.erase(key);
                        all.changed.notify_all();
                    }
                }
                jobOut = false;
                changed.notify_all();
                return;
            }
            Piece piece = std::move(pieces.front());
            pieces.pop_front();
            lock.unlock();
            std::function<void(const QString&)> hook;
            {
                std::lock_guard hold(hookLock());
                hook = writeHook();
            }
            const qint64 count = qint64(piece.frames.size() / 2);
            writeSince = std::max<SteadyClock::rep>(1, SteadyClock::now().time_since_epoch().count());
            if (hook) hook(path);
            bool ok = file.writeStereo(piece.frames.data(), count, piece.gain);
            framesSinceSizes += count;
            if (ok && framesSinceSizes >= kSizeUpdateFrames) {
                framesSinceSizes = 0;
                file.updateSizes();
            }
            writeSince = 0;
            const QString why = ok ? QString() : file.errorString();
            lock.lock();
            queuedFrames -= count;
            if (!ok) {
                // What waits is dropped: the file ends with what it holds.
                writeError = why.isEmpty() ? QStringLiteral("the write failed") : why;
                pieces.clear();
                queuedFrames = 0;
                finishing = true;
            }
            changed.notify_all();
        }
    }

    // With the mutex held: a job to write what waits, unless one is out.
    void post(const std::shared_ptr<Shared>& self) {
        if (jobOut || finished) return;
        jobOut = true;
        writers().run(QStringLiteral("recording %1").arg(path).toStdString(), [self] { self->drain(); });
    }
};

RecordingWriter::RecordingWriter() = default;

RecordingWriter::~RecordingWriter() {
    finish(std::chrono::milliseconds(0));
}

bool RecordingWriter::open(const QString& path, const WaveFormat& format, QString* error) {
    Unfinished& all = Unfinished::get();
    const QString key = Unfinished::fileOf(path);
    {
        std::lock_guard lock(all.mutex);
        if (all.files.count(key)) {
            if (error)
                *error = QStringLiteral("The recording before is still being written to this file; it can be "
                                        "recorded to again once that is finished.");
            return false;
        }
    }
    auto shared = std::make_shared<Shared>();
    if (!shared->file.open(path, format, error)) return false;
    shared->path = path;
    // Named again now the file is there: a new one had no place of its own before.
    shared->key = Unfinished::fileOf(path);
    {
        std::lock_guard lock(all.mutex);
        all.files.insert(shared->key);
    }
    m_shared = std::move(shared);
    m_format = format;
    m_startBytes = m_shared->file.dataBytes();
    m_acceptedFrames = 0;
    return true;
}

bool RecordingWriter::write(const float* frames, qint64 count, float gain) {
    if (!m_shared || count <= 0) return m_shared != nullptr;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->finishing) return false;
    if (m_shared->queuedFrames + count > kMostQueuedFrames) return false;
    m_shared->pieces.push_back({std::vector<float>(frames, frames + 2 * count), gain});
    m_shared->queuedFrames += count;
    m_acceptedFrames += count;
    m_shared->post(m_shared);
    return true;
}

bool RecordingWriter::finish(std::chrono::milliseconds patience) {
    if (!m_shared) return true;
    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->finishing) {
        m_shared->finishing = true;
        m_shared->post(m_shared);
    }
    return m_shared->changed.wait_for(lock, patience, [this] { return m_shared->finished; });
}

bool RecordingWriter::waitIdle(std::chrono::milliseconds patience) {
    if (!m_shared) return true;
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, patience, [this] { return !m_shared->jobOut; });
}

qint64 RecordingWriter::dataBytes() const {
    // The file's converter turns each group of capture frames into one frame
    // of the file's rate.
    const qint64 step = std::max(1, kCaptureRate / m_format.sampleRate);
    return m_startBytes + m_acceptedFrames / step * m_format.blockAlign();
}

bool RecordingWriter::finished() const {
    if (!m_shared) return true;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->finished;
}

QString RecordingWriter::writeError() const {
    if (!m_shared) return {};
    std::lock_guard lock(m_shared->mutex);
    return m_shared->writeError;
}

QString RecordingWriter::closeError() const {
    if (!m_shared) return {};
    std::lock_guard lock(m_shared->mutex);
    return m_shared->closeError;
}

std::chrono::milliseconds RecordingWriter::writeOutFor() const {
    if (!m_shared) return {};
    const SteadyClock::rep since = m_shared->writeSince;
    if (since == 0) return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(since)));
}

qint64 RecordingWriter::queuedFrames() const {
    if (!m_shared) return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queuedFrames;
}

void RecordingWriter::waitForAllFinished() {
    Unfinished& all = Unfinished::get();
    std::unique_lock lock(all.mutex);
    // Said, since the window has gone: a run from a terminal that does not
    // end at once tells why.
    for (const QString& path : all.files)
        std::fprintf(stderr, "Recorder: waiting for the disk to take the rest of \"%s\".\n",
                     qPrintable(path));
    all.changed.wait(lock, [&] { return all.files.empty(); });
}

void RecordingWriter::setWriteHookForTesting(std::function<void(const QString& path)> hook) {
    std::lock_guard lock(hookLock());
    writeHook() = std::move(hook);
}

} // namespace ovalis::recorder
