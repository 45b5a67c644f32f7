#include "recorder/recorderengine.h"

#include "controls/controls.h"
#include "platform/disk/answerpatience.h"
#include "platform/disk/pathwalk.h"
#include "platform/disk/poollookups.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace ovalis::recorder {

namespace {

// The meter spans this many decibels below full scale, segment by segment.
constexpr float kMeterRangeDb = 48.0f;
constexpr int kPumpMs = 50;

} // namespace

RecorderEngine::RecorderEngine(SoundLibrary& sound, QWidget* parent) : QWidget(parent), m_player(sound) {
    m_pump.setInterval(kPumpMs);
    connect(&m_pump, &QTimer::timeout, this, [this] { pump(); });
    m_player.EndOfStream = [this] { playbackEnded(); };
}

RecorderEngine::~RecorderEngine() {
    ShutDown();
}

void RecorderEngine::setCaptureSource(std::unique_ptr<CaptureSource> source) {
    if (m_source) m_source->close();
    m_source = std::move(source);
    m_monitoring = false;
}

void RecorderEngine::raiseError(int code, const QString& text, double lostSeconds) {
    m_errorLost = lostSeconds;
    const auto done = qScopeGuard([this] { m_errorLost = 0; });
    if (onError) onError(code, text);
}

void RecorderEngine::raiseState(int state) {
    if (onState) onState(state);
}

int RecorderEngine::DeviceCount() {
    return m_source ? int(m_source->devices().size()) : 0;
}

QString RecorderEngine::DeviceName(int number) {
    if (!m_source) return {};
    const auto list = m_source->devices();
    return number >= 1 && number <= int(list.size()) ? list[size_t(number - 1)].name : QString();
}

int RecorderEngine::DeviceType(int number) {
    if (!m_source) return 0;
    const auto list = m_source->devices();
    return number >= 1 && number <= int(list.size()) ? list[size_t(number - 1)].type : 0;
}

std::array<float, 3> RecorderEngine::ElapsedTime(int which) const {
    (void)which; // the window only ever asks for the split time (1)
    const qint64 seconds = m_recordedFrames / kCaptureRate;
    return {float(seconds % 60), float(seconds / 60 % 60), float(seconds / 3600)};
}

void RecorderEngine::setInternalRendering(bool on) {
    m_rendering = on;
    if (!on) m_level = 0;
    update();
}

bool RecorderEngine::openDevice() {
    if (m_monitoring) return true;
    if (!m_source) {
        raiseError(1, QStringLiteral("No capture device is available on this computer."));
        return false;
    }
    const int index = std::max(0, m_deviceIndex - 1);
    QString why;
    if (!m_source->open(index, &why)) {
        raiseError(kCaptureError, QStringLiteral("The capture device could not be opened: %1").arg(why));
        return false;
    }
    m_monitoring = true;
    m_pump.start();
    return true;
}

void RecorderEngine::StartMonitoring() {
    openDevice();
}

void RecorderEngine::ShutDown() {
    if (recording()) finishRecording();
    dropHeld();
    StopPlaying();
    m_pump.stop();
    if (m_source) m_source->close();
    m_monitoring = false;
    m_level = 0;
    update();
}

void RecorderEngine::holdForTake() {
    if (recording() || !m_source) return;
    m_latestWriter = nullptr;
    m_source->take(); // what was heard before is not part of the take
    m_source->takeDropped();
    m_held.clear();
    m_holding = true;
    m_holdStopped = false;
    m_heldDropped = 0;
    m_droppedFrames = 0;
}

void RecorderEngine::dropHeld() {
    const bool stopped = m_holdStopped;
    m_holding = m_holdStopped = false;
    m_held.clear();
    m_held.shrink_to_fit();
    if (stopped) checkHealth();
}

bool RecorderEngine::StartRecording(double seconds) {
    if (recording()) return false;
    const std::optional<WaveFormat> format = formatForQuality(m_quality);
    if (!format || m_fileName.isEmpty()) return dropHeld(), false;
    if (!openDevice()) return dropHeld(), false;
    const bool stopped = m_holding && m_holdStopped;
    // The file is opened by the writer's job: what it finds (a file of
    // another format, a share that refuses it) comes back through the timer.
    m_writer = std::make_unique<RecordingWriter>();
    m_writer->open(m_fileName, *format);
    m_latestWriter = m_writer.get();
    m_writer->whenFinished([alive = std::weak_ptr<bool>(m_alive), this] {
        postToEventLoop([alive, this] {
            if (alive.lock()) takeFinishedWriters();
        });
    });
    m_takeEnd = TakeEnd::None;
    if (!m_holding) {
        m_source->take(); // what was heard before Record is not part of the recording
        m_source->takeDropped();
        m_droppedFrames = m_heldDropped = 0;
    }
    m_recordedFrames = 0;
    m_limitFrames = seconds > 0 ? qint64(seconds * kCaptureRate) : 0;
    raiseState(Recording);
    handOverHeld();
    if (stopped && recording()) {
        // Stop came before the file was chosen for good: the take is what
        // was kept till then, written as the disk takes it.
        if (onProgress) onProgress(double(m_writer->dataBytes()));
        if (recording()) {
            finishRecording();
            raiseState(Idle);
        }
    }
    checkHealth();
    return true;
}

void RecorderEngine::handOverHeld() {
    m_holding = m_holdStopped = false;
    if (m_limitFrames > 0 && qint64(m_held.size() / 2) > m_limitFrames)
        m_held.resize(size_t(2 * m_limitFrames));
    m_handedOver.invalidate();
    if (m_held.empty()) return;
    // The writer's queue is empty: it takes all of what was kept, which is
    // no more than it holds, and has a moment to begin on it before what
    // comes next waits for room.
    if (m_writer->write(m_held.data(), qint64(m_held.size() / 2), m_gain)) {
        m_recordedFrames = qint64(m_held.size() / 2);
        m_held.clear();
    }
    m_handedOver.start();
}

bool RecorderEngine::reportFinish(RecordingWriter& writer) {
    if (!writer.finished()) return false;
    if (writer.failureSaid()) return true;
    if (!writer.startError().isEmpty() || writer.cutShort() || !writer.writeError().isEmpty() ||
        !writer.closeError().isEmpty())
        writer.setFailureSaid();
    // A file that could not be opened, or a write that failed after Stop, is
    // the cause; the finish that followed it adds nothing.
    if (const QString why = writer.startError(); !why.isEmpty()) {
        const double lost = double(writer.lostBytes()) / writer.format().byteRate();
        raiseError(3, why + takeNotMade(lost), lost);
    } else if (writer.cutShort())
        raiseError(5, QStringLiteral("The recording could not be completed: %1")
                          .arg(writer.writeError().isEmpty() ? writer.closeError() : writer.writeError()));
    else if (const QString why = writer.writeError(); !why.isEmpty()) {
        // The latest take's size and time are what its file holds.
        if (!m_writer && writer.path() == m_lastRecording.path) {
            m_lastRecording.dataBytes = writer.dataBytes();
            m_recordedFrames = writer.takeFrames();
            if (onProgress) onProgress(double(writer.dataBytes()));
        }
        raiseError(5,
                   QStringLiteral("The recording could not be completed: the file could not be written: "
                                  "%1. %2")
                       .arg(why, keptAndLost(writer, 0)),
                   lostSeconds(writer, 0));
    } else if (const QString why = writer.closeError(); !why.isEmpty())
        raiseError(4, QStringLiteral("The recording could not be completed: %1").arg(why));
    return true;
}

void RecorderEngine::finishRecording() {
    if (!m_writer) return;
    // What the writer had no room for is past the take's end (its bound, a
    // failure, its largest size).
    dropHeld();
    std::unique_ptr<RecordingWriter> writer = std::move(m_writer);
    writer->finish(kFinishWait);
    // What is read back is what was recorded: the length comes from the
    // writer's own count, so Stop reads nothing from a disk that may hang.
    m_lastRecording = {m_fileName, writer->format(), writer->dataBytes()};
    if (!reportFinish(*writer)) m_finishing.push_back(std::move(writer));
    checkHealth();
}

void RecorderEngine::StopRecording() {
    if (m_holding && !recording()) {
        // The take's file is not chosen for good yet: its capture ends here,
        // with what arrived up to the press, and what was kept waits for it.
        pump();
        m_holdStopped = true;
        checkHealth();
        return;
    }
    if (!recording()) return;
    pump(); // keep what arrived up to the press
    if (!recording()) return;
    // What the writer had no room for yet (just after the take began with
    // what was kept for it) is missing, and said at Stop.
    m_heldDropped += qint64(m_held.size() / 2);
    finishRecording();
    raiseState(Idle);
}

bool RecorderEngine::waitForWrites(std::chrono::milliseconds patience) {
    bool idle = !m_writer || m_writer->waitIdle(patience);
    for (const auto& writer : m_finishing)
        idle = writer->finish(patience) && idle;
    checkWriters();
    return idle;
}

void RecorderEngine::checkWriters() {
    // The finished are taken off the list before any is reported: a box
    // runs events, this timer's among them, which must find neither the list
    // in the middle of a change nor the same finish to report again.
    std::vector<std::unique_ptr<RecordingWriter>> finished;
    for (auto w = m_finishing.begin(); w != m_finishing.end();) {
        if (!(*w)->finished()) {
            ++w;
            continue;
        }
        finished.push_back(std::move(*w));
        w = m_finishing.erase(w);
    }
    if (!finished.empty()) checkHealth();
    for (const auto& writer : finished)
        reportFinish(*writer);
    for (const auto& writer : m_finishing)
        writer->tryAgain();
    if (!m_writer) return;
    if (const QString why = m_writer->startError(); !why.isEmpty()) {
        // Nothing was recorded: the file is as it was, and Record is free
        // again, before the box that says why, which is up for as long as
        // the user leaves it.
        const double lost = double(m_writer->lostBytes()) / m_writer->format().byteRate() +
                            double(m_held.size() / 2) / kCaptureRate;
        m_writer->setFailureSaid();
        m_writer.reset();
        checkHealth();
        if (onStartRefused) onStartRefused();
        raiseError(3, why + takeNotMade(lost), lost);
        return;
    }
    if (m_writer->full()) return endAtMostSize();
    const QString why = m_writer->writeError();
    if (why.isEmpty() && !m_writer->cutShort() && !m_writer->removed()) return;
    // One box, the cause: the finish that follows says nothing of its own.
    m_writer->setFailureSaid();
    if (m_writer->cutShort()) return stopOnWriteFailure(why, false);
    if (m_writer->removed())
        return stopOnWriteFailure(QStringLiteral("its file was removed while recording; what was recorded is "
                                                 "lost."),
                                  false);
    // The writer has dropped what waited and finishes the file with what it
    // holds (a full disk); the take's time is what reached it.
    const qint64 unwritten = qint64(m_held.size() / 2);
    const QString said = why + QStringLiteral(". ") + keptAndLost(*m_writer, unwritten);
    const double lost = lostSeconds(*m_writer, unwritten);
    m_recordedFrames = m_writer->takeFrames();
    stopOnWriteFailure(said, true, lost);
}

void RecorderEngine::takeFinishedWriters() {
    // Shut down, the control says nothing more, as its pump does not: what a
    // writer finds after the window's close is the process's end's to say.
    if (!m_monitoring) return;
    // As from the pump: a box it brings waits for the event loop.
    ++m_pumping;
    const auto done = qScopeGuard([this] { --m_pumping; });
    checkWriters();
}

RecordingWriter* RecorderEngine::latestWriter() const {
    if (!m_latestWriter) return nullptr;
    if (m_writer.get() == m_latestWriter) return m_writer.get();
    for (const auto& writer : m_finishing)
        if (writer.get() == m_latestWriter) return writer.get();
    return nullptr;
}

bool RecorderEngine::latestTakeFileOpened() const {
    const RecordingWriter* writer = latestWriter();
    return writer && writer->opened();
}

bool RecorderEngine::latestTakeWaitsForDisk() const {
    const RecordingWriter* writer = latestWriter();
    return writer && !writer->failureSaid();
}

RecordingWriter::GivenUp RecorderEngine::giveUpLatestTake() {
    RecordingWriter* writer = latestWriter();
    if (!writer) return {};
    RecordingWriter::GivenUp given = writer->giveUp();
    if (writer == m_writer.get()) {
        // Still recording: it ends here, and what was not handed over yet is
        // part of what is lost.
        given.lost += double(m_held.size() / 2) / kCaptureRate;
        dropHeld();
        m_writer.reset();
        raiseState(Idle);
        checkHealth();
        return given;
    }
    std::erase_if(m_finishing, [writer](const auto& w) { return w.get() == writer; });
    checkHealth();
    return given;
}

QString RecorderEngine::takeNotMade(double seconds) {
    if (seconds <= 0) return {};
    return QStringLiteral("\n\nThe take was not made: the %1 seconds of sound captured for it are lost.")
        .arg(seconds, 0, 'f', 2);
}

double RecorderEngine::lostSeconds(const RecordingWriter& writer, qint64 unwritten) {
    return double(writer.lostBytes()) / writer.format().byteRate() + double(unwritten) / kCaptureRate;
}

QString RecorderEngine::keptAndLost(const RecordingWriter& writer, qint64 unwritten) {
    return QStringLiteral("The take holds %1 seconds of sound; %2 seconds of it were lost.")
        .arg(double(writer.takeBytes()) / writer.format().byteRate(), 0, 'f', 2)
        .arg(lostSeconds(writer, unwritten), 0, 'f', 2);
}

void RecorderEngine::stopOnWriteFailure(const QString& why, bool writeFailed, double lost) {
    m_takeEnd = TakeEnd::Failure;
    finishRecording();
    raiseState(RecordingEnded);
    if (onProgress) onProgress(double(m_lastRecording.dataBytes));
    raiseError(5,
               writeFailed
                   ? QStringLiteral("The recording stopped: the file could not be written: %1").arg(why)
                   : QStringLiteral("The recording stopped: %1").arg(why),
               lost);
}

void RecorderEngine::endAtMostSize() {
    // As a time limit ends it, and said: a wave header can declare no more.
    m_takeEnd = TakeEnd::MostSize;
    finishRecording();
    raiseState(RecordingEnded);
    raiseError(7, QStringLiteral("The recording stopped: the file reached the largest size a wave file can "
                                 "hold."));
}

void RecorderEngine::checkHealth() {
    const bool away = m_source && m_monitoring && m_source->state() == CaptureState::Away;
    const auto stalledWriter = [](const std::unique_ptr<RecordingWriter>& writer) {
        return writer && writer->writeOutFor() >= RecordingWriter::kStalledAfter;
    };
    const bool stalled =
        stalledWriter(m_writer) || std::any_of(m_finishing.begin(), m_finishing.end(), stalledWriter);
    const bool behind = m_writer && !stalled && m_writer->behind();
    const bool writingOut = !m_finishing.empty() || m_holdStopped;
    if (away == m_captureAway && stalled == m_diskStalled && behind == m_diskBehind &&
        writingOut == m_writingOut)
        return;
    m_captureAway = away;
    m_diskStalled = stalled;
    m_diskBehind = behind;
    m_writingOut = writingOut;
    if (onHealth) onHealth();
}

void RecorderEngine::checkCapture() {
    const QString error = m_source->takeError();
    if (!error.isEmpty()) raiseError(kCaptureError, error);
    QStringList names;
    for (const CaptureDevice& device : m_source->devices())
        names << device.name;
    if (names != m_deviceNames) {
        m_deviceNames = names;
        if (onDevices) onDevices();
    }
    const qint64 dropped = m_source->takeDropped();
    if (dropped > 0 && (recording() || (m_holding && !m_holdStopped))) {
        m_droppedFrames += dropped;
        if (onHealth) onHealth();
    }
}

QString RecorderEngine::droppedStatus() const {
    if (m_droppedFrames <= 0) return {};
    // Whole seconds, rounded up, so that a dropped moment never reads as none.
    return QStringLiteral(" Recording, lost %1s").arg((m_droppedFrames + kCaptureRate - 1) / kCaptureRate);
}

QString RecorderEngine::droppedMessage() const {
    QStringList said;
    if (m_droppedFrames > 0)
        said << QStringLiteral("%1 seconds of sound are missing from the recording: the window was held for "
                               "longer than the %2 seconds the capture keeps.")
                    .arg(double(m_droppedFrames) / kCaptureRate, 0, 'f', 1)
                    .arg(FrameQueue::kMostFrames / kCaptureRate);
    if (m_heldDropped > 0)
        said << QStringLiteral("%1 seconds of sound are missing from the recording: its file took longer to "
                               "open than the %2 seconds kept for it meanwhile.")
                    .arg(double(m_heldDropped) / kCaptureRate, 0, 'f', 1)
                    .arg(RecordingWriter::kMostQueuedFrames / kCaptureRate);
    return said.join(u'\n');
}

void RecorderEngine::pump() {
    if (!m_source || !m_monitoring) return;
    ++m_pumping;
    const auto done = qScopeGuard([this] { --m_pumping; });
    checkWriters();
    checkCapture();
    if (!m_source || !m_monitoring) return; // the error's handler may have shut it down
    std::vector<float> frames = m_source->take();
    qint64 count = qint64(frames.size() / 2);
    float peak = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        peak = std::max(peak, std::abs(frames[i]));
    m_level = std::min(1.0f, peak * m_gain);
    m_peakSinceStart = std::max(m_peakSinceStart, m_level);
    if (m_rendering) update();
    checkHealth();
    if (m_holding) {
        // The take was stopped before its file was chosen for good.
        if (m_holdStopped) return;
        // Kept for the take until its file is chosen for good; past what may
        // wait for a disk, dropped and counted.
        const qint64 kept = std::min(
            count, std::max<qint64>(0, RecordingWriter::kMostQueuedFrames - qint64(m_held.size() / 2)));
        m_held.insert(m_held.end(), frames.begin(), frames.begin() + 2 * kept);
        if (kept < count) {
            m_heldDropped += count - kept;
            if (onHealth) onHealth();
        }
        return;
    }
    if (!recording()) return;

    // What comes in goes behind what the writer has not taken yet.
    const qint64 waiting = qint64(m_held.size() / 2);
    if (m_limitFrames > 0) count = std::min(count, m_limitFrames - m_recordedFrames - waiting);
    m_held.insert(m_held.end(), frames.begin(), frames.begin() + 2 * std::max<qint64>(0, count));
    qint64 hand = qint64(m_held.size() / 2);
    const qint64 left = m_writer->framesLeft();
    if (left >= 0) hand = std::min(hand, left);
    // What was kept for the take may have filled its time limit by itself.
    if (hand <= 0 && m_limitFrames > 0 && m_recordedFrames >= m_limitFrames) return endAtTimeLimit();
    if (hand <= 0) return;

    if (!m_writer->write(m_held.data(), hand, m_gain)) {
        // What the writer found since the check above says why itself.
        if (!m_writer->startError().isEmpty() || !m_writer->writeError().isEmpty() || m_writer->full() ||
            m_writer->removed() || m_writer->cutShort())
            return checkWriters();
        // The take began with what was kept for it: the disk has a moment
        // to take that before what comes after counts as waiting too long.
        if (m_handedOver.isValid() && !m_handedOver.hasExpired(RecordingWriter::kStalledAfter.count()))
            return;
        // Otherwise the queue is at its bound: the disk either takes less
        // than the recording needs, or has taken nothing for as long. The
        // recording stops here, and what waits is written as the disk takes it.
        const qint64 seconds = RecordingWriter::kMostQueuedFrames / kCaptureRate;
        stopOnWriteFailure(
            m_writer->wroteWithin(2 * RecordingWriter::kStalledAfter)
                ? QStringLiteral("the disk takes less than the recording needs: %1 seconds of "
                                 "sound waited for it; what was recorded is written as it "
                                 "takes it.")
                      .arg(seconds)
                : QStringLiteral("the disk has taken nothing for %1 seconds; what was recorded "
                                 "is written when it answers again.")
                      .arg(seconds));
        return;
    }
    m_held.erase(m_held.begin(), m_held.begin() + 2 * hand);
    m_recordedFrames += hand;
    if (onProgress) onProgress(double(m_writer->dataBytes()));
    // The progress's low-space guard may have ended it.
    if (!recording()) return;
    if (left >= 0 && hand >= left) return endAtMostSize();
    if (m_limitFrames > 0 && m_recordedFrames >= m_limitFrames) endAtTimeLimit();
}

void RecorderEngine::endAtTimeLimit() {
    m_takeEnd = TakeEnd::TimeLimit;
    finishRecording();
    raiseState(RecordingEnded);
}

std::optional<WaveInfo> RecorderEngine::fileInfo() const {
    if (!m_lastRecording.path.isEmpty() && m_lastRecording.path == m_fileName) {
        WaveInfo info;
        info.format = m_lastRecording.format;
        info.dataBytes = m_lastRecording.dataBytes;
        return info;
    }
    // A file this run did not record (a Record that never opened it): read
    // on the pool, and taken only when it answers in a moment.
    if (m_fileName.isEmpty()) return std::nullopt;
    const auto pending =
        m_fileReads.startAt(m_fileName, [](const ReachedPath& reached) { return readWaveInfo(reached); });
    if (!m_fileReads.wait({pending}, answerPatience())) return std::nullopt;
    return pending->found();
}

double RecorderEngine::Length() const {
    const std::optional<WaveInfo> info = fileInfo();
    if (!info || info->format.byteRate() <= 0) return 0;
    return double(info->dataBytes) * 1000.0 / info->format.byteRate();
}

double RecorderEngine::Position() const {
    return m_player.CurrentPosition() * 1000.0;
}

void RecorderEngine::setPosition(double ms) {
    m_player.setCurrentPosition(ms / 1000.0);
}

void RecorderEngine::Play(bool loop) {
    m_loop = loop;
    if (!m_player.setFileName(m_fileName)) {
        raiseError(6, QStringLiteral("The file could not be played: %1").arg(m_fileName));
        return;
    }
    raiseState(Playing);
}

void RecorderEngine::playbackEnded() {
    // A looped recording starts again from its beginning.
    if (m_loop && m_player.Play()) return;
    raiseState(PlaybackEnded);
}

void RecorderEngine::StopPlaying() {
    m_loop = false;
    m_player.Stop();
}

void RecorderEngine::ReadFileFormat() {
    const std::optional<WaveInfo> info = fileInfo();
    m_quality = info ? qualityForFormat(info->format) : 0;
}

void RecorderEngine::setNumvus(int segments) {
    m_numvus = std::max(1, segments);
    update();
}

void RecorderEngine::setBackgroundcolor(std::int64_t color) {
    m_backgroundcolor = color;
    update();
}

void RecorderEngine::setDrawgrid(bool on) {
    m_drawgrid = on;
    update();
}

void RecorderEngine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), controlColor(m_backgroundcolor));
    const float db = m_level > 0 ? 20.0f * std::log10(m_level) : -kMeterRangeDb;
    const int lit =
        int(std::lround(std::clamp((db + kMeterRangeDb) / kMeterRangeDb, 0.0f, 1.0f) * float(m_numvus)));
    const double pitch = double(height()) / m_numvus;
    const int segment = std::max(1, int(pitch) - 1);
    for (int i = 0; i < m_numvus; ++i) {
        // Green up to -12 dB, amber to -3 dB, red above, counted from the bottom.
        const double share = double(i + 1) / m_numvus;
        const bool on = m_rendering && i < lit;
        QColor colour = share > 1.0 - 3.0 / kMeterRangeDb    ? QColor(230, 40, 30)
                        : share > 1.0 - 12.0 / kMeterRangeDb ? QColor(240, 190, 30)
                                                             : QColor(40, 220, 60);
        if (!on) colour = colour.darker(520);
        const int top = int(std::lround(height() - (i + 1) * pitch));
        p.fillRect(1, top, width() - 2, segment, colour);
    }
    if (m_drawgrid) {
        p.setPen(QColor(80, 80, 80));
        for (int i = 1; i < 8; ++i)
            p.drawLine(0, height() * i / 8, width(), height() * i / 8);
    }
}

} // namespace ovalis::recorder
