#include "recorder/capture.h"

#include "platform/sound/output.h"

#include <QMutexLocker>

#include <SDL.h>
#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace ovalis::recorder {

void FrameQueue::push(const float* frames, qint64 count) {
    QMutexLocker lock(&m_lock);
    m_frames.insert(m_frames.end(), frames, frames + 2 * count);
}

std::vector<float> FrameQueue::take() {
    std::vector<float> out;
    QMutexLocker lock(&m_lock);
    out.swap(m_frames);
    return out;
}

void FrameQueue::clear() {
    QMutexLocker lock(&m_lock);
    m_frames.clear();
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
    if (!m_open) return;
    std::vector<float> block(size_t(2 * frames));
    const double step = 2 * std::numbers::pi * kFrequency / kCaptureRate;
    for (qint64 i = 0; i < frames; ++i) {
        const float v = kAmplitude * float(std::sin(step * double(m_phase++)));
        block[size_t(2 * i)] = v;
        block[size_t(2 * i + 1)] = v;
    }
    m_queue.push(block.data(), frames);
}

std::vector<float> StandInCapture::take() {
    if (m_open && m_realTime) {
        const qint64 due = m_clock.elapsed() * kCaptureRate / 1000;
        produce(due - m_producedByClock);
        m_producedByClock = due;
    }
    return CaptureSource::take();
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

class PulseCapture : public CaptureSource {
public:
    explicit PulseCapture(std::vector<CaptureDevice> devices) : m_devices(std::move(devices)) {}
    ~PulseCapture() override { close(); }

    QString name() const override { return QStringLiteral("sound server"); }
    std::vector<CaptureDevice> devices() override { return m_devices; }

    bool open(int index, QString* error) override {
        close();
        if (index < 0 || index >= int(m_devices.size())) {
            if (error) *error = QStringLiteral("There is no capture device %1.").arg(index + 1);
            return false;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kCaptureRate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.fragsize = uint32_t(kCaptureRate / 50 * 2 * sizeof(float)); // 20 ms
        int code = 0;
        const QByteArray id = m_devices[size_t(index)].id.toUtf8();
        m_stream = pa_simple_new(nullptr, "Recorder", PA_STREAM_RECORD, id.constData(), "Recording", &spec,
                                 nullptr, &attr, &code);
        if (!m_stream) {
            if (error) *error = QString::fromUtf8(pa_strerror(code));
            return false;
        }
        m_running = true;
        m_thread = std::thread([this] {
            float block[kCaptureRate / 50 * 2];
            while (m_running) {
                int code = 0;
                if (pa_simple_read(m_stream, block, sizeof block, &code) < 0) break;
                m_queue.push(block, kCaptureRate / 50);
            }
        });
        return true;
    }

    void close() override {
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
        if (m_stream) pa_simple_free(m_stream);
        m_stream = nullptr;
        m_queue.clear();
    }

private:
    std::vector<CaptureDevice> m_devices;
    pa_simple* m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// ---- SDL2 ------------------------------------------------------------------

class SdlCapture : public CaptureSource {
public:
    ~SdlCapture() override {
        close();
        std::lock_guard lock(sound::sdlAudioLock());
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool init() {
        // The sound library's output starts SDL's audio on a thread of its own.
        std::lock_guard lock(sound::sdlAudioLock());
        m_initialised = sound::startSdlAudio();
        return m_initialised;
    }

    QString name() const override { return QStringLiteral("SDL"); }
    std::vector<CaptureDevice> devices() override {
        std::vector<CaptureDevice> list{{QStringLiteral("Default capture device"), 1, QString()}};
        const int count = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 1);
            if (name) list.push_back({QString::fromUtf8(name), 1, QString::fromUtf8(name)});
        }
        return list;
    }

    bool open(int index, QString* error) override {
        close();
        const std::vector<CaptureDevice> list = devices();
        if (index < 0 || index >= int(list.size())) {
            if (error) *error = QStringLiteral("There is no capture device %1.").arg(index + 1);
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kCaptureRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.userdata = this;
        want.callback = [](void* data, Uint8* stream, int len) {
            static_cast<SdlCapture*>(data)->m_queue.push(reinterpret_cast<const float*>(stream),
                                                         len / int(2 * sizeof(float)));
        };
        const QByteArray id = list[size_t(index)].id.toUtf8();
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(id.isEmpty() ? nullptr : id.constData(), 1, &want, &have, 0);
        if (m_device == 0) {
            if (error) *error = QString::fromUtf8(SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void close() override {
        if (m_device) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_queue.clear();
    }

private:
    bool m_initialised = false;
    SDL_AudioDeviceID m_device = 0;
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
    auto sdl = std::make_unique<SdlCapture>();
    if (sdl->init()) return sdl;
    return nullptr;
}

} // namespace ovalis::recorder
