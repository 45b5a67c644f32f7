#pragma once
// SDL's audio subsystem, owned in one place. SDL lets one thread at a time start or stop it, and both the
// sound output and the recorder's capture start it on threads of their own; each does so through an SdlAudio
// hold: the subsystem runs from the first hold that starts it to the last one's release.
#include <string>

namespace ovalis::sound {

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio() { release(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Starts SDL's audio unless it runs, and counts this hold (once, however often it is started). With
    // `anew` a running subsystem is stopped and started again so that it looks for its drivers again (a sound
    // server that came up since, or came back with other outputs), but only when this is the only hold:
    // another's devices are never closed under it (this hold is then left started as it was). SDL is told
    // first to leave SIGINT and SIGTERM alone (it would turn them into quit events nothing here reads, and a
    // logout, a `kill` or Ctrl+C could no longer end the program), and libasound is kept quiet meanwhile.
    // False with SDL's reason in `error`; the hold then holds nothing.
    bool start(bool anew = false, std::string* error = nullptr);
    // Lets go; SDL's audio stops with the last hold. Nothing of this hold may be inside SDL then.
    void release();
    bool held() const { return m_held; }

private:
    bool m_held = false; // only its owner's thread touches it
};

// SDL keeps some state per thread (its last error's text among it) and frees it by itself only on the
// threads it made: a thread of ours that has called SDL (the output's, the capture's) calls this last, or
// that state is lost with the thread, once for every capture opened.
void endSdlOnThisThread();

// While one lives, libasound prints nothing on standard error. SDL's ALSA driver, with no sound server and no
// sound card, makes libasound print eight lines at each try to open an output (or to capture): every few
// seconds for as long as there is none. The tries say why once themselves, with SDL's reason; held around
// each try. Held by any number of threads at once: the library's own handler comes back with the last.
class QuietAudioLibrary {
public:
    QuietAudioLibrary();
    ~QuietAudioLibrary();
    QuietAudioLibrary(const QuietAudioLibrary&) = delete;
    QuietAudioLibrary& operator=(const QuietAudioLibrary&) = delete;
};

} // namespace ovalis::sound
