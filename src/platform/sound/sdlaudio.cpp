#include "platform/sound/sdlaudio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ovalis::sound {

namespace {
// libasound's error handler, while it is kept quiet.
void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

std::mutex quietMutex;
int quietHolders = 0; // under quietMutex

} // namespace

QuietAudioLibrary::QuietAudioLibrary() {
    std::lock_guard lock(quietMutex);
    if (quietHolders++ == 0) snd_lib_error_set_handler(&alsaSaysNothing);
}

QuietAudioLibrary::~QuietAudioLibrary() {
    std::lock_guard lock(quietMutex);
    if (--quietHolders == 0) snd_lib_error_set_handler(nullptr); // libasound's own again
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define OVALIS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVALIS_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef OVALIS_ADDRESS_SANITIZER
// SDL 2.26 frees its list of outputs before it stops the thread its ALSA driver lists them from, so an output
// that thread adds meanwhile (the sound server's, as the server comes up) is never freed; and until an output
// has played, the output stops SDL's audio for each new start. LeakSanitizer lets a leak go only by a name on
// the stack it was allocated from, and that stack is all SDL's own functions, whose names Debian's SDL does
// not keep. So under AddressSanitizer what SDL allocates on that thread, and there only, goes through a
// function named for it, which scripts/lsan-suppressions.txt names: a leak on any other thread SDL runs, the
// one that calls the mixer included, is still reported.
bool onSdlAlsaListingThread() {
    thread_local const bool on = [] {
        char name[16] = {};
        // The name SDL's ALSA driver gives the thread as it starts it.
        return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
               std::strcmp(name, "SDLHotplugALSA") == 0;
    }();
    return on;
}
// A frame of its own on the stack the sanitizer keeps: never inlined, and its call no tail call.
[[gnu::noinline, clang::disable_tail_calls]] void* sdlAlsaListingMalloc(std::size_t size) {
    return std::malloc(size);
}
void* SDLCALL sdlMalloc(std::size_t size) {
    return onSdlAlsaListingThread() ? sdlAlsaListingMalloc(size) : std::malloc(size);
}
// Only SDL's malloc is replaced, by one that allocates as SDL's own does (the C library's), so what SDL
// allocated before is freed as it was.
void nameSdlAlsaListingAllocations() {
    SDL_malloc_func ownMalloc;
    SDL_calloc_func ownCalloc;
    SDL_realloc_func ownRealloc;
    SDL_free_func ownFree;
    SDL_GetMemoryFunctions(&ownMalloc, &ownCalloc, &ownRealloc, &ownFree);
    SDL_SetMemoryFunctions(&sdlMalloc, ownCalloc, ownRealloc, ownFree);
}
#endif

// Every start and stop of SDL's audio is made under this lock, and only here.
std::mutex audioLock;
int holds = 0; // under audioLock: the holds that have started SDL's audio

// With audioLock held.
bool init(std::string* error) {
#ifdef OVALIS_ADDRESS_SANITIZER
    // Before SDL's audio first starts.
    [[maybe_unused]] static const bool named = (nameSdlAlsaListingAllocations(), true);
#endif
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With no sound server, SDL's start tries ALSA, which libasound would say at each try.
    const QuietAudioLibrary quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

} // namespace

void endSdlOnThisThread() {
    SDL_TLSCleanup();
}

bool SdlAudio::start(bool anew, std::string* error) {
    std::lock_guard lock(audioLock);
    if (m_held) {
        if (!anew || holds != 1) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_held = false;
        holds = 0;
    }
    if (!init(error)) return false;
    m_held = true;
    ++holds;
    return true;
}

void SdlAudio::release() {
    if (!m_held) return;
    std::lock_guard lock(audioLock);
    m_held = false;
    --holds;
    // SDL counts its starts too: each start is stopped once.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace ovalis::sound
