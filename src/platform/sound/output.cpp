#include "platform/sound/output.h"

#include "platform/sound/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace ovalis::sound {

namespace {

class SdlOutputDevices final : public OutputDevices {
public:
    SdlOutputDevices() {
        // SDL would otherwise take over SIGINT and SIGTERM and turn them into quit events that nobody here
        // reads, so the program could no longer be ended by a signal (a session logout, `kill`).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!m_ready) m_error = SDL_GetError();
    }
    // The last owner goes after every thread that called into SDL, so nothing is inside SDL here.
    ~SdlOutputDevices() override {
        if (m_ready) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool available(std::string& error) override {
        error = m_error;
        return m_ready;
    }

    std::vector<std::string> names() override {
        std::vector<std::string> list;
        if (!m_ready) return list;
        const int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            list.emplace_back(name ? name : "Output " + std::to_string(i + 1));
        }
        return list;
    }

    unsigned open(const std::string& name, int rate, int periodFrames, Render render, void* user,
                  std::string& error) override {
        if (!m_ready) {
            error = m_error;
            return 0;
        }
        auto target = std::make_unique<Target>(Target{render, user});
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = Uint16(std::min(periodFrames, 32768));
        want.callback = &SdlOutputDevices::callback;
        want.userdata = target.get();
        // SDL converts to what the device takes. The device starts paused.
        const SDL_AudioDeviceID device =
            SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
        if (device == 0) {
            error = SDL_GetError();
            return 0;
        }
        std::lock_guard lock(m_mutex);
        m_targets[device] = std::move(target);
        return device;
    }

    void play(unsigned device) override { SDL_PauseAudioDevice(device, 0); }
    // SDL pauses under the lock its thread holds around each callback.
    void hold(unsigned device) override { SDL_PauseAudioDevice(device, 1); }
    bool lost(unsigned device) override { return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED; }
    // SDL frees a thread's error text itself only on the threads it made.
    void threadEnds() override { SDL_TLSCleanup(); }

    void close(unsigned device) override {
        SDL_CloseAudioDevice(device); // returns once SDL's thread for it has ended
        std::lock_guard lock(m_mutex);
        m_targets.erase(device);
    }

private:
    struct Target {
        Render render;
        void* user;
    };
    static void callback(void* userdata, Uint8* stream, int len) {
        const auto* t = static_cast<const Target*>(userdata);
        t->render(t->user, reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
    }

    bool m_ready = false;
    std::string m_error;
    std::mutex m_mutex;
    std::map<unsigned, std::unique_ptr<Target>> m_targets;
};

// What a device plays: the mixer, and when it last asked for a period.
struct Feed {
    Mixer* mixer;
    std::atomic<std::int64_t> lastNs{0};
};

void renderFeed(void* user, float* out, int frames) {
    auto* feed = static_cast<Feed*>(user);
    feed->mixer->render(out, frames, true);
    feed->lastNs.store(Mixer::nowNs(), std::memory_order_relaxed);
}

} // namespace

std::shared_ptr<OutputDevices> sdlOutputDevices() {
    return std::make_shared<SdlOutputDevices>();
}

// Shared by the caller and the output's thread, which may outlive the Output when it is stuck in a call to
// the system at stop (it then owns the devices, so SDL stays up under it, and no longer plays the mixer).
struct Output::State : std::enable_shared_from_this<State> {
    State(Mixer& m, int period, std::shared_ptr<OutputDevices> d)
        : mixer(&m), rate(m.rate()), periodFrames(period), devices(std::move(d)) {
        feed.mixer = mixer;
    }

    Mixer* const mixer; // lent to a device only while it plays, and to the clock while it runs
    Feed feed;
    const int rate;
    const int periodFrames;
    const std::shared_ptr<OutputDevices> devices;

    mutable std::mutex mutex; // never held while a device is called
    std::condition_variable wake;
    Choice choice;
    std::string name = kSilentOutputName;
    bool stopping = false;
    bool firstTried = false;
    bool playing = false; // a device may be inside the mixer
    bool opening = false; // inside a try, which may not come back for as long as the system takes
    bool threadDone = false;
    std::thread thread;

    // The clock that drives the mixer while no device does. Started and stopped with `mutex` held.
    std::thread clock;
    std::mutex clockMutex;
    std::condition_variable clockWake;
    bool clockStop = false;

    void startClock() {
        if (clock.joinable()) return;
        clockStop = false;
        clock = std::thread([this] {
            std::vector<float> scratch(std::size_t(2 * periodFrames));
            const auto period = std::chrono::nanoseconds(std::int64_t(periodFrames) * 1'000'000'000 / rate);
            auto next = std::chrono::steady_clock::now();
            std::unique_lock lock(clockMutex);
            while (!clockStop) {
                lock.unlock();
                mixer->render(scratch.data(), periodFrames, true);
                lock.lock();
                next += period;
                clockWake.wait_until(lock, next, [this] { return clockStop; });
            }
        });
    }
    void stopClock() {
        if (!clock.joinable()) return;
        {
            std::lock_guard lock(clockMutex);
            clockStop = true;
        }
        clockWake.notify_all();
        clock.join();
    }

    // One try at the output chosen; the device, 0 when none opened. Says what failed on the first try only:
    // a server that stays away is not reported every few seconds.
    unsigned tryOpen(const Choice& c, bool first, std::string& opened) {
        std::string error;
        if (!c.name.empty()) {
            if (unsigned d = devices->open(c.name, rate, periodFrames, &renderFeed, &feed, error)) {
                opened = c.name;
                return d;
            }
            if (!c.orDefault) {
                if (first)
                    std::fprintf(stderr,
                                 "Sound: cannot open the output \"%s\" (%s); playing without sound.\n",
                                 c.name.c_str(), error.c_str());
                return 0;
            }
            if (first)
                std::fprintf(stderr, "Sound: cannot open the output \"%s\" (%s); using the default output.\n",
                             c.name.c_str(), error.c_str());
        }
        if (unsigned d = devices->open("", rate, periodFrames, &renderFeed, &feed, error)) {
            opened = kDefaultOutputName;
            return d;
        }
        if (first)
            std::fprintf(stderr, "Sound: cannot open the default output (%s); playing without sound.\n",
                         error.c_str());
        return 0;
    }

    enum class End { Stopped, Gone, Stalled };

    // Plays through `device` until it goes, stops taking sound, or the output stops.
    End playThrough(std::unique_lock<std::mutex>& lock, unsigned device) {
        End end = End::Stopped;
        while (!stopping && end == End::Stopped) {
            wake.wait_for(lock, kCheckEvery, [this] { return stopping; });
            if (stopping) break;
            lock.unlock();
            if (devices->lost(device))
                end = End::Gone;
            else if (Mixer::nowNs() - feed.lastNs.load(std::memory_order_relaxed) >
                     std::chrono::nanoseconds(kStalledAfter).count())
                end = End::Stalled;
            lock.lock();
        }
        lock.unlock();
        devices->hold(device);
        lock.lock();
        playing = false;
        wake.notify_all();
        return stopping ? End::Stopped : end;
    }

    void run() {
        std::unique_lock lock(mutex);
        auto wait = kFirstRetry;
        for (bool first = true; !stopping; first = false) {
            const Choice c = choice;
            std::string opened;
            opening = true;
            lock.unlock();
            const unsigned device = tryOpen(c, first, opened);
            lock.lock();
            opening = false;
            if (device != 0 && !stopping) {
                // The device takes over from the clock where the mix stands.
                stopClock();
                playing = true;
                feed.lastNs.store(Mixer::nowNs(), std::memory_order_relaxed);
                lock.unlock();
                devices->play(device);
                lock.lock();
                name = opened;
                wait = kFirstRetry;
                if (opened != kDefaultOutputName) choice.orDefault = false; // the named one is there
                if (!first)
                    std::fprintf(stderr, "Sound: playing through the output \"%s\".\n", opened.c_str());
            }
            firstTried = true;
            wake.notify_all();
            if (device != 0) {
                const End end = playing ? playThrough(lock, device) : End::Stopped;
                if (end != End::Stopped) {
                    // Gone (a headset unplugged, the sound server ended) or stuck (a server that no longer
                    // answers): the clock mixes on from where the device left off, so sounds still end,
                    // loops run and positions move on as if heard.
                    startClock();
                    std::fprintf(stderr,
                                 end == End::Gone
                                     ? "Sound: the output \"%s\" has gone; playing without sound.\n"
                                     : "Sound: the output \"%s\" takes no more sound; playing "
                                       "without sound.\n",
                                 name.c_str());
                    name = kSilentOutputName;
                }
                if (end == End::Stalled) {
                    // Its close would wait for the stuck device: it is left to a thread of its own, and the
                    // tries go on meanwhile.
                    std::thread([self = shared_from_this(), device] {
                        self->devices->close(device);
                        self->devices->threadEnds();
                    }).detach();
                } else {
                    lock.unlock();
                    devices->close(device); // unplayed when stop came first
                    lock.lock();
                }
                if (stopping) break;
            }
            wake.wait_for(lock, devices->retryWait(wait), [this] { return stopping; });
            wait = std::min(wait * 2, kLongestRetry);
        }
        lock.unlock();
        devices->threadEnds();
        lock.lock();
        threadDone = true;
        wake.notify_all();
    }
};

Output::Output(Mixer& mixer, int periodFrames, std::shared_ptr<OutputDevices> devices)
    : m_state(std::make_shared<State>(mixer, periodFrames, std::move(devices))) {}

Output::~Output() {
    stop();
}

void Output::startSilent() {
    std::lock_guard lock(m_state->mutex);
    m_state->startClock();
}

void Output::start(const Choice& choice) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.thread.joinable()) return;
    s.choice = choice;
    s.startClock();
    s.thread = std::thread([state = m_state] { state->run(); });
    s.wake.wait_for(lock, kFirstOpenWait, [&] { return s.firstTried; });
}

void Output::stop() {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.wake.notify_all();
    if (s.thread.joinable()) {
        // A thread inside a try is not waited for (it plays nothing); one that plays holds its device first,
        // which takes no longer than a period's mix, then closes it.
        s.wake.wait_for(lock, kStopWait, [&] { return s.threadDone || s.opening; });
        if (s.threadDone) {
            lock.unlock();
            s.thread.join();
            lock.lock();
        } else {
            s.wake.wait(lock, [&] { return !s.playing; });
            s.thread.detach(); // it owns the state and the devices, and ends with its call
        }
    }
    s.stopClock();
}

std::string Output::name() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->name;
}

} // namespace ovalis::sound
