#pragma once
// The system's capture, read as a stream on a thread of its own.
#include "recorder/capturesource.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ovalis::recorder {

// Everything that may wait for the system runs on the capture's thread, from its start: finding the system's
// devices, opening the one wanted, reading it. open() only starts the thread, so a sound server that is
// frozen, absent or slow holds neither the window nor an end request. While no system answers, or the device
// has gone (the sound server restarted, a device was unplugged), the thread tries again with a back-off of
// its own, a quarter of a second doubling to one second: what a recording misses meanwhile is lost, so a
// server that comes back (or comes up late) is recorded from within about a second. A device that has
// delivered nothing for kSilentAfter counts as away (a sound server that stopped answering) until frames
// come again; after a loss it is away until its first frames come. Each loss, each return and each device
// that will not open is said once on standard error.
class StreamCapture : public CaptureSource {
public:
    // One opened stream, read on the capture's thread and freed there.
    class Stream {
    public:
        virtual ~Stream() = default;
        // Up to `most` frames into `block`: how many came (0: none yet), or -1 when the stream has ended for
        // good.
        virtual int read(float* block, int most) = 0;
    };

    // What the devices were found on.
    struct Found {
        std::vector<CaptureDevice> devices; // the default first
        // The system surely answers (the sound server listed them): a device of it that does not open is
        // said to the user. A stand-in system (SDL's, while no sound server is there) may list devices that
        // none open; its failures are only tried again.
        bool answers = true;
    };

    // The system a capture finds its devices on and opens them through. Made, used and freed on the
    // capture's thread alone.
    class System {
    public:
        virtual ~System() = default;
        // The devices there are now; nothing, with the reason, while the system does not answer (a frozen
        // sound server); none, with the reason, where there is nothing to capture from (no sound server, no
        // audio driver).
        virtual std::optional<Found> find(QString* why) = 0;
        // Opens the device of that id; nothing, with the reason, when it cannot.
        virtual std::unique_ptr<Stream> connect(const QString& id, QString* why) = 0;

        // Set once the capture is closing: a look that waits for the system may give up then.
        const std::atomic<bool>* closing = nullptr;
        bool isClosing() const { return closing && closing->load(); }
    };
    using MakeSystem = std::function<std::unique_ptr<System>()>;
    // What the capture reads the time from, in nanoseconds of a steady clock; called on the capture's thread
    // and on the window's. Tests of how long a stream may stay silent set the time themselves.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t steadyNow();

    StreamCapture(QString name, MakeSystem makeSystem, Clock clock = steadyNow);
    ~StreamCapture() override;

    QString name() const override { return m_name; }
    std::vector<CaptureDevice> devices() override;
    // Starts the thread for the device of that index; false only for an index past the devices found.
    bool open(int index, QString* error) override;
    // Ends the thread; one held in a call that does not come back (a sound server that stopped answering) is
    // waited for kCloseWait at most and left to end by itself.
    void close() override;
    CaptureState state() const override;
    QString takeError() override;

    static constexpr std::chrono::milliseconds kCloseWait{1000};
    static constexpr std::chrono::milliseconds kFirstRetry{250};
    static constexpr std::chrono::milliseconds kLongestRetry{1000};
    // Two limits on one silence. The status row says "No capture" once a stream has given nothing for
    // kSilentAfter (kFirstFrames for a new one), so the user learns soon that nothing is being recorded. The
    // stream is opened again only kSilentAfter later still: opening again throws away whatever the server
    // still holds for the old stream, and the new one takes a moment of its own for its first frames, so a
    // stream that is only late (a busy server that then hands over several blocks at once) would lose more
    // by an early reopen than by the wait. One silent that much longer is taken for dead and replaced.
    static constexpr std::chrono::milliseconds kSilentAfter{1000};
    // A stream just opened may take longer for its first frames (the sound server's monitor gives its first
    // after up to two seconds); until then a capture that was away stays away, and one that was not is
    // given that long.
    static constexpr std::chrono::milliseconds kFirstFrames{3000};
    // How many frames each read asks for: 20 ms.
    static constexpr int kBlockFrames = kCaptureRate / 50;

private:
    struct Thread;
    QString m_name;
    MakeSystem m_makeSystem;
    Clock m_clock;
    std::shared_ptr<Thread> m_thread;
    // The devices the last thread found, kept for a later open.
    std::vector<CaptureDevice> m_lastFound;
};

} // namespace ovalis::recorder
