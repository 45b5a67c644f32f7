#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk/watchedpool.h"

#include "platform/sound/effects.h"
#include <sys/stat.h>

namespace ovalis {

namespace sound {
struct Command;
class OutputDevices;
struct Sample;
class Stream;
class StreamReader;
} // namespace sound

// Argument values of the library calls, under the names the callers know them by.
inline constexpr int FSOUND_FREE = -1;             // "any free sample slot" / "any free channel"
inline constexpr int FSOUND_SYSTEMCHANNEL = -1000; // the whole library mix; carries the effects

// Sample and loop modes (Sample_Load's mode, SetLoopMode's mode). Only the loop bits change anything: every
// file is decoded by its content, in its own channel layout, to 16 bits at the mix rate.
inline constexpr unsigned FSOUND_LOOP_OFF = 0x1;
inline constexpr unsigned FSOUND_LOOP_NORMAL = 0x2;
inline constexpr unsigned FSOUND_16BITS = 0x10;
inline constexpr unsigned FSOUND_MONO = 0x20;
inline constexpr unsigned FSOUND_STEREO = 0x40;
inline constexpr unsigned FSOUND_SIGNED = 0x100;
inline constexpr unsigned FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO; // 0x130

inline constexpr unsigned FSOUND_INIT_ENABLESYSTEMCHANNELFX = 4;

// Effect types for FX_Enable.
inline constexpr int FSOUND_FX_ECHO = 3;
inline constexpr int FSOUND_FX_I3DL2REVERB = 6;
inline constexpr int FSOUND_FX_PARAMEQ = 7;

// Output types for SetOutput; they take effect at the next Init.
inline constexpr int FSOUND_OUTPUT_AUTODETECT = -1;         // SDL audio, falling back to silence
inline constexpr int FSOUND_OUTPUT_NOSOUND = 0;             // silent driver running in real time
inline constexpr int FSOUND_OUTPUT_SDL = 1;                 // SDL audio, falling back to silence
inline constexpr int FSOUND_OUTPUT_NOSOUND_NONREALTIME = 2; // no device: the caller mixes with renderOffline

// One unit of the system channel's effect chain with the settings last given to it, as passed (before the
// library clamps them); only the member of its type is meaningful.
struct FxUnitInfo {
    int handle = 0;
    int type = 0; // FSOUND_FX_*
    sound::EqParams eq;
    sound::ReverbParams reverb;
    sound::EchoParams echo;
};

// The sound library every window plays through: samples, channels with volume, pan and loop, and an effect
// chain (parametric EQ, I3DL2 reverb, echo) on the whole mix. All calls belong to one thread (the UI thread);
// the mix runs on the audio device's thread and never waits for it. Every change (start, stop, volume, pan,
// pause) glides over a few milliseconds, and the pan and volume set right after PlaySound are there from the
// first sound heard.
//
// Handles: a sample handle is never 0 (0 means "no sample"). A channel handle is never 0 or -1 and names one
// play: once that play has ended, been stopped or lost its channel, the handle is stale, and every call with
// a stale handle, 0 or -1 does nothing. Calls made before Init or after Close do nothing.
class SoundLibrary {
public:
    SoundLibrary();
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // Set-up (before Init).
    bool SetBufferSize(int milliseconds);
    bool SetOutput(int outputType);
    int GetOutput() const { return m_output; }
    // Drivers: 0 is the desktop's default output, then the other output devices by name, last the silent
    // driver. Names stay valid for the library's lifetime; an invalid number gives nullptr. The list is the
    // one the output last read (see sound::Output::drivers), and never waits for the system: until the
    // audio system has answered it holds only the default output and the silent driver.
    int GetNumDrivers();
    const char* GetDriverName(int driver);
    // `name`, when given, is the output the user picked under that number (as GetDriverName gave it): that
    // output plays wherever the system lists it now, the default output where it lists it not (see
    // sound::Output::Choice).
    bool SetDriver(int driver, std::string name = {});
    int GetDriver() const { return m_driver; }
    // The driver number and, once the output it stands for is known by name (given to SetDriver, or read by
    // the running output against a list with outputs, as sound::Output::pick), that output's name; else "".
    struct DriverPick {
        int driver = 0;
        std::string name;
    };
    DriverPick driverPick() const;
    // Starts the mixer and the output. A driver that cannot be opened falls back to the default output, then
    // to the silent driver (said on stderr), so Init succeeds on a machine without sound. The audio system is
    // started and the output opened on a thread of their own (waited for a moment only), both tried again
    // until they work (a sound server that comes up after the program), and the output opened again whenever
    // it goes away, with the mix carried on meanwhile: see sound::Output.
    bool Init(int mixRate, int maxSoftwareChannels, unsigned flags);
    // Stops every sound and frees every sample; harmless when repeated. A read stuck on a hung disk (a
    // refill, a decoding) is waited for only a moment (WatchedPool::Client::kStopWait) and then left to end
    // by itself: what it reads into is its own.
    void Close();

    // Looks the file up and reads its header (however long it is) on the watched pool, and decodes it
    // there in the background; a play may start before the end is decoded. A long sound is not held whole:
    // each play of it streams from the file with a few seconds' read-ahead, and falls silent if the file goes
    // away (setStreamThreshold). Returns 0 for a missing, empty or non-audio file. The call waits a moment
    // for the look-up (a disk that answers answers well within it); a file that does not answer by then (a
    // hung disk) gets a handle at once, whose plays are silent until the look-up comes back, and stay silent
    // if the file then turns out to be missing or no sound (said on stderr). index: FSOUND_FREE (every load
    // gives a new handle; an unchanged file loaded again shares the sound already decoded, and a file
    // changed since, or another file saved under the name, is decoded again and takes the old sound's place
    // in every handle of it, the old one freed once no play sounds it); offset and length: 0 for the whole
    // file.
    int Sample_Load(int index, const std::string& name, unsigned mode, int offset, int length);

    // Plays the sample from its start on a free channel (or the given channel number) at volume 255, pan 128.
    // Returns the channel handle, or -1 when it cannot play. A looping channel is never taken for a new play.
    int PlaySound(int channel, int sample);
    bool StopSound(int channel);
    bool SetVolume(int channel, int volume); // 0..255, clamped
    bool SetPan(int channel, int pan);       // 0 left, 128 centre (full in both), 255 right; clamped
    bool SetLoopMode(int channel, unsigned loopMode);
    bool SetPaused(int channel, bool paused); // FSOUND_SYSTEMCHANNEL pauses the whole library mix
    bool GetPaused(int channel);
    bool SetMute(int channel, bool mute); // silent but running on, unlike a pause
    bool GetMute(int channel);
    bool IsPlaying(int channel);
    int GetVolume(int channel);
    int GetPan(int channel);
    int GetLoopMode(int channel);
    int GetMaxChannels() const;
    int GetChannelsPlaying();

    // Effects on FSOUND_SYSTEMCHANNEL. FX_Enable appends a unit with default settings and returns its handle
    // (never 0; -1 when refused); FX_Disable removes every unit, after which the handles are stale.
    // Parameters out of range are clamped. A rebuild bracketed by SetPaused(FSOUND_SYSTEMCHANNEL, true/false)
    // reaches the mixer as one step, and a rebuilt chain of the same units keeps their state (no gap, no
    // lost reverb tail).
    int FX_Enable(int channel, int fxType);
    bool FX_Disable(int channel);
    bool FX_SetParamEQ(int fxid, float center, float bandwidth, float gain);
    bool FX_SetI3DL2Reverb(int fxid, int room, int roomHF, float roomRolloffFactor, float decayTime,
                           float decayHFRatio, int reflections, float reflectionsDelay, int reverb,
                           float reverbDelay, float diffusion, float density, float hfReference);

    // wetDryMix and feedback in percent, delays in ms (1 to 2000), panDelay 0 or 1.
    bool FX_SetEcho(int fxid, float wetDryMix, float feedback, float leftDelay, float rightDelay,
                    int panDelay);

    // Streams: sound decoded as it plays (the MP3 player, CD audio, recorder playback), each on a bus of its
    // own that is mixed after the effects and is not paused by SetPaused(FSOUND_SYSTEMCHANNEL); only the
    // output limiter acts on it. The library's fill worker (which also reads ahead for the plays of
    // streamed samples, on the watched pool) keeps the bus's ring filled; an offline render fills it itself
    // before it mixes. Gain changes and stops glide. Stream_Start reads nothing on the calling thread (a
    // refill reads the first moments at once) and returns a handle (never 0), or -1 before Init or with every
    // bus in use. onEnd runs on the calling thread from a later library call (update() is enough) once the
    // stream has played to its end; a stopped stream never reports it. startFrame: where the reader stands
    // (for the position), or with seekThere where the worker moves it before it reads (from the start when it
    // cannot); gain is linear.
    int Stream_Start(std::unique_ptr<sound::StreamReader> reader, std::int64_t startFrame, float gain,
                     std::function<void()> onEnd = {}, bool seekThere = false);
    bool Stream_SetGain(int stream, float gain);
    // Never waits for a read in progress (a hung network disk): the reader goes with the stream, freed by
    // the worker when its read returns.
    bool Stream_Stop(int stream);
    // Continues from `frame` on a fresh bus, the old one fading out: no click, and the handle stays. The seek
    // itself is made by the worker (from where the stream stood when the reader cannot go there). False, with
    // the stream playing on, when its reader is stuck in a read for more than a moment.
    bool Stream_Seek(int stream, std::int64_t frame);
    // Frames played from the start of the source.
    std::int64_t Stream_Position(int stream);
    bool Stream_IsPlaying(int stream);
    // Takes what the mixer reported: ended plays, ended streams (their onEnd runs here), and what the reads
    // in the background have brought (the plays of a sample whose file has answered start here).
    void update() { poll(); }
    // How the library gets the UI thread to call update() when a read in the background has its result:
    // `post` is called on another thread and must run the function it is given on the UI thread, later, from
    // its event loop. Without it the result is taken at the next library call.
    void setPoster(std::function<void(std::function<void()>)> post);
    // How a file that Sample_Load looks up is asked for on the pool: `reads` queues the job that reads it
    // (`read`, run again while it gives true) on `client`, before the jobs waiting (the load waits a moment
    // for it, and must not wait for decoding). The program walks the path under the keys of the disks it
    // leads to and hands `read` the path its walk reached, with no link left in it (readOnDisk), which the
    // file is opened at, and each play of a streamed one opens again, following no link in any of its names:
    // a link re-pointed since, or a folder on the way turned into one, into a share that does not answer,
    // holds nothing. `read` is also handed what the walk's last look found there (null where it has none):
    // a file whose sound is decoded already, unchanged, is taken for it without being opened again, so
    // loading the same sounds again (every scenario's load) needs no descriptor for them. Without it, the job
    // waits behind the other reads of the file alone and is handed the name as given: the library knows
    // nothing of disks.
    using DiskRead = std::function<bool(const std::string& reached, const struct stat* looked)>;
    using DiskReads =
        std::function<void(WatchedPool::Client& client, const std::string& file, DiskRead read)>;
    void setDiskReads(DiskReads reads);
    // The effect chain in order, for tests of the windows that build it.
    std::vector<FxUnitInfo> fxChain() const;

    // With FSOUND_OUTPUT_NOSOUND_NONREALTIME: mixes `frames` stereo frames (interleaved floats) on the
    // calling thread. False with any other output or before Init.
    bool renderOffline(float* interleavedStereo, int frames);
    // Bytes of decoded sound held (16-bit PCM: two bytes per frame and channel): the samples held whole
    // and the read-ahead of every play of a streamed one.
    std::size_t memoryUsed() const;
    // Samples loaded from now on whose decoded size is above this many bytes stream from their file as they
    // play instead of being held whole (see sound::Decoder::kStreamAboveBytes, the default).
    void setStreamThreshold(std::size_t bytes);
    // Blocks until every loaded sample is fully decoded, and takes the look-ups (tests and benchmarks).
    void waitForDecoding();
    // The library's calls on the watched pool that have not come back in time (WatchedPool): the decoding
    // and look-ups of files, and the refills of streams (tests, benchmarks).
    int stuckDecoding() const;
    int stuckFilling() const;
    int mixRate() const;
    // Frames by which the output trails the mix: the output limiter looks this far ahead.
    int outputLatency() const;
    // Name of the output actually in use after Init ("" when not running, "No sound" while none plays).
    std::string activeDriverName() const;
    // The audio outputs the library opens (before the first call that uses them; tests put in their own).
    void setOutputDevices(std::shared_ptr<sound::OutputDevices> devices);

private:
    struct Engine;
    struct Channel {
        std::uint32_t generation = 0;
        int voice = -1;
        bool active = false;
        bool loop = false;
        bool paused = false;
        bool muted = false;
        int volume = 255;
        int pan = 128;
        std::uint64_t serial = 0;
        bool deferred = false; // started while its sample's file was looked up: not yet sent to the mixer
    };
    // A play waiting for its sample's look-up.
    struct Deferred {
        std::size_t channel;
        std::size_t sample; // handle - 1
    };
    struct Lookup;
    struct Notice;
    struct StreamSlot {
        int handle = 0;
        std::shared_ptr<sound::Stream> stream;
        int bus = -1;
        std::uint32_t id = 0;
        float gain = 1;
        std::function<void()> onEnd;
    };
    struct FxUnit {
        FxUnitInfo info;
        int unit; // index in the mixer's pool of its kind
    };

    void poll();
    const sound::Sample* bind(Lookup& lookup, const std::string& name);
    // A look-up that came after Sample_Load gave its handle: the plays asked for meanwhile start.
    void tookLookup(std::size_t handle, const std::string& name, Lookup& lookup);
    void startVoice(Channel& c, int index, std::size_t sample);
    void refreshDrivers();
    sound::OutputDevices& devices();
    Channel* channelFor(int handle);
    int takeChannel(int requested);
    void stopChannel(Channel& c);
    void sendGains(const Channel& c, int index);
    void send(const sound::Command& cmd);
    void flushOverflow();
    FxUnit* fxFor(int fxid, int type);
    StreamSlot* streamFor(int handle);
    bool startOnBus(StreamSlot& slot, std::unique_ptr<sound::StreamReader> reader, std::int64_t startFrame,
                    std::int64_t seekFallback);
    void stopBus(const StreamSlot& slot);

    int m_bufferMs = 100;
    int m_output = FSOUND_OUTPUT_AUTODETECT;
    int m_driver = 0;
    std::string m_driverName;
    std::shared_ptr<sound::OutputDevices> m_devices;
    std::vector<std::string> m_drivers;
    std::list<std::string> m_returnedNames; // keeps every name handed out alive

    std::size_t m_streamThreshold;
    std::unique_ptr<Engine> m_engine;
    std::vector<Channel> m_channels;
    std::vector<bool> m_voiceBusy;
    std::uint64_t m_serial = 0;
    bool m_systemPaused = false;
    bool m_holding = false;
    std::vector<FxUnit> m_fx;
    std::array<int, 3> m_unitsUsed{}; // units of each kind in the chain
    int m_nextFx = 1;
    std::vector<StreamSlot> m_streams;
    int m_nextStream = 1;
    std::uint32_t m_nextStreamId = 1;
    std::vector<Deferred> m_deferred;
    std::shared_ptr<Notice> m_notice;
    DiskReads m_diskReads;
};

} // namespace ovalis
