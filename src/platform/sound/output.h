#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ovalis::sound {

class Mixer;

inline constexpr const char* kDefaultOutputName = "Default output";
inline constexpr const char* kSilentOutputName = "No sound";

// The system's audio outputs, as the output below needs them. sdlOutputDevices() is the real one; tests put
// in one whose outputs fail, stall or go away when told.
class OutputDevices {
public:
    using Render = void (*)(void* user, float* interleavedStereo, int frames);

    virtual ~OutputDevices() = default;
    // Starts the audio system if it is not running yet; false (with the reason) while there is none to open
    // outputs on (no sound server yet). With `anew` a running system is stopped and started again, so that
    // it looks for its drivers again, where it can do so without closing an output under anyone. Like open,
    // it may take as long as the system takes, so only the output's own thread calls it, and it is tried
    // again as a failed open is.
    virtual bool start(bool anew, std::string& error) = 0;
    // The outputs there are, in the system's order (once started).
    virtual std::vector<std::string> names() = 0;
    // Opens an output by name ("" for the desktop's default output as it is now), stereo float at `rate`, not
    // yet playing; once playing, `render` fills each period. Returns a device number (never 0), or 0 with the
    // reason. It may take as long as the system takes (a sound server that does not answer), so only the
    // output's own thread calls it.
    virtual unsigned open(const std::string& name, int rate, int periodFrames, Render render, void* user,
                          std::string& error) = 0;
    virtual void play(unsigned device) = 0;
    // When this returns no render is running, and none starts until play.
    virtual void hold(unsigned device) = 0;
    // The output has gone (unplugged, its server ended) and will not play again.
    virtual bool lost(unsigned device) = 0;
    virtual void close(unsigned device) = 0;
    // The time actually waited where the output means to wait `delay` before its next try (a test's
    // outputs may keep a faster clock).
    virtual std::chrono::milliseconds retryWait(std::chrono::milliseconds delay) { return delay; }
    // Called last on the output's thread, for what the system keeps for each thread that calls it.
    virtual void threadEnds() {}
};

// SDL's audio outputs, on a hold of SDL's audio (sdlaudio.h) that the first successful start takes. A start
// anew starts SDL's audio again only while none of these outputs is open or being opened and nothing else of
// the program holds SDL's audio, and not when the user has named SDL's driver (SDL_AUDIODRIVER): that driver
// is the one used, as it is.
std::shared_ptr<OutputDevices> sdlOutputDevices();

// Drives the mixer in real time: through an output device while there is one, else by a clock of its own,
// so sounds end, loops run on and positions move as if heard while no output plays (none was chosen, none
// could be opened, or the one playing went away). Starting the audio system, listing, opening, watching and
// closing the devices happen on a thread of the output's own: a sound server that is slow, stalled or gone
// never holds the caller. An audio system that cannot be started (no sound server yet) or an output that
// cannot be opened, goes away or stops taking sound is tried again after a quarter of a second, then at
// twice the wait each time, up to once every eight seconds, and the wait starts again from a quarter of a
// second once an output plays. A try after one that opened nothing on the running audio system, and the
// first try after an output that played has gone, start the audio system anew: SDL settles at its start for
// the first driver that answers (ALSA, when the sound server is not up yet, whose default device then stays
// the one it found with no server), and keeps the outputs it listed then, under handles of the server it
// found; only a new start takes the server's driver once the server is there, and lists the outputs of a
// server that came back as they now are (others, or in another order). While the tries find nothing, what
// the audio library would print of each (ALSA's lines, every few seconds for as long as there is no sound)
// is kept quiet: the output's own line says it once. An output that stops taking sound (a suspended sink, a
// server that no longer answers) may not close for as long as that lasts: while its close is out no other
// output is opened, since each would stall the same, and the tries go on once it has closed. Each way of
// being without sound is said once on standard error, and sound coming back once. Whatever the mixer holds
// (sounds, volumes, effects, positions) carries on through every change of output, since only who calls the
// mixer changes.
class Output {
public:
    // How often a playing device is looked at.
    static constexpr std::chrono::milliseconds kCheckEvery{100};
    // A device that has asked for no sound for this long is stuck (its server stopped answering) and is
    // treated as gone.
    static constexpr std::chrono::milliseconds kStalledAfter{3000};
    // How long start waits for the first try, so a working output is in use when it returns.
    static constexpr std::chrono::milliseconds kFirstOpenWait{2000};
    // How long stop waits for the output's thread to close its device. A thread inside a start or a try is
    // not waited for, and one whose close does not come back is left to end by itself: either owns what it
    // uses.
    static constexpr std::chrono::milliseconds kStopWait{1000};
    // What the sound server is asked to keep queued ahead of what plays, where it can be asked (PulseAudio,
    // and PipeWire through it). A loaded machine leaves the program, or the server, unscheduled for tens to
    // hundreds of milliseconds at a time; a stream of a few tens of milliseconds runs dry then and is heard
    // to drop out, where a plain player's two seconds are not. An ambient mix needs no low latency, only that
    // what the user does is heard soon: a change is heard after what is queued and at most one period more
    // (kServerPeriod), within 0.4 s.
    static constexpr std::chrono::milliseconds kQueued{350};
    // The most frames mixed at a time while the server keeps kQueued: how late a change can come into the
    // mix after the queue. Where no server keeps a queue (SDL's ALSA driver), the period asked for is the
    // buffer and is kept as it is.
    static constexpr int kServerPeriod = 1024;
    // Periods the clock mixes back to back when it is late (this process was stopped and continued, or the
    // machine slept): beyond them the missed time is let go, as a device lets it go.
    static constexpr int kMostPeriodsBehind = 4;

    // The output to play through. `driver` is numbered as drivers() numbers them: 0 the desktop's default
    // output, then the system's outputs, last no sound. `name`, when given, is the output the user picked
    // under that number (kDefaultOutputName and kSilentOutputName included): that output is what plays,
    // wherever the system now lists it, and the number is not read at all. A name the system does not list
    // plays the default output, said once. Without a name the number is read against a list that holds at
    // least one of the system's outputs (a stored 1 read against a list with none would be "no sound"):
    // `shown`, the list it was picked from, if that holds any, else the first such list the audio system
    // gives; until then the default output plays, and the output the number names takes over from it once
    // known. Read against `shown`, the number is the user's pick of the output it names there, by that name.
    // Read against the system's own list, it is read again against the list of a system started anew
    // before anything has played (SDL may first list a device that never opens); once the system it was read
    // against has played, the output it names is the pick by name (see pick()). A named output that cannot
    // be opened is stood in for by the default one until the named one has played; after that, one still
    // listed is waited for (a headset that comes and goes), one no longer listed is stood in for again, and
    // the named one takes over from the default once listed. A number that names nothing is the default
    // output.
    struct Choice {
        int driver = 0;
        std::string name;
        std::vector<std::string> shown;
    };

    Output(Mixer& mixer, int periodFrames, std::shared_ptr<OutputDevices> devices);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Runs on the clock alone, trying no device.
    void startSilent();
    // Starts the clock and, on the output's thread, the audio system and the tries for `choice`; returns once
    // the first try is over or after kFirstOpenWait.
    void start(const Choice& choice);
    // Stops every call into the mixer before it returns, the device's included, and ends the tries.
    void stop();
    // The output playing now (kDefaultOutputName for the default one), or kSilentOutputName.
    std::string name() const;
    // The drivers as last read by the output's thread: kDefaultOutputName, the system's outputs,
    // kSilentOutputName. Empty until the audio system has first answered. Never waits for the system.
    std::vector<std::string> drivers() const;
    // The choice as it stands: the number started with and, once the output it stands for is known by name
    // (given, or read as Choice says), that name; else no name. Never waits for the system.
    Choice pick() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace ovalis::sound
