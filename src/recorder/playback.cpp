/*
 * Decodes a recording into stereo floats and plays it through an SDL callback, or against a clock
 * when no sound device opens. Both ways advance the same frame index, which position() reads and
 * seek() sets. At the end they raise a flag, and a timer on the owner's thread polls it and calls
 * onEnded, so that handler does not run on the audio thread. The sample buffer may be replaced
 * only while no device is open, which is why play() stops first.
 */
#include "recorder/playback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <SDL.h>
#include <sndfile.h>

#include <atomic>
#include <vector>

namespace ovalis::recorder {

// The whole recording is decoded at Play (recordings are short, and a seek is
// then only an index); the audio callback copies from it and the UI thread
// only reads and writes the atomic frame index.
struct Playback::Impl {
    std::vector<float> frames; // interleaved stereo
    int rate = 44100;
    // The next frame to play, counted in stereo pairs and not in single floats.
    std::atomic<qint64> next{0};
    std::atomic<bool> loop{false};
    std::atomic<bool> ended{false};
    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;
    QTimer endWatch;
    // Without a sound output the recording "plays" silently against the
    // clock, so position, seek and the end still work.
    bool silent = false;
    QElapsedTimer silentClock;
    qint64 silentStart = 0;

    void advanceSilently() {
        if (!silent) return;
        // The place is worked out afresh from the start point, so rounding does not add up: 500 ms
        // at 44100 Hz is 22050 frames on. Looping wraps it with the remainder.
        qint64 at = silentStart + silentClock.elapsed() * rate / 1000;
        if (loop.load() && count() > 0) at %= count();
        if (at >= count()) {
            at = count();
            ended.store(true);
        }
        next.store(at);
    }

    qint64 count() const { return qint64(frames.size() / 2); }

    // Runs on SDL's audio thread. A frame is 8 bytes, so a len of 8192 asks for 1024 frames. Past
    // the end it must still fill the buffer, so it writes silence; an empty recording ends at once
    // even when looped.
    static void fill(void* data, Uint8* stream, int len) {
        auto* self = static_cast<Impl*>(data);
        auto* out = reinterpret_cast<float*>(stream);
        const qint64 wanted = len / qint64(2 * sizeof(float));
        qint64 at = self->next.load();
        for (qint64 i = 0; i < wanted; ++i) {
            if (at >= self->count() && self->loop.load() && self->count() > 0) at = 0;
            if (at < self->count()) {
                out[2 * i] = self->frames[size_t(2 * at)];
                out[2 * i + 1] = self->frames[size_t(2 * at + 1)];
                ++at;
            } else {
                out[2 * i] = out[2 * i + 1] = 0;
                self->ended.store(true);
            }
        }
        self->next.store(at);
    }

    void close() {
        // SDL lets a running callback finish before this returns, so afterwards nothing reads the
        // frames from the audio thread.
        if (device) SDL_CloseAudioDevice(device);
        device = 0;
        silent = false;
        endWatch.stop();
    }
};

Playback::Playback() : m_impl(std::make_unique<Impl>()) {
    m_impl->endWatch.setInterval(100);
    QObject::connect(&m_impl->endWatch, &QTimer::timeout, [this] {
        m_impl->advanceSilently();
        if (!m_impl->ended.load()) return;
        // Stopped before the handler is called, since the handler may start another playback,
        // whose watch must stay running.
        m_impl->endWatch.stop();
        if (onEnded) onEnded();
    });
}

Playback::~Playback() {
    // The device goes before Impl is freed, because the callback holds a bare pointer to it.
    m_impl->close();
    if (m_impl->sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Playback::play(const QString& path, bool loop, QString* error) {
    stop();
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        if (error)
            *error = QStringLiteral("The file could not be played: %1")
                         .arg(QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    std::vector<float> read(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, read.data(), info.frames);
    sf_close(file);
    // Sized by the frames really read, which can be fewer than the header announced.
    std::vector<float> stereo(size_t(got) * 2);
    for (sf_count_t i = 0; i < got; ++i) {
        const float left = read[size_t(i * info.channels)];
        // Mono is played on both sides; of more than two channels the first two are kept.
        const float right = info.channels > 1 ? read[size_t(i * info.channels + 1)] : left;
        stereo[size_t(2 * i)] = left;
        stereo[size_t(2 * i + 1)] = right;
    }

    if (!m_impl->sdlAudio) m_impl->sdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    m_impl->frames = std::move(stereo);
    m_impl->rate = info.samplerate;
    // The index and flags are set before the device opens, as the callback works from them once it
    // runs.
    m_impl->next.store(0);
    m_impl->loop.store(loop);
    m_impl->ended.store(false);
    SDL_AudioSpec want{};
    want.freq = info.samplerate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Impl::fill;
    want.userdata = m_impl.get();
    // With no changes allowed, SDL converts to the hardware's format itself, so fill() can rely on
    // float stereo. The device opens paused.
    m_impl->device = m_impl->sdlAudio ? SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0) : 0;
    if (m_impl->device) {
        SDL_PauseAudioDevice(m_impl->device, 0);
    } else {
        m_impl->silent = true;
        m_impl->silentStart = 0;
        m_impl->silentClock.start();
    }
    m_impl->endWatch.start();
    return true;
}

void Playback::stop() {
    m_impl->close();
    m_impl->next.store(0);
}

bool Playback::playing() const {
    // After the end the device stays open playing silence, so the ended flag has to be asked too.
    return (m_impl->device != 0 || m_impl->silent) && !m_impl->ended.load();
}

double Playback::position() const {
    m_impl->advanceSilently();
    return m_impl->rate > 0 ? double(std::min(m_impl->next.load(), m_impl->count())) * 1000.0 / m_impl->rate
                            : 0;
}

void Playback::seek(double ms) {
    const qint64 frame = qint64(ms * m_impl->rate / 1000.0);
    const qint64 at = std::clamp<qint64>(frame, 0, m_impl->count());
    m_impl->next.store(at);
    // The silent clock restarts from the new place; otherwise the time already played would be
    // added to it.
    m_impl->silentStart = at;
    m_impl->silentClock.restart();
    // Seeking back after the end resumes playback: the flag is cleared and the watch, stopped at
    // the end, runs again.
    if (at < m_impl->count()) m_impl->ended.store(false);
    if ((m_impl->device || m_impl->silent) && !m_impl->endWatch.isActive()) m_impl->endWatch.start();
}

} // namespace ovalis::recorder
