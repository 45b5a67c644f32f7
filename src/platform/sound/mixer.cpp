/*
 * Mixes playing voices and streams into interleaved stereo for an audio callback or an offline
 * caller. Control calls arrive as queued commands; render() applies them once at its start, then
 * works in blocks through one accumulator. Voices are summed first, then pass the effect chain and
 * the pause gain; streams are added after both, and the limiter sees the sum. Gain changes run as
 * linear ramps counted in frames, and these carry over from block to block. Ended voices and
 * streams are reported back through event queues.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace ovalis::sound {

namespace {

// Maps 16-bit samples to -1 up to just under 1: -32768 becomes exactly -1, 16384 becomes 0.5.
constexpr float kPcmScale = 1.0f / 32768.0f;
// Ramp lengths are truncated to whole frames: at 44100 Hz this one gives 220 frames and the start
// ramp 88.
constexpr float kRampSeconds = 0.005f;
constexpr float kStartSeconds = 0.002f;

// Filter and reverb tails decay into denormal numbers, which are very slow on x86; flush them to zero while
// mixing and restore the caller's mode afterwards.
class DenormalGuard {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalGuard() : m_saved(_mm_getcsr()) {
        // Or-ing the two bits into the saved word keeps the caller's rounding mode and exception
        // masks as they were.
        _mm_setcsr(m_saved | 0x8040);
    } // FTZ | DAZ
    ~DenormalGuard() {
        _mm_setcsr(m_saved);
    }

private:
    unsigned m_saved;
#endif
};

} // namespace

// The lower bound of one frame keeps every division by a ramp length defined, however low the
// rate. Both work buffers hold one block of stereo, so renderBlock() must not be given more than
// kBlock frames.
Mixer::Mixer(int rate, int voices)
    : m_rate(rate), m_rampFrames(std::max(1, int(rate * kRampSeconds))),
      m_startFrames(std::max(1, int(rate * kStartSeconds))), m_voices(std::size_t(voices)),
      m_acc(std::size_t(2 * kBlock)), m_unitInput(std::size_t(2 * kBlock)), m_limiter(rate) {
    for (int i = 0; i < kMaxReverbUnits; ++i)
        m_reverb.push_back(std::make_unique<I3dl2Reverb>(float(rate)));
    for (int i = 0; i < kMaxEchoUnits; ++i)
        m_echo.push_back(std::make_unique<Echo>(float(rate)));
}

std::int64_t Mixer::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time and index are stored before the sequence turns odd, so a drain that sees an odd count
// also finds the values belonging to that hold. Calls must alternate with endHold(), since only
// the parity tells whether a hold is on.
void Mixer::beginHold(std::int64_t now) {
    m_holdSinceNs.store(now);
    m_holdIndex.store(std::int64_t(commands.writeIndex()));
    m_holdSeq.fetch_add(1); // odd: holding
}

void Mixer::endHold() {
    m_holdSeq.fetch_add(1);
}

// Applies queued commands, then acts on what they left behind: the chain, voices waiting to start
// and the pause gain. An offline caller takes everything written so far and ignores holds; a
// realtime caller respects them.
void Mixer::drain(bool realtime) {
    std::uint64_t limit = commands.writeIndex();
    if (realtime) {
        // The bracket's sequence is read around the write index: if it moved meanwhile, the UI thread is in
        // the middle of a bracket and nothing is taken this time; if a hold is on, stop before its pause.
        const std::uint64_t before = m_holdSeq.load();
        limit = commands.writeIndex();
        const std::uint64_t after = m_holdSeq.load();
        if (before != after) {
            limit = 0;
        } else if (after & 1) {
            // A hold counts only for kHoldNs. After that the commands behind it are taken even if
            // endHold() has not come, so a stalled caller cannot block the queue for good.
            if (nowNs() - m_holdSinceNs.load() < kHoldNs)
                limit = std::min(limit, std::uint64_t(m_holdIndex.load()));
        }
    }
    Command c;
    while (commands.pop(c, limit))
        apply(c);

    // Compared once, after the whole batch: a clear followed by the same appends ends up equal to
    // the current chain, and nothing fades.
    if (!(m_nextChain == m_chain)) switchChain();
    const std::int64_t now = realtime ? nowNs() : 0;
    for (Voice& v : m_voices) {
        // A new voice stays silent for a short grace time after it was sent, so gain or pause
        // commands following the play are already stored when its first ramp is set up. Offline
        // rendering has no need to wait.
        if (v.active && v.pending && (!realtime || now - v.sentNs >= kStartGraceNs)) {
            v.pending = false;
            retarget(v, m_startFrames);
        }
    }
    const float target = m_systemPaused ? 0.0f : 1.0f;
    if (target != m_outTarget) {
        m_outTarget = target;
        // The ramp starts from the gain reached so far, so resuming halfway through a fade does
        // not jump. From 0.5 back to 1 over 220 frames, each step is 0.5 / 220.
        m_outStep = (target - m_outGain) / float(m_rampFrames);
        m_outRampLeft = m_rampFrames;
    }
}

// Finds the voice a command is meant for, or null. The play id rejects commands for an earlier
// play in a reused slot, and a stopping voice accepts nothing more, so a late gain change cannot
// undo its fade.
Mixer::Voice* Mixer::voiceFor(const Command& c) {
    if (c.voice >= m_voices.size()) return nullptr;
    Voice& v = m_voices[c.voice];
    if (!v.active || v.playId != c.playId || v.stopping) return nullptr;
    return &v;
}

void Mixer::apply(const Command& c) {
    switch (c.type) {
    case CommandType::Play:
        if (c.voice < m_voices.size()) {
            Voice& v = m_voices[c.voice];
            // The slot is overwritten whole, so no position, ramp or stop flag of the previous
            // play carries over.
            v = Voice{};
            v.sample = c.play.sample;
            v.stream = c.play.stream;
            v.playId = c.playId;
            v.active = true;
            v.pending = true;
            v.loop = c.flag & 1;
            v.sentNs = c.play.sentNs;
            v.volL = c.play.left;
            v.volR = c.play.right;
        }
        break;
    case CommandType::Stop:
        if (Voice* v = voiceFor(c)) {
            v->stopping = true;
            // A pending voice has not been heard, so there is nothing to fade and it is released
            // at once.
            if (v->pending)
                release(*v);
            else
                retarget(*v, m_rampFrames);
        }
        break;
    case CommandType::SetGains:
        if (Voice* v = voiceFor(c)) {
            v->volL = c.gains[0];
            v->volR = c.gains[1];
            // While pending, only the stored gains change; drain() sets up the ramp when the voice
            // starts.
            if (!v->pending) retarget(*v, m_rampFrames);
        }
        break;
    case CommandType::SetLoop:
        if (Voice* v = voiceFor(c)) v->loop = c.flag != 0;
        break;
    case CommandType::SetPaused:
        if (Voice* v = voiceFor(c)) {
            v->paused = c.flag != 0;
            if (!v->pending) retarget(*v, m_rampFrames);
        }
        break;
    case CommandType::SystemPause:
        m_systemPaused = c.flag != 0;
        break;
    case CommandType::FxClear:
        m_nextChain.count = 0;
        break;
    case CommandType::FxAppend:
        // For this command the flag carries the unit's kind and the voice field its number.
        // Entries beyond kMaxChain are dropped.
        if (m_nextChain.count < kMaxChain)
            m_nextChain.entries[m_nextChain.count++] = {UnitKind(c.flag), c.voice};
        break;
    case CommandType::FxEq:
        if (c.voice < kMaxEqUnits) m_eq[c.voice].set(c.eq, float(m_rate));
        break;
    case CommandType::FxReverb:
        if (c.voice < m_reverb.size()) m_reverb[c.voice]->set(c.reverb);
        break;
    case CommandType::FxEcho:
        if (c.voice < m_echo.size()) m_echo[c.voice]->set(c.echo);
        break;
    case CommandType::StreamStart:
        if (c.voice < kMaxStreams) {
            Bus& b = m_buses[c.voice];
            b = Bus{};
            b.stream = c.streamStart.stream;
            b.id = c.playId;
            b.target = c.streamStart.gain;
            b.step = b.target / float(m_startFrames);
            b.rampLeft = m_startFrames;
        }
        break;
    case CommandType::StreamGain:
    case CommandType::StreamStop:
        if (c.voice < kMaxStreams && m_buses[c.voice].stream && m_buses[c.voice].id == c.playId) {
            Bus& b = m_buses[c.voice];
            // Once stopping, a stream keeps its fade: a later gain command must not bring it back,
            // nor a second stop restart the ramp.
            if (b.stopping) break;
            b.stopping = c.type == CommandType::StreamStop;
            b.target = b.stopping ? 0.0f : c.gains[0];
            b.step = (b.target - b.gain) / float(m_rampFrames);
            b.rampLeft = m_rampFrames;
        }
        break;
    }
}

// Starts a linear ramp from the present gains to the wanted ones. Pausing and stopping aim at zero
// but leave volL and volR alone, so a resumed voice returns to its set level, including changes
// made while paused.
void Mixer::retarget(Voice& v, int rampFrames) {
    const bool silent = v.stopping || v.paused;
    const float tl = silent ? 0.0f : v.volL, tr = silent ? 0.0f : v.volR;
    if (tl == v.gainL && tr == v.gainR) {
        v.rampLeft = 0; // already there: a paused voice must not creep on through a needless ramp
        return;
    }
    v.stepL = (tl - v.gainL) / float(rampFrames);
    v.stepR = (tr - v.gainR) / float(rampFrames);
    v.rampLeft = rampFrames;
}

// Frees the slot and reports it. The slot number comes from the address, so the argument must be
// an element of m_voices, not a copy.
void Mixer::release(Voice& v) {
    v.active = false;
    events.push({std::uint16_t(&v - m_voices.data()), v.playId});
}

// Commands are drained once per call, not per block, so a long offline render hears changes only
// at its start.
void Mixer::render(float* out, int frames, bool realtime) {
    DenormalGuard guard;
    drain(realtime);
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlock, frames - done);
        renderBlock(out + 2 * done, n);
        done += n;
    }
}

void Mixer::renderBlock(float* out, int frames) {
    float* acc = m_acc.data();
    std::memset(acc, 0, sizeof(float) * 2 * std::size_t(frames));
    // While the whole library mix is paused no voice advances and the effect tails wait.
    if (!(m_systemPaused && m_outGain == 0.0f && m_outRampLeft == 0)) {
        for (Voice& v : m_voices) {
            if (!v.active || v.pending) continue;
            mixVoice(v, acc, frames);
        }
        // Runs even when no voice is active, so that echo and reverb tails ring out.
        runChain(acc, frames);
        float g = m_outGain;
        int i = 0;
        for (; i < frames && m_outRampLeft > 0; ++i) {
            g += m_outStep;
            // The last step assigns the target itself. Summed steps would miss it by rounding, and
            // the paused test above needs exactly 0, the test below exactly 1.
            if (--m_outRampLeft == 0) g = m_outTarget;
            acc[2 * i] *= g;
            acc[2 * i + 1] *= g;
        }
        if (g != 1.0f) {
            for (; i < frames; ++i) {
                acc[2 * i] *= g;
                acc[2 * i + 1] *= g;
            }
        }
        m_outGain = g;
    }
    // Streams and the limiter stay outside the pause test: streams keep playing while the library
    // mix is paused, and the audio still inside the limiter's delay comes out.
    mixStreams(acc, frames);
    m_limiter.process(acc, frames);
    std::memcpy(out, acc, sizeof(float) * 2 * std::size_t(frames));
}

void Mixer::mixStreams(float* acc, int frames) {
    for (std::size_t k = 0; k < m_buses.size(); ++k) {
        Bus& b = m_buses[k];
        if (!b.stream) continue;
        Stream& s = *b.stream;
        // A stream holding less than a block contributes what it has; the rest of the block gets
        // nothing from it, and its ramp advances only with frames played.
        const int n = int(std::min<std::uint64_t>(std::uint64_t(frames), s.held()));
        const std::uint64_t first = s.readIndex();
        float g = b.gain;
        for (int i = 0; i < n; ++i) {
            if (b.rampLeft > 0) {
                g += b.step;
                if (--b.rampLeft == 0) g = b.target;
            }
            const float* f = s.frameAt(first + std::uint64_t(i));
            acc[2 * i] += f[0] * g;
            acc[2 * i + 1] += f[1] * g;
        }
        s.consume(n);
        if (b.stopping && n < frames) b.rampLeft = 0; // nothing left to fade: done
        b.gain = g;
        const bool faded = b.stopping && b.rampLeft == 0;
        if (faded || s.finished()) {
            // The last field is true when the stream ran to its end and false when a stop faded it
            // out. The event is pushed before the bus is cleared because it needs the id.
            streamEvents.push({std::uint16_t(k), b.id, !faded});
            b = Bus{};
        }
    }
}

// Units work in place, so each one in the chain reads what the one before it wrote.
void Mixer::runUnit(const ChainEntry& e, float* lr, int frames) {
    switch (e.kind) {
    case UnitKind::ParamEq:
        m_eq[e.unit].process(lr, frames);
        break;
    case UnitKind::Reverb:
        m_reverb[e.unit]->process(lr, frames);
        break;
    case UnitKind::Echo:
        m_echo[e.unit]->process(lr, frames);
        break;
    }
}

void Mixer::runChain(float* acc, int frames) {
    int kept = 0;
    for (int u = 0; u < m_activeCount; ++u) {
        ActiveUnit& a = m_active[std::size_t(u)];
        // A unit fully faded in needs no blend, which saves the copy of its input.
        if (a.rampLeft == 0 && a.mix == 1.0f) {
            runUnit(a.entry, acc, frames);
        } else {
            // Fading in or out: blend the unit's output with its input.
            float* in = m_unitInput.data();
            std::memcpy(in, acc, sizeof(float) * 2 * std::size_t(frames));
            runUnit(a.entry, acc, frames);
            float mix = a.mix;
            for (int i = 0; i < frames; ++i) {
                if (a.rampLeft > 0) {
                    mix += a.step;
                    if (--a.rampLeft == 0) mix = a.leaving ? 0.0f : 1.0f;
                }
                // With input 0.4, unit output 0.8 and mix 0.25 the result is 0.5; at mix 0 the
                // input passes unchanged.
                acc[2 * i] = in[2 * i] + mix * (acc[2 * i] - in[2 * i]);
                acc[2 * i + 1] = in[2 * i + 1] + mix * (acc[2 * i + 1] - in[2 * i + 1]);
            }
            a.mix = mix;
        }
        if (a.leaving && a.rampLeft == 0) continue; // faded out: it goes
        // Compacts in place. The write position never passes the read position, so no entry is
        // overwritten before it has run.
        m_active[std::size_t(kept++)] = a;
    }
    m_activeCount = kept;
}

void Mixer::switchChain() {
    // The new chain in its order, with the units that leave kept at their old places until they have faded
    // out. Units that stay keep their state, so rebuilding the same chain (every reverb slider step does)
    // changes nothing but the parameters; units that join start from silence.
    std::array<ActiveUnit, kMaxChain> merged{};
    int count = 0;
    std::array<bool, kMaxChain> placed{};
    auto indexInNext = [&](const ChainEntry& e) {
        for (int i = 0; i < m_nextChain.count; ++i)
            if (m_nextChain.entries[std::size_t(i)] == e) return i;
        return -1;
    };
    auto findActive = [&](const ChainEntry& e) -> ActiveUnit* {
        for (int i = 0; i < m_activeCount; ++i)
            if (m_active[std::size_t(i)].entry == e) return &m_active[std::size_t(i)];
        return nullptr;
    };
    // Fades from the present mix, so a unit that returns while fading out turns around without a
    // jump.
    auto ramp = [&](ActiveUnit& a, float target) {
        a.leaving = target == 0.0f;
        if (a.mix == target) {
            a.rampLeft = 0;
            return;
        }
        a.step = (target - a.mix) / float(m_rampFrames);
        a.rampLeft = m_rampFrames;
    };
    // Places every entry of the new chain up to the given one that is not placed yet, which keeps
    // the new order. With units 1, 2, 3 active and 1, 4, 3 wanted, the merged chain is 1, 2, 4, 3,
    // where 2 is fading out.
    auto placeNext = [&](int upTo) {
        for (int i = 0; i <= upTo && count < kMaxChain; ++i) {
            if (placed[std::size_t(i)]) continue;
            placed[std::size_t(i)] = true;
            const ChainEntry& e = m_nextChain.entries[std::size_t(i)];
            ActiveUnit a;
            if (const ActiveUnit* old = findActive(e)) {
                a = *old;
            } else {
                a.entry = e;
                a.mix = 0.0f;
                switch (e.kind) {
                case UnitKind::ParamEq:
                    m_eq[e.unit].reset();
                    break;
                case UnitKind::Reverb:
                    m_reverb[e.unit]->reset();
                    break;
                case UnitKind::Echo:
                    m_echo[e.unit]->reset();
                    break;
                }
            }
            ramp(a, 1.0f);
            merged[std::size_t(count++)] = a;
        }
    };
    for (int i = 0; i < m_activeCount && count < kMaxChain; ++i) {
        const ActiveUnit& old = m_active[std::size_t(i)];
        const int at = indexInNext(old.entry);
        if (at >= 0) {
            // Does nothing if the unit was already placed. Going from 1, 2 to 2, 1, meeting 1
            // places both, and meeting 2 then adds nothing.
            placeNext(at);
        } else {
            ActiveUnit a = old;
            ramp(a, 0.0f);
            // A unit still at mix 0 was not heard yet, so it leaves without a fade.
            if (a.mix > 0.0f) merged[std::size_t(count++)] = a;
        }
    }
    placeNext(m_nextChain.count - 1);
    m_active = merged;
    m_activeCount = count;
    m_chain = m_nextChain;
}

// Finds the next contiguous run of source frames without consuming it. False means the play is
// over; true with zero frames means wait; otherwise src points at that many frames, at most the
// number asked for.
bool Mixer::nextFrames(Voice& v, int most, const std::int16_t*& src, int& frames) {
    frames = 0;
    if (SampleStream* s = v.stream) {
        const bool failed = s->failed(); // first: whatever was written before the failure still plays
        const std::uint64_t written = s->writeIndex();
        const std::uint64_t pass = s->passLength();
        const std::uint64_t at = s->readIndex();
        std::uint64_t available = written - at;
        if (pass && !v.loop) { // a play that does not loop ends with the pass it is in
            // With a pass of 1000 frames and a read index of 2400, 600 frames remain. An index of
            // 3000 sits on a boundary and ends the play, whereas index 0 is the start and must
            // not.
            const std::uint64_t into = at % pass;
            if (into == 0 && at > 0) return false;
            available = std::min(available, pass - into);
        }
        if (available == 0) return !failed; // an underrun waits in place
        // The run also stops where the ring wraps, so src can be read straight through; mixVoice()
        // calls again for the remainder.
        frames = int(std::min<std::uint64_t>(
            {available, std::uint64_t(most), std::uint64_t(SampleStream::untilWrap(at))}));
        src = s->frameAt(at);
        return true;
    }
    const Sample& s = *v.sample;
    // Read before the length on purpose. The other way round, a length read while decoding went on
    // could be paired with a completion that came just after, and the sound would be cut short.
    const bool complete = s.complete.load(std::memory_order_acquire);
    const std::uint32_t length = s.ready.load(std::memory_order_acquire);
    if (v.pos >= length) {
        if (!complete) return true; // the decoder has not got this far yet: wait in place
        // A finished but empty sample ends even when looping; otherwise the voice would wait for
        // frames for ever.
        if (!v.loop || length == 0) return false;
        v.pos = 0; // seamless: the next frame after the last is the first
    }
    frames = int(std::min<std::uint32_t>(std::uint32_t(most), length - v.pos));
    src = s.data.get() + std::size_t(v.pos) * std::size_t(s.channels);
    return true;
}

void Mixer::advance(Voice& v, int frames) {
    if (v.stream) {
        v.stream->consume(frames);
    } else {
        v.pos += std::uint32_t(frames);
    }
}

// Adds one voice to the accumulator, asking nextFrames() for runs until the block is full, so loop
// ends and ring wraps fall inside a block without a gap.
void Mixer::mixVoice(Voice& v, float* acc, int frames) {
    if (v.rampLeft == 0) {
        // Catches a voice stopped while paused: its gain was already zero, so retarget() started
        // no ramp.
        if (v.stopping) { // faded out
            release(v);
            return;
        }
        if (v.paused) return; // silent and held in place
    }
    const int ch = v.stream ? v.stream->channels() : v.sample->channels;
    int done = 0;
    while (done < frames) {
        const std::int16_t* src = nullptr;
        int n = 0;
        if (!nextFrames(v, frames - done, src, n)) {
            release(v);
            return;
        }
        if (n == 0) {
            // Nothing to play yet. A stop need not wait for frames that may be long in coming (a stalled
            // disk): there is nothing to fade.
            if (v.stopping) {
                release(v);
                return;
            }
            break;
        }
        float* dst = acc + 2 * done;
        int i = 0;
        if (v.rampLeft > 0) {
            const int r = std::min(n, v.rampLeft);
            for (; i < r; ++i) {
                v.gainL += v.stepL;
                v.gainR += v.stepR;
                // Mono sources feed the same sample to both sides, each with its own gain.
                const float l = src[ch == 2 ? 2 * i : i] * kPcmScale;
                const float rr = src[ch == 2 ? 2 * i + 1 : i] * kPcmScale;
                dst[2 * i] += l * v.gainL;
                dst[2 * i + 1] += rr * v.gainR;
            }
            v.rampLeft -= r;
            if (v.rampLeft == 0) {
                const bool silent = v.stopping || v.paused;
                // Settles on the exact gain, since the equality test in retarget() would otherwise
                // see a rounding difference and start a needless ramp.
                v.gainL = silent ? 0.0f : v.volL;
                v.gainR = silent ? 0.0f : v.volR;
            }
        }
        // Used only once the ramp is over. If it is still running, it covered the whole run, i
        // equals n and the loops below do nothing.
        const float gl = v.gainL * kPcmScale, gr = v.gainR * kPcmScale;
        if (v.rampLeft == 0 && (v.stopping || v.paused)) {
            // Consumes only the frames that were heard. If a pause fade ends 30 frames into a run
            // of 100, the position moves by 30 and resuming continues with the next frame.
            advance(v, i);
            break;
        }
        if (ch == 2) {
            for (; i < n; ++i) {
                dst[2 * i] += float(src[2 * i]) * gl;
                dst[2 * i + 1] += float(src[2 * i + 1]) * gr;
            }
        } else {
            for (; i < n; ++i) {
                const float x = float(src[i]);
                dst[2 * i] += x * gl;
                dst[2 * i + 1] += x * gr;
            }
        }
        advance(v, n);
        done += n;
    }
    // Reports a stop in the block where its fade ends. The releases above return at once, so a
    // voice is not released twice here.
    if (v.stopping && v.rampLeft == 0) release(v);
}

} // namespace ovalis::sound
