#include "recorder/recordingwriter.h"

#include "platform/endsignals.h"
#include "platform/printable.h"
#include "platform/disk/watchedpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace ovalis::recorder {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The recordings of the process not finished yet: every writer from its
// open to its finish, and of those the ones open by the file each goes into
// (device and inode, so a link, a hard link or a bind mount of it are one
// file). Never destroyed: a writing job may finish while the process ends.
struct Unfinished {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<RecordingWriter::Shared*> writers;
    std::map<FileId, RecordingWriter::Shared*> files;
    // The recordings that ended in a failure, for the process's end to say
    // what no window said; and whether it has said any.
    std::vector<std::shared_ptr<RecordingWriter::Shared>> failed;
    bool failureUnsaid = false;
    // An end request came after the run: the process ends from the signals'
    // thread, with its signal, once the writers have had their moment.
    bool endingBySignal = false;

    static Unfinished& get() {
        static Unfinished* const unfinished = new Unfinished;
        return *unfinished;
    }
};

// The run is over: the window has gone, and what waits is the process's end.
std::atomic<bool> runOver{false};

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

QString beingWritten() {
    return QStringLiteral("The recording before is still being written to this file; it can be recorded to "
                          "again once that is finished.");
}

// "1.25 s" of the file's sound.
std::string secondsOf(qint64 bytes, const WaveFormat& format) {
    return QString::number(double(bytes) / format.byteRate(), 'f', 2).toStdString() + " s";
}

} // namespace

struct RecordingWriter::Shared : std::enable_shared_from_this<RecordingWriter::Shared> {
    struct Piece {
        std::vector<float> frames;
        float gain;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;
    qint64 queuedFrames = 0;
    bool jobOut = false;    // a job is queued or running
    bool opened = false;    // the job has opened the file
    bool finishing = false; // nothing more comes: finish once the queue is written
    bool finished = false;
    bool full = false;
    bool removed = false;
    bool cutShort = false;
    // The header was not taken at the finish: the file stays open, and the
    // header is tried again (tryAgain) until it is, or the process ends.
    bool headerOwed = false;
    SteadyClock::rep lastTry = 0;
    std::shared_ptr<Shared> keepAlive; // while owed, whoever held the writer may have gone
    QString startError, writeError, closeError;
    // The window said what went wrong; and what the process's end says when
    // it did not (empty while nothing did), once.
    bool failureSaid = false;
    std::string failureReport;
    bool reportTold = false;
    qint64 lostBytes = 0;                        // of the sound handed over, what never reached the file
    qint64 startBytes = 0;                       // what the file held when opened
    qint64 roomBytes = 0;                        // what fitted under the most a header declares, when opened
    qint64 finalBytes = -1;                      // what the file holds once finished
    std::atomic<SteadyClock::rep> writeSince{0}; // when the write now out began; 0: none
    std::atomic<SteadyClock::rep> lastWrite{0};  // when the latest write came back
    // What an end after the run tells of the file when it cannot wait for
    // it: the samples written, those the header on the disk declares, and
    // those of the write now out.
    std::atomic<qint64> writtenBytes{0}, declaredBytes{0}, writingBytes{0};
    QString path;
    WaveFormat format;
    // The job's alone.
    WaveWriter file;
    bool claimed = false;
    qint64 framesSinceSizes = 0;
    // What the window's side hands the news of the finish to; called with
    // the mutex held, so the window's side, which clears it under the mutex
    // as it goes, is never called after.
    std::function<void()> onFinished;
    // The window let the take go: the process's end does not wait for it.
    std::atomic<bool> givenUp{false};

    // With the mutex held.
    void tellFinished() {
        if (onFinished) onFinished();
    }

    static SteadyClock::rep now() {
        return std::max<SteadyClock::rep>(1, SteadyClock::now().time_since_epoch().count());
    }

    static void runHook(const QString& path) {
        std::function<void(const QString&)> hook;
        {
            std::lock_guard hold(hookLock());
            hook = writeHook();
        }
        if (hook) hook(path);
    }

    // Bytes of the file's samples that `frames` capture frames come to.
    qint64 bytesOf(qint64 frames) const {
        return frames / std::max(1, kCaptureRate / format.sampleRate) * format.blockAlign();
    }
    // The file's counts, as the job last left them.
    void noteCounts() {
        writtenBytes = file.dataBytes();
        declaredBytes = file.declaredBytes();
    }

    // A file being recorded into is taken by no second recording, whatever
    // name leads to it: the two would write over each other.
    QString claim(const FileId& id) {
        Unfinished& all = Unfinished::get();
        std::lock_guard lock(all.mutex);
        if (all.files.count(id)) return beingWritten();
        all.files.emplace(id, this);
        claimed = true;
        return {};
    }

    // The writer is done with the file; `failed`: with a failure that the
    // process's end says unless a window does.
    void release(bool failed) {
        Unfinished& all = Unfinished::get();
        std::lock_guard lock(all.mutex);
        if (claimed) all.files.erase(file.fileId());
        claimed = false;
        if (failed) all.failed.push_back(shared_from_this());
        all.writers.erase(this);
        all.changed.notify_all();
    }

    // With the mutex held: what the process's end tells of this recording
    // when it failed with no window to say so.
    void noteFailure(const QString& why) {
        std::string text = "Recorder: the recording into \"" + printableName(path.toStdString()) +
                           "\" failed: " + why.toStdString();
        while (!text.empty() && text.back() == '.')
            text.pop_back();
        if (opened && startError.isEmpty()) {
            const qint64 declared = declaredBytes, written = writtenBytes;
            text += "; its header counts " + std::to_string(declared) + " bytes of sound (" +
                    secondsOf(declared, format) + ")";
            if (written > declared)
                text += ", and " + std::to_string(written - declared) + " bytes (" +
                        secondsOf(written - declared, format) + ") the file holds are past it";
        }
        if (lostBytes > 0) text += "; " + secondsOf(lostBytes, format) + " of sound were lost";
        failureReport = text + ".\n";
    }

    // With the mutex held: what waits is dropped, and counted as lost.
    void dropQueued() {
        for (const Piece& piece : pieces)
            lostBytes += bytesOf(qint64(piece.frames.size() / 2));
        pieces.clear();
        queuedFrames = 0;
    }

    // The job's first step: the checks, the file's creation and its header.
    // False when the file could not be opened; nothing is written then.
    bool openFile() {
        writeSince = now();
        runHook(path);
        QString why;
        bool ok = file.open(path, format, &why, [this](const FileId& id) { return claim(id); });
        // The take was given up while its disk held the file's creation: the
        // file made since holds nothing of it, and goes.
        if (ok && givenUp && file.discardIfCreated()) {
            ok = false;
            why = QStringLiteral("the take was given up before its file was made");
        }
        writeSince = 0;
        lastWrite = now();
        noteCounts();
        std::lock_guard lock(mutex);
        opened = true;
        if (ok) {
            startBytes = file.dataBytes();
            roomBytes = file.roomBytes();
            return true;
        }
        startError = why.isEmpty() ? QStringLiteral("The file could not be opened for recording.") : why;
        dropQueued();
        noteFailure(startError);
        finishing = finished = true;
        finalBytes = 0;
        changed.notify_all();
        tellFinished();
        return false;
    }

    void closeFile() {
        // A header the disk does not take (a share that fails every write,
        // an overwrite too, after a write failed) would declare less than
        // the file holds: while the window is up the file stays open and the
        // header is tried again; once the run is over, the close says what
        // it counts.
        if (!runOver && file.declaredBytes() != file.dataBytes() && !file.updateSizes() && !file.cutShort()) {
            std::lock_guard lock(mutex);
            if (!headerOwed) writeSince = now();
            headerOwed = true;
            lastTry = now();
            keepAlive = shared_from_this();
            return;
        }
        // A file with no name left is lost to the user whatever is written.
        const bool gone = file.removed();
        const bool closed = file.close();
        QString why = closed ? QString() : file.errorString();
        if (gone) why = QStringLiteral("the recording's file was removed while recording");
        if (file.cutShort()) why = file.cutText();
        const qint64 bytes = file.dataBytes();
        noteCounts();
        bool failed = false;
        {
            std::lock_guard lock(mutex);
            removed = removed || gone;
            cutShort = cutShort || file.cutShort();
            closeError = why;
            finalBytes = bytes;
            const QString failure = writeError.isEmpty() ? why : writeError;
            failed = !failure.isEmpty();
            if (failed) noteFailure(failure);
            // What a window said of the file, the header does not declare:
            // the process's end says what it counts. A take the window let
            // go was said lost whole.
            if (failed && !givenUp && file.declaredBytes() < file.dataBytes()) failureSaid = false;
            headerOwed = false;
            writeSince = 0;
        }
        // Let go first: once finished() says so, the file takes another recording.
        release(failed);
        std::lock_guard lock(mutex);
        finished = true;
        tellFinished();
        keepAlive.reset(); // the job that runs this holds it too
    }

    // Runs on the pool until the queue is empty (and the file finished, when asked).
    void drain() {
        if (!opened && !openFile()) {
            // A file refused before anything went into it loses only what
            // waited for it.
            release(lostBytes > 0);
            std::lock_guard lock(mutex);
            jobOut = false;
            changed.notify_all();
            return;
        }
        std::unique_lock lock(mutex);
        for (;;) {
            if (pieces.empty()) {
                if (finishing && !finished) {
                    lock.unlock();
                    closeFile();
                    lock.lock();
                }
                jobOut = false;
                changed.notify_all();
                return;
            }
            Piece piece = std::move(pieces.front());
            pieces.pop_front();
            lock.unlock();
            const qint64 count = qint64(piece.frames.size() / 2);
            writingBytes = bytesOf(count);
            writeSince = now();
            runHook(path);
            const qint64 before = file.dataBytes();
            bool ok = file.writeStereo(piece.frames.data(), count, piece.gain);
            framesSinceSizes += count;
            bool gone = false;
            // Once the run is over the header follows every piece: an end
            // that cannot wait for the disk then leaves it true to all but
            // the write it was in.
            if (ok && (framesSinceSizes >= kSizeUpdateFrames || file.full() || runOver)) {
                framesSinceSizes = 0;
                file.updateSizes();
                gone = file.removed();
            }
            noteCounts();
            writingBytes = 0;
            writeSince = 0;
            lastWrite = now();
            const QString why = ok ? QString() : file.errorString();
            const bool cut = file.cutShort();
            lock.lock();
            queuedFrames -= count;
            if (!ok || gone || cut || file.full()) {
                // What waits is dropped: the file ends with what it holds.
                if (!ok) lostBytes += std::max<qint64>(0, bytesOf(count) - (file.dataBytes() - before));
                if (!file.full()) dropQueued();
                if (cut) {
                    cutShort = true;
                    writeError = file.cutText();
                } else if (gone) {
                    removed = true;
                    writeError = QStringLiteral("the recording's file was removed while recording");
                } else if (!ok) {
                    writeError = why.isEmpty() ? QStringLiteral("the write failed") : why;
                }
                full = file.full();
                pieces.clear(); // past the most the header declares: not written, and said so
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
    if (!m_shared) return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->onFinished = nullptr;
}

void RecordingWriter::open(const QString& path, const WaveFormat& format) {
    m_shared = std::make_shared<Shared>();
    m_shared->path = path;
    m_shared->format = format;
    {
        Unfinished& all = Unfinished::get();
        std::lock_guard lock(all.mutex);
        all.writers.insert(m_shared.get());
    }
    m_format = format;
    m_path = path;
    m_acceptedFrames = 0;
    std::lock_guard lock(m_shared->mutex);
    m_shared->post(m_shared);
}

QString RecordingWriter::startError() const {
    if (!m_shared) return {};
    std::lock_guard lock(m_shared->mutex);
    return m_shared->startError;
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
    // A header the disk did not take is not waited for: it is tried again.
    m_shared->changed.wait_for(
        lock, patience, [this] { return m_shared->finished || (m_shared->headerOwed && !m_shared->jobOut); });
    return m_shared->finished;
}

void RecordingWriter::tryAgain() {
    if (!m_shared) return;
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->headerOwed || m_shared->jobOut || m_shared->finished ||
        SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(m_shared->lastTry)) <
            kStalledAfter)
        return;
    m_shared->post(m_shared);
}

bool RecordingWriter::waitIdle(std::chrono::milliseconds patience) {
    if (!m_shared) return true;
    std::unique_lock lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, patience, [this] { return !m_shared->jobOut; });
}

qint64 RecordingWriter::dataBytes() const {
    if (!m_shared) return 0;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->finished) return m_shared->finalBytes;
    if (!m_shared->writeError.isEmpty()) return m_shared->writtenBytes;
    // The file's converter turns each group of capture frames into one frame
    // of the file's rate.
    const qint64 step = std::max(1, kCaptureRate / m_format.sampleRate);
    const qint64 bytes = m_shared->startBytes + m_acceptedFrames / step * m_format.blockAlign();
    return m_shared->opened ? std::min(bytes, m_shared->startBytes + m_shared->roomBytes) : bytes;
}

qint64 RecordingWriter::takeBytes() const {
    if (!m_shared) return 0;
    const qint64 bytes = dataBytes();
    std::lock_guard lock(m_shared->mutex);
    return std::max<qint64>(0, bytes - m_shared->startBytes);
}

qint64 RecordingWriter::takeFrames() const {
    return takeBytes() / m_format.blockAlign() * std::max(1, kCaptureRate / m_format.sampleRate);
}

qint64 RecordingWriter::lostBytes() const {
    if (!m_shared) return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->lostBytes;
}

qint64 RecordingWriter::framesLeft() const {
    if (!m_shared) return 0;
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->opened) return -1;
    const qint64 step = std::max(1, kCaptureRate / m_format.sampleRate);
    return std::max<qint64>(0, m_shared->roomBytes / m_format.blockAlign() * step - m_acceptedFrames);
}

bool RecordingWriter::full() const {
    if (!m_shared) return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->full;
}

bool RecordingWriter::removed() const {
    if (!m_shared) return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->removed;
}

bool RecordingWriter::behind() const {
    return queuedFrames() > kBehindFrames && writeOutFor() < kStalledAfter;
}

bool RecordingWriter::wroteWithin(std::chrono::milliseconds recent) const {
    if (!m_shared) return false;
    const SteadyClock::rep last = m_shared->lastWrite;
    return last != 0 && SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(last)) < recent;
}

bool RecordingWriter::finished() const {
    if (!m_shared) return true;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->finished;
}

bool RecordingWriter::opened() const {
    if (!m_shared) return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->opened;
}

void RecordingWriter::whenFinished(std::function<void()> call) {
    if (!m_shared) return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->onFinished = std::move(call);
    if (m_shared->finished) m_shared->tellFinished();
}

RecordingWriter::GivenUp RecordingWriter::giveUp() {
    if (!m_shared) return {};
    const qint64 take = takeBytes();
    qint64 declared = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        // What the header declares of this take is what a player finds of it.
        if (m_shared->opened) declared = std::max<qint64>(0, m_shared->declaredBytes - m_shared->startBytes);
        m_shared->dropQueued();
        m_shared->finishing = true;
        m_shared->failureSaid = true;
        m_shared->givenUp = true;
        m_shared->onFinished = nullptr;
    }
    // The process's end may be waiting for it already.
    Unfinished& all = Unfinished::get();
    {
        std::lock_guard lock(all.mutex);
        all.changed.notify_all();
    }
    return {double(declared) / m_format.byteRate(),
            double(std::max<qint64>(0, take - declared)) / m_format.byteRate()};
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

bool RecordingWriter::cutShort() const {
    if (!m_shared) return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->cutShort;
}

QString RecordingWriter::whyBusy(const FileId& file) {
    Unfinished& all = Unfinished::get();
    std::lock_guard lock(all.mutex);
    return all.files.count(file) ? beingWritten() : QString();
}

void RecordingWriter::setFailureSaid() {
    if (!m_shared) return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->failureSaid = true;
}

bool RecordingWriter::failureSaid() const {
    if (!m_shared) return false;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failureSaid;
}

namespace {

// With the process's list locked: what no window said of the recordings
// that failed, once each.
std::string unsaidFailures(Unfinished& all) {
    std::string said;
    for (const auto& writer : all.failed) {
        std::lock_guard hold(writer->mutex);
        if (writer->failureSaid || writer->reportTold) continue;
        writer->reportTold = true;
        all.failureUnsaid = true;
        said += writer->failureReport;
    }
    return said;
}

// The process's end waits for every recording but one whose take the window
// let go (and said lost) while its disk held it.
bool waitedFor(const RecordingWriter::Shared* writer) {
    return !writer->givenUp;
}

// With the process's list locked.
bool anyWaitedFor(const Unfinished& all) {
    return std::any_of(all.writers.begin(), all.writers.end(), waitedFor);
}

// With the process's list locked, once the run is over: the headers the
// disk did not take are tried a last time, and their files closed.
void tryOwedHeaders(Unfinished& all) {
    for (RecordingWriter::Shared* writer : all.writers) {
        std::lock_guard hold(writer->mutex);
        if (writer->headerOwed) writer->post(writer->shared_from_this());
    }
}

} // namespace

RecordingWriter::WaitAtEnd::WaitAtEnd() {
    EndSignals::setEndAfterRun(&endAfterRun);
}

bool RecordingWriter::waitForAllFinished() {
    runOver = true;
    Unfinished& all = Unfinished::get();
    std::unique_lock lock(all.mutex);
    // Said, since the window has gone: a run from a terminal that does not
    // end at once tells why.
    const auto opening = std::count_if(all.writers.begin(), all.writers.end(), waitedFor) -
                         std::count_if(all.files.begin(), all.files.end(),
                                       [](const auto& file) { return waitedFor(file.second); });
    if (opening > 0) std::fprintf(stderr, "Recorder: waiting for the disk to open the recording.\n");
    for (const auto& [id, writer] : all.files)
        if (waitedFor(writer))
            std::fprintf(stderr, "Recorder: waiting for the disk to take the rest of \"%s\".\n",
                         printableName(writer->path.toStdString()).c_str());
    tryOwedHeaders(all);
    // An end request meanwhile ends the process from the signals' thread.
    all.changed.wait(lock, [&] { return !anyWaitedFor(all) && !all.endingBySignal; });
    const std::string said = unsaidFailures(all);
    if (!said.empty()) {
        std::fputs(said.c_str(), stderr);
        std::fflush(stderr);
    }
    return !all.failureUnsaid;
}

std::string RecordingWriter::endAfterRun(std::chrono::milliseconds patience) {
    Unfinished& all = Unfinished::get();
    std::unique_lock lock(all.mutex);
    all.endingBySignal = true;
    std::string said;
    // What waits is not written: each file ends with the write it is in,
    // and gets its header once that is back.
    for (Shared* writer : all.writers) {
        if (!waitedFor(writer)) continue;
        std::lock_guard hold(writer->mutex);
        qint64 waiting = 0;
        for (const Shared::Piece& piece : writer->pieces)
            waiting += qint64(piece.frames.size() / 2);
        writer->pieces.clear();
        writer->queuedFrames -= waiting;
        writer->finishing = true;
        if (writer->headerOwed) writer->post(writer->shared_from_this());
        if (writer->bytesOf(waiting) > 0)
            said += "Recorder: \"" + printableName(writer->path.toStdString()) + "\" ends without the " +
                    secondsOf(writer->bytesOf(waiting), writer->format) +
                    " of sound that waited for the disk.\n";
    }
    all.changed.wait_for(lock, patience, [&] { return !anyWaitedFor(all); });
    said += unsaidFailures(all);
    for (const auto& [id, writer] : all.files) {
        if (!waitedFor(writer)) continue;
        const qint64 declared = writer->declaredBytes;
        const qint64 more = writer->writtenBytes - declared + writer->writingBytes;
        said += "Recorder: the header of \"" + printableName(writer->path.toStdString()) + "\" counts " +
                std::to_string(declared) + " bytes of sound (" + secondsOf(declared, writer->format) + ")";
        said += more > 0
                    ? "; up to " + std::to_string(more) + " bytes more (" + secondsOf(more, writer->format) +
                          ") the disk may yet take are past it, and a player that goes by the header "
                          "stops short of them.\n"
                    : ", all the disk has taken.\n";
    }
    return said;
}

void RecordingWriter::sayLostAtEnd(const std::string& text) {
    Unfinished& all = Unfinished::get();
    std::lock_guard lock(all.mutex);
    all.failureUnsaid = true;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void RecordingWriter::setWriteHookForTesting(std::function<void(const QString& path)> hook) {
    std::lock_guard lock(hookLock());
    writeHook() = std::move(hook);
}

void RecordingWriter::waitForJobsForTesting() {
    writers().waitIdle();
}

} // namespace ovalis::recorder
