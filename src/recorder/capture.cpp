#include "recorder/capture.h"

#include "platform/sound/backoff.h"
#include "platform/sound/output.h"

#include <QMutexLocker>

#include <SDL.h>
#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <thread>

namespace ovalis::recorder {

void FrameQueue::push(const float* frames, qint64 count) {
    QMutexLocker lock(&m_lock);
    m_frames.insert(m_frames.end(), frames, frames + 2 * count);
    const auto most = std::size_t(2 * kMostFrames);
    if (m_frames.size() > most) m_frames.erase(m_frames.begin(), m_frames.end() - std::ptrdiff_t(most));
}

std::vector<float> FrameQueue::take() {
    std::vector<float> out;
    QMutexLocker lock(&m_lock);
    out.swap(m_frames);
    return out;
}

// ---- the stand-in ------------------------------------------------------

std::vector<CaptureDevice> StandInCapture::devices() {
    std::vector<CaptureDevice> list{{QStringLiteral("Stand-in tone"), 1, QStringLiteral("tone")},
                                    {QStringLiteral("Stand-in output"), 2, QStringLiteral("output")}};
    for (int i = 2; i <= captureDevices; ++i)
        list.push_back({QStringLiteral("Stand-in tone %1").arg(i), 1, QStringLiteral("tone%1").arg(i)});
    return list;
}

bool StandInCapture::open(int index, QString* error) {
    if (failOpen || index != 0) {
        if (error) *error = QStringLiteral("The stand-in device could not be opened.");
        return false;
    }
    m_open = true;
    m_clock.start();
    m_producedByClock = 0;
    return true;
}

void StandInCapture::produce(qint64 frames) {
    if (!m_open || away) return;
    std::vector<float> block(size_t(2 * frames));
    const double step = 2 * std::numbers::pi * kFrequency / kCaptureRate;
    for (qint64 i = 0; i < frames; ++i) {
        const float v = kAmplitude * float(std::sin(step * double(m_phase++)));
        block[size_t(2 * i)] = v;
        block[size_t(2 * i + 1)] = v;
    }
    m_queue->push(block.data(), frames);
}

std::vector<float> StandInCapture::take() {
    if (m_open && m_realTime) {
        const qint64 due = m_clock.elapsed() * kCaptureRate / 1000;
        produce(due - m_producedByClock);
        m_producedByClock = due;
    }
    return CaptureSource::take();
}

// ---- a stream on a thread of its own ----------------------------------------

// What the capture's thread shares with its owner; the thread owns it too,
// so a thread left in a read that never comes back touches nothing freed.
struct StreamCapture::Thread {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool ended = false;
    std::atomic<CaptureState> state{CaptureState::Capturing};
    std::shared_ptr<FrameQueue> queue;
    Connect connect;
    QString id, name;
    std::unique_ptr<Stream> stream; // the thread's alone once it runs

    // Waits `wait` unless asked to stop first; false once asked.
    bool pause(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, wait, [this] { return stopping; });
    }

    void run() {
        std::vector<float> block(2 * kBlockFrames);
        sound::Backoff backoff;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
            }
            if (!stream) {
                QString why;
                stream = connect(id, &why);
                if (!stream) {
                    if (!pause(backoff.next())) break;
                    continue;
                }
                backoff.reset();
                state = CaptureState::Capturing;
                std::fprintf(stderr, "Recorder: the capture \"%s\" is back.\n", qPrintable(name));
                continue;
            }
            const int got = stream->read(block.data(), kBlockFrames);
            if (got < 0) {
                // The server ended or the device went: said once, then tried
                // again as the sound output tries a lost output again.
                stream.reset();
                state = CaptureState::Away;
                std::fprintf(stderr, "Recorder: the capture \"%s\" has gone; trying to open it again.\n",
                             qPrintable(name));
                if (!pause(backoff.next())) break;
                continue;
            }
            if (got > 0) queue->push(block.data(), got);
        }
        stream.reset();
        std::lock_guard lock(mutex);
        ended = true;
        wake.notify_all();
    }
};

StreamCapture::StreamCapture(QString name, std::vector<CaptureDevice> devices, Connect connect)
    : m_name(std::move(name)), m_devices(std::move(devices)), m_connect(std::move(connect)) {}

StreamCapture::~StreamCapture() {
    close();
}

bool StreamCapture::open(int index, QString* error) {
    close();
    if (index < 0 || index >= int(m_devices.size())) {
        if (error) *error = QStringLiteral("There is no capture device %1.").arg(index + 1);
        return false;
    }
    const CaptureDevice& device = m_devices[size_t(index)];
    QString why;
    std::unique_ptr<Stream> stream = m_connect(device.id, &why);
    if (!stream) {
        if (error) *error = why;
        return false;
    }
    auto thread = std::make_shared<Thread>();
    thread->queue = m_queue;
    thread->connect = m_connect;
    thread->id = device.id;
    thread->name = device.name;
    thread->stream = std::move(stream);
    m_thread = thread;
    std::thread([thread] { thread->run(); }).detach();
    return true;
}

void StreamCapture::close() {
    if (m_thread) {
        std::unique_lock lock(m_thread->mutex);
        m_thread->stopping = true;
        m_thread->wake.notify_all();
        m_thread->wake.wait_for(lock, kCloseWait, [this] { return m_thread->ended; });
    }
    m_thread.reset();
    // A thread still in a read pushes into the queue it holds, not this one.
    m_queue = std::make_shared<FrameQueue>();
}

CaptureState StreamCapture::state() const {
    return m_thread ? m_thread->state.load() : CaptureState::Closed;
}

namespace {

// ---- the sound server ----------------------------------------------------

// The server's own name for the monitor of whatever output is the default.
const char* const kDefaultMonitor = "@DEFAULT_MONITOR@";

// Lists the server's sources with a short-lived connection; false when no
// server answers.
bool listPulseSources(std::vector<CaptureDevice>& out) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Recorder");
    struct State {
        std::vector<CaptureDevice>* out;
        bool done = false;
        bool failed = false;
    } state{&out};
    bool ok = context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    pa_operation* op = nullptr;
    // A few seconds at most: a server that does not answer counts as none.
    for (int i = 0; ok && !state.done && i < 3000; ++i) {
        if (pa_mainloop_iterate(loop, 0, nullptr) < 0) ok = false;
        const pa_context_state_t s = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(s)) ok = false;
        if (s == PA_CONTEXT_READY && !op) {
            op = pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* st = static_cast<State*>(data);
                    if (eol) {
                        st->done = true;
                        return;
                    }
                    if (!info) return;
                    st->out->push_back({QString::fromUtf8(info->description ? info->description : info->name),
                                        1, QString::fromUtf8(info->name)});
                },
                &state);
            if (!op) ok = false;
        }
        if (!state.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (op) pa_operation_unref(op);
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return ok && state.done;
}

class PulseStream : public StreamCapture::Stream {
public:
    explicit PulseStream(pa_simple* stream) : m_stream(stream) {}
    ~PulseStream() override { pa_simple_free(m_stream); }

    int read(float* block, int most) override {
        int code = 0;
        if (pa_simple_read(m_stream, block, size_t(most) * 2 * sizeof(float), &code) < 0) return -1;
        return most;
    }

    static std::unique_ptr<StreamCapture::Stream> connect(const QString& id, QString* error) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kCaptureRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.fragsize = uint32_t(StreamCapture::kBlockFrames * 2 * sizeof(float));
        int code = 0;
        const QByteArray name = id.toUtf8();
        pa_simple* stream = pa_simple_new(nullptr, "Recorder", PA_STREAM_RECORD, name.constData(),
                                          "Recording", &spec, nullptr, &attr, &code);
        if (!stream) {
            if (error) *error = QString::fromUtf8(pa_strerror(code));
            return nullptr;
        }
        return std::make_unique<PulseStream>(stream);
    }

private:
    pa_simple* m_stream;
};

class PulseCapture : public StreamCapture {
public:
    explicit PulseCapture(std::vector<CaptureDevice> devices)
        : StreamCapture(QStringLiteral("sound server"), std::move(devices), &PulseStream::connect) {}
};

// ---- SDL2 ------------------------------------------------------------------

// An SDL capture device in SDL's queue mode: the capture's thread takes what
// SDL has queued, and a device SDL reports stopped has gone.
class SdlStream : public StreamCapture::Stream {
public:
    explicit SdlStream(SDL_AudioDeviceID device) : m_device(device) {}
    ~SdlStream() override { SDL_CloseAudioDevice(m_device); }

    int read(float* block, int most) override {
        const Uint32 bytes = Uint32(most) * 2 * sizeof(float);
        // One block's time at most, so a stop is seen soon.
        for (int waited = 0; waited < 20 && SDL_GetQueuedAudioSize(m_device) < bytes; waited += 5) {
            if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) return -1;
        return int(SDL_DequeueAudio(m_device, block, bytes) / (2 * sizeof(float)));
    }

    static std::unique_ptr<StreamCapture::Stream> connect(const QString& id, QString* error) {
        SDL_AudioSpec want{};
        want.freq = kCaptureRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        const QByteArray name = id.toUtf8();
        SDL_AudioSpec have{};
        // Tried again and again while there is no device: libasound would say so each time.
        const sound::QuietAudioLibrary quiet;
        const SDL_AudioDeviceID device =
            SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 1, &want, &have, 0);
        if (device == 0) {
            if (error) *error = QString::fromUtf8(SDL_GetError());
            return nullptr;
        }
        SDL_PauseAudioDevice(device, 0);
        return std::make_unique<SdlStream>(device);
    }

private:
    SDL_AudioDeviceID m_device;
};

std::vector<CaptureDevice> sdlCaptureDevices() {
    std::vector<CaptureDevice> list{{QStringLiteral("Default capture device"), 1, QString()}};
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (name) list.push_back({QString::fromUtf8(name), 1, QString::fromUtf8(name)});
    }
    return list;
}

// Made once SDL's audio has started: its devices are listed then.
class SdlCapture : public StreamCapture {
public:
    SdlCapture() : StreamCapture(QStringLiteral("SDL"), sdlCaptureDevices(), &SdlStream::connect) {}
    ~SdlCapture() override {
        close();
        std::lock_guard lock(sound::sdlAudioLock());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

} // namespace

std::unique_ptr<CaptureSource> makeSystemCapture() {
    std::vector<CaptureDevice> sources;
    if (listPulseSources(sources)) {
        std::vector<CaptureDevice> devices{
            {QStringLiteral("Monitor of the default output"), 1, QString::fromLatin1(kDefaultMonitor)}};
        devices.insert(devices.end(), sources.begin(), sources.end());
        return std::make_unique<PulseCapture>(std::move(devices));
    }
    {
        // The sound library's output starts SDL's audio on a thread of its own.
        std::lock_guard lock(sound::sdlAudioLock());
        if (!sound::startSdlAudio()) return nullptr;
    }
    return std::make_unique<SdlCapture>();
}

} // namespace ovalis::recorder
