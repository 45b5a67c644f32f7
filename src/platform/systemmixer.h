#pragma once
// The desktop's master volume: the volume and mute switch of the default output. On Linux the sound server
// (PulseAudio, or PipeWire through its PulseAudio service) keeps them; the master-volume control on the main
// window shows and sets them. Values follow the server's scale: 0 to volumeMaximum() (the server's normal,
// 100 %, level).
//
// Every call returns at once and none waits for the server: reads give what the server last said (with the
// changes asked for since laid over it), writes are sent on and answered later. A server that is slow or
// gone therefore never holds the window. While the server is away the mixer keeps showing what it last
// said and tries again, less and less often, until the server is back.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovalis {

class SystemMixer {
public:
    virtual ~SystemMixer() = default;

    // Starts talking to the server; false when that cannot even begin. Opening again first closes.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The default output's volume as last known, or nothing while no output is known (the server has not
    // answered yet, or has none). While the server is away its last word stands. A change of the default
    // output is followed.
    virtual std::optional<std::uint32_t> volume() = 0;
    // The top of the volume scale; 0 until an output has been found.
    virtual std::uint32_t volumeMaximum() const = 0;
    // Asks for the change; false when no output is known to change or the server is away. A change the
    // server refuses is dropped, and its own value shows again.
    virtual bool setVolume(std::uint32_t value) = 0;
    virtual std::optional<bool> mute() = 0;
    virtual bool setMute(bool mute) = 0;

    // The production mixer: the sound server through libpulse.
    static std::unique_ptr<SystemMixer> create();
};

// A mixer that is never there: open() fails, nothing is read or written.
class NullSystemMixer : public SystemMixer {
public:
    bool open() override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    std::optional<std::uint32_t> volume() override { return std::nullopt; }
    std::uint32_t volumeMaximum() const override { return 0; }
    bool setVolume(std::uint32_t) override { return false; }
    std::optional<bool> mute() override { return std::nullopt; }
    bool setMute(bool) override { return false; }
};

// The conversation with a sound server, as the mixer above holds it. Every call returns at once; answers
// come later, in the order the requests were made, on the link's own thread. A link may be called from its
// own thread (from within an answer or a report) as well as from the window's.
//
// A server may go away (it crashed, or the desktop restarted it) and come back. The link reports the loss
// and makes a new connection only when asked to: when to try again is the mixer's choice.
class SoundServerLink {
public:
    struct Output {
        std::string name;
        std::uint32_t volume = 0; // the loudest channel's
        bool mute = false;
    };

    // What the link reports, on its own thread.
    struct Reports {
        // A connection is made: the server may be asked.
        std::function<void()> connected;
        // The server reports a change of its outputs, their volume or mute, or which one is the default.
        std::function<void()> changed;
        // A connection could not be made, or the server ended it. Every request still unanswered has been
        // answered as failed; nothing more comes until reconnectAfter().
        std::function<void()> lost;
    };

    virtual ~SoundServerLink() = default;
    // Starts the first connection. false when even that cannot begin (then nothing is reported).
    virtual bool connect(Reports reports) = 0;
    // Ends the conversation; once it returns, no answer and no report runs any more.
    virtual void disconnect() = 0;
    // After a loss: a new connection once `delay` has passed (a lost one is never reused), reported as the
    // first was.
    virtual void reconnectAfter(std::chrono::milliseconds delay) = 0;
    // The default output (`ok`, and nothing when the server has none); not `ok` when the server did not
    // answer.
    virtual void readDefaultOutput(std::function<void(bool ok, std::optional<Output>)> answer) = 0;
    // Sets the output's volume (keeping the balance of its channels) or mute; `done` runs once the server has
    // answered, `taken` false when it refused or did not answer.
    virtual void writeVolume(const std::string& output, std::uint32_t volume,
                             std::function<void(bool taken)> done) = 0;
    virtual void writeMute(const std::string& output, bool mute, std::function<void(bool taken)> done) = 0;
    // The server's normal (100 %) volume.
    virtual std::uint32_t volumeNormal() const = 0;
};

// The mixer over any link; SystemMixer::create() gives it the libpulse link.
std::unique_ptr<SystemMixer> makeServerMixer(std::unique_ptr<SoundServerLink> link);

} // namespace ovalis
