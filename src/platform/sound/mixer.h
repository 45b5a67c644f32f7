#pragma once

#include "platform/sound/effects.h"
#include "platform/sound/limiter.h"
#include "platform/sound/sample.h"
#include "platform/sound/samplestream.h"
#include "platform/sound/spscqueue.h"
#include "platform/sound/stream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ovalis::sound {

// What the UI thread asks of the mixer. A pointer in a command (a Play's sample and read-ahead ring, a
// StreamStart's stream) is lent, not given: the mixer reads through it on every callback, without a lock,
// until it sends the ended-event that lets it go (a VoiceEnded for that play, a StreamEvent for that bus),
// and the UI thread keeps what it points to alive, and its ring's producer side registered with the fill
// workers or filled by the render, until that event has come back. A new command that lends a pointer says
// here which event returns it.
enum class CommandType : std::uint8_t {
    Play,        // voice, playId, play (sample and stream lent until the VoiceEnded of this play)
    Stop,        // voice, playId
    SetGains,    // voice, playId, gains
    SetLoop,     // voice, playId, flag
    SetPaused,   // voice, playId, flag
    SystemPause, // flag
    FxClear,     //
    FxAppend,    // unit kind in flag, unit index in voice
    FxEq,        // unit index in voice, eq
    FxReverb,    // unit index in voice, reverb
    FxEcho,      // unit index in voice, echo
    StreamStart, // bus in voice, id in playId, stream (lent until the StreamEvent of this bus), gains[0]
    StreamGain,  // bus in voice, id in playId, gains[0]
    StreamStop,  // bus in voice, id in playId
};

enum class UnitKind : std::uint8_t { ParamEq, Reverb, Echo };

struct PlayArgs {
    const Sample* sample;
    SampleStream* stream; // this play's read-ahead when the sample is streamed, else null
    float left, right;
    std::int64_t sentNs;
};

struct Command {
    CommandType type;
    std::uint8_t flag = 0;
    std::uint16_t voice = 0;
    std::uint32_t playId = 0;
    union {
        PlayArgs play;
        float gains[2];
        EqParams eq;
        ReverbParams reverb;
        EchoParams echo;
        struct {
            Stream* stream;
            float gain;
        } streamStart;
    };
    Command() : play{} {}
};

// What the mixer tells the UI thread: a voice has fallen silent (its sound ended or was stopped) and is free.
struct VoiceEnded {
    std::uint16_t voice;
    std::uint32_t playId;
};

// What the mixer tells the UI thread about a stream bus: its stream has played to the end, or has faded out
// after a stop. Either way the bus is free and the mixer no longer touches the stream.
struct StreamEvent {
    std::uint16_t bus;
    std::uint32_t id;
    bool ended;
};

// The software mixer. It runs on the audio thread (or, offline, on the caller's): it takes commands from the
// queue, mixes the playing voices, runs the system channel's effect chain, limits the result and writes
// stereo float frames. It never allocates, locks or touches a file; every buffer is made in the constructor.
class Mixer {
public:
    static constexpr int kBlock = 256;     // frames mixed at a time
    static constexpr int kMaxEqUnits = 32; // more than the ten bands any window asks for
    static constexpr int kMaxReverbUnits = 2;
    static constexpr int kMaxEchoUnits = 2;
    static constexpr int kMaxChain = kMaxEqUnits + kMaxReverbUnits + kMaxEchoUnits;
    static constexpr int kMaxStreams = 8; // MP3, CD and recorder playback, each with room for a seek's fade

    Mixer(int rate, int voices);

    SpscQueue<Command, 16384> commands;
    SpscQueue<VoiceEnded, 1024> events;
    SpscQueue<StreamEvent, 64> streamEvents;

    // While the UI thread runs a pause ... resume bracket (the effect chain's rebuild), commands from the
    // pause on are held back until the resume, so the mixer sees the whole bracket at once and never plays a
    // half-built chain or a needless gap. A pause that is not followed by a resume within kHoldNs is
    // delivered anyway.
    void beginHold(std::int64_t nowNs);
    void endHold();
    // A held-back pause that no resume follows within this time is a real pause and goes through.
    static constexpr std::int64_t kHoldNs = 30'000'000;
    // A new play becomes audible only this long after it was sent, so the pan and volume that its caller sets
    // in the same handler (microseconds later) are already there: it is never heard at its default volume
    // first.
    static constexpr std::int64_t kStartGraceNs = 3'000'000;

    // Mixes `frames` stereo frames into out. realtime: honour the hold and the start grace (a device thread);
    // otherwise everything sent so far is applied first (offline rendering on the sending thread).
    void render(float* out, int frames, bool realtime);

    static std::int64_t nowNs();

    int rate() const { return m_rate; }
    // Frames by which the output trails what the voices play (the limiter's look-ahead).
    int latency() const { return m_limiter.latency(); }

private:
    struct Voice {
        const Sample* sample = nullptr;
        SampleStream* stream = nullptr;
        std::uint32_t playId = 0;
        std::uint32_t pos = 0; // in the sample's memory (a streamed one plays from its ring's read index)
        bool active = false;
        bool pending = false; // waiting out the start grace
        bool loop = false;
        bool paused = false;
        bool stopping = false;
        std::int64_t sentNs = 0;
        float volL = 0, volR = 0;   // what the caller set
        float gainL = 0, gainR = 0; // current, ramped toward the target
        float stepL = 0, stepR = 0;
        int rampLeft = 0;
    };
    struct ChainEntry {
        UnitKind kind;
        std::uint16_t unit;
        bool operator==(const ChainEntry&) const = default;
    };
    // A unit in the running chain. Its output is blended with its input by `mix`: a unit that joins fades in
    // from 0 and one that leaves fades out to 0 before it goes, so a changed chain never interrupts the dry
    // signal.
    struct ActiveUnit {
        ChainEntry entry;
        float mix = 0, step = 0;
        int rampLeft = 0;
        bool leaving = false;
    };
    struct Chain {
        std::array<ChainEntry, kMaxChain> entries{};
        int count = 0;
        bool operator==(const Chain& o) const {
            if (count != o.count) return false;
            for (int i = 0; i < count; ++i)
                if (!(entries[i] == o.entries[i])) return false;
            return true;
        }
    };

    void drain(bool realtime);
    void apply(const Command& c);
    Voice* voiceFor(const Command& c);
    void retarget(Voice& v, int rampFrames);
    void renderBlock(float* out, int frames);
    void mixVoice(Voice& v, float* acc, int frames);
    // The next run of frames the voice plays: up to `most` frames at src. 0 frames when it has to wait for
    // more; false when its sound has ended.
    bool nextFrames(Voice& v, int most, const std::int16_t*& src, int& frames);
    void advance(Voice& v, int frames);
    void release(Voice& v);
    void switchChain();
    void mixStreams(float* acc, int frames);
    void runUnit(const ChainEntry& e, float* lr, int frames);
    void runChain(float* acc, int frames);

    int m_rate;
    int m_rampFrames;  // a few milliseconds: long enough not to click, short enough to feel immediate
    int m_startFrames; // fade-in of a new play
    std::vector<Voice> m_voices;
    std::vector<float> m_acc;

    std::atomic<std::int64_t> m_holdIndex{0};
    std::atomic<std::uint64_t> m_holdSeq{0}; // odd while a bracket is held
    std::atomic<std::int64_t> m_holdSinceNs{0};

    bool m_systemPaused = false;
    float m_outGain = 1, m_outStep = 0;
    int m_outRampLeft = 0;
    float m_outTarget = 1;

    std::array<ParamEq, kMaxEqUnits> m_eq{};
    std::array<EqParams, kMaxEqUnits> m_eqParams{};
    std::vector<std::unique_ptr<I3dl2Reverb>> m_reverb;
    std::vector<std::unique_ptr<Echo>> m_echo;
    Chain m_chain, m_nextChain; // the chain last asked for and the one being built by the commands
    std::array<ActiveUnit, kMaxChain> m_active{};
    int m_activeCount = 0;
    std::vector<float> m_unitInput;
    Limiter m_limiter;

    // Stream buses: mixed after the system channel's effects and its pause, before the limiter.
    struct Bus {
        Stream* stream = nullptr;
        std::uint32_t id = 0;
        float gain = 0, target = 0, step = 0;
        int rampLeft = 0;
        bool stopping = false;
    };
    std::array<Bus, kMaxStreams> m_buses{};
};

} // namespace ovalis::sound
