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
//
// The first two are streams: when the stream ends under them (the sound
// server restarts, a device is unplugged) they say they are away and open it
// again with the sound output's back-off, and sound comes in again once the
// device is back.
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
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
// The UI thread drains it every 50 ms; should it not for a while, only the
// latest kMostFrames are kept, so nothing grows without bound.
class FrameQueue {
public:
    static constexpr qint64 kMostFrames = 10 * kCaptureRate;

    void push(const float* frames, qint64 count);
    // Everything collected since the last take (interleaved stereo).
    std::vector<float> take();

private:
    QMutex m_lock;
    std::vector<float> m_frames;
};

// Whether sound comes in: the device opened and delivering, or gone from
// under an open capture and being tried again.
enum class CaptureState { Closed, Capturing, Away };

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual QString name() const = 0;
    virtual std::vector<CaptureDevice> devices() = 0;
    // Opens the device of the given index into devices(); false with a reason.
    virtual bool open(int index, QString* error) = 0;
    virtual void close() = 0;
    virtual CaptureState state() const = 0;
    // Frames captured since the last call.
    virtual std::vector<float> take() { return m_queue->take(); }

protected:
    // Shared with the capture's thread, which may outlive a close that
    // could not wait for it.
    std::shared_ptr<FrameQueue> m_queue = std::make_shared<FrameQueue>();
};

// A capture read from a stream on a thread of its own. open() opens the
// stream on the caller's thread, so a device that cannot be opened is said
// at once; after that the thread reads it, and when a read fails it opens
// the device again after the sound output's back-off (a quarter of a second
// doubling to eight), until close(). Each loss and each return is said once
// on standard error.
class StreamCapture : public CaptureSource {
public:
    // One opened stream, read on the capture's thread and freed there.
    class Stream {
    public:
        virtual ~Stream() = default;
        // Up to `most` frames into `block`: how many came, or -1 when the
        // stream has ended for good.
        virtual int read(float* block, int most) = 0;
    };
    // Opens the device of that id; nothing, with the reason, when it cannot.
    // Called on the capture's thread after the first open, so it owns what
    // it uses.
    using Connect = std::function<std::unique_ptr<Stream>(const QString& id, QString* error)>;

    StreamCapture(QString name, std::vector<CaptureDevice> devices, Connect connect);
    ~StreamCapture() override;

    QString name() const override { return m_name; }
    std::vector<CaptureDevice> devices() override { return m_devices; }
    bool open(int index, QString* error) override;
    // Ends the thread; one held in a read that does not come back (a sound
    // server that stopped answering) is waited for kCloseWait at most and
    // left to end by itself.
    void close() override;
    CaptureState state() const override;

    static constexpr std::chrono::milliseconds kCloseWait{1000};
    // How many frames each read asks for: 20 ms.
    static constexpr int kBlockFrames = kCaptureRate / 50;

private:
    struct Thread;
    QString m_name;
    std::vector<CaptureDevice> m_devices;
    Connect m_connect;
    std::shared_ptr<Thread> m_thread;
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
    CaptureState state() const override {
        return !m_open ? CaptureState::Closed : away ? CaptureState::Away : CaptureState::Capturing;
    }
    std::vector<float> take() override;

    void produce(qint64 frames);
    bool isOpen() const { return m_open; }
    // Makes the next open() fail, as a device that went away.
    bool failOpen = false;
    // How many capture devices it offers (besides one output).
    int captureDevices = 1;
    // Gone from under an open capture, as a sound server that restarts; it
    // produces nothing meanwhile.
    bool away = false;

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
