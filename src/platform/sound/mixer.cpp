#include "platform/sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace ovalis::sound {

namespace {

// A held-back pause that no resume follows within this time is a real pause and goes through.
constexpr std::int64_t kHoldNs = 30'000'000;
// A new play becomes audible only this long after it was sent, so the pan and volume that its caller sets in
// the same handler (microseconds later) are already there: it is never heard at its default volume first.
constexpr std::int64_t kStartGraceNs = 3'000'000;
constexpr float kPcmScale = 1.0f / 32768.0f;
constexpr float kRampSeconds = 0.005f;
constexpr float kStartSeconds = 0.002f;

// Filter and reverb tails decay into denormal numbers, which are very slow on x86; flush them to zero while
// mixing and restore the caller's mode afterwards.
class DenormalGuard {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalGuard() : m_saved(_mm_getcsr()) {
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

Mixer::Mixer(int rate, int voices)
    : m_rate(rate), m_rampFrames(std::max(1, int(rate * kRampSeconds))),
      m_startFrames(std::max(1, int(rate * kStartSeconds))), m_voices(std::size_t(voices)),
      m_acc(std::size_t(2 * kBlock)) {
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

void Mixer::beginHold(std::int64_t now) {
    m_holdSinceNs.store(now);
    m_holdIndex.store(std::int64_t(commands.writeIndex()));
    m_holdSeq.fetch_add(1); // odd: holding
}

void Mixer::endHold() {
    m_holdSeq.fetch_add(1);
}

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
            if (nowNs() - m_holdSinceNs.load() < kHoldNs)
                limit = std::min(limit, std::uint64_t(m_holdIndex.load()));
        }
    }
    Command c;
    while (commands.pop(c, limit))
        apply(c);

    m_chainPending = !(m_nextChain == m_chain);
    const std::int64_t now = realtime ? nowNs() : 0;
    for (Voice& v : m_voices) {
        if (v.active && v.pending && (!realtime || now - v.sentNs >= kStartGraceNs)) {
            v.pending = false;
            retarget(v, m_startFrames);
        }
    }
    const float target = (m_systemPaused || m_chainPending) ? 0.0f : 1.0f;
    if (target != m_outTarget) {
        m_outTarget = target;
        m_outStep = (target - m_outGain) / float(m_rampFrames);
        m_outRampLeft = m_rampFrames;
    }
}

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
            v = Voice{};
            v.sample = c.play.sample;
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
    }
}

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

void Mixer::release(Voice& v) {
    v.active = false;
    events.push({std::uint16_t(&v - m_voices.data()), v.playId});
}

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
    if (m_systemPaused && m_outGain == 0.0f && m_outRampLeft == 0 && !m_chainPending) {
        // The whole library mix stands still: no voice advances and the effect tails wait.
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
        return;
    }
    float* acc = m_acc.data();
    std::memset(acc, 0, sizeof(float) * 2 * std::size_t(frames));
    for (Voice& v : m_voices) {
        if (!v.active || v.pending) continue;
        mixVoice(v, acc, frames);
    }
    for (int i = 0; i < m_chain.count; ++i) {
        const ChainEntry& e = m_chain.entries[i];
        switch (e.kind) {
        case UnitKind::ParamEq:
            m_eq[e.unit].process(acc, frames);
            break;
        case UnitKind::Reverb:
            m_reverb[e.unit]->process(acc, frames);
            break;
        case UnitKind::Echo:
            m_echo[e.unit]->process(acc, frames);
            break;
        }
    }
    float g = m_outGain;
    int i = 0;
    for (; i < frames && m_outRampLeft > 0; ++i) {
        g += m_outStep;
        if (--m_outRampLeft == 0) g = m_outTarget;
        out[2 * i] = std::clamp(acc[2 * i] * g, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(acc[2 * i + 1] * g, -1.0f, 1.0f);
    }
    for (; i < frames; ++i) {
        out[2 * i] = std::clamp(acc[2 * i] * g, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(acc[2 * i + 1] * g, -1.0f, 1.0f);
    }
    m_outGain = g;
    if (m_chainPending && m_outRampLeft == 0 && m_outGain == 0.0f) switchChain();
}

void Mixer::switchChain() {
    // Units that join the chain start from silence; units that stay keep their state, so rebuilding the same
    // chain (every reverb slider step does) changes nothing but the parameters.
    for (int i = 0; i < m_nextChain.count; ++i) {
        const ChainEntry& e = m_nextChain.entries[i];
        const bool stays = std::find(m_chain.entries.begin(), m_chain.entries.begin() + m_chain.count, e) !=
                           m_chain.entries.begin() + m_chain.count;
        if (stays) continue;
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
    m_chain = m_nextChain;
    m_chainPending = false;
    if (!m_systemPaused) {
        m_outTarget = 1.0f;
        m_outStep = 1.0f / float(m_rampFrames);
        m_outRampLeft = m_rampFrames;
    }
}

void Mixer::mixVoice(Voice& v, float* acc, int frames) {
    const Sample& s = *v.sample;
    if (v.rampLeft == 0) {
        if (v.stopping) { // faded out
            release(v);
            return;
        }
        if (v.paused) return; // silent and held in place
    }
    const bool complete = s.complete.load(std::memory_order_acquire);
    const std::uint32_t length = s.ready.load(std::memory_order_acquire);
    const int ch = s.channels;
    int done = 0;
    while (done < frames) {
        if (v.pos >= length) {
            if (!complete) break; // the decoder has not got this far yet: wait in place
            if (!v.loop || length == 0) {
                release(v);
                return;
            }
            v.pos = 0; // seamless: the next frame after the last is the first
        }
        const int n = int(std::min<std::uint32_t>(std::uint32_t(frames - done), length - v.pos));
        const std::int16_t* src = s.data.get() + std::size_t(v.pos) * ch;
        float* dst = acc + 2 * done;
        int i = 0;
        if (v.rampLeft > 0) {
            const int r = std::min(n, v.rampLeft);
            for (; i < r; ++i) {
                v.gainL += v.stepL;
                v.gainR += v.stepR;
                const float l = src[ch == 2 ? 2 * i : i] * kPcmScale;
                const float rr = src[ch == 2 ? 2 * i + 1 : i] * kPcmScale;
                dst[2 * i] += l * v.gainL;
                dst[2 * i + 1] += rr * v.gainR;
            }
            v.rampLeft -= r;
            if (v.rampLeft == 0) {
                const bool silent = v.stopping || v.paused;
                v.gainL = silent ? 0.0f : v.volL;
                v.gainR = silent ? 0.0f : v.volR;
            }
        }
        const float gl = v.gainL * kPcmScale, gr = v.gainR * kPcmScale;
        if (v.rampLeft == 0 && (v.stopping || v.paused)) {
            v.pos += std::uint32_t(i);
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
        v.pos += std::uint32_t(n);
        done += n;
    }
    if (v.stopping && v.rampLeft == 0) release(v);
}

} // namespace ovalis::sound
