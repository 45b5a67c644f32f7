#include "platform/sound/output.h"

#include "platform/backoff.h"
#include "platform/printable.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sdlaudio.h"
#include "platform/disk/watchedpool.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

namespace ovalis::sound {

namespace {

class SdlOutputDevices final : public OutputDevices {
public:
    SdlOutputDevices() = default;
    // The last owner goes after every thread that called into SDL, so nothing is inside SDL when its hold on
    // SDL's audio lets go.

    bool start(bool anew, std::string& error) override {
        if (m_audio.held()) {
            if (!anew || namedDriver()) return true;
            // Starting anew would close the outputs under whoever uses them: only while none is open or being
            // opened (the thread of an earlier run may still be in an open); otherwise at a later try. The
            // hold itself starts anew only while nothing else of the program (a recorder's capture) holds
            // SDL's audio.
            std::unique_lock use(m_use, std::try_to_lock);
            if (!use.owns_lock() || anyOpen()) return true;
            return m_audio.start(true, &error);
        }
        std::unique_lock use(m_use);
        return m_audio.start(false, &error);
    }

    std::vector<std::string> names() override {
        std::shared_lock use(m_use);
        std::vector<std::string> list;
        const int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            list.emplace_back(name ? name : "Output " + std::to_string(i + 1));
        }
        return list;
    }

    unsigned open(const std::string& name, int rate, int periodFrames, Render render, void* user,
                  std::string& error) override {
        std::shared_lock use(m_use);
        auto target = std::make_shared<Target>(Target{render, user});
        // SDL's PulseAudio driver asks the server to keep one period queued; libpulse takes the queue from
        // PULSE_LATENCY_MSEC instead when that is set as the stream connects.
        const bool server = onSoundServer();
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples =
            Uint16(std::min(server ? std::min(periodFrames, Output::kServerPeriod) : periodFrames, 32768));
        want.callback = &SdlOutputDevices::callback;
        want.userdata = target.get();
        // SDL converts to what the device takes. The device starts paused.
        SDL_AudioDeviceID device = 0;
        {
            const QuietAudioLibrary quiet;
            const ServerQueue queue(server ? Output::kQueued : std::chrono::milliseconds{0});
            device = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
        }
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
        std::shared_lock use(m_use);
        // The target is taken while the number is still this device's: once SDL's close returns, SDL may
        // give the number to the next device opened, and the target under it is that one's.
        std::shared_ptr<Target> target;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_targets.find(device);
            if (it != m_targets.end()) {
                target = std::move(it->second);
                m_targets.erase(it);
            }
        }
        SDL_CloseAudioDevice(device); // returns once SDL's thread for it has ended, the last to use target
    }

private:
    struct Target {
        Render render;
        void* user;
    };

    // Whether SDL's outputs are a sound server's streams, whose queue can be asked for (ServerQueue).
    static bool onSoundServer() {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver && std::strcmp(driver, "pulseaudio") == 0;
    }

    // Asks libpulse, for the streams connected while it lives, to have the server keep `queued` ahead
    // (nothing for 0), unless the user has set PULSE_LATENCY_MSEC, which is then theirs and left as it is.
    // It is set only while an open is out and emptied after the last (an empty value is no setting to
    // libpulse), so the program's other streams and the programs it starts are not given it: emptied, not
    // removed, as removing a variable moves the others under a reader on another thread, where replacing a
    // value does not. Opens overlap freely: an open that stalls on its server holds no other.
    class ServerQueue {
    public:
        explicit ServerQueue(std::chrono::milliseconds queued) {
            if (queued.count() <= 0) return;
            Shared& s = shared();
            std::lock_guard lock(s.mutex);
            if (s.holders == 0) {
                const char* usersOwn = std::getenv(kVariable);
                if (usersOwn && *usersOwn) return;
                setenv(kVariable, std::to_string(queued.count()).c_str(), 1);
            }
            ++s.holders;
            m_holds = true;
        }
        ~ServerQueue() {
            if (!m_holds) return;
            Shared& s = shared();
            std::lock_guard lock(s.mutex);
            if (--s.holders == 0) setenv(kVariable, "", 1);
        }
        ServerQueue(const ServerQueue&) = delete;
        ServerQueue& operator=(const ServerQueue&) = delete;

    private:
        static constexpr const char* kVariable = "PULSE_LATENCY_MSEC";
        struct Shared {
            std::mutex mutex;
            int holders = 0; // opens out with our value set
        };
        static Shared& shared() {
            static Shared s;
            return s;
        }
        bool m_holds = false;
    };

    // The user's own choice of SDL's driver, which a new start would only take again.
    static bool namedDriver() {
        const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        return driver && *driver;
    }
    bool anyOpen() {
        std::lock_guard lock(m_mutex);
        return !m_targets.empty();
    }

    static void callback(void* userdata, Uint8* stream, int len) {
        const auto* t = static_cast<const Target*>(userdata);
        t->render(t->user, reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
    }

    SdlAudio m_audio; // only the output's thread starts it
    // Held shared by every call into the running audio system that a restart would pull from under it (a
    // listing, an open, a close), and alone by a start.
    std::shared_mutex m_use;
    std::mutex m_mutex;
    std::map<unsigned, std::shared_ptr<Target>> m_targets;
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

// Runs `job` on the watched pool under `key` (the audio system it calls), for a call into the system that may
// not come back for as long as the system takes and which nothing waits for: it is counted with the other
// stuck calls of the program. The job owns what it uses.
void startOffThread(const std::string& key, std::function<void()> job) {
    // Process-wide and never destroyed, as the pool is: a close may still be out while the process ends. A
    // close that has not come back by the time a healthy one takes is a stuck one.
    static WatchedPool::Client* const closes = new WatchedPool::Client(Output::kStopWait);
    closes->run(key, std::move(job));
}

// The drivers as numbered for a choice, around the outputs the system lists.
std::vector<std::string> numberedDrivers(const std::vector<std::string>& outputs) {
    std::vector<std::string> list{kDefaultOutputName};
    list.insert(list.end(), outputs.begin(), outputs.end());
    list.emplace_back(kSilentOutputName);
    return list;
}

// Shared by the caller and the output's thread, which may outlive the Output when it is stuck in a call to
// the system at stop (it then owns the devices, so SDL stays up under it, and no longer plays the mixer).
//
// The loop runs on named states:
//   the choice:  not read (a number with no list to read it against yet: the default output plays)
//                -> read against the system's list (provisional: read again if the system is started anew
//                   before it has played) -> the user's pick by name (kept, whatever the system lists);
//   the system:  its lifecycle, not started -> starting -> started, changed in startSystem alone; and what
//                came of it since it started, changed in systemDid alone: whether an output has played on it,
//                and whether the next try starts it anew (after a try that opened nothing, or once the
//                output that played has gone);
//   the device:  idle -> opening -> playing -> idle, or closing off the thread while a stuck device's close
//                is out (no other device is opened meanwhile).
// What standard error has said is kept apart (Told), so that each thing is said once.
struct Output::State : std::enable_shared_from_this<State> {
    enum class Reading { NotRead, AgainstSystemList, ByName };
    enum class System { NotStarted, Starting, Started };
    // What came of a try on the running system.
    enum class Outcome { OpenedNothing, Played, Lost };
    enum class Device { Idle, Opening, Playing, ClosingOffThread };

    State(Mixer& m, int period, std::shared_ptr<OutputDevices> d)
        : mixer(&m), rate(m.rate()), periodFrames(period), devices(std::move(d)) {
        feed.mixer = mixer;
    }

    // What a try opens: `name` "" is the default output; with `orDefault` the default one stands in for the
    // named one when that does not open.
    struct Wanted {
        std::string name;
        bool orDefault = false;
        bool silent = false;
        bool listed = true; // the named output is in the system's list
    };

    Mixer* const mixer; // lent to a device only while it plays, and to the clock while it runs
    Feed feed;
    const int rate;
    const int periodFrames;
    const std::shared_ptr<OutputDevices> devices;

    mutable std::mutex mutex; // never held while a device is called
    std::condition_variable wake;

    Choice choice;
    Reading reading = Reading::NotRead;
    // The output the choice stands for once read: a system's output, kDefaultOutputName or kSilentOutputName;
    // "" for a number that names nothing (the default output plays).
    std::string picked;
    bool pickedPlayed = false; // the picked output has played (since it was picked)
    bool longTries = false;    // the waits between tries are at their longest
    System system = System::NotStarted;
    bool systemPlayed = false; // an output has played on the running system (and not gone since)
    bool startAnew = false;    // the next try starts the system anew
    Device device = Device::Idle;
    std::optional<std::vector<std::string>> listed; // the system's outputs as last read
    std::string name = kSilentOutputName;           // the output playing now

    bool stopping = false;
    bool firstTryOver = false; // what start waits for
    bool threadDone = false;
    // What standard error has said, so that each is said once.
    struct Told {
        bool silent = false; // there is no sound (until sound is back)
        bool noNumber = false;
        std::string standIn; // the output the default one was last said to stand in for
    } told;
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
                next =
                    std::max(next + period, std::chrono::steady_clock::now() - kMostPeriodsBehind * period);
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

    // Says on standard error that there is no sound and why, unless that is already said.
    void tellSilent(const std::string& line) {
        if (told.silent) return;
        told.silent = true;
        std::fprintf(stderr, "Sound: %s; playing without sound.\n", line.c_str());
    }

    // ---- The choice ----

    // What the number names in `list` (numbered as numberedDrivers numbers it).
    std::string numbered(const std::vector<std::string>& list) const {
        const int silent = int(list.size()) - 1;
        const int d = choice.driver;
        if (d >= 0 && d <= silent) return list[std::size_t(d)];
        return {};
    }
    void pick(Reading how, std::string output) {
        if (output != picked) pickedPlayed = false;
        picked = std::move(output);
        reading = how;
    }
    // Reads a number not read yet against `list`, once the list holds one of the system's outputs: before
    // that every number but 0 would name no sound, or nothing. Read against the system's list, it is the
    // pick by name once that system has played, or at once when it names no sound (nothing is opened to
    // tell a list that opens from one that does not).
    void readNumber(const std::vector<std::string>& list, bool shown) {
        if (reading != Reading::NotRead || list.size() < 3) return;
        std::string output = numbered(list);
        if (output.empty() && !told.noNumber) {
            told.noNumber = true;
            std::fprintf(stderr, "Sound: there is no output number %d; using the default output.\n",
                         choice.driver);
        }
        const bool final = shown || systemPlayed || output == kSilentOutputName;
        pick(final ? Reading::ByName : Reading::AgainstSystemList, std::move(output));
    }
    bool isListed(const std::string& output) const {
        return listed && std::find(listed->begin(), listed->end(), output) != listed->end();
    }
    // What the choice opens now.
    Wanted wanted() const {
        if (reading == Reading::NotRead || picked.empty() || picked == kDefaultOutputName) return {};
        if (picked == kSilentOutputName) return {{}, false, true, true};
        const bool there = isListed(picked);
        // A list with none of the system's outputs says nothing of the one picked: SDL, started while the
        // sound server was away (restarting), settles for ALSA, which lists nothing here, and whose default
        // device reaches the server once it is back; standing in through it would keep the sound off the
        // pick for the rest of the run. Such a try opens nothing, and the next starts the system anew, until
        // the tries are at their longest (a system that only ever lists nothing, as a named driver may).
        if (!there && (!listed || listed->empty()) && !longTries) return {picked, false, false, false};
        // A listed output that has played is waited for when it does not open (a headset's connection that
        // comes and goes), rather than the sound jumping to the speakers; one the system does not list is
        // not there to wait for.
        return {picked, !pickedPlayed || !there, false, there};
    }

    // Reads the system's outputs, for the driver list and the choice.
    void readNames(std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        std::vector<std::string> read = devices->names();
        lock.lock();
        listed = std::move(read);
        readNumber(numberedDrivers(*listed), false);
    }

    // ---- The system ----

    // Starts the audio system unless it runs, and anew after a try that opened nothing on it or once the
    // output that played on it has gone (see Output); false while it cannot be.
    bool startSystem(std::unique_lock<std::mutex>& lock) {
        const bool anew = startAnew;
        if (system != System::NotStarted && !anew) {
            readNames(lock);
            return true;
        }
        std::string error;
        system = System::Starting;
        lock.unlock();
        const bool ok = devices->start(anew, error);
        lock.lock();
        // Started or not, it starts with nothing come of it: a start that failed leaves nothing running.
        systemPlayed = false;
        startAnew = false;
        if (!ok) {
            system = System::NotStarted;
            if (!wanted().silent)
                tellSilent("no sound yet: the audio system is not available (" + error + ")");
            return false;
        }
        system = System::Started;
        // A number read against the outputs of a system that opened nothing is read again against this
        // one's: SDL on ALSA lists the sound server's output as it comes up, under a name only ALSA can open.
        if (reading == Reading::AgainstSystemList) pick(Reading::NotRead, {});
        readNames(lock);
        return true;
    }

    // Marks what came of a try on the running system.
    void systemDid(Outcome outcome) {
        switch (outcome) {
        case Outcome::OpenedNothing:
            // Not on a system that played: it is not started anew for an output that gave way to the one the
            // choice names and then did not open.
            if (!systemPlayed) startAnew = true;
            break;
        case Outcome::Played:
            systemPlayed = true;
            break;
        case Outcome::Lost:
            systemPlayed = false;
            startAnew = true;
            break;
        }
    }

    // ---- The device ----

    // One try at the output wanted; the device, 0 when none opened. That the default one stands in for the
    // named one is said once for each time it comes to stand in.
    unsigned tryOpen(const Wanted& w, std::string& opened) {
        std::string error;
        if (!w.name.empty()) {
            if (unsigned d = devices->open(w.name, rate, periodFrames, &renderFeed, &feed, error)) {
                opened = w.name;
                return d;
            }
            std::lock_guard lock(mutex);
            if (!w.orDefault) {
                tellSilent("cannot open the output \"" + printableName(w.name) + "\" (" +
                           printableName(error) + ")");
                return 0;
            }
            if (told.standIn != w.name) {
                told.standIn = w.name;
                if (w.listed)
                    std::fprintf(stderr,
                                 "Sound: cannot open the output \"%s\" (%s); using the default output.\n",
                                 printableName(w.name).c_str(), printableName(error).c_str());
                else
                    std::fprintf(stderr, "Sound: the output \"%s\" is not there; using the default output.\n",
                                 printableName(w.name).c_str());
            }
        }
        if (unsigned d = devices->open("", rate, periodFrames, &renderFeed, &feed, error)) {
            opened = kDefaultOutputName;
            return d;
        }
        std::lock_guard lock(mutex);
        tellSilent("cannot open the default output (" + error + ")");
        return 0;
    }

    enum class End { Stopped, Gone, Stalled, Unwanted };

    // Whether what plays is no longer what the choice wants: it names another output now (it was read, or
    // read again), no sound, or the output the default one stands in for has come into the list since.
    bool unwanted(const Wanted& tried) const {
        const Wanted now = wanted();
        if (now.silent || now.name != tried.name) return true;
        return !now.name.empty() && name == kDefaultOutputName && !tried.listed && now.listed;
    }

    // Plays through `id` until it goes, stops taking sound, the choice turns out to want another output, or
    // the output stops. Says that sound is back once the device has asked for its first period, if its
    // absence was said.
    End playThrough(std::unique_lock<std::mutex>& lock, unsigned id, const Wanted& tried) {
        End end = End::Stopped;
        const std::int64_t since = Mixer::nowNs();
        bool flowing = false;
        while (!stopping && end == End::Stopped) {
            wake.wait_for(lock, kCheckEvery, [this] { return stopping; });
            if (stopping) break;
            lock.unlock();
            const std::int64_t last = feed.lastNs.load(std::memory_order_relaxed);
            if (devices->lost(id))
                end = End::Gone;
            else if (Mixer::nowNs() - std::max(last, since) > std::chrono::nanoseconds(kStalledAfter).count())
                end = End::Stalled;
            lock.lock();
            if (last != 0 && !flowing) {
                flowing = true;
                if (told.silent)
                    std::fprintf(stderr, "Sound: playing through the output \"%s\".\n",
                                 printableName(name).c_str());
                told.silent = false;
            }
            if (end == End::Stopped) {
                readNames(lock);
                if (unwanted(tried)) end = End::Unwanted;
            }
        }
        lock.unlock();
        devices->hold(id);
        lock.lock();
        device = Device::Idle;
        wake.notify_all();
        return stopping ? End::Stopped : end;
    }

    // A stuck device's close waits for the device: it is left to the watched pool, and no other device is
    // opened until it has come back, so a sink that stays suspended costs one device and one thread.
    void closeOffThread(unsigned id) {
        device = Device::ClosingOffThread;
        // Keyed by the devices object, which the job keeps alive: another output's stuck close never holds
        // this one up, and this one's never gets a second thread.
        const std::string key =
            "sound output " + std::to_string(reinterpret_cast<std::uintptr_t>(devices.get()));
        startOffThread(key, [self = shared_from_this(), id] {
            self->devices->close(id);
            self->devices->threadEnds();
            std::lock_guard lock(self->mutex);
            self->device = Device::Idle;
            self->wake.notify_all();
        });
    }

    // Opens the output wanted and plays through it until it ends. `wait`, the next wait between tries, starts
    // again from the first once a device plays.
    void tryDevice(std::unique_lock<std::mutex>& lock, Backoff& waits) {
        const Wanted w = wanted();
        std::string opened;
        device = Device::Opening;
        lock.unlock();
        const unsigned id = tryOpen(w, opened);
        lock.lock();
        device = Device::Idle;
        if (id == 0) {
            systemDid(Outcome::OpenedNothing);
            return;
        }
        if (!stopping) {
            // The device takes over from the clock where the mix stands.
            stopClock();
            device = Device::Playing;
            feed.lastNs.store(0, std::memory_order_relaxed);
            lock.unlock();
            devices->play(id);
            lock.lock();
            name = opened;
            systemDid(Outcome::Played);
            waits.reset();
            longTries = false;
            if (opened == picked) {
                pickedPlayed = true;
                told.standIn.clear(); // the named one is there: a later stand-in is said again
            }
            if (reading == Reading::AgainstSystemList) reading = Reading::ByName;
            firstTryOver = true;
            wake.notify_all();
        }
        const End end = device == Device::Playing ? playThrough(lock, id, w) : End::Stopped;
        if (end == End::Unwanted) {
            startClock();
            name = kSilentOutputName;
        } else if (end != End::Stopped) {
            // Gone (a headset unplugged, the sound server ended) or stuck (a suspended sink, a server that
            // no longer answers): the clock mixes on from where the device left off, so sounds still end,
            // loops run and positions move on as if heard. The system is started anew at the next try, so
            // that a server that comes back is seen as it is then.
            startClock();
            tellSilent(
                "the output \"" + printableName(name) + "\" " +
                (end == End::Gone ? "has gone" : "takes no more sound (opening no other until it lets go)"));
            name = kSilentOutputName;
            systemDid(Outcome::Lost);
        }
        if (end == End::Stalled) {
            closeOffThread(id);
        } else {
            lock.unlock();
            devices->close(id); // unplayed when stop came first
            lock.lock();
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        if (!choice.name.empty())
            pick(Reading::ByName, choice.name);
        else
            readNumber(choice.shown, true);
        Backoff waits;
        while (!stopping) {
            // With no sound chosen the clock plays, and the tries only keep the list of outputs read.
            const bool closing = device == Device::ClosingOffThread;
            if (!closing && startSystem(lock) && !stopping && !wanted().silent) tryDevice(lock, waits);
            firstTryOver = true;
            wake.notify_all();
            if (stopping) break;
            const bool closingNow = device == Device::ClosingOffThread;
            // A close that comes back ends the wait: the tries go on at once.
            const std::chrono::milliseconds wait = waits.next();
            wake.wait_for(lock, devices->retryWait(wait),
                          [&] { return stopping || (closingNow && device != Device::ClosingOffThread); });
            longTries = wait == waits.longest();
        }
        firstTryOver = true;
        wake.notify_all();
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
    s.thread = std::thread([state = m_state] {
        state->run();
        endSdlOnThisThread();
    });
    s.wake.wait_for(lock, kFirstOpenWait, [&] { return s.firstTryOver; });
}

void Output::stop() {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.wake.notify_all();
    if (s.thread.joinable()) {
        // A thread inside a start or a try is not waited for (it plays nothing); one that plays holds its
        // device first, which takes no longer than a period's mix, then closes it.
        s.wake.wait_for(lock, kStopWait, [&] {
            return s.threadDone || s.system == State::System::Starting || s.device == State::Device::Opening;
        });
        if (s.threadDone) {
            lock.unlock();
            s.thread.join();
            lock.lock();
        } else {
            s.wake.wait(lock, [&] { return s.device != State::Device::Playing; });
            s.thread.detach(); // it owns the state and the devices, and ends with its call
        }
    }
    s.stopClock();
}

std::string Output::name() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->name;
}

std::vector<std::string> Output::drivers() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->listed ? numberedDrivers(*m_state->listed) : std::vector<std::string>{};
}

Output::Choice Output::pick() const {
    std::lock_guard lock(m_state->mutex);
    const State& s = *m_state;
    Choice c{s.choice.driver, {}, {}};
    if (s.reading == State::Reading::ByName) c.name = s.picked;
    return c;
}

} // namespace ovalis::sound
