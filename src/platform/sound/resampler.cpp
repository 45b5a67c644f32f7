#include "platform/sound/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <mutex>

namespace ovalis::sound {

namespace {

// Input is read in pieces that make about this many output frames.
constexpr std::size_t kOutPiece = 65536;
// Output frames asked of the library per call, so that no call holds the lock below for long.
constexpr std::size_t kCallFrames = 8192;

// Every call into the library goes through one lock, as a precaution: libsoxr's documentation (soxr.h)
// promises nothing about converters used from several threads at once. A call here lasts a fraction of a
// millisecond, so a thread seldom waits.
std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

Resampler::Resampler(int channels, int inRate, int outRate, std::size_t mostIn)
    : m_channels(std::size_t(channels)),
      // About kOutPiece frames out of each piece read, whatever the rates.
      m_piece(std::clamp<std::size_t>(std::size_t(double(kOutPiece) * inRate / outRate), 1, mostIn)) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: the callers already run on a thread of their own, and several files convert at once.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    // Null when the library refuses the rates; what is converted is then silence of the right length.
    const std::lock_guard lock(libraryLock());
    m_soxr = soxr_create(inRate, outRate, unsigned(channels), &error, &io, &quality, &runtime);
}

Resampler::~Resampler() {
    if (!m_soxr) return;
    const std::lock_guard lock(libraryLock());
    soxr_delete(m_soxr);
}

std::size_t Resampler::read(float* out, std::size_t frames, const Source& source) {
    if (!m_soxr) return 0;
    std::size_t done = 0;
    while (done < frames) {
        if (m_inputAt == m_inputFrames && !m_inputEnded) {
            // The source is read outside the lock: a slow disk holds up only this file.
            m_input.resize(m_piece * m_channels);
            m_inputFrames = source(m_input.data(), m_piece);
            m_inputAt = 0;
            m_inputEnded = m_inputFrames == 0;
        }
        // Once the input has ended and all of it is taken, what the filter holds comes out.
        const bool drain = m_inputEnded && m_inputAt == m_inputFrames;
        std::size_t took = 0, made = 0;
        std::unique_lock lock(libraryLock());
        const soxr_error_t error = soxr_process(m_soxr, drain ? nullptr : &m_input[m_inputAt * m_channels],
                                                m_inputFrames - m_inputAt, &took, out + done * m_channels,
                                                std::min(frames - done, kCallFrames), &made);
        lock.unlock();
        m_inputAt += took;
        done += made;
        // Drained, failed, or (never seen) neither taking nor giving anything: stop rather than spin.
        if (error || (made == 0 && (drain || took == 0))) break;
    }
    return done;
}

void Resampler::clear() {
    m_inputFrames = m_inputAt = 0;
    m_inputEnded = false;
    if (!m_soxr) return;
    const std::lock_guard lock(libraryLock());
    soxr_clear(m_soxr);
}

} // namespace ovalis::sound
