#include "platform/mediaplayer.h"

#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ovalis {

namespace {
// Often enough that the next track follows without a noticeable pause.
constexpr int kPollMs = 50;
constexpr int kSilent = -10000;
} // namespace

MediaPlayer::MediaPlayer(SoundLibrary& sound, QObject* parent) : QObject(parent), m_sound(sound) {
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { m_sound.update(); });
}

MediaPlayer::~MediaPlayer() {
    halt();
}

float MediaPlayer::gain() const {
    return m_volume <= kSilent ? 0.0f : float(std::pow(10.0, m_volume / 2000.0));
}

void MediaPlayer::halt() {
    if (m_stream > 0) m_sound.Stream_Stop(m_stream);
    m_stream = 0;
    m_poll.stop();
}

bool MediaPlayer::start(std::int64_t fromFrame) {
    halt();
    std::int64_t frames = 0;
    auto reader = sound::openFileStream(m_fileName.toStdString(), m_sound.mixRate(), frames);
    if (!reader) return false;
    m_frames = frames;
    if (fromFrame > 0 && !reader->seek(fromFrame)) fromFrame = 0;
    QPointer<MediaPlayer> self(this);
    const int handle = m_sound.Stream_Start(std::move(reader), fromFrame, gain(), [self] {
        // From the library's poll: hand the end to the event loop, so it never runs inside another call.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self) return;
                self->m_stream = 0;
                self->m_resumeAt = 0;
                self->m_poll.stop();
                if (self->EndOfStream) self->EndOfStream();
            },
            Qt::QueuedConnection);
    });
    if (handle <= 0) return false;
    m_stream = handle;
    m_poll.start();
    return true;
}

bool MediaPlayer::setFileName(const QString& path) {
    halt();
    m_fileName = path;
    m_frames = 0;
    m_resumeAt = 0;
    if (path.isEmpty()) return true;
    if (start(0)) return true;
    m_fileName.clear();
    return false;
}

double MediaPlayer::Duration() const {
    const int rate = m_sound.mixRate();
    return rate > 0 && !m_fileName.isEmpty() ? double(m_frames) / rate : 0.0;
}

double MediaPlayer::CurrentPosition() const {
    const int rate = m_sound.mixRate();
    if (rate <= 0) return 0.0;
    const std::int64_t frame = m_stream > 0 ? m_sound.Stream_Position(m_stream) : m_resumeAt;
    return double(std::clamp<std::int64_t>(frame, 0, m_frames)) / rate;
}

void MediaPlayer::setCurrentPosition(double seconds) {
    if (m_fileName.isEmpty() || std::isnan(seconds)) return;
    const std::int64_t frame =
        std::clamp<std::int64_t>(std::llround(seconds * m_sound.mixRate()), 0, m_frames);
    if (m_stream > 0)
        m_sound.Stream_Seek(m_stream, frame);
    else
        m_resumeAt = frame;
}

void MediaPlayer::setVolume(int hundredthsOfDb) {
    m_volume = std::min(hundredthsOfDb, 0);
    if (m_stream > 0) m_sound.Stream_SetGain(m_stream, gain());
}

bool MediaPlayer::Play() {
    if (m_fileName.isEmpty()) return false;
    if (m_stream > 0) return true;
    return start(m_resumeAt);
}

void MediaPlayer::Stop() {
    halt();
    m_resumeAt = 0;
}

} // namespace ovalis
