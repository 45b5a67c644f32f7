#include "platform/mediaplayer.h"

#include "platform/answerpatience.h"
#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"
#include "platform/watchedpool.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace ovalis {

namespace {
// Often enough that the next track follows without a noticeable pause.
constexpr int kPollMs = 50;
// How often the window looks whether the length is measured: decoding a whole file takes far longer.
constexpr int kMeasureCheckMs = 100;
constexpr int kSilent = -10000;

// The players' length measurements on the watched pool. A stretch of one is a fraction of a second on a disk
// that answers; the client lives as long as the process, so no player waits for a measurement when it goes.
WatchedPool::Client& measurements() {
    static WatchedPool::Client* const client =
        new WatchedPool::Client(std::chrono::milliseconds(500));
    return *client;
}

// What opening a file on the pool gives.
struct Opened {
    std::unique_ptr<sound::StreamReader> reader; // null: the file cannot be opened
    std::int64_t frames = 0;
    sound::FileStreamState state;
};
} // namespace

// A file opened on the watched pool, shared with the job: a read that hangs holds up only that job, and a
// result that comes after another file was opened, or after the player has gone, is dropped.
struct MediaPlayer::Opening {
    std::string path;
    std::atomic<bool> dropped{false}; // another file was opened meanwhile: a look that has not begun is saved
    Answer<Opened> answer;
};

// The length measured on the pool a stretch at a time, shared with the job: the job is never waited for (a
// read from a hung disk must not hold the window), and the window looks for the answer on a timer.
struct MediaPlayer::Measurement {
    std::atomic<bool> cancel{false};
    Answer<std::int64_t> frames; // -1 when the file could not be measured
};

MediaPlayer::MediaPlayer(SoundLibrary& sound, QObject* parent) : QObject(parent), m_sound(sound) {
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { m_sound.update(); });
    m_measureCheck.setInterval(kMeasureCheckMs);
    connect(&m_measureCheck, &QTimer::timeout, this, [this] {
        const auto m = m_measurement;
        if (!m || !m->frames.ready()) return;
        m_measureCheck.stop();
        takeLength(m_opened);
    });
}

MediaPlayer::~MediaPlayer() {
    if (m_opening) m_opening->dropped.store(true);
    stopMeasuring();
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
    m_resumeAt = fromFrame;
    m_playWhenOpen = true;
    if (m_opening) return true; // it plays once the file has opened
    auto opening = std::make_shared<Opening>();
    opening->path = m_fileName.toStdString();
    QPointer<MediaPlayer> self(this);
    const bool posted = m_sound.readInBackground(
        opening->path,
        [opening, rate = m_sound.mixRate()] {
            Opened o;
            if (!opening->dropped.load())
                o.reader = sound::openFileStream(opening->path, rate, o.frames, &o.state);
            opening->answer.set(std::move(o));
        },
        [self, opening] {
            // From the library's update: on to the event loop, so it never runs inside another call.
            QMetaObject::invokeMethod(
                self.data(),
                [self, opening] {
                    if (self && self->m_opening == opening && !self->opened(opening, true))
                        std::fprintf(stderr, "Media player: \"%s\" cannot be played.\n", opening->path.c_str());
                },
                Qt::QueuedConnection);
        });
    if (!posted) return false;
    m_opening = opening;
    // A disk that answers has opened it by now; one that does not leaves the window free meanwhile.
    if (!opening->answer.wait(answerPatience())) return true;
    return opened(opening, false);
}

bool MediaPlayer::opened(const std::shared_ptr<Opening>& opening, bool late) {
    m_opening.reset();
    Opened& o = opening->answer.value();
    std::unique_ptr<sound::StreamReader> reader = std::move(o.reader);
    const std::int64_t frames = o.frames;
    const sound::FileStreamState state = o.state;
    if (!reader) {
        m_fileName.clear();
        m_frames = 0;
        m_resumeAt = 0;
        m_playWhenOpen = false;
        return false;
    }
    // A measured length stands; a header's is taken only until the measurement comes.
    const std::int64_t before = m_frames;
    if (!m_measurement || !m_measurement->frames.ready() || m_measurement->frames.value() < 0)
        m_frames = frames;
    if (state.lengthIsEstimate && !m_measurement) measure();
    m_failed = state.failed;
    m_resumeAt = std::clamp<std::int64_t>(m_resumeAt, 0, m_frames);
    bool ok = true;
    if (m_playWhenOpen) {
        m_playWhenOpen = false;
        QPointer<MediaPlayer> self(this);
        const int handle = m_sound.Stream_Start(
            std::move(reader), m_resumeAt, gain(),
            [self, failed = m_failed] {
                // From the library's poll: hand the end to the event loop, so it never runs inside another call.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, failed] {
                        if (!self) return;
                        self->m_stream = 0;
                        self->m_resumeAt = 0;
                        self->m_poll.stop();
                        if (failed && failed->load() && self->Error) {
                            self->Error();
                            if (!self) return;
                        }
                        if (self->EndOfStream) self->EndOfStream();
                    },
                    Qt::QueuedConnection);
            },
            m_resumeAt > 0); // the worker seeks, from the start if it cannot
        if (handle > 0) {
            m_stream = handle;
            m_poll.start();
        } else {
            ok = false;
        }
    }
    if (late && m_frames != before && DurationChange) DurationChange(); // the window showed no length yet
    return ok;
}

bool MediaPlayer::setFileName(const QString& path) {
    halt();
    stopMeasuring();
    if (m_opening) m_opening->dropped.store(true); // a file still opening is let go
    m_opening.reset();
    m_playWhenOpen = false;
    ++m_opened;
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
    // While the file opens its length is not known: the position is kept within it once it is.
    const std::int64_t frame = std::clamp<std::int64_t>(std::llround(seconds * m_sound.mixRate()), 0,
                                                        m_opening ? INT64_MAX / 2 : m_frames);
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
    m_playWhenOpen = false;
}

void MediaPlayer::measure() {
    auto m = std::make_shared<Measurement>();
    m_measurement = m;
    // A stretch at a time on the pool, keyed by the file: a measurement that hangs on a hung disk ties up
    // one thread, counted apart, and a result that comes after another file was opened, or after the
    // player has gone, is not looked at.
    auto measure = std::make_shared<sound::FileMeasure>(m_fileName.toStdString(), m_sound.mixRate());
    measurements().post(m_fileName.toStdString(), [m, measure] {
        if (m->cancel.load()) {
            m->frames.set(-1);
            return false;
        }
        // Short stretches: the refills of the same file, while it plays, wait behind each one.
        if (measure->step(2)) return true;
        m->frames.set(measure->frames());
        return false;
    });
    m_measureCheck.start();
}

void MediaPlayer::stopMeasuring() {
    if (m_measurement) m_measurement->cancel.store(true);
    m_measurement.reset();
    m_measureCheck.stop();
}

void MediaPlayer::takeLength(int opened) {
    if (opened != m_opened || !m_measurement) return;
    if (!m_measurement->frames.ready()) return;
    const std::int64_t frames = m_measurement->frames.value();
    if (frames < 0 || frames == m_frames) return;
    m_frames = frames;
    if (DurationChange) DurationChange();
}

void MediaPlayer::waitForDuration() {
    if (const auto m = m_measurement)
        while (!m->frames.wait(std::chrono::hours(1))) {
        }
    m_measureCheck.stop();
    takeLength(m_opened);
}

} // namespace ovalis
