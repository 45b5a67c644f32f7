#pragma once
// The desktop's master volume: the volume and mute switch of the default output. On Linux the sound server
// (PulseAudio, or PipeWire through its PulseAudio service) keeps them; the master-volume control on the main
// window shows and sets them. Values follow the server's scale: 0 to volumeMaximum() (the server's normal,
// 100 %, level).
#include <cstdint>
#include <memory>
#include <optional>

namespace ovalis {

class SystemMixer {
public:
    virtual ~SystemMixer() = default;

    // Connects to the server; false when none answers within a moment (the desktop has no sound server,
    // or the program runs headless). Opening again first closes.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The default output's volume, or nothing when no output is found (looked up anew on every call, so a
    // change of the default output is followed).
    virtual std::optional<std::uint32_t> volume() = 0;
    // The top of the volume scale; 0 until an output has been found.
    virtual std::uint32_t volumeMaximum() const = 0;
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

} // namespace ovalis
