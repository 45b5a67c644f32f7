#include "platform/sound/decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace ovalis::sound {

namespace {

// Input frames decoded per slice: the first slice is small so a play can start at once, later ones are about
// a second of sound so the worker does not hop between files too often.
constexpr sf_count_t kFirstSlice = 8192;
constexpr sf_count_t kSlice = 65536;
constexpr sf_count_t kMaxSliceSamples = 1 << 20;

// Compressed formats report an estimated length; the margin keeps a slightly longer file whole.
constexpr double kLengthMargin = 1.02;

std::int16_t toPcm16(float v) {
    const float scaled = std::nearbyint(v * 32768.0f);
    return std::int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Catmull-Rom cubic through p0..p3, evaluated between p1 and p2.
float cubic(float p0, float p1, float p2, float p3, float t) {
    const float a = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
    const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float c = -0.5f * p0 + 0.5f * p2;
    return ((a * t + b) * t + c) * t + p1;
}

} // namespace

struct Decoder::Job {
    SNDFILE* file = nullptr;
    Sample* sample = nullptr;
    int inChannels = 1;
    int inRate = 44100;
    int outRate = 44100;
    bool first = true;
    std::vector<float> read;
    // Sample-rate conversion: `pending` holds input frames (already reduced to the sample's channels) from
    // one frame before the next output position on; `position` is that output position in input frames.
    std::vector<float> pending;
    double position = 1.0;
    sf_count_t inTotal = 0;
    std::uint32_t written = 0;

    ~Job() {
        if (file) sf_close(file);
    }

    // Appends one output frame; false once the sample is full.
    bool put(const float* frame) {
        if (written >= sample->capacity) return false;
        std::int16_t* dst = sample->data.get() + std::size_t(written) * sample->channels;
        for (int c = 0; c < sample->channels; ++c)
            dst[c] = toPcm16(frame[c]);
        ++written;
        return true;
    }

    // Produces every output frame the buffered input allows; at the end the input is padded with silence and
    // exactly round(inTotal * outRate / inRate) frames come out in all.
    bool resample(bool atEnd) {
        const int ch = sample->channels;
        const double step = double(inRate) / outRate;
        if (atEnd) pending.insert(pending.end(), std::size_t(3 * ch), 0.0f);
        const std::uint32_t wanted = std::uint32_t(std::llround(double(inTotal) * outRate / inRate));
        const std::size_t frames = pending.size() / ch;
        float out[2];
        while (std::size_t(position) + 2 < frames) {
            if (atEnd && written >= wanted) break;
            const std::size_t i = std::size_t(position);
            const float t = float(position - double(i));
            for (int c = 0; c < ch; ++c)
                out[c] = cubic(pending[(i - 1) * ch + c], pending[i * ch + c], pending[(i + 1) * ch + c],
                               pending[(i + 2) * ch + c], t);
            if (!put(out)) return false;
            position += step;
        }
        const std::size_t keepFrom = std::size_t(position) - 1;
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(keepFrom * ch));
        position -= double(keepFrom);
        return true;
    }
};

Decoder::Decoder(int mixRate) : m_mixRate(mixRate) {}

Decoder::~Decoder() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_jobs.clear();
}

std::unique_ptr<Sample> Decoder::open(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    auto job = std::make_unique<Job>();
    job->file = file;
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) return nullptr;

    auto sample = std::make_unique<Sample>();
    sample->channels = info.channels >= 2 ? 2 : 1;
    const double outFrames = double(info.frames) * m_mixRate / info.samplerate * kLengthMargin + 16.0;
    sample->capacity = std::uint32_t(std::min(outFrames, double(kMaxSeconds) * m_mixRate));
    try {
        sample->data =
            std::make_unique_for_overwrite<std::int16_t[]>(std::size_t(sample->capacity) * sample->channels);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    job->sample = sample.get();
    job->inChannels = info.channels;
    job->inRate = info.samplerate;
    job->outRate = m_mixRate;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        m_jobs.push_front(std::move(job)); // its first slice goes before the rest of older files
    }
    m_wake.notify_one();
    return sample;
}

void Decoder::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && m_busy == 0; });
}

void Decoder::run() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_busy;
        }
        const bool done = decodeSlice(*job);
        {
            std::lock_guard lock(m_mutex);
            --m_busy;
            if (!done) m_jobs.push_back(std::move(job));
            if (m_jobs.empty() && m_busy == 0) m_idle.notify_all();
        }
        job.reset(); // closes the file outside the lock
    }
}

bool Decoder::decodeSlice(Job& job) {
    Sample& s = *job.sample;
    // A file may have up to 1024 channels; the slice shrinks so its buffer stays a few megabytes.
    const sf_count_t want =
        std::min<sf_count_t>(job.first ? kFirstSlice : kSlice, kMaxSliceSamples / job.inChannels);
    job.first = false;
    job.read.resize(std::size_t(want * job.inChannels));
    const sf_count_t got = sf_readf_float(job.file, job.read.data(), want);
    const bool atEnd = got < want;
    const int ch = s.channels;
    bool room = true;

    if (job.inRate == job.outRate) {
        float frame[2];
        for (sf_count_t i = 0; i < got && room; ++i) {
            for (int c = 0; c < ch; ++c)
                frame[c] = job.read[std::size_t(i * job.inChannels + c)];
            room = job.put(frame);
        }
    } else {
        if (job.inTotal == 0) job.pending.assign(std::size_t(ch), 0.0f); // silence before the first frame
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < ch; ++c)
                job.pending.push_back(job.read[std::size_t(i * job.inChannels + c)]);
        job.inTotal += got;
        room = job.resample(atEnd);
    }
    job.inTotal += job.inRate == job.outRate ? got : 0;

    s.ready.store(job.written, std::memory_order_release);
    if (atEnd || !room) {
        s.complete.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

} // namespace ovalis::sound
