// SDL's audio, started the one way the suite starts it, leaves the end
// requests (TERM, INT) to the program: SDL would otherwise put in handlers of
// its own that turn them into quit events nobody reads, and the program could
// no longer be ended by a logout, a kill or Ctrl+C.
#include "platform/sound/sdlaudio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

TEST(SdlAudioStart, LeavesTheEndSignalsAsTheyWere) {
    // SDL takes a signal only where nobody else has: so with both at their default, as in a program that has
    // not put in its own yet. The dummy driver starts on any machine.
    struct sigaction none {};
    none.sa_handler = SIG_DFL;
    sigemptyset(&none.sa_mask);
    for (int signal : {SIGTERM, SIGINT})
        ASSERT_EQ(sigaction(signal, &none, nullptr), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ovalis::sound::SdlAudio audio;
    std::string error;
    ASSERT_TRUE(audio.start(false, &error)) << error;
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "SDL took signal " << signal;
    }
}

// SDL's audio runs from the first hold's start to the last hold's release,
// and a start anew never closes what another holder has open.
TEST(SdlAudioStart, RunsWhileAnyHoldHasItAndStartsAnewOnlyForTheOneHolder) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ovalis::sound::SdlAudio output;
    std::string error;
    {
        ovalis::sound::SdlAudio capture;
        ASSERT_TRUE(capture.start(false, &error)) << error;
        ASSERT_TRUE(output.start(false, &error)) << error;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = [](void*, Uint8* stream, int len) { SDL_memset(stream, 0, std::size_t(len)); };
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        ASSERT_NE(device, 0u) << SDL_GetError();
        SDL_PauseAudioDevice(device, 0);
        EXPECT_TRUE(output.start(true, &error)) << error;
        EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING)
            << "a start anew closed another's device";
        SDL_CloseAudioDevice(device);
        capture.release();
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "stopped under a hold";
    }
    EXPECT_TRUE(output.start(true, &error)) << error; // alone now: started anew
    EXPECT_TRUE(output.held());
    output.release();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "still running with no hold";
}
