#include "platform/sound/samplestream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ovalis::sound {

namespace {

// How often, in frames decoded, the file is looked for on disk: a deleted file falls silent within a few
// tenths of a second of play beyond what the ring holds, and a stat call costs nothing next to decoding this
// much.
constexpr int kCheckEvery = 16384;

} // namespace

SampleStream::SampleStream(std::shared_ptr<const StreamSource> source, int mixRate)
    : m_source(std::move(source)), m_mixRate(mixRate), m_channels(m_source->channels),
      m_ring(new std::int16_t[std::size_t(kCapacity) * std::size_t(m_channels)]) {}

SampleStream::~SampleStream() = default;

bool SampleStream::fill(int wanted) {
    std::lock_guard lock(m_fill);
    return fillLocked(std::min(wanted, kCapacity), kCapacity);
}

bool SampleStream::refill() {
    std::unique_lock lock(m_fill, std::try_to_lock);
    if (!lock) return false; // another thread is at it, perhaps stuck on a slow disk
    const bool more = fillLocked(kCapacity, kPiece);
    demandSeen();
    return more && m_index.room() >= std::uint64_t(kPiece);
}

bool SampleStream::startPass() {
    auto file = SoundFile::open(m_source->path);
    if (!file || !(file->identity() == m_source->identity)) return false;
    m_decoder = std::make_unique<PcmDecoder>(std::move(file), m_mixRate);
    return m_decoder->channels() == m_channels;
}

bool SampleStream::stillThere() const {
    struct stat st {};
    return ::stat(m_source->path.c_str(), &st) == 0 && FileIdentity::of(st) == m_source->identity &&
           ::access(m_source->path.c_str(), R_OK) == 0;
}

void SampleStream::fail() {
    m_done = true;
    m_decoder.reset();
    m_failed.store(true, std::memory_order_release);
}

bool SampleStream::fillLocked(int wanted, int most) {
    int produced = 0;
    while (!m_done) {
        const std::uint64_t w = m_index.writeIndex();
        const int held = int(m_index.held());
        if (held >= wanted || produced >= most) return true;
        if (!m_decoder && !startPass()) break;
        if (m_sinceCheck >= kCheckEvery) {
            m_sinceCheck = 0;
            if (!stillThere()) break;
        }
        const std::uint64_t pass = m_passLength.load(std::memory_order_relaxed);
        int room = std::min({wanted - held, untilWrap(w), most - produced});
        if (pass) room = int(std::min<std::uint64_t>(std::uint64_t(room), pass - m_passFrames));
        const int got = m_decoder->read(m_ring.get() + Index::slot(w) * std::size_t(m_channels), room);
        if (got > 0) {
            m_index.produced(std::uint64_t(got));
            m_passFrames += std::uint64_t(got);
            produced += got;
            m_sinceCheck += got;
        }
        if (got == room && (!pass || m_passFrames < pass)) continue;
        // The end of a pass: the first sets the length every later one must have. The next starts afresh.
        if (!pass) {
            if (m_passFrames == 0) break; // nothing in the file after all
            m_passLength.store(m_passFrames, std::memory_order_release);
        } else if (m_passFrames != pass) {
            break; // cut short: the file could not be read to its end
        }
        m_decoder.reset();
        m_passFrames = 0;
    }
    if (!m_done) fail();
    return false;
}

} // namespace ovalis::sound
