#pragma once
// Where the recorder's sound comes from. A capture source lists its devices
// and, once opened on one, collects interleaved stereo float frames at
// 44.1 kHz on a thread of its own; the recorder drains them on the UI thread.
//
//   PulseCapture    the sound server: first the monitor of the default
//                   output (what the computer plays), then its other sources
//   SdlCapture      without a sound server, SDL2's capture devices, the
//                   default first
//   StandInCapture  a known signal (a 440 Hz tone at half scale), for the
//                   tests and the screenshot tool
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ovalis::recorder {

constexpr int kCaptureRate = 44100;

struct CaptureDevice {
    QString name;
    int type = 1; // 1: a capture device
    QString id;   // what the source opens it by
};

// Frames handed from the capture thread to the UI thread. The capture thread
// holds the lock only to append, the UI thread only to swap the buffer out.
class FrameQueue {
public:
    void push(const float* frames, qint64 count);
    // Everything collected since the last take (interleaved stereo).
    std::vector<float> take();
    void clear();

private:
    QMutex m_lock;
    std::vector<float> m_frames;
};

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual QString name() const = 0;
    virtual std::vector<CaptureDevice> devices() = 0;
    // Opens the device of the given index into devices(); false with a reason.
    virtual bool open(int index, QString* error) = 0;
    virtual void close() = 0;
    // Frames captured since the last call.
    virtual std::vector<float> take() { return m_queue.take(); }

protected:
    FrameQueue m_queue;
};

class StandInCapture : public CaptureSource {
public:
    static constexpr float kAmplitude = 0.5f;
    static constexpr double kFrequency = 440.0;

    // `realTime`: frames arrive as time passes (the screenshot tool);
    // otherwise only as produce() makes them (the tests).
    explicit StandInCapture(bool realTime = false) : m_realTime(realTime) {}

    QString name() const override { return QStringLiteral("stand-in"); }
    std::vector<CaptureDevice> devices() override;
    bool open(int index, QString* error) override;
    void close() override { m_open = false; }
    std::vector<float> take() override;

    void produce(qint64 frames);
    bool isOpen() const { return m_open; }
    // Makes the next open() fail, as a device that went away.
    bool failOpen = false;
    // How many capture devices it offers (besides one output).
    int captureDevices = 1;

private:
    bool m_realTime;
    bool m_open = false;
    qint64 m_phase = 0;
    QElapsedTimer m_clock;
    qint64 m_producedByClock = 0;
};

// The first source that works here: the sound server, then SDL2.
std::unique_ptr<CaptureSource> makeSystemCapture();

} // namespace ovalis::recorder
