#include "platform/sound/decoder.h"

#include "platform/sound/resampler.h"
#include "platform/sound/soundfile.h"

#include <sndfile.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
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
    // A damaged float file may hold values that are no number: silence.
    if (std::isnan(v)) return 0;
    const float scaled = std::nearbyint(v * 32768.0f);
    return std::int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

struct Decoder::Job {
    SNDFILE* file = nullptr;
    Sample* sample = nullptr;
    int inChannels = 1;
    int inRate = 44100;
    int outRate = 44100;
    bool first = true;
    // 16-bit files at the mix rate are copied as they are, without a detour through floats.
    bool pcm16 = false;
    std::vector<float> read;
    std::vector<std::int16_t> readPcm;
    // Sample-rate conversion: `pending` holds input frames (already reduced to the sample's channels) from
    // kHalfTaps - 1 frames before the next output position on; `position` is that position in input frames.
    std::unique_ptr<SincTable> sinc;
    std::vector<float> pending;
    double position = kHalfTaps - 1;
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
        if (atEnd) pending.insert(pending.end(), std::size_t((kHalfTaps + 1) * ch), 0.0f);
        const std::uint32_t wanted = std::uint32_t(std::llround(double(inTotal) * outRate / inRate));
        const std::size_t frames = pending.size() / ch;
        float out[2];
        while (std::size_t(position) + kHalfTaps < frames) {
            if (atEnd && written >= wanted) break;
            const std::size_t i = std::size_t(position);
            const float* first = &pending[(i - (kHalfTaps - 1)) * ch];
            for (int c = 0; c < ch; ++c)
                out[c] = sinc->apply(first + c, ch, position - double(i));
            if (!put(out)) return false;
            position += step;
        }
        const std::size_t keepFrom = std::size_t(position) - (kHalfTaps - 1);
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
    SNDFILE* file = openSoundFile(path, info);
    if (!file) return nullptr;
    auto job = std::make_unique<Job>();
    job->file = file;
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) return nullptr;

    auto sample = std::make_unique<Sample>();
    sample->channels = info.channels >= 2 ? 2 : 1;
    const double outFrames = double(info.frames) * m_mixRate / info.samplerate * kLengthMargin + 16.0;
    sample->capacity = std::uint32_t(std::min(outFrames, double(kMaxSeconds) * m_mixRate));
    sample->data = allocateSampleMemory(std::size_t(sample->capacity) * std::size_t(sample->channels));
    if (!sample->data) return nullptr;
    job->sample = sample.get();
    job->inChannels = info.channels;
    job->inRate = info.samplerate;
    job->outRate = m_mixRate;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    job->pcm16 = info.samplerate == m_mixRate &&
                 (sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8);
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

void SampleMemoryFree::operator()(std::int16_t* p) const {
    std::free(p);
}

SampleMemory allocateSampleMemory(std::size_t count) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(std::int16_t);
    if (bytes < kHugePage) return SampleMemory(static_cast<std::int16_t*>(std::malloc(bytes)));
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p) madvise(p, rounded, MADV_HUGEPAGE); // a hint: without huge pages it is ordinary memory
    return SampleMemory(static_cast<std::int16_t*>(p));
}

bool Decoder::decodePcm16(Job& job, long long want) {
    Sample& s = *job.sample;
    const int ch = s.channels;
    const sf_count_t room = std::min<sf_count_t>(want, sf_count_t(s.capacity - job.written));
    std::int16_t* dst = s.data.get() + std::size_t(job.written) * std::size_t(ch);
    sf_count_t got;
    if (job.inChannels == ch) {
        got = sf_readf_short(job.file, dst, room);
    } else {
        job.readPcm.resize(std::size_t(room * job.inChannels));
        got = sf_readf_short(job.file, job.readPcm.data(), room);
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < ch; ++c)
                dst[i * ch + c] = job.readPcm[std::size_t(i * job.inChannels + c)];
    }
    got = std::max<sf_count_t>(got, 0);
    job.written += std::uint32_t(got);
    s.ready.store(job.written, std::memory_order_release);
    if (got < want || job.written >= s.capacity) {
        s.complete.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

bool Decoder::decodeSlice(Job& job) {
    Sample& s = *job.sample;
    // A file may have up to 1024 channels; the slice shrinks so its buffer stays a few megabytes.
    const sf_count_t want =
        std::min<sf_count_t>(job.first ? kFirstSlice : kSlice, kMaxSliceSamples / job.inChannels);
    job.first = false;
    if (job.pcm16) return decodePcm16(job, want);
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
        if (job.inTotal == 0) { // silence before the first frame
            job.pending.assign(std::size_t((kHalfTaps - 1) * ch), 0.0f);
            job.sinc = std::make_unique<SincTable>(job.inRate, job.outRate);
        }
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
