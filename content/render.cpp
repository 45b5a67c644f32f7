#include "render.h"

#include "audiofile.h"
#include "models.h"

#include <algorithm>
#include <stdexcept>

namespace ovalis::content {

namespace {

// Loops are rendered with some lead-in (so filters, reverbs and event streams have settled) and a tail that
// is folded over the start.
constexpr double kLeadIn = 2.0;
constexpr double kLoopFade = 3.0;

void dcBlock(Stereo& s) {
    highpass(s.l, 20.0);
    highpass(s.r, 20.0);
}

void fadeInOut(Mono& m, double in, double out) {
    const size_t a = std::min(frames(in), m.size()), b = std::min(frames(out), m.size());
    for (size_t i = 0; i < a; ++i)
        m[i] *= static_cast<float>(static_cast<double>(i) / a);
    for (size_t i = 0; i < b; ++i)
        m[m.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / b));
}

// One-shots begin where they become audible: a model may place its first event a second or two into its
// buffer, and a random sound that starts as silence seems to come late or not at all. The cut keeps a few
// milliseconds before the first frame within kAudibleDb of the peak, and the fade-in that follows rounds it
// off.
constexpr double kAudibleDb = -50.0;
constexpr double kKeepBefore = 0.005;

void trimLeadingSilence(Stereo& s) {
    float peak = 0;
    for (size_t i = 0; i < s.size(); ++i)
        peak = std::max({peak, std::fabs(s.l[i]), std::fabs(s.r[i])});
    const float audible = peak * static_cast<float>(dbToGain(kAudibleDb));
    size_t first = 0;
    while (first < s.size() && std::fabs(s.l[first]) < audible && std::fabs(s.r[first]) < audible)
        ++first;
    const size_t cut = first > frames(kKeepBefore) ? first - frames(kKeepBefore) : 0;
    if (cut == 0 || cut >= s.size()) return;
    Stereo t(s.size() - cut);
    std::copy(s.l.begin() + static_cast<long>(cut), s.l.end(), t.l.begin());
    std::copy(s.r.begin() + static_cast<long>(cut), s.r.end(), t.r.begin());
    s = std::move(t);
}

double vorbisQuality(Category c) {
    return c == Category::OneShot ? 0.5 : 0.4;
}

// Loops and one-shots are noisy textures that Vorbis keeps small. The tones are pure sines, where the
// codec's small errors at the start and end of the stream would be heard at the loop's join, so they are
// stored losslessly; the alarm is an ordinary wave file.
FileFormat formatFor(Category c) {
    switch (c) {
    case Category::Tone:
        return FileFormat::Flac16;
    case Category::Alarm:
        return FileFormat::Wav16;
    default:
        return FileFormat::OggVorbis;
    }
}

} // namespace

Stereo makeLoop(const Stereo& s, double fade) {
    const size_t f = frames(fade);
    if (s.size() <= 2 * f) throw std::runtime_error("loop too short for its crossfade");
    const size_t n = s.size() - f;
    Stereo out(n);
    for (size_t i = 0; i < n; ++i) {
        out.l[i] = s.l[i];
        out.r[i] = s.r[i];
    }
    for (size_t i = 0; i < f; ++i) {
        const double w = static_cast<double>(i) / f;
        const double a = std::sin(0.5 * kPi * w), b = std::cos(0.5 * kPi * w);
        out.l[i] = static_cast<float>(a * s.l[i] + b * s.l[n + i]);
        out.r[i] = static_cast<float>(a * s.r[i] + b * s.r[n + i]);
    }
    return out;
}

void limitPeaks(Stereo& s, double ceilingDb, bool circular) {
    const size_t n = s.size();
    if (n == 0) return;
    const double c = dbToGain(ceilingDb);
    std::vector<float> g(n);
    bool over = false;
    for (size_t i = 0; i < n; ++i) {
        const double p = std::max(std::fabs(s.l[i]), std::fabs(s.r[i]));
        g[i] = static_cast<float>(p > c ? c / p : 1.0);
        over = over || p > c;
    }
    if (!over) return;
    const double release = 1.0 - std::exp(-1.0 / (0.08 * kRate));
    const double attack = 1.0 - std::exp(-1.0 / (0.002 * kRate));
    const size_t laps = circular ? 2 : 1;
    // Forward: recover slowly after each reduction. Backward: start reducing before each peak.
    std::vector<float> h(g);
    double y = 1.0;
    for (size_t k = 0; k < laps * n; ++k) {
        const size_t i = k % n;
        y = std::min<double>(g[i], y + (1.0 - y) * release);
        h[i] = std::min(h[i], static_cast<float>(y));
        if (k >= n) h[i] = static_cast<float>(y);
    }
    std::vector<float> out(h);
    y = 1.0;
    for (size_t k = 0; k < laps * n; ++k) {
        const size_t i = n - 1 - (k % n);
        y = std::min<double>(h[i], y + (1.0 - y) * attack);
        if (k >= n || !circular) out[i] = static_cast<float>(y);
    }
    for (size_t i = 0; i < n; ++i) {
        s.l[i] *= out[i];
        s.r[i] *= out[i];
    }
}

Audio toAudio(const Stereo& s) {
    Audio a;
    a.channels = 2;
    a.rate = kRate;
    a.samples.resize(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        a.samples[2 * i] = s.l[i];
        a.samples[2 * i + 1] = s.r[i];
    }
    return a;
}

namespace {

Stereo renderRaw(const SoundEntry& entry) {
    Rng rng(hashName(entry.file.c_str()));
    const Model model = findModel(entry.model);
    if (!model) throw std::runtime_error("no model named " + entry.model);
    switch (entry.category) {
    case Category::Loop: {
        Stereo s = model(rng, entry.variant, kLeadIn + kLoopSeconds + kLoopFade);
        dcBlock(s);
        const size_t lead = frames(kLeadIn);
        Stereo body(s.size() - lead);
        std::copy(s.l.begin() + static_cast<long>(lead), s.l.end(), body.l.begin());
        std::copy(s.r.begin() + static_cast<long>(lead), s.r.end(), body.r.begin());
        return makeLoop(body, kLoopFade);
    }
    case Category::Tone:
        return model(rng, entry.variant, kToneSeconds);
    case Category::OneShot:
    case Category::Alarm: {
        Stereo s = model(rng, entry.variant, 0);
        dcBlock(s);
        trimLeadingSilence(s);
        fadeInOut(s.l, 0.002, 0.03);
        fadeInOut(s.r, 0.002, 0.03);
        return s;
    }
    }
    return Stereo();
}

// Rounds off peaks above half the ceiling: sounds made of sharp pulses (clicks, frog calls) have more crest
// than the ceiling leaves room for, and the limiter alone would only push them back down.
void softKnee(Stereo& s, double ceilingDb) {
    const double c = dbToGain(ceilingDb), k = 0.5 * c;
    auto shape = [&](float& v) {
        const double a = std::fabs(v);
        if (a > k) v = static_cast<float>(std::copysign(k + (c - k) * std::tanh((a - k) / (c - k)), v));
    };
    for (auto& v : s.l)
        shape(v);
    for (auto& v : s.r)
        shape(v);
}

void level(Stereo& s, double target, double ceilingDb, bool circular) {
    for (int pass = 0; pass < 6; ++pass) {
        const double now = loudnessLufs(toAudio(s));
        s.scale(dbToGain(target - now));
        if (pass >= 2 && now < target - 0.5) softKnee(s, ceilingDb);
        limitPeaks(s, ceilingDb, circular);
    }
}

} // namespace

std::vector<uint8_t> encodeSound(const SoundEntry& entry) {
    Stereo s = renderRaw(entry);
    const bool circular = entry.category == Category::Loop || entry.category == Category::Tone;
    const FileFormat format = formatFor(entry.category);
    double ceiling = kPeakCeilingDb - (format == FileFormat::OggVorbis ? 1.0 : 0.1);
    for (int attempt = 0; attempt < 5; ++attempt) {
        Stereo t = s;
        level(t, targetLoudnessLufs(entry.category), ceiling, circular);
        std::vector<uint8_t> bytes = encodeAudio(toAudio(t), format, vorbisQuality(entry.category));
        const double peak = peakDb(decodeAudio(bytes));
        if (peak <= kPeakCeilingDb - 0.05) return bytes;
        ceiling -= peak - (kPeakCeilingDb - 0.05) + 0.2;
    }
    throw std::runtime_error(entry.file + ": peak stays above the ceiling");
}

} // namespace ovalis::content
