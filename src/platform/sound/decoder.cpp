#include "platform/sound/decoder.h"

#include "platform/sound/pcmdecoder.h"
#include "platform/sound/samplestream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ovalis::sound {

namespace {

// Output frames decoded per slice: the first slice is small so a play can start at once, later ones are
// about a second and a half of sound so the worker does not hop between files too often.
constexpr int kFirstSlice = 8192;
constexpr int kSlice = 65536;

// Compressed formats report an estimated length; the margin keeps a slightly longer file whole.
constexpr double kLengthMargin = 1.02;

} // namespace

struct Decoder::Job {
    std::unique_ptr<PcmDecoder> pcm;
    std::shared_ptr<Sample> sample; // shared with the library, which may close before a stuck read returns
    bool first = true;
    std::uint32_t written = 0;
};

Decoder::Decoder(int mixRate) : m_mixRate(mixRate) {}

Decoder::~Decoder() = default; // the client drops the queued files and leaves a stuck read to itself

std::shared_ptr<Sample> Decoder::open(const std::string& path) {
    return start(SoundFile::open(path), path);
}

std::shared_ptr<Sample> Decoder::start(std::unique_ptr<SoundFile> file, const std::string& path,
                                       const std::string& key, PathKind kind) {
    if (!file) return nullptr;
    const std::string& readsKey = key.empty() ? path : key;
    const SF_INFO& info = file->info();
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) return nullptr;

    auto sample = std::make_shared<Sample>();
    sample->channels = PcmDecoder::channelsFor(info);
    // What the header claims, which may be anything: it decides only whether the sound is held or streamed,
    // and a held one never takes more than the threshold.
    const double frameBytes = double(sample->channels) * sizeof(std::int16_t);
    const double outFrames = double(info.frames) * m_mixRate / info.samplerate;
    if (outFrames * frameBytes > double(m_streamAbove)) {
        auto source = std::make_shared<StreamSource>();
        source->path = path;
        source->key = readsKey;
        source->kind = kind;
        source->identity = file->identity();
        source->channels = sample->channels;
        source->holdUpTo = m_streamAbove;
        sample->streamed = std::move(source);
        sample->complete = true;
        return sample;
    }
    // Positions in a held sample are 32-bit: with streaming off (a threshold above 8 GB), a header claiming
    // more frames than that is held up to the most a position can name.
    sample->capacity =
        std::uint32_t(std::min({outFrames * kLengthMargin + 16.0, double(m_streamAbove) / frameBytes,
                                double(std::numeric_limits<std::uint32_t>::max())}));
    sample->data = allocateSampleMemory(std::size_t(sample->capacity) * std::size_t(sample->channels));
    if (!sample->data) return nullptr;
    auto job = std::make_shared<Job>();
    job->pcm = std::make_unique<PcmDecoder>(std::move(file), m_mixRate);
    job->sample = sample;
    // Its first slice goes before the rest of older files; each later one to the back of the queue.
    const auto slice = [job] { return !decodeSlice(*job); };
    m_client.post(readsKey, slice, true);
    return sample;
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

bool Decoder::decodeSlice(Job& job) {
    Sample& s = *job.sample;
    const int want = int(std::min<std::uint32_t>(job.first ? kFirstSlice : kSlice, s.capacity - job.written));
    job.first = false;
    const int got = job.pcm->read(s.data.get() + std::size_t(job.written) * std::size_t(s.channels), want);
    job.written += std::uint32_t(got);
    s.ready.store(job.written, std::memory_order_release);
    if (got < want || job.written >= s.capacity) {
        s.complete.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

} // namespace ovalis::sound
