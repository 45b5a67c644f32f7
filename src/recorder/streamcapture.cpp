#include "recorder/streamcapture.h"

#include "platform/backoff.h"
#include "platform/printable.h"
#include "platform/sound/sdlaudio.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ovalis::recorder {

namespace {

std::string printable(const QString& text) {
    return printableName(text.toStdString());
}

} // namespace

std::int64_t StreamCapture::steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the capture's thread shares with its owner; the thread owns it too, so a thread left in a call that
// never comes back touches nothing freed.
struct StreamCapture::Thread {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> closing{false}; // stopping, for the system's calls to see without the lock
    bool ended = false;
    int index = 0;
    std::vector<CaptureDevice> devices; // under mutex: as last found
    QString error;                      // under mutex: for the user, not yet taken

    // Read by the UI thread without a lock, at each look at the capture's health.
    std::atomic<bool> away{false};
    std::atomic<std::int64_t> lastFrameNs{0}; // or when the stream opened, until its first frames
    std::atomic<bool> framesCame{false};      // since the stream opened

    // How far the time a stream has given nothing is past what it is allowed: above zero it is away.
    std::chrono::nanoseconds silentFor() const {
        return std::chrono::nanoseconds(nowNs() - lastFrameNs.load()) -
               (framesCame ? kSilentAfter : kFirstFrames);
    }

    std::shared_ptr<FrameQueue> queue;
    MakeSystem makeSystem;
    Clock nowNs;
    QString name;

    // Only the thread's own from here.
    bool toldAway = false;
    QString toldError;     // the last error said, until a device opens
    bool captured = false; // a device has opened since the start

    // Waits `wait` unless asked to stop first; false once asked.
    bool pause(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, wait, [this] { return stopping; });
    }
    bool stopped() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void goAway(const QString& line) {
        away = true;
        if (toldAway) return;
        toldAway = true;
        std::fprintf(stderr, "Recorder: %s\n", printable(line).c_str());
    }
    // Said to the user once, then only tried again.
    void tellUser(const QString& text) {
        if (text == toldError) return;
        toldError = text;
        std::lock_guard lock(mutex);
        error = text;
    }

    // Finds the system's devices and opens the one wanted; nothing while it cannot.
    std::unique_ptr<Stream> connect(System& system) {
        QString why;
        std::optional<Found> found = system.find(&why);
        if (!found) {
            goAway(QStringLiteral("no capture yet (%1); trying again.").arg(why));
            return nullptr;
        }
        int wanted = 0;
        {
            std::lock_guard lock(mutex);
            devices = found->devices;
            wanted = index;
        }
        // A system that surely answers has its failures said; a stand-in's only while nothing has been
        // captured yet (no capture source at all): once something was, its failures mean the sound server
        // is away, which the status row says.
        const bool tell = found->answers || !captured;
        if (found->devices.empty()) {
            if (tell) tellUser(QStringLiteral("No capture device is available on this computer."));
            goAway(QStringLiteral("no capture device (%1); trying again.").arg(why));
            return nullptr;
        }
        if (wanted >= int(found->devices.size())) {
            if (tell) tellUser(QStringLiteral("There is no capture device %1.").arg(wanted + 1));
            goAway(QStringLiteral("there is no capture device %1; trying again.").arg(wanted + 1));
            return nullptr;
        }
        const CaptureDevice& device = found->devices[std::size_t(wanted)];
        std::unique_ptr<Stream> stream = system.connect(device.id, &why);
        if (!stream) {
            if (tell) tellUser(QStringLiteral("The capture device could not be opened: %1").arg(why));
            goAway(
                QStringLiteral("cannot open the capture \"%1\" (%2); trying again.").arg(device.name, why));
            return nullptr;
        }
        if (toldAway)
            std::fprintf(stderr, "Recorder: capturing from \"%s\".\n", printable(device.name).c_str());
        toldAway = false;
        toldError.clear();
        captured = true;
        name = device.name;
        // Still away, as the status row says, until frames come: a new stream's first frames take a moment
        // (the sound server fills the monitor's buffer first), and the row would say "Recording" over none.
        lastFrameNs = nowNs();
        framesCame = false;
        return stream;
    }

    void run() {
        std::unique_ptr<System> system = makeSystem();
        system->closing = &closing;
        std::unique_ptr<Stream> stream;
        std::vector<float> block(2 * kBlockFrames);
        Backoff waits(kFirstRetry, kLongestRetry);
        while (!stopped()) {
            if (!stream) {
                stream = connect(*system);
                if (stream)
                    waits.reset();
                else if (!pause(waits.next()))
                    break;
                continue;
            }
            const int got = stream->read(block.data(), kBlockFrames);
            // A second past the moment the status row began to say "No capture" (see kSilentAfter).
            const bool silent = got == 0 && silentFor() > kSilentAfter;
            if (got < 0 || silent) {
                // The server ended, the device went, or it gives nothing (a device that opened on a system
                // that has none): tried again as the output tries a lost output again.
                stream.reset();
                goAway(QStringLiteral("the capture \"%1\" has gone; trying to open it again.").arg(name));
                if (!pause(waits.next())) break;
                continue;
            }
            if (got > 0) {
                queue->push(block.data(), got);
                lastFrameNs = nowNs();
                framesCame = true;
                away = false;
            }
        }
        stream.reset();
        system.reset();
        std::lock_guard lock(mutex);
        ended = true;
        wake.notify_all();
    }
};

StreamCapture::StreamCapture(QString name, MakeSystem makeSystem, Clock clock)
    : m_name(std::move(name)), m_makeSystem(std::move(makeSystem)), m_clock(std::move(clock)) {}

StreamCapture::~StreamCapture() {
    close();
}

std::vector<CaptureDevice> StreamCapture::devices() {
    if (!m_thread) return m_lastFound;
    std::lock_guard lock(m_thread->mutex);
    return m_thread->devices;
}

bool StreamCapture::open(int index, QString* error) {
    const std::vector<CaptureDevice> known = devices();
    close();
    if (index < 0 || (!known.empty() && index >= int(known.size()))) {
        if (error) *error = QStringLiteral("There is no capture device %1.").arg(index + 1);
        return false;
    }
    auto thread = std::make_shared<Thread>();
    thread->queue = m_queue;
    thread->makeSystem = m_makeSystem;
    thread->nowNs = m_clock;
    thread->name = m_name;
    thread->index = index;
    thread->devices = known;
    thread->lastFrameNs = m_clock();
    m_thread = thread;
    std::thread([thread] {
        thread->run();
        sound::endSdlOnThisThread();
    }).detach();
    return true;
}

void StreamCapture::close() {
    if (m_thread) {
        std::unique_lock lock(m_thread->mutex);
        m_lastFound = m_thread->devices;
        m_thread->stopping = true;
        m_thread->closing = true;
        m_thread->wake.notify_all();
        m_thread->wake.wait_for(lock, kCloseWait, [this] { return m_thread->ended; });
    }
    m_thread.reset();
    // A thread still in a read pushes into the queue it holds, not this one.
    m_queue = std::make_shared<FrameQueue>();
}

CaptureState StreamCapture::state() const {
    if (!m_thread) return CaptureState::Closed;
    return m_thread->away || m_thread->silentFor() > std::chrono::nanoseconds::zero()
               ? CaptureState::Away
               : CaptureState::Capturing;
}

QString StreamCapture::takeError() {
    if (!m_thread) return {};
    std::lock_guard lock(m_thread->mutex);
    return std::exchange(m_thread->error, QString());
}

} // namespace ovalis::recorder
