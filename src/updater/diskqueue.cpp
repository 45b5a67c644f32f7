#include "updater/diskqueue.h"

#include "platform/endsignals.h"
#include "platform/disk/poollookups.h"
#include "platform/printable.h"
#include "platform/disk/watchedpool.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace ovalis::updater {

namespace {

// Never destroyed: a write stuck on a dead share must not hold the
// updater's end.
WatchedPool::Client& diskCalls() {
    static WatchedPool::Client* const client = new WatchedPool::Client(DiskQueue::kStalledAfter);
    return *client;
}

// The files of the queues that have steps out, in the whole process.
struct Busy {
    std::mutex mutex;
    std::condition_variable changed;
    std::multiset<QString> files;
    // An end request after the run: the signals' thread ends the process.
    bool endingBySignal = false;

    static Busy& get() {
        static Busy* const busy = new Busy;
        return *busy;
    }
    void add(const QString& file) {
        const std::lock_guard lock(mutex);
        files.insert(file);
    }
    void remove(const QString& file) {
        {
            const std::lock_guard lock(mutex);
            if (const auto at = files.find(file); at != files.end()) files.erase(at);
        }
        changed.notify_all();
    }
    std::set<QString> distinct() const { return {files.begin(), files.end()}; }
};

std::string endAfterRun(std::chrono::milliseconds) {
    Busy& busy = Busy::get();
    const std::lock_guard lock(busy.mutex);
    busy.endingBySignal = true;
    const std::string program = program_invocation_short_name;
    std::string said;
    for (const QString& file : busy.distinct())
        said += program + ": its disk had not finished with \"" +
                printableName(QFile::encodeName(file).toStdString()) + "\".\n";
    if (!said.empty())
        said += program +
                ": a temporary file a download left there is removed at the main program's next start.\n";
    return said;
}

} // namespace

struct DiskQueue::Shared {
    struct Entry {
        Step step;
        qint64 bytes = 0;
        Run run = Run::AfterSuccess;
    };
    QString file;
    mutable std::mutex mutex;
    std::deque<Entry> steps;
    bool posted = false; // a job of this queue is on the pool
    qint64 backlog = 0;
    QString failure;
    std::optional<std::chrono::steady_clock::time_point> since; // the step in hand went out
    // Only the window's thread touches it.
    std::function<void()> answered;
};

DiskQueue::DiskQueue(QString file, std::function<void()> answered)
    : m(std::make_shared<Shared>()), m_key("disk:" + QFile::encodeName(file).toStdString()) {
    m->file = std::move(file);
    m->answered = std::move(answered);
}

DiskQueue::~DiskQueue() {
    m->answered = nullptr;
}

void DiskQueue::then(Step step, qint64 bytes, Run run) {
    std::lock_guard lock(m->mutex);
    m->steps.push_back({std::move(step), bytes, run});
    m->backlog += bytes;
    if (m->posted) return;
    m->posted = true;
    m->since = std::chrono::steady_clock::now();
    Busy::get().add(m->file);
    // One step a run: a long file of healthy writes is never taken for a
    // stuck job, and a step that hangs is written off alone.
    diskCalls().post(m_key, [shared = m] {
        std::unique_lock lock(shared->mutex);
        if (shared->steps.empty()) {
            shared->posted = false;
            shared->since.reset();
            Busy::get().remove(shared->file);
            return false;
        }
        Shared::Entry entry = std::move(shared->steps.front());
        shared->steps.pop_front();
        shared->since = std::chrono::steady_clock::now();
        const bool skip = !shared->failure.isEmpty() && entry.run == Run::AfterSuccess;
        lock.unlock();
        const QString why = skip ? QString() : entry.step();
        entry.step = nullptr; // what it owns goes here, off the window's thread
        lock.lock();
        shared->backlog -= entry.bytes;
        if (!why.isEmpty() && shared->failure.isEmpty()) shared->failure = why;
        const bool more = !shared->steps.empty();
        if (more) {
            shared->since = std::chrono::steady_clock::now();
        } else {
            shared->posted = false;
            shared->since.reset();
            Busy::get().remove(shared->file);
        }
        lock.unlock();
        postToEventLoop([shared] {
            if (shared->answered) shared->answered();
        });
        return more;
    });
}

bool DiskQueue::idle() const {
    std::lock_guard lock(m->mutex);
    return !m->posted;
}

qint64 DiskQueue::backlog() const {
    std::lock_guard lock(m->mutex);
    return m->backlog;
}

std::chrono::milliseconds DiskQueue::outFor() const {
    std::lock_guard lock(m->mutex);
    if (!m->since) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 *m->since);
}

QString DiskQueue::failure() const {
    std::lock_guard lock(m->mutex);
    return m->failure;
}

QString DiskQueue::takeFailure() {
    std::lock_guard lock(m->mutex);
    return std::exchange(m->failure, QString());
}

DiskQueue::WaitAtEnd::WaitAtEnd() {
    EndSignals::setEndAfterRun(&endAfterRun);
}

DiskQueue::WaitAtEnd::~WaitAtEnd() {
    Busy& busy = Busy::get();
    std::unique_lock lock(busy.mutex);
    // Said, since the window has gone: a run from a terminal that does not
    // end at once tells why.
    for (const QString& file : busy.distinct())
        std::fprintf(stderr, "%s: waiting for the disk to finish with \"%s\".\n",
                     program_invocation_short_name,
                     printableName(QFile::encodeName(file).toStdString()).c_str());
    std::fflush(stderr);
    // An end request meanwhile ends the process from the signals' thread.
    busy.changed.wait(lock, [&] { return busy.files.empty() && !busy.endingBySignal; });
}

} // namespace ovalis::updater
