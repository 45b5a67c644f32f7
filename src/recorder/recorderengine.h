#pragma once
// The recording control of the recorder window (`dxVU1`): it listens to a
// capture device, draws the level as a column of `numvus` segments, records
// to a wave file and plays a file back.
//
// Everything it reports arrives on the UI thread: the capture thread only
// fills a queue that a timer drains, and the file is written by a job of the
// watched pool (RecordingWriter), so neither a sound server that goes nor a
// disk that stalls holds the window. An error is reported through onError
// inside the call that failed, before that call returns; what the writer
// finds later (a file it may not open, a full disk, a file removed, a disk
// slower than the recording) is reported by the timer that sees it, one
// message for each failure, its cause.
//
// Units: length and position in milliseconds; the time limit in seconds;
// ElapsedTime(1) gives seconds, minutes and hours of the current recording.
//
// Playback goes through the program's media player, on a stream bus of the
// sound library, so a recording is heard like any other file the program
// plays.
#include "platform/mediaplayer.h"
#include "platform/disk/poollookups.h"
#include "recorder/capture.h"
#include "recorder/recordingwriter.h"
#include "recorder/wavefile.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace ovalis::recorder {

class RecorderEngine : public QWidget {
    Q_OBJECT

public:
    // The state numbers onState reports.
    enum State { Idle = 0, PlaybackEnded = 1, Recording = 2, RecordingEnded = 3, Playing = 4 };

    // Plays recordings back through `sound`, which the caller starts.
    explicit RecorderEngine(SoundLibrary& sound, QWidget* parent = nullptr);
    ~RecorderEngine() override;

    // Where the sound comes from; the engine owns it. Without one, starting
    // fails with an error.
    void setCaptureSource(std::unique_ptr<CaptureSource> source);
    CaptureSource* captureSource() const { return m_source.get(); }

    float gain() const { return m_gain; }
    void setGain(float gain) { m_gain = gain; }
    int DeviceCount();
    QString DeviceName(int number); // numbered from 1
    int DeviceType(int number);
    // 0 and 1 both take the first device.
    void setDeviceIndex(int index) { m_deviceIndex = index; }
    std::array<float, 3> ElapsedTime(int which) const;
    void setInternalRendering(bool on);
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    int quality() const { return m_quality; }
    void setQuality(int bits) { m_quality = bits; }
    double Length() const;
    double Position() const;
    void setPosition(double ms);

    void StartMonitoring();
    void ShutDown();
    // The take's file is chosen: what comes in from now on is the take's,
    // though its file is not open yet (the look at it, the append question,
    // a disk that does not answer). It is kept, up to the sound that may
    // wait for a disk (RecordingWriter::kMostQueuedFrames), and what comes
    // past that is dropped and said at Stop. StartRecording takes it.
    void holdForTake();
    // The take does not start after all: what was kept for it goes.
    void dropHeld();
    // Sound is kept for a take whose file is not open yet (holdForTake); and
    // how many seconds of it.
    bool holding() const { return m_holding; }
    double heldSeconds() const { return double(m_held.size() / 2) / kCaptureRate; }
    // What a box says of a take that was not made (its file never opened):
    // the seconds captured for it. Empty for none.
    static QString takeNotMade(double seconds);
    // Starts the take with what was kept for it since holdForTake, or from
    // now when nothing was. A take stopped while it was kept for is only
    // what was kept: it is handed to its writer and finished at once.
    bool StartRecording(double seconds);
    // Ends the take under way. One still being kept for ends its capture
    // here, and what was kept waits for StartRecording (its file chosen for
    // good) or dropHeld.
    void StopRecording();
    void Play(bool loop);
    void StopPlaying();
    void ReadFileFormat();

    bool monitoring() const { return m_monitoring; }
    bool recording() const { return m_writer != nullptr; }
    // The latest take that got a writer (none once a new one is held for) is
    // not whole on its disk yet: its file not opened, what it took not all
    // written, or its header not finished.
    bool latestTakeWritingOut() const { return latestWriter() != nullptr; }
    // Of those, one whose disk has not created (or opened) its file yet, and
    // one whose file it has.
    bool latestTakeFileOpening() const { return latestTakeWritingOut() && !latestTakeFileOpened(); }
    bool latestTakeFileOpened() const;
    // That take waits for its disk: no failure of it was said (one that was
    // is over but for its header, which its writer tries again).
    bool latestTakeWaitsForDisk() const;
    // Lets that take go while its disk holds it (RecordingWriter::giveUp):
    // nothing of it is said again; the seconds of it its header declares,
    // and those that are lost.
    RecordingWriter::GivenUp giveUpLatestTake();
    // No sound comes in: the capture's system is not there yet, its device
    // has gone (the sound server restarted) and is being opened again, or it
    // has delivered nothing for a second (a server that stopped answering).
    // Nothing is heard or recorded meanwhile.
    bool captureAway() const { return m_captureAway; }
    // Frames of the recording under way (or the last one) that were thrown
    // away: by the capture's bound, because the window did not take them in
    // time, or past what was kept for the take before its file was open.
    qint64 droppedFrames() const { return m_droppedFrames + m_heldDropped; }
    // What the window says of them: on its status row while recording, and
    // at Stop. Empty while nothing was dropped.
    QString droppedStatus() const;
    QString droppedMessage() const;
    // The recording's disk has not taken a write for a while (or not opened
    // the file yet, or not taken the header after a failed write): the
    // recording's, or a stopped one's still being written.
    bool diskStalled() const { return m_diskStalled; }
    // A recording stopped (by Stop, its time limit or its largest size) is
    // not whole on its disk yet: what it took waits to be written (or for
    // its file to be chosen for good), or its header to be finished.
    bool writingOut() const { return m_writingOut; }
    // The recording's disk takes writes, but less than the recording needs:
    // sound waits for it.
    bool diskBehind() const { return m_diskBehind; }
    // How the latest recording ended when it ended by itself (the state
    // RecordingEnded): its time limit, the largest size a wave file can hold,
    // or a failure of its file or disk (said through onError).
    enum class TakeEnd { None, TimeLimit, MostSize, Failure };
    TakeEnd takeEnd() const { return m_takeEnd; }
    // The time limit of the latest recording, in seconds (0: none).
    double timeLimit() const { return double(m_limitFrames) / kCaptureRate; }
    // The latest level, 0..1 (peak, after the gain).
    float level() const { return m_level; }
    float peakSinceStart() const { return m_peakSinceStart; }

    // The stored look of the meter.
    int numvus() const { return m_numvus; }
    void setNumvus(int segments);
    std::int64_t backgroundcolor() const { return m_backgroundcolor; }
    void setBackgroundcolor(std::int64_t color);
    bool drawgrid() const { return m_drawgrid; }
    void setDrawgrid(bool on);

    // Drains what the capture collected: the meter, the file, the progress
    // report and the time limit. A timer calls it while monitoring; tests
    // call it directly.
    void pump();
    // Inside pump(): what is reported from here must not wait on the user.
    // Qt runs no timer again while its own slot waits, so a box raised here
    // would stop the capture, the meter and the header's retries for as long
    // as it is up.
    bool pumping() const { return m_pumping > 0; }

    // How long Stop, the time limit and the shut-down wait for the file to
    // be finished. A disk that answers takes a few milliseconds; one that
    // does not is left to the writer, which finishes the file when it can.
    static constexpr std::chrono::milliseconds kFinishWait{500};
    // Waits (tests) up to `patience` until everything handed to the file is
    // written, then takes what the writer found.
    bool waitForWrites(std::chrono::milliseconds patience);

    std::function<void(double bytes)> onProgress;
    std::function<void(int code, const QString& text)> onError;
    // Inside onError: the seconds of sound the error says were lost (a take
    // not made, a write that failed); 0 for one that says none.
    double errorLostSeconds() const { return m_errorLost; }
    // The code of what the capture device says of itself (it could not be
    // opened, or failed as it was reopened).
    static constexpr int kCaptureError = 2;
    std::function<void(int state)> onState;
    std::function<void(const QByteArray& samples, int frames, int channels)> onSampleBuffer;
    // captureAway(), diskStalled(), diskBehind(), writingOut() or
    // droppedFrames() has changed.
    std::function<void()> onHealth;
    // The file could not be opened for the recording StartRecording began
    // (said through onError): nothing was recorded.
    std::function<void()> onStartRefused;
    // The capture's devices (DeviceCount, DeviceName) have changed: its
    // thread finds them after monitoring starts, and again at each return of
    // the sound server.
    std::function<void()> onDevices;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void raiseError(int code, const QString& text, double lostSeconds = 0);
    void raiseState(int state);
    bool openDevice();
    void finishRecording();
    // Reports a finish that failed, unless its failure was said already;
    // true when it is over.
    bool reportFinish(RecordingWriter& writer);
    // Ends the recording on a write that failed (or a file gone, or a disk
    // given up), saying why in one message.
    void stopOnWriteFailure(const QString& why, bool writeFailed = true, double lost = 0);
    // After a write that failed: what the take's file holds and what was
    // lost, as a sentence. `unwritten`: frames that never reached the writer.
    static QString keptAndLost(const RecordingWriter& writer, qint64 unwritten);
    static double lostSeconds(const RecordingWriter& writer, qint64 unwritten);
    // Hands what was kept for the take to its writer, within its time limit.
    void handOverHeld();
    // Ends the recording as a time limit does: the file holds the most its
    // header can declare.
    void endAtMostSize();
    void endAtTimeLimit();
    // The writers' findings, taken by the timer: a file that could not be
    // opened frees Record again; a write that failed, a file removed or a
    // file at its largest size ends the recording; a finish that came late
    // (after Stop, on a disk that stalled) is reported, a write that failed
    // after Stop with it.
    void checkWriters();
    // The latest recording's length and format, from the writer; any other
    // file's read off the window's thread.
    std::optional<WaveInfo> fileInfo() const;
    void checkHealth();
    // The latest take's writer while it is not finished; null otherwise.
    RecordingWriter* latestWriter() const;
    // A writer has finished its file: what it found is taken now, not at the
    // next pump, so a close that waits for it goes on at once.
    void takeFinishedWriters();
    // What the capture found since the last look: an error to say, frames
    // its bound threw away.
    void checkCapture();
    void playbackEnded();

    std::unique_ptr<CaptureSource> m_source;
    MediaPlayer m_player;
    bool m_loop = false;
    QTimer m_pump;
    int m_pumping = 0;
    double m_errorLost = 0; // while onError runs
    float m_gain = 1;
    int m_deviceIndex = 0;
    bool m_rendering = true;
    QString m_fileName;
    int m_quality = 2048;
    bool m_monitoring = false;
    std::unique_ptr<RecordingWriter> m_writer; // the recording under way
    // Recordings stopped before their file was finished (a stalled disk):
    // what their finish comes to is reported when it comes.
    std::vector<std::unique_ptr<RecordingWriter>> m_finishing;
    // The writer of the latest take, to be found among those two (compared,
    // never followed: it may have gone).
    const RecordingWriter* m_latestWriter = nullptr;
    // What a writer's finish, handed over from its thread, checks before it
    // touches the control.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    qint64 m_recordedFrames = 0; // at the capture rate, this recording only
    qint64 m_limitFrames = 0;    // 0: no limit
    bool m_captureAway = false;
    qint64 m_droppedFrames = 0;
    QStringList m_deviceNames; // as onDevices last reported them
    bool m_diskStalled = false;
    bool m_diskBehind = false;
    bool m_writingOut = false;
    TakeEnd m_takeEnd = TakeEnd::None;
    // Kept for the take since holdForTake, or not yet taken by its writer
    // (interleaved stereo); and what was dropped past that.
    bool m_holding = false;
    bool m_holdStopped = false; // Stop came while kept for: nothing more is kept
    std::vector<float> m_held;
    qint64 m_heldDropped = 0;
    // When the writer was handed what was kept for the take.
    QElapsedTimer m_handedOver;
    struct Recorded {
        QString path;
        WaveFormat format;
        qint64 dataBytes = 0;
    };
    Recorded m_lastRecording; // what the latest recording's writer counted
    float m_level = 0;
    float m_peakSinceStart = 0;
    int m_numvus = 84;
    std::int64_t m_backgroundcolor = 0;
    bool m_drawgrid = false;
    // Reads of a file this run did not record. Last, so they go first: no
    // late answer outlives the control.
    mutable PoolLookups<std::optional<WaveInfo>> m_fileReads;
};

} // namespace ovalis::recorder
