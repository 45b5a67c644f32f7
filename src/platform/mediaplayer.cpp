#include "platform/mediaplayer.h"

#include "platform/disk/answerpatience.h"
#include "platform/disk/pathwalk.h"
#include "platform/laterboxes.h"
#include "platform/sound/soundlibrary.h"
#include "platform/sound/stream.h"
#include "platform/textcodec.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace ovalis {

namespace {
// Often enough that the next track follows without a noticeable pause.
constexpr int kPollMs = 50;
constexpr int kSilent = -10000;
} // namespace

// What opening a file on the pool gives. A result that comes after another file was opened, or after the
// player has gone, is dropped.
struct MediaPlayer::Opened {
    std::unique_ptr<sound::StreamReader> reader; // null: the file cannot be opened
    std::int64_t frames = 0;
    sound::FileStreamState state;
};

MediaPlayer::MediaPlayer(SoundLibrary& sound, QObject* parent) : QObject(parent), m_sound(sound) {
    m_poll.setInterval(kPollMs);
    // The poll is a timer's slot like the others: a box asked for under it comes after it (laterboxes.h).
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const TimerSlot slot;
        m_sound.update();
    });
}

MediaPlayer::~MediaPlayer() {
    if (m_openingDropped) m_openingDropped->store(true);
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
    const int rate = m_sound.mixRate();
    if (rate <= 0) { // no sound to play it on
        notPlayable();
        return false;
    }
    // Its path is walked under the key of the disk it leads to, and the file then opened under its own
    // name, as its stream's refills read it: a read that hangs holds up only this file.
    const std::string path = fileNameBytes(m_fileName).toStdString();
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto opening = m_openings.startReadAt(
        m_fileName, path,
        [rate, dropped](const ReachedPath& reached) -> std::optional<std::shared_ptr<Opened>> {
            auto o = std::make_shared<Opened>();
            // Another file was opened meanwhile: an open that has not begun is saved. It is opened where
            // the walk reached it, following no link: a folder on the way turned into one since leads it
            // nowhere else.
            if (!dropped->load())
                o->reader = sound::openFileStream(reached.bytes().toStdString(), rate, o->frames, &o->state,
                                                  sound::PathKind::Reached);
            return o;
        },
        true);
    m_opening = opening;
    m_openingDropped = dropped;
    // A disk that answers has opened it by now; one that does not leaves the window free meanwhile.
    if (m_openings.wait({opening}, answerPatience())) {
        if (opened(*opening->found(), false)) return true;
        notPlayable();
        return false;
    }
    m_openings.whenAnswered(opening, [this, asked = opening.get(), path](const std::shared_ptr<Opened>& o) {
        if (m_opening.get() != asked || opened(*o, true)) return;
        if (!NotPlayable) std::fprintf(stderr, "Media player: \"%s\" cannot be played.\n", path.c_str());
        notPlayable();
    });
    return true;
}

void MediaPlayer::notPlayable() {
    if (!NotPlayable) return; // nobody listens: the caller has its false, or stderr the late word
    // Handed to the event loop as a play's end is, and marked as the poll's work: the window's box waits
    // for the event loop (laterboxes.h), never inside the call that asked for the file.
    QPointer<MediaPlayer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, opened = m_opened] {
            if (!self || self->m_opened != opened) return; // another file asked for since
            const TimerSlot slot;
            self->NotPlayable();
            // Then on, as from a track that ended, unless the box's answer chose another file.
            if (self && self->m_opened == opened && self->EndOfStream) self->EndOfStream();
        },
        Qt::QueuedConnection);
}

bool MediaPlayer::opened(Opened& o, bool late) {
    m_opening.reset();
    m_openingDropped.reset();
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
    if (!m_measurement || !m_measurement->answered() || m_measurement->found() < 0) m_frames = frames;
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
                // From the library's poll: hand the end to the event loop, so it never runs inside another
                // call. There it is still the poll's work, and marked so: the box that says a track stopped
                // on damage, or that the next one is not there, waits for the event loop while the next
                // track starts and the poll runs on under the box.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, failed] {
                        if (!self) return;
                        const TimerSlot slot;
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
    if (m_openingDropped) m_openingDropped->store(true); // a file still opening is let go
    m_opening.reset();
    m_openingDropped.reset();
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
    // A stretch at a time, under the file's key: the refills of the same file, while it plays, go on
    // between the stretches. A measurement that hangs on a hung disk ties up one thread, written off, and a
    // result that comes after another file was opened, or after the player has gone, is not looked at.
    const std::string path = fileNameBytes(m_fileName).toStdString();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_measureCancel = cancel;
    m_measurement = m_measurements.startReadAt(
        m_fileName, path,
        [cancel, measure = std::shared_ptr<sound::FileMeasure>(),
         rate = m_sound.mixRate()](const ReachedPath& reached) mutable -> std::optional<std::int64_t> {
            if (cancel->load()) return -1;
            // The file the walk reached is the one measured, opened there following no link.
            if (!measure)
                measure = std::make_shared<sound::FileMeasure>(reached.bytes().toStdString(), rate,
                                                               sound::PathKind::Reached);
            if (measure->step(2)) return std::nullopt;
            return measure->frames();
        });
    m_measurements.whenAnswered(
        m_measurement, [this, opened = m_opened](const std::int64_t& frames) { takeLength(opened, frames); });
}

void MediaPlayer::stopMeasuring() {
    if (m_measureCancel) m_measureCancel->store(true);
    if (m_measurement) m_measurements.whenAnswered(m_measurement, {});
    m_measurement.reset();
    m_measureCancel.reset();
}

void MediaPlayer::takeLength(int opened, std::int64_t frames) {
    if (opened != m_opened || frames < 0 || frames == m_frames) return;
    m_frames = frames;
    if (DurationChange) DurationChange();
}

void MediaPlayer::waitForDuration() {
    const auto m = m_measurement;
    if (m && m_measurements.wait({m}, std::chrono::hours(1))) takeLength(m_opened, m->found());
}

} // namespace ovalis
