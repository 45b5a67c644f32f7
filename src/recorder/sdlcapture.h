#pragma once
// SDL2's capture devices, the default first: what the recorder captures from where no sound server runs.
#include "platform/sound/sdlaudio.h"
#include "recorder/streamcapture.h"

namespace ovalis::recorder {

// SDL's capture, on a hold of SDL's audio taken by the first find and let go with this object (on the
// capture's thread).
class SdlCapture {
public:
    // SDL's devices; none, with SDL's reason, when its audio does not start.
    std::optional<StreamCapture::Found> find(QString* why);
    std::unique_ptr<StreamCapture::Stream> connect(const QString& id, QString* why);
    // Lets SDL's audio go (a sound server has come to capture from instead).
    void release() { m_audio.release(); }

private:
    sound::SdlAudio m_audio;
};

} // namespace ovalis::recorder
