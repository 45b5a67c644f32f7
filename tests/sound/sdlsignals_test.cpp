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
