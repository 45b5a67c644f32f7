#pragma once
// What every source of the recorder's sound offers the recording control: its devices, and interleaved stereo
// float frames at 44.1 kHz collected on a thread of its own, which the control drains on the UI thread.
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

namespace ovalis::recorder {

constexpr int kCaptureRate = 44100;

struct CaptureDevice {
    QString name;
    int type = 1; // 1: a capture device
    QString id;   // what the source opens it by
};

// Frames handed from the capture thread to the UI thread. The capture thread holds the lock only to append,
// the UI thread only to swap the buffer out. The UI thread drains it every 50 ms; should it not for a while
// (a window held by a modal loop the system runs), only the latest kMostFrames are kept, so nothing grows
// without bound, and what is thrown away is counted for the recording to say.
class FrameQueue {
public:
    static constexpr qint64 kMostFrames = 10 * kCaptureRate;

    void push(const float* frames, qint64 count);
    // Everything collected since the last take (interleaved stereo).
    std::vector<float> take();
    // The frames thrown away since the last call.
    qint64 takeDropped();

private:
    QMutex m_lock;
    std::vector<float> m_frames;
    qint64 m_dropped = 0;
};

// Whether sound comes in: the device opened and delivering; or not (yet): no system to capture from, the
// device gone from under an open capture or not delivering, and being tried again.
enum class CaptureState { Closed, Capturing, Away };

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual QString name() const = 0;
    // The devices as last found. Never waits for the system.
    virtual std::vector<CaptureDevice> devices() = 0;
    // Starts capturing from the device of the given index into devices(); false with a reason when it is
    // known at once that it cannot.
    virtual bool open(int index, QString* error) = 0;
    virtual void close() = 0;
    virtual CaptureState state() const = 0;
    // Frames captured since the last call.
    virtual std::vector<float> take() { return m_queue->take(); }
    // Frames thrown away by the queue's bound since the last call.
    qint64 takeDropped() { return m_queue->takeDropped(); }
    // What went wrong since the last call that the user is to be told (a device the system has but cannot
    // open); empty when nothing did. Said once, however often it is tried again.
    virtual QString takeError() { return {}; }

protected:
    // Shared with the capture's thread, which may outlive a close that could not wait for it.
    std::shared_ptr<FrameQueue> m_queue = std::make_shared<FrameQueue>();
};

} // namespace ovalis::recorder
