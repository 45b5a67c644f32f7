#pragma once
// A desktop mixer for tests: a volume on a settable scale and a mute switch, every write recorded.
#include "platform/systemmixer.h"

#include <vector>

namespace ovalis::test {

class FakeSystemMixer : public SystemMixer {
public:
    bool opens = true;     // whether open() succeeds
    bool hasOutput = true; // whether the default output is found
    std::uint32_t maximum = 65535;
    std::uint32_t level = 0;
    bool muted = false;
    std::vector<std::uint32_t> volumeWrites;
    std::vector<bool> muteWrites;
    int openCount = 0;

    bool open() override {
        ++openCount;
        m_open = opens;
        return m_open;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::optional<std::uint32_t> volume() override {
        if (!m_open || !hasOutput) return std::nullopt;
        m_found = true;
        return level;
    }
    std::uint32_t volumeMaximum() const override { return m_found ? maximum : 0; }
    bool setVolume(std::uint32_t value) override {
        if (!m_open || !hasOutput) return false;
        volumeWrites.push_back(value);
        level = value;
        return true;
    }
    std::optional<bool> mute() override {
        if (!m_open || !hasOutput) return std::nullopt;
        return muted;
    }
    bool setMute(bool value) override {
        if (!m_open || !hasOutput) return false;
        muteWrites.push_back(value);
        muted = value;
        return true;
    }

private:
    bool m_open = false;
    bool m_found = false;
};

} // namespace ovalis::test
