#include "recorder/sdlcapture.h"

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

namespace ovalis::recorder {

namespace {

// An SDL capture device in SDL's queue mode: the capture's thread takes what SDL has queued, and a device SDL
// reports stopped has gone.
class SdlStream : public StreamCapture::Stream {
public:
    explicit SdlStream(SDL_AudioDeviceID device) : m_device(device) {}
    ~SdlStream() override { SDL_CloseAudioDevice(m_device); }

    int read(float* block, int most) override {
        const Uint32 bytes = Uint32(most) * 2 * sizeof(float);
        // One block's time at most, so a stop is seen soon.
        for (int waited = 0; waited < 20 && SDL_GetQueuedAudioSize(m_device) < bytes; waited += 5) {
            if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) return -1;
        return int(SDL_DequeueAudio(m_device, block, bytes) / (2 * sizeof(float)));
    }

private:
    SDL_AudioDeviceID m_device;
};

} // namespace

std::optional<StreamCapture::Found> SdlCapture::find(QString* why) {
    std::string error;
    if (!m_audio.start(false, &error)) {
        // No sound server and no audio driver SDL can start: nothing to capture from at all (yet).
        if (why) *why = QString::fromStdString(error);
        return StreamCapture::Found{{}, false};
    }
    StreamCapture::Found found{{{QStringLiteral("Default capture device"), 1, QString()}}, false};
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (name) found.devices.push_back({QString::fromUtf8(name), 1, QString::fromUtf8(name)});
    }
    return found;
}

std::unique_ptr<StreamCapture::Stream> SdlCapture::connect(const QString& id, QString* why) {
    SDL_AudioSpec want{};
    want.freq = kCaptureRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    const QByteArray name = id.toUtf8();
    SDL_AudioSpec have{};
    // Tried again and again while there is no device: libasound would say so each time.
    const sound::QuietAudioLibrary quiet;
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 1, &want, &have, 0);
    if (device == 0) {
        if (why) *why = QString::fromUtf8(SDL_GetError());
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return std::make_unique<SdlStream>(device);
}

} // namespace ovalis::recorder
