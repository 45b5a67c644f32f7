#pragma once
// The file of one recording, written off the window's thread. The window
// hands each piece of captured sound over and returns at once; a job of the
// watched pool opens the file (the checks, its creation and its header, so
// a share that takes no writes holds no window even at Record), converts
// and writes what is waiting, brings the header's
// sizes up to date every few seconds and finishes the file when asked. A
// disk that stops taking writes (a share gone quiet) holds that job's thread
// only: the window goes on, sees how long the write has been out, and the
// sound waiting for the disk is bounded (kMostQueuedFrames), past which the
// recording is stopped rather than grown without end. What was handed over
// is written, and the file finished, whenever the disk answers again; the
// process waits for that at its end (waitForAllFinished).
#include "recorder/capture.h"
#include "recorder/wavefile.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ovalis::recorder {

class RecordingWriter {
public:
    // The sound that may wait for the disk: 20 s of the capture's frames,
    // 7 MB as floats. A disk that catches up after a hiccup of a few seconds
    // keeps the recording whole; one that takes nothing for this long stops it.
    static constexpr qint64 kMostQueuedFrames = 20 * kCaptureRate;
    // A write out this long is a stalled disk, and the window says so. It is
    // also the watched pool's limit for the writing job.
    static constexpr std::chrono::milliseconds kStalledAfter{1000};
    // How often the header's sizes are brought up to date while recording,
    // so a crash leaves a file that plays up to then.
    static constexpr qint64 kSizeUpdateFrames = 2 * kCaptureRate;
    // More sound than this waiting for a disk that does take writes: the
    // disk is slower than the recording, and the window says so.
    static constexpr qint64 kBehindFrames = 2 * kCaptureRate;

    RecordingWriter();
    // Asks for the file to be finished, without waiting for it.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Starts opening the file on the writer's job (WaveWriter::open: a new
    // file, or one of the same format to extend) and returns at once; what
    // is written meanwhile waits for it. A file whose earlier recording is
    // still being written (by whatever name) is refused: startError() says
    // why once the job has looked.
    void open(const QString& path, const WaveFormat& format);
    // The file could not be opened: why (empty while it is opening or open).
    QString startError() const;
    // Why `file` takes no recording now: a recording of this process is
    // still being written into it. Empty when none is.
    static QString whyBusy(const FileId& file);
    // Queues interleaved stereo frames with the gain they are to get. False,
    // with nothing queued, when that would take what waits for the disk past
    // kMostQueuedFrames.
    bool write(const float* frames, qint64 count, float gain);
    // No more frames: the file is finished once what is queued is written.
    // Waits up to `patience` for that; true when it is finished.
    bool finish(std::chrono::milliseconds patience);
    // Waits up to `patience` until nothing is queued or being written.
    bool waitIdle(std::chrono::milliseconds patience);

    // What the file's samples will come to once everything handed over is
    // written (the size the window shows); once a write failed, or the file
    // is finished, what the file holds.
    qint64 dataBytes() const;
    // Of those, the samples of this take (not those of the file it extends);
    // and the capture frames they come from.
    qint64 takeBytes() const;
    qint64 takeFrames() const;
    // Of the sound handed over, what never reached the file: the write that
    // failed, and what waited then.
    qint64 lostBytes() const;
    const QString& path() const { return m_path; }
    // Capture frames that still fit under the most a wave header can
    // declare; -1 while the file is not open yet.
    qint64 framesLeft() const;
    // The file reached the most a wave header can declare: the rest of what
    // was handed over was not written.
    bool full() const;
    // The file was found removed (its folder deleted) while recording.
    bool removed() const;
    // Another program cut the file short while recording: the take ends
    // there (writeError() or closeError() says so), its header whole.
    bool cutShort() const;
    // More waits than kBehindFrames though the disk takes writes: it is
    // slower than the recording.
    bool behind() const;
    // The latest write came back within `recent` (the disk answers, slowly
    // or not).
    bool wroteWithin(std::chrono::milliseconds recent) const;
    bool finished() const;
    // The job has opened the file (or found it could not): until then the
    // disk has not created it, nor let it be extended.
    bool opened() const;
    // `call` runs once the file is finished (opened and finished, or
    // refused), on the writing thread, while this object lives: it must
    // only hand itself to the window's thread. A second call replaces the
    // first.
    void whenFinished(std::function<void()> call);
    // The window lets this take go while its disk still holds it: what waits
    // is dropped, the process's end neither waits for the file nor says
    // anything of it (the window said the loss), and the seconds of the take
    // its header declares (kept) and does not (lost) are given back, for the
    // window to say. A file whose creation the disk answers only after this
    // is removed again, as nothing of the take goes into it.
    struct GivenUp {
        double kept = 0;
        double lost = 0;
    };
    GivenUp giveUp();
    const WaveFormat& format() const { return m_format; }
    // A write failed: why (empty while none has); the rest of the queue was
    // dropped and the file finished with what it holds.
    QString writeError() const;
    // Finishing the file failed: why (empty while it has not, or has not
    // been tried yet).
    QString closeError() const;
    // How long the write now out has been out (0 while none is); a header
    // the disk did not take counts as one out since.
    std::chrono::milliseconds writeOutFor() const;
    // Finishing, the disk did not take the header (a share that takes no
    // write, an overwrite included, after a write failed): the file is kept
    // open, and this tries the header again, once a kStalledAfter at most,
    // while the window is up. The process's end tries once more and then
    // says what the header counts.
    void tryAgain();
    qint64 queuedFrames() const;

    // The window has said what went wrong with this recording (the file
    // refused, a write that failed, a cut, the file removed): its finish says
    // nothing more, and the process's end does not say it again.
    void setFailureSaid();
    bool failureSaid() const;

    // Blocks until every recording of the process is opened and finished: the process's
    // last step, so a file whose disk answers again gets its header. From
    // then on each piece written is followed by the header's sizes, and an
    // end request ends the process through endAfterRun. What went wrong
    // with a recording that no window said (the disk failed once the window
    // had gone) is said on standard error: what its header counts, and the
    // sound lost. False when there was any.
    static bool waitForAllFinished();
    // An end request after the run, on the signals' thread: what waits for
    // the disk is dropped, and the writers are given up to `patience` to
    // finish the write they are in and their headers. What to tell whoever
    // ended the process: the sound dropped, and for each file not finished
    // by then how much its header is short of what the disk may hold.
    static std::string endAfterRun(std::chrono::milliseconds patience);
    // A take lost with no box to say it (an end request came before its file
    // opened): `text` goes to standard error now, and the process's status
    // is 1.
    static void sayLostAtEnd(const std::string& text);
    // Held by main: waits for them as it goes, after the program's run; an
    // end request after the run goes through endAfterRun from its start.
    struct WaitAtEnd {
        WaitAtEnd();
        WaitAtEnd(const WaitAtEnd&) = delete;
        WaitAtEnd& operator=(const WaitAtEnd&) = delete;
        ~WaitAtEnd() { waitForAllFinished(); }
        // The process's status once they are: the run's, or 1 when a
        // recording failed with no window left to say so.
        int exitStatus(int runStatus) { return waitForAllFinished() ? runStatus : 1; }
    };
    // Tests and benchmarks stand in for a slow or stalled disk: `hook` runs
    // on the writing thread before the file is opened and before each piece
    // is written, and may block. An
    // empty one ends this.
    static void setWriteHookForTesting(std::function<void(const QString& path)> hook);
    // Tests: blocks until no writing job is queued or running, those of takes
    // given up included.
    static void waitForJobsForTesting();

    // The writer's state, which its jobs share (and the process's list of
    // unfinished recordings points to).
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    WaveFormat m_format;
    QString m_path;
    qint64 m_acceptedFrames = 0;
};

} // namespace ovalis::recorder
