#include "recorder/capture.h"

#include "recorder/pulsecapture.h"
#include "recorder/sdlcapture.h"

namespace ovalis::recorder {

namespace {

// The sound server while one answers; else SDL's capture, as long as no server is there. Looked for again at
// each try, so a server that comes up late is taken once it is there.
class SystemCapture : public StreamCapture::System {
public:
    std::optional<StreamCapture::Found> find(QString* why) override {
        std::vector<CaptureDevice> devices;
        m_onServer = false;
        switch (findPulseDevices(devices, why, [this] { return isClosing(); })) {
        case PulseAnswer::Listed:
            m_onServer = true;
            m_sdl.release(); // the output may start SDL's audio anew now
            return StreamCapture::Found{std::move(devices), true};
        case PulseAnswer::NoAnswer:
            // A frozen server (or a close that came first): SDL's start would try it too and wait with it.
            return std::nullopt;
        case PulseAnswer::NoServer:
            break;
        }
        return m_sdl.find(why);
    }
    std::unique_ptr<StreamCapture::Stream> connect(const QString& id, QString* why) override {
        return m_onServer ? connectPulse(id, why) : m_sdl.connect(id, why);
    }

private:
    bool m_onServer = false;
    SdlCapture m_sdl;
};

} // namespace

std::unique_ptr<CaptureSource> makeSystemCapture() {
    return std::make_unique<StreamCapture>(QStringLiteral("system"),
                                           [] { return std::make_unique<SystemCapture>(); });
}

} // namespace ovalis::recorder
