#include "platform/sound/samplestream.h"

#include "platform/sound/soundfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <limits>

namespace ovalis::sound {

namespace {

// How often, in frames decoded, the open file is looked at: a deleted file falls silent within a few tenths
// of a second of play beyond what the ring holds, and an fstat costs nothing next to decoding this much.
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

std::shared_ptr<const Sample> StreamSource::whole() const {
    std::lock_guard lock(m_wholeMutex);
    return m_whole;
}

void StreamSource::keepWhole(std::shared_ptr<const Sample> sound) const {
    std::lock_guard lock(m_wholeMutex);
    if (!m_whole) m_whole = std::move(sound);
}

bool SampleStream::startPass() {
    int error = 0;
    auto file = SoundFile::open(m_source->path, m_source->kind, &error);
    // A play that cannot open its file for want of descriptors says so: its file has not gone.
    if (error == EMFILE || error == ENFILE)
        std::fprintf(stderr, "%s\n", soundNotOpened(m_source->key, error).c_str());
    if (!file || !(file->identity() == m_source->identity)) return false;
    m_decoder = std::make_unique<PcmDecoder>(std::move(file), m_mixRate);
    return m_decoder->channels() == m_channels;
}

bool SampleStream::nextPass() {
    m_passFrames = 0;
    if (m_whole) return true;
    // The file stays open for the next pass. It must still be the file that was loaded: one replaced or
    // deleted under its name ends the stream, as it would on reopening.
    if (!stillThere()) return false;
    m_sinceCheck = 0;
    if (!m_decoder->rewind()) m_decoder.reset(); // reopened, and checked again, at the next piece
    return true;
}

bool SampleStream::stillThere() const {
    // Asked of the open file, never of its name: the name may lead elsewhere by now (a link re-pointed into
    // a share that does not answer), and each pass would then wait there. A file deleted or replaced under
    // its name has no name left; one rewritten in place has another size or date.
    if (!m_decoder) return true; // it is checked as it is opened again
    struct stat st {};
    return ::fstat(m_decoder->file().descriptor(), &st) == 0 && st.st_nlink > 0 &&
           FileIdentity::of(st) == m_source->identity;
}

void SampleStream::fail() {
    m_done = true;
    m_decoder.reset();
    m_copy.reset();
    m_failed.store(true, std::memory_order_release);
}

bool SampleStream::fillLocked(int wanted, int most) {
    const std::size_t ch = std::size_t(m_channels);
    int produced = 0;
    while (!m_done) {
        const std::uint64_t w = m_index.writeIndex();
        const int held = int(m_index.held());
        if (held >= wanted || produced >= most) return true;
        std::uint64_t pass = m_passLength.load(std::memory_order_relaxed);
        int room = std::min({wanted - held, untilWrap(w), most - produced});
        if (pass) room = int(std::min<std::uint64_t>(std::uint64_t(room), pass - m_passFrames));
        std::int16_t* dst = m_ring.get() + Index::slot(w) * ch;
        int got;
        if (m_whole) {
            got = room;
            std::copy_n(m_whole->data.get() + m_passFrames * ch, std::size_t(got) * ch, dst);
        } else {
            if (!m_decoder && !startPass()) break;
            if (m_sinceCheck >= kCheckEvery) {
                m_sinceCheck = 0;
                if (!stillThere()) break;
            }
            got = m_decoder->read(dst, room);
            if (m_copy && got > 0)
                std::copy_n(dst, std::size_t(got) * ch, m_copy->data.get() + m_passFrames * ch);
        }
        if (got > 0) {
            m_index.produced(std::uint64_t(got));
            m_passFrames += std::uint64_t(got);
            produced += got;
            m_sinceCheck += got;
        }
        if (got == room && (!pass || m_passFrames < pass)) continue;
        // The end of a pass: the first sets the length every later one must have.
        if (!pass) {
            if (m_passFrames == 0) break; // nothing in the file after all
            pass = m_passFrames;
            m_passLength.store(pass, std::memory_order_release);
            // The header promised more than the source can hold, yet the pass fits: keep the next one whole.
            if (double(pass) * double(ch) * sizeof(std::int16_t) <= double(m_source->holdUpTo) &&
                pass <= std::numeric_limits<std::uint32_t>::max()) {
                m_copy = std::make_shared<Sample>();
                m_copy->data = allocateSampleMemory(std::size_t(pass) * ch);
                if (!m_copy->data) m_copy.reset(); // then it streams on
            }
        } else if (m_passFrames != pass) {
            break; // cut short: the file could not be read to its end
        } else if (m_copy) {
            m_copy->channels = m_channels;
            m_copy->capacity = std::uint32_t(pass);
            m_copy->ready.store(std::uint32_t(pass), std::memory_order_release);
            m_copy->complete.store(true, std::memory_order_release);
            m_whole = std::move(m_copy);
            m_source->keepWhole(m_whole);
            m_decoder.reset(); // the file is not needed any more
        }
        if (!nextPass()) break;
    }
    if (!m_done) fail();
    return false;
}

} // namespace ovalis::sound
