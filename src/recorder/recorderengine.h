#pragma once
// The recording control of the recorder window (`dxVU1`): it listens to a
// capture device, draws the level as a column of `numvus` segments, records
// to a wave file and plays a file back.
//
// Everything it reports arrives on the UI thread: the capture thread only
// fills a queue that a timer drains. An error is reported through onError
// inside the call that failed, before that call returns.
//
// Units: length and position in milliseconds; the time limit in seconds;
// ElapsedTime(1) gives seconds, minutes and hours of the current recording.
//
// Playback goes through the program's media player, on a stream bus of the
// sound library, so a recording is heard like any other file the program
// plays.
#include "platform/mediaplayer.h"
#include "recorder/capture.h"
#include "recorder/wavefile.h"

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
    bool StartRecording(double seconds);
    void StopRecording();
    void Play(bool loop);
    void StopPlaying();
    void ReadFileFormat();

    bool monitoring() const { return m_monitoring; }
    bool recording() const { return m_writer.isOpen(); }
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

    // How often the header's sizes are brought up to date while recording.
    static constexpr int kSizeUpdateMs = 2000;

    std::function<void(double bytes)> onProgress;
    std::function<void(int code, const QString& text)> onError;
    std::function<void(int state)> onState;
    std::function<void(const QByteArray& samples, int frames, int channels)> onSampleBuffer;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void raiseError(int code, const QString& text);
    void raiseState(int state);
    bool openDevice();
    void finishRecording();
    void playbackEnded();

    std::unique_ptr<CaptureSource> m_source;
    MediaPlayer m_player;
    bool m_loop = false;
    QTimer m_pump;
    float m_gain = 1;
    int m_deviceIndex = 0;
    bool m_rendering = true;
    QString m_fileName;
    int m_quality = 2048;
    bool m_monitoring = false;
    WaveWriter m_writer;
    qint64 m_recordedFrames = 0; // at the capture rate, this recording only
    qint64 m_limitFrames = 0;    // 0: no limit
    qint64 m_framesSinceSizes = 0;
    float m_level = 0;
    float m_peakSinceStart = 0;
    int m_numvus = 84;
    std::int64_t m_backgroundcolor = 0;
    bool m_drawgrid = false;
};

} // namespace ovalis::recorder
